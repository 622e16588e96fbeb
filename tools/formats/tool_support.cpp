/*
 * Gives the data tools their command-line handling, whole-file reading and writing, and a palette
 * for viewing. RunTool is the outer frame: it calls a tool's body, which can pass its arguments to
 * RunSubCommand, and that parses them into an Args for the command it finds. Failures travel up as
 * exceptions to RunTool, where they become a message and an exit code. Data files pass through the
 * huc reader and writer, so callers work on decoded bytes.
 */
#include "tools/formats/tool_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "tools/huc/huc_reader.h"
#include "tools/huc/huc_writer.h"

namespace formats {

Args::Args(int argc, char** argv, int first, const std::vector<std::string>& with_value,
           const std::vector<std::string>& switches) {
  auto listed = [](const std::vector<std::string>& names, const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    // A bare "--" and words with a single dash count as positional.
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
      positional_.push_back(arg);
      continue;
    }
    const std::string name = arg.substr(2);
    if (listed(switches, name)) {
      // The empty value only marks the switch as present, so test it with Has. A repeated option
      // keeps its last value.
      values_[name] = "";
    } else if (listed(with_value, name)) {
      if (i + 1 >= argc) throw UsageError("--" + name + " needs a value");
      // The next word is taken whatever it looks like, so negative numbers work, and a following
      // "--name" is swallowed as the value.
      values_[name] = argv[++i];
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
}

std::string Args::Get(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

std::string Args::Need(const std::string& name) const {
  if (!Has(name)) throw UsageError("--" + name + " is required");
  return Get(name);
}

void Args::Require(std::initializer_list<const char*> names) const {
  for (const char* name : names) Need(name);
}

int Args::Number(const std::string& name, int fallback) const {
  if (!Has(name)) return fallback;
  try {
    size_t used = 0;
    const int value = std::stoi(Get(name), &used);
    // stoi stops at the first character that is no digit, so "12x" gives used = 2 against a size
    // of 3 and is refused. Text without a number, or one too large for int, throws and ends in the
    // same UsageError.
    if (used == Get(name).size()) return value;
  } catch (const std::exception&) {
  }
  throw UsageError("--" + name + " takes a number");
}

int Args::Number(const std::string& name, int fallback, int min, int max) const {
  // The fallback goes through the range check too, so it must lie in [min, max] itself.
  const int value = Number(name, fallback);
  if (value < min || value > max) {
    throw UsageError("--" + name + " must be between " + std::to_string(min) + " and " +
                     std::to_string(max));
  }
  return value;
}

void BadSourceLine(int line, const std::string& what) {
  std::string shown;
  // The unsigned type keeps bytes from 0x80 up positive, as the index c >> 4 needs. Byte 0x1B is
  // shown as \x1B.
  for (const unsigned char c : what) {
    if (c >= 0x20 && c < 0x7F) {
      shown += char(c);
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
  }
  throw std::invalid_argument("line " + std::to_string(line) + ": " + shown);
}

std::vector<uint8_t> ReadBinaryFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBinaryFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> AsDataFile(std::span<const uint8_t> data, bool compress) {
  if (!compress) return {data.begin(), data.end()};
  // The compressed form is used even when it is larger than the data.
  return huc::PackCompressedMember(data);
}

std::vector<uint8_t> ReadDataFile(const std::string& path) {
  const std::vector<uint8_t> file = ReadBinaryFile(path);
  huc::Unpacked unpacked = huc::Unpack(file, huc::Walk::kMembers);
  if (!unpacked.error.empty()) throw std::invalid_argument(path + ": " + unpacked.error);
  return std::move(unpacked.data);
}

std::pair<int, int> ParseSize(const std::string& text) {
  const size_t x = text.find('x');
  try {
    if (x != std::string::npos) {
      size_t used_w = 0, used_h = 0;
      const int w = std::stoi(text.substr(0, x), &used_w);
      const int h = std::stoi(text.substr(x + 1), &used_h);
      // Both numbers must fill their side of the first x: "16x32" uses 2 and 2 characters and
      // passes, while "16x32x4" uses 2 of 4 on the right and is refused.
      if (used_w == x && used_h == text.size() - x - 1 && w > 0 && h > 0) return {w, h};
    }
  } catch (const std::exception&) {
  }
  throw std::invalid_argument("expected a size WxH, not " + text);
}

Palette PaletteForViewing(const std::string& path) {
  if (!path.empty()) {
    Palette palette = DecodePalette(ReadDataFile(path));
    // Short palettes are filled up with black and longer ones cut, so both branches return
    // kMaxColours entries.
    palette.resize(kMaxColours, Rgb{0, 0, 0});
    return palette;
  }
  // Colour numbers spread around the colour wheel, so neighbours differ.
  Palette palette(kMaxColours);
  for (int i = 1; i < kMaxColours; ++i) {
    // 97 and 360 share no factor, so a hue comes back only after 360 entries. For i = 1 the hue is
    // 97 and the level 42: the channels come to 16, -16 and 67 before clamp holds them within 0
    // and kMaxComponent.
    const int hue = (i * 97) % 360, level = 32 + (i % 4) * 10;
    auto channel = [&](int offset) {
      const int d = std::abs(((hue + offset) % 360) - 180);
      return uint8_t(std::clamp((d - 60) * level / 60, 0, int(kMaxComponent)));
    };
    palette[i] = {channel(0), channel(120), channel(240)};
  }
  return palette;
}

bool IsHelpRequest(const std::string& argument) {
  return argument == "--help" || argument == "-h" || argument == "help";
}

int RunSubCommand(int argc, char** argv, const std::string& usage,
                  const std::vector<SubCommand>& commands) {
  const std::string name = argc > 1 ? argv[1] : "";
  if (IsHelpRequest(name)) {
    std::cout << usage;
    return 0;
  }
  for (const SubCommand& command : commands) {
    // Parsing starts at 2, behind the program and command names. Args throws on bad options before
    // the command runs.
    if (name == command.name) return command.run(Args(argc, argv, 2, command.with_value, command.switches));
  }
  std::cerr << usage;
  return 2;
}

int RunTool(const char* tool, int (*body)(int, char**), int argc, char** argv) {
  try {
    // UsageError is itself a std::exception, so its handler must stay first or wrong usage would
    // exit with 1.
    return body(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << tool << ": " << e.what() << " (see " << tool << " --help)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << tool << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace formats
