#include "platform/frontend/speaker_synth.h"

#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {

// Each phase holds a windowed-sinc impulse (Blackman window, cut-off at
// 0.45 of the sample rate) centred kTaps/2 samples after the step's whole
// sample, shifted by the phase's fraction; normalised so that the step it
// makes reaches exactly its height.
SpeakerSynth::SpeakerSynth(int sample_rate, Nanos origin)
    : rate_(sample_rate), origin_(origin) {
  constexpr double kCutoff = 0.45;
  for (int p = 0; p <= kPhases; ++p) {
    double shift = double(p) / kPhases;
    double sum = 0;
    for (int k = 0; k < kTaps; ++k) {
      double x = k - (kTaps / 2 - 1) - shift;  // distance from the step
      double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * 2 * kCutoff * x) /
                                     (std::numbers::pi * 2 * kCutoff * x);
      double w = (k + 1 - shift) / kTaps;  // 0..1 across the window
      double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * w) +
                      0.08 * std::cos(4 * std::numbers::pi * w);
      steps_[p][k] = sinc * window;
      sum += sinc * window;
    }
    for (double& v : steps_[p]) v /= sum;
  }
}

double SpeakerSynth::SamplePosition(Nanos t) const {
  Nanos since = t - origin_;
  int64_t whole = since / kSecond * rate_ + since % kSecond * rate_ / kSecond;
  double fraction = double(since % kSecond * rate_ % kSecond) / double(kSecond);
  return double(whole) + fraction;
}

Nanos SpeakerSynth::RenderedTime() const {
  return origin_ + next_sample_ / rate_ * kSecond + next_sample_ % rate_ * kSecond / rate_;
}

// A step at `position` changes samples from its whole sample on; its
// impulse spreads over the kTaps samples starting kTaps/2 - 1 before it.
void SpeakerSynth::AddStep(double position, double delta) {
  if (delta == 0) return;
  int64_t whole = int64_t(std::floor(position));
  int phase = int(std::lround((position - double(whole)) * kPhases));
  int64_t first = whole - (kTaps / 2 - 1);
  if (first < next_sample_) first = next_sample_;  // late: as soon as possible
  size_t needed = size_t(first - next_sample_) + kTaps;
  if (pending_.size() < needed) pending_.resize(needed, 0.0);
  for (int k = 0; k < kTaps; ++k) pending_[size_t(first - next_sample_) + k] += delta * steps_[phase][k];
}

void SpeakerSynth::AddTransitionsBefore(double position) {
  while (on_ && next_transition_ < position) {
    float target = speaker_level_ > 0 ? -kAmplitude : kAmplitude;
    AddStep(next_transition_, target - speaker_level_);
    speaker_level_ = target;
    next_transition_ += half_period_;
  }
}

void SpeakerSynth::Change(const SpeakerChange& change) {
  double position = std::max(SamplePosition(change.time), double(next_sample_));
  AddTransitionsBefore(position);
  on_ = change.on && change.frequency > 0 && change.frequency <= kHighestTone;
  float target = on_ ? kAmplitude : 0.0f;
  AddStep(position, target - speaker_level_);
  speaker_level_ = target;
  if (on_) {
    half_period_ = rate_ / (2 * change.frequency);
    next_transition_ = position + half_period_;
  }
}

void SpeakerSynth::Emit(int64_t end_sample, std::vector<int16_t>& out) {
  for (; next_sample_ < end_sample; ++next_sample_) {
    if (!pending_.empty()) {
      level_ += pending_.front();
      pending_.pop_front();
    }
    // With every step fully summed the output is the speaker's level; taking
    // it exactly keeps rounding from building up over a long run.
    if (pending_.empty()) level_ = speaker_level_;
    double clamped = std::clamp(level_, -1.0, 1.0);
    out.push_back(int16_t(std::lround(clamped * 32767)));
  }
}

void SpeakerSynth::Render(Nanos until, std::vector<int16_t>& out) {
  double end = SamplePosition(until);
  AddTransitionsBefore(end);
  Emit(int64_t(std::floor(end)) - kTaps, out);
}

void SpeakerSynth::RenderSamples(int count, std::vector<int16_t>& out) {
  int64_t end = next_sample_ + count;
  AddTransitionsBefore(double(end + kTaps));
  Emit(end, out);
}

void SpeakerSynth::Finish(Nanos until, std::vector<int16_t>& out) {
  double end = SamplePosition(until);
  AddTransitionsBefore(end);
  int64_t end_sample = std::max<int64_t>(int64_t(std::floor(end)),
                                         next_sample_ + int64_t(pending_.size()));
  Emit(end_sample, out);
}

void SpeakerFeed::Queue(const SpeakerChange& change) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(change);
  }
  changed_.notify_one();
}

void SpeakerFeed::Render(Nanos machine_now, int count, std::vector<int16_t>& out) {
  SpeakerSynth& synth = *synth_;
  {
    std::lock_guard lock(mutex_);
    taken_.swap(queue_);
  }
  // Where the end of this buffer should sit in machine time, and the
  // offset from machine time to the synthesiser's timeline. A change that
  // ends a rest places the timeline anew: nothing sounds that the jump
  // could disturb, and the device may have stopped asking for buffers
  // meanwhile (WaitForSound).
  Nanos buffer = Nanos(count) * kSecond / synth.sample_rate();
  Nanos wanted = synth.RenderedTime() + buffer - (machine_now - latency_);
  bool ends_rest = RestedLongEnough() && !taken_.empty();
  if (!synced_ || ends_rest || std::llabs(wanted - offset_) > resync_limit_) {
    offset_ = wanted;
    synced_ = true;
  }
  for (SpeakerChange change : taken_) {
    change.time += offset_;
    synth.Change(change);
  }
  taken_.clear();
  synth.RenderSamples(count, out);
  resting_samples_ = synth.AtRest() ? resting_samples_ + count : 0;
}

bool SpeakerFeed::RestedLongEnough() const {
  return synth_ && resting_samples_ >= kRestBeforeWaiting * synth_->sample_rate() / kSecond;
}

bool SpeakerFeed::Resting() {
  std::lock_guard lock(mutex_);
  return RestedLongEnough() && queue_.empty();
}

void SpeakerFeed::WaitForSound() {
  if (!RestedLongEnough()) return;
  std::unique_lock lock(mutex_);
  if (!queue_.empty() || released_) return;
  changed_.wait(lock, [this] { return !queue_.empty() || released_; });
}

void SpeakerFeed::Release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

}  // namespace pc
