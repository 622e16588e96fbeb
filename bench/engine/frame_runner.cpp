// Draws frames of one benchmark scene, for instruction counts under
// callgrind (bench/engine/callgrind.sh): the engine's RenderFrame or SDL2's
// blits, without the machine's start-up and the scene's set-up.
// Usage: engine_frame_runner rings|ragged static|scrolling|colourkey|rle FRAMES
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "bench/engine/scene.h"
#include "engine/engine_state.h"

int main(int argc, char** argv) {
  using engine_bench::Shapes;
  if (argc != 4) {
    std::cerr << "usage: engine_frame_runner rings|ragged static|scrolling|colourkey|rle FRAMES\n";
    return 2;
  }
  const Shapes shapes = std::string_view(argv[1]) == "ragged" ? Shapes::kRagged : Shapes::kRings;
  const std::string_view way = argv[2];
  const int frames = std::atoi(argv[3]);
  if (way == "static" || way == "scrolling") {
    engine_bench::EngineScene scene(shapes, way == "static" ? engine::STATIC : engine::SCROLLING);
    for (int i = 0; i < frames; ++i) scene.Frame(way == "static" ? 0 : 17);
  } else {
    engine_bench::SdlScene scene(shapes, way == "rle");
    for (int i = 0; i < frames; ++i) scene.Frame();
  }
  std::cout << frames << " frames\n";
  return 0;
}
