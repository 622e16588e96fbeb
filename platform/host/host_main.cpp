/*
 * Turns a host command line into one run of a program file. The arguments are parsed first, and a
 * parse error or a request for help ends the command before any file is looked for. The program
 * name is then resolved to the first regular file among an ordered list of candidates, and that
 * path goes with the remaining arguments to the front end, whose result is returned as the exit
 * code.
 */
#include "platform/host/host_main.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/frontend/frontend.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

constexpr int kUsageError = 2;

fs::path ExecutableDir() {
  // With an error code the lookup does not throw: if the link can't be read, the current directory
  // stands in.
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path(".") : self.parent_path();
}

// The directories of DOSPC_PATH (separated by ':'), searched as DOS
// searches its PATH.
std::vector<fs::path> SearchPath() {
  std::vector<fs::path> dirs;
  const char* path = std::getenv("DOSPC_PATH");
  std::string rest = path ? path : "";
  for (size_t start = 0; start <= rest.size();) {
    // Without a further ':' find gives npos, which min cuts to the length, so the last piece is
    // taken too. "a::b" gives "a", skips the empty piece at 2, gives "b", then start is 5, past
    // the length 4, and the loop ends.
    const size_t end = std::min(rest.find(':', start), rest.size());
    if (end > start) dirs.emplace_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

// A program file is looked for as given, in the directories of DOSPC_PATH,
// beside the executable, in the programs directory next to it, then in the
// build's programs directory.
std::optional<fs::path> FindProgramFile(const std::string& name) {
  fs::path exe_dir = ExecutableDir();
  std::vector<fs::path> candidates = {fs::path(name)};
  // Joining an absolute name to a directory yields the name alone, so such a file is found only at
  // its own path.
  for (const fs::path& dir : SearchPath()) candidates.push_back(dir / name);
  for (const fs::path& dir : {exe_dir, exe_dir / ".." / "programs", fs::path(DOSPC_PROGRAM_DIR)})
    candidates.push_back(dir / name);
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

void PrintUsage(FILE* to, const std::string& command, bool generic) {
  std::fprintf(to, "Usage: %s [options] %s[arguments...]\n%s", command.c_str(),
               generic ? "PROGRAMFILE " : "", OptionsHelp().c_str());
}

}  // namespace

int HostMain(int argc, char** argv, const char* program_file) {
  std::string command = fs::path(argv[0]).filename().string();
  std::vector<std::string> args(argv + 1, argv + argc);
  bool generic = program_file == nullptr;
  ParseResult parsed = ParseCommandLine(args, generic);
  if (!parsed.command_line) {
    std::fprintf(stderr, "%s: %s\n", command.c_str(), parsed.error.c_str());
    PrintUsage(stderr, command, generic);
    return kUsageError;
  }
  CommandLine& line = *parsed.command_line;
  if (line.help) {
    PrintUsage(stdout, command, generic);
    return 0;
  }
  std::string name = generic ? line.program_file : program_file;
  std::optional<fs::path> path = FindProgramFile(name);
  if (!path) {
    std::fprintf(stderr, "%s: program file %s not found\n", command.c_str(), name.c_str());
    return kUsageError;
  }
  // The named programs read their data from the build's data directory
  // unless told otherwise.
  std::error_code error;
  if (!generic && line.machine.dir.empty() && fs::is_directory(DOSPC_DATA_DIR, error)) {
    line.machine.dir = DOSPC_DATA_DIR;
  }
  line.frontend.title = command;
  std::string tail = CommandTail(line.program_args);
  // The lambda holds this string and the tail by reference, so both must live until
  // RunUnderFrontend returns.
  std::string host_path = path->string();
  return RunUnderFrontend(line.frontend, MakePcConfig(line.machine),
                          [&](Pc& pc) { return pc.RunProgram(host_path, tail); });
}

}  // namespace pc
