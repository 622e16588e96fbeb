// The recordings of a run as files: the WAV file written while the program
// runs, and outputs that could not be written in full.
#include "platform/frontend/recorders.h"

#include <gtest/gtest.h>

#include "tests/frontend/host_run.h"

namespace pc {
namespace {

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
  return value;
}

std::vector<int16_t> Samples(const std::string& wav) {
  std::vector<int16_t> samples;
  for (size_t at = WavRecorder::kHeaderBytes; at + 1 < wav.size(); at += 2) {
    samples.push_back(int16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8));
  }
  return samples;
}

const SpeakerChange kOn{200 * kMillisecond, 1193182.0 / 1193, true};
const SpeakerChange kOff{2500 * kMillisecond, 0, false};
constexpr Nanos kEnd = 3700 * kMillisecond;

// Written a second at a time, the samples are those of one rendering of
// the whole, and the sizes in the header match them.
TEST(WavRecorderTest, SamplesGoToTheFileAsTheyComeAndTheSizesAtTheEnd) {
  testing::TempDir dir;
  WavRecorder wav((dir / "a.wav").string());
  ASSERT_TRUE(wav.ok());
  wav.OnSpeaker(kOn);
  wav.OnSpeaker(kOff);
  ASSERT_TRUE(wav.Finish(kEnd));

  SpeakerSynth synth(WavRecorder::kSampleRate);
  std::vector<int16_t> whole;
  synth.Change(kOn);
  synth.Change(kOff);
  synth.Finish(kEnd, whole);

  std::string bytes = testing::ReadFile(dir / "a.wav");
  ASSERT_EQ(bytes.size(), WavRecorder::kHeaderBytes + whole.size() * 2);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(Le32(bytes, 40), whole.size() * 2);
  EXPECT_EQ(Samples(bytes), whole);
}

// A full file ends cleanly at its limit: a valid file of as much sound as
// fits, and a line saying so.
TEST(WavRecorderTest, AFullFileEndsCleanlyAtItsLimit) {
  testing::TempDir dir;
  constexpr uint64_t kLimit = 1000;
  WavRecorder wav((dir / "a.wav").string(), kLimit);
  ::testing::internal::CaptureStderr();
  wav.OnSpeaker(kOn);
  wav.OnSpeaker(kOff);
  EXPECT_TRUE(wav.Finish(kEnd));
  std::string said = ::testing::internal::GetCapturedStderr();

  std::string bytes = testing::ReadFile(dir / "a.wav");
  EXPECT_EQ(bytes.size(), WavRecorder::kHeaderBytes + kLimit);
  EXPECT_EQ(Le32(bytes, 4), WavRecorder::kHeaderBytes - 8 + kLimit);
  EXPECT_EQ(Le32(bytes, 40), kLimit);
  EXPECT_NE(said.find("is full after 0:00:00 of sound: the rest is not recorded"), std::string::npos)
      << said;
  EXPECT_EQ(said.find("full", said.find("full") + 1), std::string::npos) << "said once: " << said;
}

// A disk that takes nothing: each recording reports that it is not whole.
TEST(RecordingsTest, WritesThatFailAreReported) {
  ::testing::internal::CaptureStderr();
  WavRecorder wav("/dev/full");
  ASSERT_TRUE(wav.ok());
  wav.OnSpeaker(kOn);
  EXPECT_FALSE(wav.Finish(kEnd));
  SoundLog log("/dev/full");
  ASSERT_TRUE(log.ok());
  log.OnSpeaker(kOn);
  EXPECT_FALSE(log.Finish());
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("could not write the WAV file /dev/full in full"), std::string::npos) << said;
  EXPECT_NE(said.find("could not write the sound log /dev/full in full"), std::string::npos)
      << said;
}

}  // namespace
}  // namespace pc
