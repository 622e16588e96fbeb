// Runs NOVAPEEK.EXE on a headless PC and keeps what it showed: the pages it
// flipped to, screens at chosen machine times, the speaker's changes and its
// standard output. The data files come from the build, copied into a fresh
// directory so that a run may leave one out or replace it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios/pit.h"
#include "platform/machine/registers.h"

namespace novapeek_test {

constexpr pc::Nanos Ms(int64_t ms) { return ms * pc::kMillisecond; }

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// A picture on view, as the colour numbers of the page shown.
struct Screen {
  pc::Nanos time = 0;
  std::vector<uint8_t> pixels;             // kWidth x kHeight
  std::array<uint8_t, 768> dac{};          // the colours in force, 0..63
  uint8_t At(int x, int y) const { return pixels[size_t(y * kWidth + x)]; }
  bool DacIsBlack() const;
};

// A data file of the run replaced by other bytes, or left out.
struct DataFileChange {
  std::string name;
  std::optional<std::string> bytes;  // none: the file is missing
};

struct RunOptions {
  std::string keys;                        // input script, ';' between lines
  pc::Nanos stop_at = Ms(200'000);         // a stop request (exit code 255)
  std::vector<pc::Nanos> shot_times;       // ascending
  pc::Nanos keep_frames_from = INT64_MAX;  // every new picture from then on
  std::vector<DataFileChange> changes;
};

struct RunResult {
  int exit_code = -1;
  std::string output;                       // standard output
  std::vector<Screen> shots;                // one per shot time reached
  // Each picture that differs from the one before; pages flipped at once
  // after another flip, within one display frame, are never seen.
  std::vector<Screen> frames;
  // The retraces at which another page came on view.
  std::vector<pc::Nanos> flip_times;
  std::vector<pc::SpeakerChange> speaker;
  uint8_t video_mode = 0;                   // the BIOS video mode at the end
};

RunResult RunDemo(const RunOptions& options);

// The data file of the build, decoded when it is stored compressed.
std::vector<uint8_t> DataFileBytes(const std::string& name);

}  // namespace novapeek_test
