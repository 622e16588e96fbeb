/*
 * Turns the text of an input script into a time-ordered list of events and plays that list into
 * the machine. ParseInputScript cuts the text into single events and hands each to a LineParser,
 * whose handlers append to one shared list; the first mistake empties the list and leaves a
 * message naming the line. InputScript then walks the list with a single index: NextEvent names
 * the time of the next entry, and Advance plays what is due. It relies on the order, so events
 * built elsewhere must be sorted by time first.
 */
#include "platform/frontend/input_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/drivers/mouse.h"
#include "platform/frontend/options.h"

namespace pc {
namespace {

// A machine time in milliseconds, with up to six decimals (nanoseconds;
// further digits are dropped). Sets `at`, or returns what is wrong.
std::string ParseScriptTime(const std::string& text, Nanos& at) {
  const std::string kLatest = std::to_string(kLatestMachineTimeMs);
  // `scale` is the worth of the last decimal read and shrinks tenfold with each: "1.5" gives ms 1
  // and fraction 500000, that is 1500000 ns.
  Nanos ms = 0, fraction = 0, scale = kMillisecond;
  bool point = false, digits = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return "a line starts with a machine time in milliseconds";
    digits = true;
    if (!point) {
      ms = ms * 10 + (c - '0');
      // Tested after each digit, so a long row of digits is refused before `ms` can overflow.
      if (ms > kLatestMachineTimeMs) return "times go up to " + kLatest + " ms";
    } else if (scale > 1) {
      scale /= 10;
      fraction += (c - '0') * scale;
    }
  }
  // Refuses an empty text and a lone '.'; ".5" and "5." each hold a digit and pass.
  if (!digits) return "a line starts with a machine time in milliseconds";
  if (ms == kLatestMachineTimeMs && fraction > 0) return "times go up to " + kLatest + " ms";
  at = ms * kMillisecond + fraction;
  return {};
}

// A mouse event moves at most this far along each axis: the driver's
// counters are 16-bit.
constexpr int kLargestMouseMove = 32767;

// Parses one event at a time. Parse sets `time` first, and the handlers stamp their events with
// it.
struct LineParser {
  std::vector<ScriptEvent>& out;
  Nanos time = 0;

  void Add(ScriptEvent::Key key, Nanos at) { out.push_back({at, key}); }

  // Shift goes down before the key and up after it, though each pair shares one time; the stable
  // sort in ParseInputScript keeps that order.
  void Tap(ScanKey key, bool shift, Nanos at) {
    if (shift) Add({ScanKey::LeftShift, true}, at);
    Add({key, true}, at);
    Add({key, false}, at + kTapHold);
    if (shift) Add({ScanKey::LeftShift, false}, at + kTapHold);
  }

  // Typing "ab" at 1000 ms holds the first key from 1000 to 1050 and the second from 1100 to 1150.
  // kTapHold must stay below kTypeStep, or neighbouring keys would overlap.
  std::string Type(const std::string& text) {
    Nanos at = time;
    for (char c : text) {
      std::optional<TypedKey> typed = KeyForCharacter(c);
      if (!typed) return std::string("no key types the character '") + c + "'";
      Tap(typed->key, typed->shift, at);
      at += kTypeStep;
    }
    return {};
  }

  std::string Key(std::istringstream& in, const std::string& verb) {
    std::string name;
    if (!(in >> name)) return verb + " takes a key name";
    std::optional<ScanKey> key = ParseScanKey(name);
    if (!key) return "unknown key '" + name + "'";
    if (verb == "tap") {
      Tap(*key, false, time);
    } else {
      Add({*key, verb == "down"}, time);
    }
    return {};
  }

  std::string MouseMove(std::istringstream& in) {
    int dx = 0, dy = 0;
    // Fractions fail: in "1.5 2" the second number meets ".5", and in "1 2.5" the ".5" is left
    // over for Parse to refuse.
    if (!(in >> dx >> dy) || std::abs(dx) > kLargestMouseMove ||
        std::abs(dy) > kLargestMouseMove) {
      return "mouse takes two whole numbers of -32767..32767: mouse <dx> <dy>";
    }
    out.push_back({time, ScriptEvent::MouseMove{dx, dy}});
    return {};
  }

  std::string Button(std::istringstream& in) {
    std::string which, state;
    in >> which >> state;
    // Missing words stay empty and fail this test, so the reads above need no check.
    if ((which != "left" && which != "right") || (state != "down" && state != "up")) {
      return "button takes left|right and down|up";
    }
    uint8_t bit = which == "left" ? Mouse::kLeftButton : Mouse::kRightButton;
    out.push_back({time, ScriptEvent::MouseButton{bit, state == "down"}});
    return {};
  }

  std::string Event(std::istringstream& in, const std::string& verb) {
    if (verb == "down" || verb == "up" || verb == "tap") return Key(in, verb);
    if (verb == "mouse") return MouseMove(in);
    if (verb == "button") return Button(in);
    if (verb == "quit") {
      out.push_back({time, ScriptEvent::Quit{}});
      return {};
    }
    return "unknown event '" + verb + "'";
  }

  std::string Parse(const std::string& line) {
    std::istringstream in(line);
    std::string when, verb;
    in >> when;
    if (std::string error = ParseScriptTime(when, time); !error.empty()) return error;
    if (!(in >> verb)) return "an event follows the time";
    if (verb == "type") {
      std::string text;
      std::getline(in, text);
      // Just the one character between verb and text is dropped; further blanks are typed. `type`
      // is handled apart from Event because its text runs to the end and may hold blanks.
      return Type(text.empty() ? text : text.substr(1));
    }
    std::string error = Event(in, verb);
    std::string extra;
    if (error.empty() && in >> extra) error = "'" + extra + "' after the end of the event";
    return error;
  }
};

}  // namespace

// Lines end at a line feed or at ';', so that --keys can hold a whole
// script on one line (a ';' is typed with "tap SEMICOLON").
ParsedScript ParseInputScript(const std::string& text) {
  ParsedScript result;
  LineParser parser{result.events};
  std::istringstream in(text);
  std::string physical;
  int number = 0;
  while (std::getline(in, physical)) {
    // Counts line feeds, so events parted by ';' report the same line number.
    ++number;
    std::istringstream parts(physical);
    std::string line;
    while (std::getline(parts, line, ';')) {
      size_t first = line.find_first_not_of(" \t\r");
      // A '#' comment ends at ';' too: in "# a; 5 quit" the quit is parsed.
      if (first == std::string::npos || line[first] == '#') continue;
      std::string error = parser.Parse(line.substr(first));
      if (!error.empty()) {
        result.events.clear();
        result.error = "line " + std::to_string(number) + ": " + error;
        return result;
      }
    }
  }
  // Lines may come in any order, and a `type` may run past the next line's time, so the events are
  // merged here. Equal times keep script order.
  std::stable_sort(result.events.begin(), result.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  return result;
}

// The file is opened without blocking and checked through its descriptor,
// so that a named pipe or a device is refused, not read or waited on.
std::string ReadScriptFile(const std::string& path, std::string& error) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read the input script " + path + ": " + std::strerror(errno);
    return {};
  }
  struct stat info {};
  std::string text;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "the input script " + path + " is not a regular file";
  } else {
    // One byte of room beyond the limit tells a file of exactly that size from a larger one.
    text.resize(kMaxScriptFileBytes + 1);
    size_t size = 0;
    ssize_t got = 0;
    while (size < text.size() && (got = read(fd, &text[size], text.size() - size)) > 0) {
      size += size_t(got);
    }
    text.resize(size);
    if (got < 0) {
      error = "cannot read the input script " + path + ": " + std::strerror(errno);
    } else if (size > kMaxScriptFileBytes) {
      error = "the input script " + path + " is larger than " +
              std::to_string(kMaxScriptFileBytes >> 20) + " MiB";
    }
  }
  close(fd);
  // `error` is not reset here, so it must come in empty: an old text in it would discard what was
  // read.
  if (!error.empty()) text.clear();
  return text;
}

// The machine, keyboard and mouse are not owned and must outlive this object, whose destructor
// still detaches from the machine. `mouse` may be null; mouse events then have no effect.
InputScript::InputScript(Machine& machine, KeyboardInput& keyboard, Mouse* mouse,
                         std::vector<ScriptEvent> events)
    : machine_(machine), keyboard_(keyboard), mouse_(mouse), events_(std::move(events)) {
  machine_.AttachTimed(this);
}

InputScript::~InputScript() { machine_.DetachTimed(this); }

Nanos InputScript::NextEvent(Nanos) {
  return next_ < events_.size() ? events_[next_].time : kNever;
}

// Several events may fall due in one call. A quit does not end the loop: later entries due by
// `now` still play.
void InputScript::Advance(Nanos now) {
  while (next_ < events_.size() && events_[next_].time <= now) Play(events_[next_++]);
}

void InputScript::Play(const ScriptEvent& event) {
  if (auto* key = std::get_if<ScriptEvent::Key>(&event.what)) {
    if (key->down) {
      keyboard_.Press(key->key);
    } else {
      keyboard_.Release(key->key);
    }
  } else if (auto* move = std::get_if<ScriptEvent::MouseMove>(&event.what)) {
    if (mouse_) mouse_->Move(move->dx, move->dy);
  } else if (auto* button = std::get_if<ScriptEvent::MouseButton>(&event.what)) {
    // SetButtons gets the state of both buttons at once, so it is kept here: left down, right
    // down, left up leaves just the right bit.
    buttons_ = button->down ? (buttons_ | button->button) : (buttons_ & ~button->button);
    if (mouse_) mouse_->SetButtons(buttons_);
  } else {
    machine_.RequestStop();
  }
}

}  // namespace pc
