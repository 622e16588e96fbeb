// The maze renderer in host time over a fixed tour of the map (the
// processor model does not enter: machine time is virtual here): frames per
// second of the whole frame, and the share of each of its steps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/maze/tour.h"
#include "maze/motion.h"
#include "maze/program_state.h"
#include "maze/projection.h"
#include "maze/render.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Tour {
  std::unique_ptr<mazeview::ViewSession> session;
  std::vector<mazeview::EyePose> eyes;
};

Tour& SharedTour() {
  static Tour tour = [] {
    Tour t;
    t.session = std::make_unique<mazeview::ViewSession>(
        mazeview::SessionOptions{.data_dir = MAZEBENCH_DATA_DIR});
    t.eyes = t.session->Tour(mazebench::kTourViews);
    return t;
  }();
  return tour;
}

void BM_RenderTour(benchmark::State& state) {
  Tour& tour = SharedTour();
  size_t next = 0;
  for (auto _ : state) {
    tour.session->Render(tour.eyes[next]);
    next = (next + 1) % tour.eyes.size();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderTour);

// The frame's steps one by one, as the frame runs them, each timed.
void BM_FrameSteps(benchmark::State& state) {
  Tour& tour = SharedTour();
  using namespace maze;
  Clock::duration visibility{}, clear{}, draw{}, copy{};
  size_t next = 0;
  for (auto _ : state) {
    const mazeview::EyePose& eye = tour.eyes[next];
    next = (next + 1) % tour.eyes.size();
    EyeX = eye.x;
    EyeZ = eye.z;
    EyeAngle = eye.heading;
    const Clock::time_point t0 = Clock::now();
    ProjectSlot();
    CullTxtObjs();
    KeyTxtObjs();
    FarCullTxtObjs();
    CullWalls();
    KeyWalls();
    FarCullWalls();
    SortWalls();
    OccludeTxtObjs();
    SortTxtObjs();
    const Clock::time_point t1 = Clock::now();
    ClearView();
    const Clock::time_point t2 = Clock::now();
    DrawTxtObjs();
    const Clock::time_point t3 = Clock::now();
    CopySlot();
    const Clock::time_point t4 = Clock::now();
    visibility += t1 - t0;
    clear += t2 - t1;
    draw += t3 - t2;
    copy += t4 - t3;
  }
  const double total = double((visibility + clear + draw + copy).count());
  state.counters["visibility %"] = 100.0 * double(visibility.count()) / total;
  state.counters["clear %"] = 100.0 * double(clear.count()) / total;
  state.counters["draw %"] = 100.0 * double(draw.count()) / total;
  state.counters["copy %"] = 100.0 * double(copy.count()) / total;
}
BENCHMARK(BM_FrameSteps);

}  // namespace
