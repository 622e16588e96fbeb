/*
 * Runs one DOS program to its end inside an emulated PC and gathers what the devices report into a
 * RunResult. RunDemo fills a scratch directory, builds the machine on it, and attaches a key
 * script, a frame sink, a speaker sink and a timed stop request before it hands control to
 * RunProgram. While the program runs, the sinks write straight into the shared RunResult through
 * references. The sinks and the stop request must therefore be attached before the run and be gone
 * before the machine is.
 */
#include "tests/novapeek/demo_run.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/frontend/input_script.h"
#include "platform/pc/pc.h"
#include "platform/vga/frame.h"
#include "tools/formats/tool_support.h"

namespace novapeek_test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBiosVideoMode = 0x449;  // 0040:0049, the current mode

const char* const kDataFiles[] = {"FIRE.FNT", "FIRE.PAL", "NOVAPEEK.LIB"};

// A fresh host directory, removed with the object.
class TemporaryDirectory {
 public:
  // mkdtemp overwrites the X's in place, so the pattern has to be a writable string, and it holds
  // the real name only after success.
  TemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "novapeek-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    path_ = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~TemporaryDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file without an entry in `changes` is copied, one with bytes is written from them, and one
// with an empty optional is not created. The first entry for a name wins; names outside kDataFiles
// have no effect.
void PrepareDataFiles(const fs::path& dir, const std::vector<DataFileChange>& changes) {
  for (const char* name : kDataFiles) {
    auto change = std::find_if(changes.begin(), changes.end(),
                               [&](const DataFileChange& c) { return c.name == name; });
    if (change == changes.end()) {
      fs::copy_file(fs::path(DOSPC_DATA_DIR) / name, dir / name);
    } else if (change->bytes) {
      std::ofstream(dir / name, std::ios::binary) << *change->bytes;
    }
  }
}

// Keeps the flips of the graphics pages and the screens asked for.
class Recorder final : public pc::FrameSink {
 public:
  Recorder(pc::Vga& vga, const RunOptions& options, RunResult& result)
      : vga_(vga), options_(options), result_(result) {
    vga_.SetFrameSink(this);
  }
  ~Recorder() override { vga_.SetFrameSink(nullptr); }

  void OnFrame(const pc::Frame& frame) override {
    if (frame.width != kWidth) {  // the text screen before and after
      // Forgetting the start address makes the next graphics frame count as a flip even if its
      // address is the old one.
      have_start_ = false;
      return;
    }
    uint16_t start = StartAddress();
    if (!have_start_ || start != start_) result_.flip_times.push_back(frame.time);
    have_start_ = true;
    start_ = start;
    if (frame.time >= options_.keep_frames_from) KeepIfChanged(frame.time);
    const std::vector<pc::Nanos>& times = options_.shot_times;
    // One frame can satisfy several due times, each getting its own Screen stamped with the
    // frame's time. The index only moves forward, so the times must ascend.
    while (next_shot_ < times.size() && times[next_shot_] <= frame.time) {
      result_.shots.push_back(Capture(frame.time));
      ++next_shot_;
    }
  }

 private:
  uint16_t StartAddress() const {
    // Register 0Ch holds the high byte and 0Dh the low one: 3Eh and 80h give 3E80h.
    return uint16_t(vga_.Register(pc::Vga::Unit::kCrtc, 0x0C) << 8 |
                    vga_.Register(pc::Vga::Unit::kCrtc, 0x0D));
  }

  void KeepIfChanged(pc::Nanos time) {
    Screen screen = Capture(time);
    // Only pixels are compared, so a palette change alone adds no picture.
    if (result_.frames.empty() || result_.frames.back().pixels != screen.pixels)
      result_.frames.push_back(std::move(screen));
  }

  Screen Capture(pc::Nanos time) const {
    Screen screen;
    screen.time = time;
    screen.pixels.resize(kWidth * kHeight);
    const uint8_t* planes = vga_.planes();
    uint16_t start = StartAddress();
    // Four neighbouring pixels share an offset, one in each plane, and a row takes 80 bytes. With
    // start 16000, pixel (5, 2) is in plane 1 at 16000 + 160 + 1 = 16161. The uint16_t cast wraps
    // offsets at 65536.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        screen.pixels[size_t(y * kWidth + x)] =
            planes[(x & 3) * pc::Vga::kPlaneSize + uint16_t(start + 80 * y + x / 4)];
    for (int i = 0; i < 256; ++i) {
      pc::Vga::Colour c = vga_.DacColour(uint8_t(i));
      screen.dac[3 * i] = c.red, screen.dac[3 * i + 1] = c.green, screen.dac[3 * i + 2] = c.blue;
    }
    return screen;
  }

  pc::Vga& vga_;
  const RunOptions& options_;
  RunResult& result_;
  bool have_start_ = false;
  // Meaningful only while have_start_ is true.
  uint16_t start_ = 0;
  size_t next_shot_ = 0;
};

class SpeakerLog final : public pc::SpeakerSink {
 public:
  explicit SpeakerLog(std::vector<pc::SpeakerChange>& changes) : changes_(changes) {}
  void OnSpeaker(const pc::SpeakerChange& change) override { changes_.push_back(change); }

 private:
  std::vector<pc::SpeakerChange>& changes_;
};

// Asks the program to stop at a machine time, as closing the window would.
class StopRequest final : public pc::TimedDevice {
 public:
  StopRequest(pc::Machine& machine, pc::Nanos at) : machine_(machine), at_(at) {
    machine_.AttachTimed(this);
  }
  ~StopRequest() override { machine_.DetachTimed(this); }
  // Once the request has fired, kNever reports that no further event is due.
  pc::Nanos NextEvent(pc::Nanos) override { return done_ ? pc::kNever : at_; }
  void Advance(pc::Nanos now) override {
    if (done_ || now < at_) return;
    done_ = true;
    machine_.RequestStop();
  }

 private:
  pc::Machine& machine_;
  pc::Nanos at_;
  bool done_ = false;
};

}  // namespace

bool Screen::DacIsBlack() const {
  return std::all_of(dac.begin(), dac.end(), [](uint8_t c) { return c == 0; });
}

RunResult RunDemo(const RunOptions& options) {
  // Declared before the machine so that the directory is removed only after the machine is
  // destroyed.
  TemporaryDirectory dir;
  PrepareDataFiles(dir.path(), options.changes);
  RunResult result;
  pc::PcConfig config;
  config.dos.start_directory = dir.path().string();
  config.dos.output = [&](std::string_view bytes) { result.output += bytes; };
  pc::Pc machine(config);

  pc::ParsedScript script = pc::ParseInputScript(options.keys);
  if (!script.error.empty()) throw std::invalid_argument(script.error);
  pc::InputScript input(machine.machine(), machine.bios().keyboard(), &machine.mouse(),
                        std::move(script.events));
  Recorder recorder(machine.vga(), options, result);
  SpeakerLog speaker(result.speaker);
  machine.bios().SetSpeakerSink(&speaker);
  StopRequest stop(machine.machine(), options.stop_at);

  result.exit_code = machine.RunProgram(DOSPC_PROGRAM_DIR "/NOVAPEEK.EXE", "");
  result.video_mode = machine.machine().memory().Read8(kBiosVideoMode);
  // SpeakerLog does not detach itself as Recorder does, so it is unhooked here while it still
  // exists.
  machine.bios().SetSpeakerSink(nullptr);
  return result;
}

std::vector<uint8_t> DataFileBytes(const std::string& name) {
  return formats::ReadDataFile((fs::path(DOSPC_DATA_DIR) / name).string());
}

}  // namespace novapeek_test
