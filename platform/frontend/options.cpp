/*
 * Turns the command's arguments into a CommandLine, or into an error text for the first one that
 * is wrong. ParseCommandLine reads options until "--" or the first argument that is not an option,
 * and leaves the rest to the program. ParseOption handles the flags itself and looks up the other
 * options in the table of ValueOptions, whose setters check a value and store it in the
 * CommandLine. Setters run in argument order, so a repeated option replaces its earlier value,
 * except --shot, which adds to it.
 */
#include "platform/frontend/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>

namespace pc {
namespace {

// Takes the text as a whole or not at all: from_chars accepts a minus sign but no plus sign or
// leading blank, and the test of `end` refuses trailing text such as "12x". Empty and out-of-range
// texts come back as errors.
std::optional<long long> ParseInteger(const std::string& text) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whole milliseconds only, unlike the times in an input script. The upper bound is tested before
// the multiplication, so the product stays in range.
std::optional<Nanos> ParseMilliseconds(const std::string& text) {
  std::optional<long long> ms = ParseInteger(text);
  if (!ms || *ms < 0 || *ms > kLatestMachineTimeMs) return std::nullopt;
  return *ms * kMillisecond;
}

std::string LatestTime() { return "0.." + std::to_string(kLatestMachineTimeMs); }

// Keeps empty parts: "1,,2" gives "1", "" and "2", and an empty text gives one empty part.
// SetShotTimes thus refuses a doubled or trailing comma, since no number can be read from "".
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // With no comma left, the count is far larger than the text, and substr cuts it to what
    // remains.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// Each option sets its value or returns an error text.
using Setter = std::function<std::string(CommandLine&, const std::string&)>;

// Without this option the kind stays kAuto, which cannot be asked for by name.
std::string SetFrontend(CommandLine& c, const std::string& v) {
  if (v == "window") {
    c.frontend.kind = FrontendKind::kWindow;
  } else if (v == "headless") {
    c.frontend.kind = FrontendKind::kHeadless;
  } else {
    return "--frontend takes window or headless";
  }
  return {};
}

std::string SetScale(CommandLine& c, const std::string& v) {
  if (v != "integer" && v != "smooth") return "--scale takes integer or smooth";
  c.frontend.integer_scale_only = v == "integer";
  return {};
}

std::string SetShotTimes(CommandLine& c, const std::string& v) {
  for (const std::string& part : SplitCommas(v)) {
    std::optional<Nanos> t = ParseMilliseconds(part);
    if (!t) return "--shot takes machine times in milliseconds: MS[,MS...], each " + LatestTime();
    // Times are kept in the order given, neither sorted nor freed of duplicates.
    c.frontend.shot_times.push_back(*t);
  }
  return {};
}

std::string SetShotsAll(CommandLine& c, const std::string& v) {
  if (v != "all") return "--shots takes all";
  c.frontend.shots_all = true;
  return {};
}

// --shot-scale and --gif-scale: an enlargement factor.
Setter Scale(const char* option, int FrontendOptions::*field) {
  return [option, field](CommandLine& c, const std::string& v) {
    std::optional<long long> n = ParseInteger(v);
    if (!n || *n < 1 || *n > 16) return std::string(option) + " takes a whole number 1..16";
    c.frontend.*field = int(*n);
    // Spelled out because both returns of the lambda must have the same type for it to be deduced;
    // `{}` has none.
    return std::string();
  };
}

// --gif-start and --gif-step: a machine time or span.
Setter Milliseconds(const char* option, Nanos FrontendOptions::*field) {
  return [option, field](CommandLine& c, const std::string& v) {
    std::optional<Nanos> t = ParseMilliseconds(v);
    if (!t) return std::string(option) + " takes milliseconds of machine time, " + LatestTime();
    c.frontend.*field = *t;
    return std::string();
  };
}

std::string SetUntil(CommandLine& c, const std::string& v) {
  // A refused value leaves `until` empty, which is also what the next line tests.
  c.frontend.until = ParseMilliseconds(v);
  return c.frontend.until ? "" : "--until takes a machine time in milliseconds, " + LatestTime();
}

std::string SetEms(CommandLine& c, const std::string& v) {
  using Ems = MachineOptions::Ems;
  static const std::map<std::string, Ems> kModes = {
      {"none", Ems::kNone}, {"fail-alloc", Ems::kFailAlloc},
      {"first-pair", Ems::kFirstPair}};
  // The named modes leave `ems_pages` as it was; a page count sets both members, so "--ems=none
  // --ems=128" ends with 128 pages present.
  if (auto it = kModes.find(v); it != kModes.end()) {
    c.machine.ems = it->second;
    return {};
  }
  std::optional<long long> pages = ParseInteger(v);
  if (!pages || *pages < 1 || *pages > 2048) {
    return "--ems takes none, a page count 1..2048, fail-alloc or first-pair";
  }
  c.machine.ems = Ems::kPresent;
  c.machine.ems_pages = int(*pages);
  return {};
}

std::string SetMemory(CommandLine& c, const std::string& v) {
  std::optional<long long> kib = ParseInteger(v);
  // The range is tested on the wide value, before it is narrowed to int.
  if (!kib || *kib < 64 || *kib > 640) return "--memory takes KiB of conventional memory, 64..640";
  c.machine.memory_kib = int(*kib);
  return {};
}

std::string SetCpu(CommandLine& c, const std::string& v) {
  static const std::map<std::string, ProcessorKind> kKinds = {
      {"8086", ProcessorKind::k8086}, {"286", ProcessorKind::k286},
      {"386", ProcessorKind::k386}, {"486", ProcessorKind::k486}};
  auto it = kKinds.find(v);
  if (it == kKinds.end()) return "--cpu takes 8086, 286, 386 or 486";
  c.machine.cpu = it->second;
  return {};
}

// The limits of SetCpuMhz in kHz, 1 to 4000 MHz. The upper one also stops ParseKilohertz from
// reading on.
constexpr long long kMinCpuKhz = 1'000, kMaxCpuKhz = 4'000'000;

// MHz with up to three decimals ("4.77"), as kHz; nullopt when malformed.
std::optional<long long> ParseKilohertz(const std::string& text) {
  // Asks for a digit at both ends, which refuses an empty text, ".5" and "5.". The casts matter:
  // isdigit is undefined for negative char values.
  if (text.empty() || !std::isdigit((unsigned char)text.front()) ||
      !std::isdigit((unsigned char)text.back())) {
    return std::nullopt;
  }
  long long digits = 0;
  int decimals = -1;  // digits after the point; -1 before it
  for (char ch : text) {
    if (ch == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    // The size check keeps the sum from overflowing; such a rate is refused.
    if (!std::isdigit((unsigned char)ch) || decimals == 3 || digits > kMaxCpuKhz) {
      return std::nullopt;
    }
    digits = digits * 10 + (ch - '0');
    if (decimals >= 0) ++decimals;
  }
  // Pads to three decimals: "4.77" arrives as 477 with two decimals and becomes 4770, while "33"
  // has none and becomes 33000. `digits` is at most 40000009 here, so three more factors of ten
  // still fit.
  for (int place = std::max(decimals, 0); place < 3; ++place) digits *= 10;
  return digits;
}

std::string SetCpuMhz(CommandLine& c, const std::string& v) {
  std::optional<long long> khz = ParseKilohertz(v);
  if (!khz || *khz < kMinCpuKhz || *khz > kMaxCpuKhz) {
    return "--cpu-mhz takes a clock rate in MHz, 1..4000 (e.g. 33 or 4.77)";
  }
  // Stays unset unless the option is given, so the class's usual rate can apply whichever order
  // --cpu and --cpu-mhz come in.
  c.machine.cpu_khz = uint32_t(*khz);
  return {};
}

// Stores the value unchecked, even an empty one.
Setter Text(std::string FrontendOptions::*field) {
  return [field](CommandLine& c, const std::string& v) {
    c.frontend.*field = v;
    return std::string();
  };
}

// Built on the first call and shared afterwards. A new option that takes a value needs an entry
// here and a line in OptionsHelp.
const std::map<std::string, Setter>& ValueOptions() {
  static const std::map<std::string, Setter> kOptions = {
      {"--frontend", SetFrontend},
      {"--scale", SetScale},
      {"--input", Text(&FrontendOptions::input_file)},
      {"--keys", Text(&FrontendOptions::keys)},
      {"--shot", SetShotTimes},
      {"--shots", SetShotsAll},
      {"--shot-scale", Scale("--shot-scale", &FrontendOptions::shot_scale)},
      {"--shot-dir", Text(&FrontendOptions::shot_dir)},
      {"--sound-log", Text(&FrontendOptions::sound_log)},
      {"--wav", Text(&FrontendOptions::wav)},
      {"--gif", Text(&FrontendOptions::gif)},
      {"--gif-scale", Scale("--gif-scale", &FrontendOptions::gif_scale)},
      {"--gif-start", Milliseconds("--gif-start", &FrontendOptions::gif_start)},
      {"--gif-step", Milliseconds("--gif-step", &FrontendOptions::gif_step)},
      {"--until", SetUntil},
      {"--ems", SetEms},
      {"--memory", SetMemory},
      {"--cpu", SetCpu},
      {"--cpu-mhz", SetCpuMhz},
      {"--dir", [](CommandLine& c, const std::string& v) {
         c.machine.dir = v;
         return std::string();
       }},
  };
  return kOptions;
}

// One option; an empty text means it was taken.
std::string ParseOption(CommandLine& c, const std::string& arg) {
  if (arg == "--no-mouse") {
    c.machine.mouse = false;
    return {};
  }
  if (arg == "--help" || arg == "-h") {
    c.help = true;
    return {};
  }
  // Splits at the first '=', so a value may hold more of them: "--keys=a=b" sets "a=b". Without
  // any '=', the whole argument is the name, so a known option gets the "needs a value" message
  // and not "unknown option".
  size_t equals = arg.find('=');
  auto it = ValueOptions().find(arg.substr(0, equals));
  if (it == ValueOptions().end()) return "unknown option " + arg;
  if (equals == std::string::npos) return arg + " needs a value: " + arg + "=...";
  return it->second(c, arg.substr(equals + 1));
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args,
                             bool program_file_first) {
  CommandLine c;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // "-h" is the one option with a single dash; something like "-x" ends the options and goes to
    // the program.
    if (arg.rfind("--", 0) != 0 && arg != "-h") break;
    std::string error = ParseOption(c, arg);
    if (!error.empty()) return {std::nullopt, error};
  }
  // Help needs no program file; if one is named all the same, it stays in `program_args`.
  // Otherwise "--cpu=286 A.EXE --fast" gives the file A.EXE and the one program argument "--fast".
  if (program_file_first && !c.help) {
    if (i == args.size()) return {std::nullopt, "no program file given"};
    c.program_file = args[i++];
  }
  c.program_args.assign(args.begin() + long(i), args.end());
  return {c, {}};
}

std::string CommandTail(const std::vector<std::string>& args) {
  std::string tail;
  for (const std::string& arg : args) tail += " " + arg;
  return tail;
}

// The ranges and defaults in this text are written by hand; change them together with the setters
// and the initial values in options.h.
std::string OptionsHelp() {
  return "Options (before the program's own arguments; end them with --):\n"
         "  --frontend=window|headless  default: window when a display is named\n"
         "                              (also from DOSPC_FRONTEND)\n"
         "  --scale=integer             window: whole multiples only, at 4:3\n"
         "  --input=FILE, --keys=TEXT   input script (';' ends a line)\n"
         "  --shot=MS[,MS...]           PNG screenshots at machine times\n"
         "  --shots=all                 a PNG for every changed frame\n"
         "  --shot-scale=N              also an N-times 4:3 enlargement\n"
         "  --shot-dir=DIR              where the PNG files go (default .)\n"
         "  --sound-log=FILE            speaker changes as text lines\n"
         "  --wav=FILE                  the speaker as a WAV file\n"
         "  --gif=FILE                  every changed frame as an animated GIF\n"
         "  --gif-scale=N               also an N-times 4:3 copy (FILE-xN.gif)\n"
         "  --gif-start=MS              the GIF begins at that machine time\n"
         "  --gif-step=MS               the picture every MS instead of every change\n"
         "  --until=MS                  stop the program at that machine time\n"
         "  --ems=none|PAGES|fail-alloc|first-pair   expanded memory (default 64)\n"
         "  --no-mouse                  no mouse driver\n"
         "  --memory=KIB                conventional memory (default 640)\n"
         "  --cpu=8086|286|386|486      the processor class (default 486)\n"
         "  --cpu-mhz=N                 its clock rate in MHz, 1..4000 (default\n"
         "                              4.77, 12, 33 or 66 for the class)\n"
         "  --dir=HOSTDIR               the host directory that is drive C:\n";
}

}  // namespace pc
