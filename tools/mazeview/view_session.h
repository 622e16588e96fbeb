// The maze program's view outside the program: a headless PC whose current
// directory is a data directory, with vaultrun's units set up as its
// start-up leaves them (textures, map, creatures and worms, palette), that
// renders frames from any eye and measures what each costs the machine.
// The view tool, the renderer's benchmark and its golden-view tests use it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/formats/palette.h"
#include "tools/formats/png_io.h"

namespace pc {
class Pc;
}

namespace mazeview {

struct EyePose {
  int16_t x = 0, z = 0;  // world units
  int16_t heading = 0;   // degrees, 0 north (+z), clockwise
};

struct SessionOptions {
  std::string data_dir = ".";
  std::string map_name = "VAULTRUN.MAP";
  // 1 = 80286 (the 16-bit routines), 2 = 80386 or later (the reference).
  int processor_class = 2;
};

class ViewSession {
 public:
  // Throws std::runtime_error with the program's own message when a data
  // file is missing or refused.
  explicit ViewSession(const SessionOptions& options);
  ~ViewSession();
  ViewSession(const ViewSession&) = delete;
  ViewSession& operator=(const ViewSession&) = delete;

  // The eye as the start-up places it: placement cell (22, 28), heading 0.
  EyePose StartPose() const { return start_; }
  static EyePose CellPose(int16_t cell_x, int16_t cell_z, int16_t heading);

  // One frame from `eye`, following the frames rendered before it (the
  // renderer clears and copies only what changed since them).
  void Render(const EyePose& eye);
  // The view buffer: 256 x 128 palette indices.
  std::vector<uint8_t> View() const;
  // The 320 x 200 screen, where each frame's copy puts the view.
  std::vector<uint8_t> Screen() const;
  // Machine time of the last frame, as cycles of the machine's processor.
  uint64_t LastFrameCycles() const { return last_cycles_; }
  uint32_t ClockKhz() const;

  // The program palette (components 0..63).
  formats::Palette Palette() const;

  // `count` eyes along a fixed walk through the maze: from the start cell,
  // keeping the wall on the right hand, one placement cell per step, the
  // eye looking where it goes (turns spread over the step).
  std::vector<EyePose> Tour(int count) const;

 private:
  void SetUpWorld(const SessionOptions& options);

  std::string output_;
  std::unique_ptr<pc::Pc> pc_;
  uint16_t psp_ = 0;
  EyePose start_;
  uint64_t last_cycles_ = 0;
};

// Palette indices, `width` pixels a row, as an RGB picture enlarged `scale`
// times.
formats::RgbCanvas Picture(const std::vector<uint8_t>& pixels, int width,
                           const formats::Palette& palette, int scale);

}  // namespace mazeview
