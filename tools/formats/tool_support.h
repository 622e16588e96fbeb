// What the command-line data tools share: argument parsing, whole-file I/O
// and the plain-or-compressed output of a data file.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/formats/palette.h"

namespace formats {

// Wrong usage of a tool (an unknown or missing option, a value out of its
// range): exit code 2, where a failure of the work itself gives 1.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// "--name value" options, "--flag" switches and the remaining positional
// arguments. Unknown options are an error, so a typo never goes unnoticed.
class Args {
 public:
  // `with_value` and `switches` list the option names (without "--").
  Args(int argc, char** argv, int first, const std::vector<std::string>& with_value,
       const std::vector<std::string>& switches);

  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::string Get(const std::string& name, const std::string& fallback = "") const;
  // Throws std::invalid_argument naming the option if it is missing.
  std::string Need(const std::string& name) const;
  // Throws a UsageError for the first of `names` that is missing, so a
  // command checks its usage before it does any work.
  void Require(std::initializer_list<const char*> names) const;
  int Number(const std::string& name, int fallback) const;
  // The same, refused unless it lies in [min, max]: sizes stay within what
  // a picture can be made of.
  int Number(const std::string& name, int fallback, int min, int max) const;
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

// A fault in a text source: throws std::invalid_argument with "line N: "
// and the message, whose non-printable bytes (from a binary file given by
// mistake) are shown escaped as \xNN.
[[noreturn]] void BadSourceLine(int line, const std::string& what);

// Throws std::runtime_error naming the file.
std::vector<uint8_t> ReadBinaryFile(const std::string& path);
void WriteBinaryFile(const std::string& path, std::span<const uint8_t> bytes);

// The data as a file of the engine: plain, or one compressed member.
std::vector<uint8_t> AsDataFile(std::span<const uint8_t> data, bool compress);
// The decoded contents of a plain or compressed single-member data file;
// throws std::invalid_argument when a member cannot be decoded.
std::vector<uint8_t> ReadDataFile(const std::string& path);

// "WxH" as two numbers; throws std::invalid_argument.
std::pair<int, int> ParseSize(const std::string& text);

// The palette of a palette file, or a made-up palette of distinct colours
// (for looking at pictures whose palette is not at hand) when `path` is empty.
Palette PaletteForViewing(const std::string& path);

// A sub-command of a tool: its name, its options with a value and its
// switches, and what runs it.
struct SubCommand {
  const char* name;
  std::vector<std::string> with_value;
  std::vector<std::string> switches;
  std::function<int(const Args&)> run;
};

// Runs the sub-command named by argv[1] with the arguments after it.
// "--help", "-h" and "help" print `usage` (exit code 0); a missing or
// unknown sub-command prints it on standard error (exit code 2).
int RunSubCommand(int argc, char** argv, const std::string& usage,
                  const std::vector<SubCommand>& commands);
// True for "--help", "-h" and "help".
bool IsHelpRequest(const std::string& argument);

// Runs `body`, turning exceptions into a message on standard error and
// exit code 1 (2 for a UsageError).
int RunTool(const char* tool, int (*body)(int, char**), int argc, char** argv);

}  // namespace formats
