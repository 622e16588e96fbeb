#include "platform/frontend/report.h"

#include <cstdarg>
#include <cstdio>

namespace pc {
namespace {

std::string command_name = "dospc";

}  // namespace

void SetCommandName(std::string name) { command_name = std::move(name); }

const std::string& CommandName() { return command_name; }

// The line goes out in one write, so that it is not split by output of the
// program's thread.
void Report(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string line = command_name + ": " + text + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace pc
