// The headless front end's input-script parser on arbitrary text. A script
// is refused with the number of the line at fault and no events, or gives
// events in time order, each a known key, a mouse button or a move the
// driver's counters hold. Written back out one event a line (those at
// times a line can name), they read in again as the same events.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "platform/drivers/mouse.h"
#include "platform/frontend/input_script.h"
#include "platform/frontend/options.h"

namespace {

using pc::ScriptEvent;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr pc::Nanos kLatestLineTime = pc::kLatestMachineTimeMs * pc::kMillisecond;

struct EventLine {
  std::string operator()(const ScriptEvent::Key& k) const {
    Check(pc::ParseScanKey(pc::ScanKeyName(k.key)) == k.key);
    return std::string(k.down ? "down " : "up ") + std::string(pc::ScanKeyName(k.key));
  }
  std::string operator()(const ScriptEvent::MouseMove& m) const {
    Check(m.dx >= -32767 && m.dx <= 32767 && m.dy >= -32767 && m.dy <= 32767);
    return "mouse " + std::to_string(m.dx) + " " + std::to_string(m.dy);
  }
  std::string operator()(const ScriptEvent::MouseButton& b) const {
    Check(b.button == pc::Mouse::kLeftButton || b.button == pc::Mouse::kRightButton);
    return std::string("button ") + (b.button == pc::Mouse::kLeftButton ? "left" : "right") +
           (b.down ? " down" : " up");
  }
  std::string operator()(const ScriptEvent::Quit&) const { return "quit"; }
};

std::string TimeText(pc::Nanos at) {
  char text[40];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(at / pc::kMillisecond),
                static_cast<long long>(at % pc::kMillisecond));
  return text;
}

bool SameWhat(const ScriptEvent& a, const ScriptEvent& b) {
  return std::visit(EventLine{}, a.what) == std::visit(EventLine{}, b.what);
}

// The events in time order, as lines; the ones past the latest time a line
// may name (the release of a late tap, say) are left out.
std::vector<ScriptEvent> WriteBack(const std::vector<ScriptEvent>& events, std::string& script) {
  std::vector<ScriptEvent> written;
  for (size_t i = 0; i < events.size(); ++i) {
    const ScriptEvent& e = events[i];
    Check(e.time >= 0 && (i == 0 || events[i - 1].time <= e.time));
    if (e.time > kLatestLineTime) continue;
    script += TimeText(e.time) + " " + std::visit(EventLine{}, e.what) + "\n";
    written.push_back(e);
  }
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pc::ParsedScript parsed = pc::ParseInputScript(std::string(reinterpret_cast<const char*>(data), size));
  if (!parsed.error.empty()) {
    Check(parsed.events.empty() && parsed.error.rfind("line ", 0) == 0);
    return 0;
  }
  std::string script;
  const std::vector<ScriptEvent> written = WriteBack(parsed.events, script);
  const pc::ParsedScript again = pc::ParseInputScript(script);
  Check(again.error.empty() && again.events.size() == written.size());
  for (size_t i = 0; i < written.size(); ++i)
    Check(again.events[i].time == written[i].time && SameWhat(again.events[i], written[i]));
  return 0;
}
