// Sound of the PC speaker from its changes in machine time. The speaker is
// a square wave of ±kAmplitude while on and rests at 0 while off; every
// level change goes into the output as a band-limited step (a step
// integrated from a windowed sinc), so tones have no aliasing whine and
// starts, stops and pitch changes give no clicks.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/bios/pit.h"

namespace pc {

class SpeakerSynth {
 public:
  static constexpr int kTaps = 16;     // width of a step, in samples
  static constexpr int kPhases = 64;   // sub-sample positions of a step
  static constexpr float kAmplitude = 0.25f;
  // Tones above this are beyond what the speaker reproduces; they sound as
  // silence rather than as a storm of steps.
  static constexpr double kHighestTone = 16000;

  // `origin`: the machine time of sample 0.
  explicit SpeakerSynth(int sample_rate, Nanos origin = 0);

  // Changes must come in time order; one before the samples already made
  // takes effect at the first sample not yet made.
  void Change(const SpeakerChange& change);
  // Appends the samples for machine time up to `until` (less the kTaps
  // samples a step still spreads into, which the next call delivers).
  void Render(Nanos until, std::vector<int16_t>& out);
  // Appends the next `count` samples (for a sound device).
  void RenderSamples(int count, std::vector<int16_t>& out);
  // Appends everything up to `until`, steps included.
  void Finish(Nanos until, std::vector<int16_t>& out);

  // The machine time of the next sample Render gives.
  Nanos RenderedTime() const;
  // The speaker is off and every step has been played out: until the next
  // change, every sample is 0.
  bool AtRest() const { return !on_ && pending_.empty(); }
  int sample_rate() const { return rate_; }

 private:
  double SamplePosition(Nanos t) const;
  void AddStep(double position, double delta);
  void AddTransitionsBefore(double position);
  void Emit(int64_t end_sample, std::vector<int16_t>& out);

  int rate_;
  Nanos origin_;
  std::array<std::array<double, kTaps>, kPhases + 1> steps_{};  // impulse per phase
  std::deque<double> pending_;     // deltas of samples from next_sample_ on
  int64_t next_sample_ = 0;        // first sample not yet emitted
  double level_ = 0;               // the integrated output so far
  float speaker_level_ = 0;        // the speaker's level after the last step
  bool on_ = false;
  double half_period_ = 0;         // in samples
  double next_transition_ = 0;     // in samples
};

// The speaker for a sound device that asks for samples on its own thread
// (SDL audio, WebAudio). Changes come from the program thread with their
// machine times and wait in a queue; each buffer places them on the
// device's sample timeline `latency` behind the machine clock, so that a
// change made now is heard after a small and steady delay, and catches up
// at once when the two drift apart by more than `resync_limit`.
//
// A device thread that may block (SDL's) need not wake for every buffer of
// a long silence: once the speaker has rested for kRestBeforeWaiting, with
// everything queued played, WaitForSound holds it until the next change.
// The change that ends a rest places the timeline anew, so it is heard
// after the same delay as any other, however long the device waited.
class SpeakerFeed {
 public:
  static constexpr Nanos kRestBeforeWaiting = 500 * kMillisecond;

  SpeakerFeed(Nanos latency, Nanos resync_limit)
      : latency_(latency), resync_limit_(resync_limit) {}

  // The device's sample rate, once it is open.
  void Start(int sample_rate) { synth_.emplace(sample_rate); }
  bool Started() const { return synth_.has_value(); }
  // From the program thread.
  void Queue(const SpeakerChange& change);
  // From the device's thread: the next `count` samples, for a machine clock
  // that reads `machine_now`.
  void Render(Nanos machine_now, int count, std::vector<int16_t>& out);
  // From the device's thread: the speaker has rested for
  // kRestBeforeWaiting and no change waits, so the buffers to come are
  // silence.
  bool Resting();
  // From the device's thread, before a Render: while Resting, waits for a
  // change or Release.
  void WaitForSound();
  // Ends every wait, now and later (the device is closing).
  void Release();

 private:
  bool RestedLongEnough() const;

  Nanos latency_, resync_limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SpeakerChange> queue_;
  bool released_ = false;
  // Device thread only once started.
  std::vector<SpeakerChange> taken_;   // the queue, taken for one buffer
  std::optional<SpeakerSynth> synth_;
  Nanos offset_ = 0;                   // machine time to the synth's timeline
  bool synced_ = false;
  int64_t resting_samples_ = 0;        // rendered at rest, in a row
};

}  // namespace pc
