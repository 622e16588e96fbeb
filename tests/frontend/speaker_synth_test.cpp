#include "platform/frontend/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>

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

// A sound device that plays each buffer from the machine time it asks for
// it: the feed of the window's sound, 512 samples a buffer at 48 kHz.
class Device {
 public:
  static constexpr int kRate = 48000, kBuffer = 512;
  static constexpr Nanos kBufferTime = Nanos(kBuffer) * kSecond / kRate;

  Device() { feed.Start(kRate); }

  // The buffer asked for at `now`: when its first sample that is not
  // silence is heard.
  std::optional<Nanos> Buffer(Nanos now) {
    std::vector<int16_t> out;
    feed.Render(now, kBuffer, out);
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] != 0) return now + Nanos(i) * kSecond / kRate;
    }
    return std::nullopt;
  }

  // Buffers one after the other from `from` until `until`; when the first
  // sound in them is heard.
  std::optional<Nanos> BuffersUntil(Nanos from, Nanos until) {
    std::optional<Nanos> heard;
    for (Nanos now = from; now < until; now += kBufferTime) {
      std::optional<Nanos> in_buffer = Buffer(now);
      if (!heard) heard = in_buffer;
    }
    return heard;
  }

  SpeakerFeed feed{45 * kMillisecond, 40 * kMillisecond};
};

// The device may wait only once the speaker's silence has lasted, with
// every queued change played out, and not while a change waits.
TEST(SpeakerFeedTest, RestsOnlyAfterALastingSilenceWithEverythingPlayed) {
  Device device;
  const Nanos rest = SpeakerFeed::kRestBeforeWaiting;
  device.BuffersUntil(0, rest - Device::kBufferTime);
  EXPECT_FALSE(device.feed.Resting()) << "silent, but not for long enough";
  device.BuffersUntil(rest - Device::kBufferTime, rest + Device::kBufferTime);
  EXPECT_TRUE(device.feed.Resting());

  const Nanos on = kSecond, off = kSecond + 100 * kMillisecond;
  device.feed.Queue({on, 440, true});
  EXPECT_FALSE(device.feed.Resting()) << "a change waits";
  device.BuffersUntil(rest + Device::kBufferTime, on);
  device.feed.Queue({off, 0, false});
  // The tone ends in the buffers 45 ms after its machine time; the rest
  // counts from there.
  const Nanos played_out = off + 45 * kMillisecond + Device::kBufferTime;
  const Nanos margin = 5 * Device::kBufferTime;
  device.BuffersUntil(on, played_out + rest - margin);
  EXPECT_FALSE(device.feed.Resting());
  device.BuffersUntil(played_out + rest - margin, played_out + rest + margin);
  EXPECT_TRUE(device.feed.Resting());
}

// One device asks for every buffer; the other stops asking as soon as the
// feed rests (as a callback waiting in WaitForSound) and asks again right
// after the change comes, 20 ms later: less than the drift the feed
// corrects by itself. Both must sound the tone at the same moment, the
// usual delay after it.
TEST(SpeakerFeedTest, AfterWaitingTheFirstToneComesWithTheUsualDelay) {
  Device steady, waiting;
  Nanos now = 0;
  for (; !waiting.feed.Resting(); now += Device::kBufferTime) {
    steady.Buffer(now);
    waiting.Buffer(now);
  }
  const Nanos tone = now + 20 * kMillisecond + 1234 * kMicrosecond;
  for (; now < tone; now += Device::kBufferTime) steady.Buffer(now);
  steady.feed.Queue({tone, 880, true});
  waiting.feed.Queue({tone, 880, true});
  std::optional<Nanos> heard_steady = steady.BuffersUntil(now, now + 200 * kMillisecond);
  std::optional<Nanos> heard_waiting =
      waiting.BuffersUntil(tone + 50 * kMicrosecond, tone + 200 * kMillisecond);
  ASSERT_TRUE(heard_steady && heard_waiting);
  EXPECT_NEAR(double(*heard_waiting - *heard_steady), 0, double(kSecond / Device::kRate));
  EXPECT_NEAR(double(*heard_steady - tone), double(45 * kMillisecond),
              double(Device::kBufferTime + SpeakerSynth::kTaps * kSecond / Device::kRate));
}

// The wait ends with the next change, and for good with Release (the
// device's closing).
TEST(SpeakerFeedTest, WaitForSoundEndsWithAChangeOrRelease) {
  Device device;
  device.BuffersUntil(0, kSecond);
  for (bool by_release : {false, true}) {
    std::atomic<bool> woken = false;
    std::thread waiter([&] {
      device.feed.WaitForSound();
      woken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woken) << "the callback waits while the feed rests";
    if (by_release) {
      device.feed.Release();
    } else {
      device.feed.Queue({kSecond, 0, false});
    }
    waiter.join();
    device.BuffersUntil(kSecond, 2 * kSecond);  // the change played, resting again
  }
  device.feed.WaitForSound();  // released: returns at once
}

}  // namespace
}  // namespace pc
