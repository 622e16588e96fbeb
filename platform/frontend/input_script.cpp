#include "platform/frontend/input_script.h"

#include <algorithm>
#include <sstream>

#include "platform/drivers/mouse.h"

namespace pc {
namespace {

struct LineParser {
  std::vector<ScriptEvent>& out;
  Nanos time = 0;

  void Add(ScriptEvent::Key key, Nanos at) { out.push_back({at, key}); }

  std::string Tap(ScanKey key, bool shift, Nanos at) {
    if (shift) Add({ScanKey::LeftShift, true}, at);
    Add({key, true}, at);
    Add({key, false}, at + kTapHold);
    if (shift) Add({ScanKey::LeftShift, false}, at + kTapHold);
    return {};
  }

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
    in >> name;
    std::optional<ScanKey> key = ParseScanKey(name);
    if (!key) return "unknown key '" + name + "'";
    if (verb == "tap") return Tap(*key, false, time);
    Add({*key, verb == "down"}, time);
    return {};
  }

  std::string MouseMove(std::istringstream& in) {
    int dx = 0, dy = 0;
    if (!(in >> dx >> dy)) return "mouse takes two whole numbers: mouse <dx> <dy>";
    out.push_back({time, ScriptEvent::MouseMove{dx, dy}});
    return {};
  }

  std::string Button(std::istringstream& in) {
    std::string which, state;
    in >> which >> state;
    if ((which != "left" && which != "right") || (state != "down" && state != "up")) {
      return "button takes left|right and down|up";
    }
    uint8_t bit = which == "left" ? Mouse::kLeftButton : Mouse::kRightButton;
    out.push_back({time, ScriptEvent::MouseButton{bit, state == "down"}});
    return {};
  }

  std::string Parse(const std::string& line) {
    std::istringstream in(line);
    double ms = -1;
    std::string verb;
    if (!(in >> ms) || ms < 0) return "a line starts with a machine time in milliseconds";
    if (!(in >> verb)) return "an event follows the time";
    time = Nanos(ms * double(kMillisecond));
    if (verb == "down" || verb == "up" || verb == "tap") return Key(in, verb);
    if (verb == "type") {
      std::string text;
      std::getline(in, text);
      return Type(text.empty() ? text : text.substr(1));
    }
    if (verb == "mouse") return MouseMove(in);
    if (verb == "button") return Button(in);
    if (verb == "quit") {
      out.push_back({time, ScriptEvent::Quit{}});
      return {};
    }
    return "unknown event '" + verb + "'";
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
    ++number;
    std::istringstream parts(physical);
    std::string line;
    while (std::getline(parts, line, ';')) {
      size_t first = line.find_first_not_of(" \t\r");
      if (first == std::string::npos || line[first] == '#') continue;
      std::string error = parser.Parse(line.substr(first));
      if (!error.empty()) {
        result.events.clear();
        result.error = "line " + std::to_string(number) + ": " + error;
        return result;
      }
    }
  }
  std::stable_sort(result.events.begin(), result.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  return result;
}

InputScript::InputScript(Machine& machine, KeyboardInput& keyboard, Mouse* mouse,
                         std::vector<ScriptEvent> events)
    : machine_(machine), keyboard_(keyboard), mouse_(mouse), events_(std::move(events)) {
  machine_.AttachTimed(this);
}

InputScript::~InputScript() { machine_.DetachTimed(this); }

Nanos InputScript::NextEvent(Nanos) {
  return next_ < events_.size() ? events_[next_].time : kNever;
}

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
    buttons_ = button->down ? (buttons_ | button->button) : (buttons_ & ~button->button);
    if (mouse_) mouse_->SetButtons(buttons_);
  } else {
    machine_.RequestStop();
  }
}

}  // namespace pc
