// Renders the benchmark's tour of the maze frame after frame, for an
// instruction count under callgrind (bench/maze/callgrind.sh): the host
// work of a frame, apart from the machine's start-up and the world's load.
#include <cstdlib>
#include <exception>
#include <iostream>

#include "bench/maze/tour.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: maze_render_runner DATA_DIR LAPS\n";
    return 2;
  }
  try {
    mazeview::ViewSession session({.data_dir = argv[1]});
    const auto tour = session.Tour(mazebench::kTourViews);
    const int laps = std::atoi(argv[2]);
    for (int lap = 0; lap < laps; ++lap) {
      for (const mazeview::EyePose& eye : tour) session.Render(eye);
    }
    std::cout << laps * mazebench::kTourViews << " frames\n";
  } catch (const std::exception& e) {
    std::cerr << "maze_render_runner: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
