#include "platform/frontend/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {
namespace {

constexpr int kRate = 44100;

std::vector<int16_t> Tone(double hertz, Nanos start, Nanos stop, Nanos end) {
  SpeakerSynth synth(kRate);
  std::vector<int16_t> out;
  synth.Change({start, hertz, true});
  synth.Change({stop, 0, false});
  synth.Finish(end, out);
  return out;
}

// Magnitude of one frequency in a stretch of samples.
double Magnitude(const std::vector<int16_t>& s, size_t from, size_t count, double hertz) {
  double re = 0, im = 0;
  for (size_t i = 0; i < count; ++i) {
    double phase = 2 * std::numbers::pi * hertz * double(i) / kRate;
    re += s[from + i] * std::cos(phase);
    im += s[from + i] * std::sin(phase);
  }
  return std::hypot(re, im) / double(count);
}

// A 3,100 Hz square wave has its 11th harmonic at 34,100 Hz, which a naive
// sampled square folds down to 10,000 Hz at 1/11 of the fundamental
// (-21 dB). Band-limited steps leave it far below that.
TEST(SpeakerSynthTest, HarmonicsAboveNyquistDoNotFoldBack) {
  std::vector<int16_t> s = Tone(3100, 0, kSecond, kSecond);
  double fundamental = Magnitude(s, 4410, 22050, 3100);
  double folded = Magnitude(s, 4410, 22050, 10000);
  EXPECT_GT(fundamental, 5000);
  EXPECT_LT(folded, fundamental / 300);  // below -50 dB
}

// Starting and stopping a tone gives no click: the output stays near the
// wave's own levels and returns exactly to rest after the stop.
TEST(SpeakerSynthTest, StartAndStopWithoutClicksAndBackToSilence) {
  std::vector<int16_t> s = Tone(440, 10 * kMillisecond, 110 * kMillisecond, 200 * kMillisecond);
  ASSERT_EQ(s.size(), size_t(kRate / 5));
  const int amplitude = int(SpeakerSynth::kAmplitude * 32767);
  int peak = 0;
  for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
  EXPECT_GT(peak, amplitude * 9 / 10);
  // A band-limited square rings by about 9% of each full swing (2 x the
  // amplitude) at its edges; anything beyond that would be a click.
  EXPECT_LT(peak, amplitude * 13 / 10);
  for (size_t i = 0; i < size_t(kRate / 100) - SpeakerSynth::kTaps; ++i) EXPECT_EQ(s[i], 0);
  for (size_t i = size_t(kRate * 0.12); i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
}

TEST(SpeakerSynthTest, SameChangesGiveSameSamples) {
  EXPECT_EQ(Tone(1193182.0 / 1193, 3 * kMillisecond, 77 * kMillisecond, 90 * kMillisecond),
            Tone(1193182.0 / 1193, 3 * kMillisecond, 77 * kMillisecond, 90 * kMillisecond));
}

}  // namespace
}  // namespace pc
