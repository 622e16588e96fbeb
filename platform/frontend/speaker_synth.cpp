#include "platform/frontend/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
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

namespace {

void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

std::string WriteWav(const std::string& path, int sample_rate,
                     const std::vector<int16_t>& samples) {
  uint32_t data_bytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> header;
  auto tag = [&](const char* four) { header.insert(header.end(), four, four + 4); };
  tag("RIFF");
  PutLittleEndian(header, 36 + data_bytes, 4);
  tag("WAVE");
  tag("fmt ");
  PutLittleEndian(header, 16, 4);
  PutLittleEndian(header, 1, 2);  // PCM
  PutLittleEndian(header, 1, 2);  // mono
  PutLittleEndian(header, uint32_t(sample_rate), 4);
  PutLittleEndian(header, uint32_t(sample_rate) * 2, 4);
  PutLittleEndian(header, 2, 2);
  PutLittleEndian(header, 16, 2);
  tag("data");
  PutLittleEndian(header, data_bytes, 4);
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return "cannot write " + path;
  std::vector<uint8_t> data;
  data.reserve(data_bytes);
  for (int16_t s : samples) PutLittleEndian(data, uint16_t(s), 2);
  if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size() ||
      std::fwrite(data.data(), 1, data.size(), file.get()) != data.size()) {
    return "cannot write " + path;
  }
  return {};
}

}  // namespace pc
