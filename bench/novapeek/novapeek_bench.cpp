// NOVAPEEK.EXE run in the window front end with SDL's dummy video and audio
// drivers, in real time:
//
// - cpu_share_pct: the share of one core the whole process (program thread,
//   window thread, audio) uses during the script's 15-second delay, sampled
//   between machine times 6 s and 16 s (target: under 5 %);
//   program_thread_pct: the program thread's part of it.
// - frame_*_ms: the wall-clock intervals between the page flips of the
//   text block's rise (100 frames on the engine's 40 ms cycle): their mean,
//   standard deviation, least and greatest, and the greatest distance
//   from 40 ms.
//
// Each run takes about 20 s of wall time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/frontend/frontend.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr pc::Nanos kMs = pc::kMillisecond;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double WallSeconds() {
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Sits on the CRT controller's ports in front of the adapter and notes the
// wall time of every start address the engine writes (high byte last).
class StartAddressProbe final : public pc::PortDevice {
 public:
  StartAddressProbe(pc::Machine& machine, pc::Vga& vga) : machine_(machine), vga_(vga) {
    machine_.AttachPorts(kIndexPort, kDataPort, this);
  }
  ~StartAddressProbe() override { machine_.AttachPorts(kIndexPort, kDataPort, &vga_); }

  uint8_t In(uint16_t port) override { return vga_.In(port); }
  void Out(uint16_t port, uint8_t value) override {
    if (port == kIndexPort) index_ = value;
    if (port == kDataPort && index_ == kStartHigh)
      flips.push_back({machine_.Now(), WallSeconds()});
    vga_.Out(port, value);
  }

  struct Flip {
    pc::Nanos machine_time;
    double wall_seconds;
  };
  std::vector<Flip> flips;

 private:
  static constexpr uint16_t kIndexPort = 0x3D4, kDataPort = 0x3D5;
  static constexpr uint8_t kStartHigh = 0x0C;
  pc::Machine& machine_;
  pc::Vga& vga_;
  uint8_t index_ = 0;
};

// Samples the process's CPU time at two machine times and stops the
// program at a third.
class CpuSampler final : public pc::TimedDevice {
 public:
  CpuSampler(pc::Machine& machine, pc::Nanos from, pc::Nanos to, pc::Nanos stop)
      : machine_(machine), times_{from, to, stop} {
    machine_.AttachTimed(this);
  }
  ~CpuSampler() override { machine_.DetachTimed(this); }

  pc::Nanos NextEvent(pc::Nanos) override { return next_ < 3 ? times_[next_] : pc::kNever; }
  void Advance(pc::Nanos now) override {
    while (next_ < 3 && now >= times_[next_]) {
      if (next_ == 2) {
        machine_.RequestStop();
      } else {
        cpu_[next_] = CpuSeconds();
        program_cpu_[next_] = ThreadCpuSeconds();  // Advance runs on the program thread
        wall_[next_] = WallSeconds();
      }
      ++next_;
    }
  }
  double Share() const { return (cpu_[1] - cpu_[0]) / (wall_[1] - wall_[0]); }
  double ProgramThreadShare() const {
    return (program_cpu_[1] - program_cpu_[0]) / (wall_[1] - wall_[0]);
  }

 private:
  pc::Machine& machine_;
  pc::Nanos times_[3];
  int next_ = 0;
  double cpu_[2] = {}, program_cpu_[2] = {}, wall_[2] = {};
};

struct IntervalStats {
  double mean = 0, sd = 0, min = 0, max = 0, worst_off_cycle = 0;
};

// The intervals between flips whose machine times lie in [from, to).
IntervalStats Intervals(const std::vector<StartAddressProbe::Flip>& flips, pc::Nanos from,
                        pc::Nanos to) {
  std::vector<double> ms;
  for (size_t i = 1; i < flips.size(); ++i)
    if (flips[i - 1].machine_time >= from && flips[i].machine_time < to)
      ms.push_back((flips[i].wall_seconds - flips[i - 1].wall_seconds) * 1e3);
  IntervalStats s;
  if (ms.empty()) return s;
  for (double v : ms) s.mean += v / double(ms.size());
  for (double v : ms) s.sd += (v - s.mean) * (v - s.mean) / double(ms.size());
  s.sd = std::sqrt(s.sd);
  auto [lo, hi] = std::minmax_element(ms.begin(), ms.end());
  s.min = *lo, s.max = *hi;
  for (double v : ms) s.worst_off_cycle = std::max(s.worst_off_cycle, std::abs(v - 40.0));
  return s;
}

void BM_NovapeekWindow(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (auto _ : state) {
    pc::FrontendOptions options;
    options.kind = pc::FrontendKind::kWindow;
    pc::MachineOptions machine_options;
    machine_options.dir = DOSPC_DATA_DIR;
    double share = 0, program_share = 0;
    IntervalStats frames;
    int code = pc::RunUnderFrontend(options, pc::MakePcConfig(machine_options), [&](pc::Pc& pc) {
      StartAddressProbe probe(pc.machine(), pc.vga());
      // The rise ends near 4.1 s; the delay after it runs until near 19 s.
      CpuSampler sampler(pc.machine(), 6'000 * kMs, 16'000 * kMs, 17'000 * kMs);
      int exit_code = pc.RunProgram(DOSPC_PROGRAM_DIR "/NOVAPEEK.EXE", "");
      share = sampler.Share();
      program_share = sampler.ProgramThreadShare();
      frames = Intervals(probe.flips, 100 * kMs, 4'000 * kMs);
      return exit_code;
    });
    if (code != 255) state.SkipWithError("the demo did not run until the stop");
    state.counters["cpu_share_pct"] = share * 100;
    state.counters["program_thread_pct"] = program_share * 100;
    state.counters["frame_mean_ms"] = frames.mean;
    state.counters["frame_sd_ms"] = frames.sd;
    state.counters["frame_min_ms"] = frames.min;
    state.counters["frame_max_ms"] = frames.max;
    state.counters["frame_worst_off_40ms"] = frames.worst_off_cycle;
  }
}
BENCHMARK(BM_NovapeekWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
