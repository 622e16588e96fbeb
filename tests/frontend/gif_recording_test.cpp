// GIF recordings: what a viewer decodes from them (through giflib) against
// the frames that were shown, their times and the screenshots of the same
// run.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/frontend/gif_recorder.h"
#include "tests/frontend/gif_decode.h"
#include "tests/frontend/host_run.h"

namespace pc::testing {
namespace {

namespace fs = std::filesystem;

Frame MakeFrame(int w, int h, Nanos time, uint32_t fill) {
  Frame frame;
  frame.width = w;
  frame.height = h;
  frame.time = time;
  frame.pixels.assign(size_t(w) * h, fill);
  return frame;
}

// Frames given straight to the recorder: what each decodes to, and the time
// its delays give it.
class GifRecorderTest : public ::testing::Test {
 protected:
  DecodedGif Record(const std::vector<Frame>& frames, Nanos end, Nanos start = 0,
                    Nanos step = 0) {
    GifRecorder recorder((dir / "run.gif").string(), 0, start, step);
    EXPECT_TRUE(recorder.ok());
    for (const Frame& frame : frames) recorder.OnFrame(frame);
    EXPECT_TRUE(recorder.Finish(end));
    return DecodeGif(dir / "run.gif");
  }
  TempDir dir;
};

// Colours that fit join the table; a palette beyond 256 colours starts a
// new one, and so does a frame of all 256 (no index is left to mean
// "unchanged"); a smaller frame (a mode change) is drawn at the top left.
TEST_F(GifRecorderTest, EveryFrameDecodesToWhatWasShown) {
  std::vector<Frame> frames;
  frames.push_back(MakeFrame(40, 20, 0, 0xFF000000));
  Frame dot = frames.back();
  dot.pixels[5 * 40 + 7] = 0xFF123456;  // a one-pixel change
  dot.time = 14 * kMillisecond;
  frames.push_back(dot);
  for (int step = 0; step < 4; ++step) {  // 200 colours, half of them new each step
    Frame fade = MakeFrame(40, 20, (30 + 14 * step) * kMillisecond, 0);
    for (size_t i = 0; i < fade.pixels.size(); ++i) {
      fade.pixels[i] = 0xFF000000u | uint32_t(i % 200 + 100 * step);
    }
    frames.push_back(fade);
  }
  Frame small = MakeFrame(10, 5, 100 * kMillisecond, 0xFFFFFFFF);
  small.pixels[3] = 0xFFAA0000;
  frames.push_back(small);
  frames.push_back(MakeFrame(40, 20, 120 * kMillisecond, 0xFF00FF00));
  Frame all_colours = MakeFrame(40, 20, 130 * kMillisecond, 0);
  for (size_t i = 0; i < all_colours.pixels.size(); ++i) {
    all_colours.pixels[i] = 0xFF000000u | uint32_t(i % 256) << 8;
  }
  frames.push_back(all_colours);
  Frame one_back = all_colours;
  one_back.pixels[760] = one_back.pixels[799] = 0xFF00FF00;  // the ends of the last row
  one_back.time = 140 * kMillisecond;
  frames.push_back(one_back);

  DecodedGif gif = Record(frames, 150 * kMillisecond);
  ASSERT_EQ(gif.width, 40);
  ASSERT_EQ(gif.height, 20);
  ASSERT_EQ(gif.frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(gif.Region(i, frames[i].width, frames[i].height), frames[i].pixels) << "frame " << i;
  }
  // The first table is the global one; fade steps beyond it bring their own.
  EXPECT_FALSE(gif.frames[0].local_table || gif.frames[1].local_table || gif.frames[2].local_table);
  EXPECT_TRUE(gif.frames[3].local_table && gif.frames[4].local_table);
  // Around the small frame: black, as the larger frames were drawn before.
  EXPECT_EQ(gif.frames[6].canvas[39], 0xFF000000u);
}

// Frames 70 times a second, 14.29 ms apart, cannot each last a whole number
// of hundredths: the rounding is carried, so each frame starts within half
// a hundredth of its time and the total is the time covered. A pause beyond
// the delay field's 655.35 s goes on in further images.
TEST_F(GifRecorderTest, DelaysCarryTheRoundingAndAddUpToTheTimeCovered) {
  const Nanos start = 3 * kSecond + 7 * kMillisecond, period = kSecond / 70;
  std::vector<Frame> frames;
  for (int i = 0; i < 40; ++i) {
    frames.push_back(MakeFrame(4, 2, start + i * period, 0xFF000000u | uint32_t(i)));
  }
  const Nanos pause = 1000 * kSecond;
  frames.push_back(MakeFrame(4, 2, frames.back().time + pause, 0xFFFFFFFF));
  const Nanos end = frames.back().time + 333 * kMillisecond;

  DecodedGif gif = Record(frames, end);
  EXPECT_EQ(gif.TotalDelay(), (end - start + 5 * kMillisecond) / (10 * kMillisecond));
  Nanos shown = start;
  size_t next = 0;
  for (const DecodedFrame& frame : gif.frames) {
    if (next < frames.size() && frame.canvas == frames[next].pixels) {
      EXPECT_LE(std::llabs(shown - frames[next].time), 5 * kMillisecond) << "frame " << next;
      ++next;
    }
    EXPECT_LE(frame.delay, 0xFFFF);
    shown += frame.delay * 10 * kMillisecond;
  }
  EXPECT_EQ(next, frames.size());
  EXPECT_GT(gif.frames.size(), frames.size());  // the pause took more than one image
}

// A frame stays on view until the next one comes: the one shown before the
// start is the first, for as long as it lasts after the start.
TEST_F(GifRecorderTest, RecordingBeginsWithThePictureOnViewAtItsStart) {
  std::vector<Frame> frames = {MakeFrame(4, 2, 0, 0xFF000001),
                               MakeFrame(4, 2, 10 * kMillisecond, 0xFF000002),
                               MakeFrame(4, 2, 20 * kMillisecond, 0xFF000002),
                               MakeFrame(4, 2, 70 * kMillisecond, 0xFF000003)};
  DecodedGif gif = Record(frames, 100 * kMillisecond, 40 * kMillisecond);
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(gif.frames[0].canvas, frames[1].pixels);
  EXPECT_EQ(gif.frames[0].delay, 3);
  EXPECT_EQ(gif.frames[1].canvas, frames[3].pixels);
  EXPECT_EQ(gif.frames[1].delay, 3);
}

// With a step, the picture on view at each step's time, where it changed:
// frames 70 times a second held for 20 ms each, which every viewer shows.
TEST_F(GifRecorderTest, AStepRecordsThePictureOnViewAtEachStep) {
  const Nanos period = kSecond / 70;
  std::vector<Frame> frames;
  for (int i = 0; i < 30; ++i) {
    frames.push_back(MakeFrame(4, 2, i * period, 0xFF000000u | uint32_t(i / 10)));
  }
  for (int i = 30; i < 45; ++i) {
    frames.push_back(MakeFrame(4, 2, i * period, 0xFF000000u | uint32_t(i)));
  }
  const Nanos start = 5 * kMillisecond, end = frames.back().time + period;
  DecodedGif gif = Record(frames, end, start, 20 * kMillisecond);
  ASSERT_FALSE(gif.frames.empty());
  Nanos at = start;
  for (const DecodedFrame& decoded : gif.frames) {
    const Frame& on_view = *std::prev(std::upper_bound(
        frames.begin(), frames.end(), at, [](Nanos t, const Frame& f) { return t < f.time; }));
    EXPECT_EQ(decoded.canvas, on_view.pixels) << "at " << at / kMillisecond << " ms";
    if (&decoded != &gif.frames.back()) {
      EXPECT_EQ(decoded.delay % 2, 0);
    }
    at += decoded.delay * 10 * kMillisecond;
  }
  EXPECT_EQ(gif.frames.front().delay, 14);  // the first colour until 142 ms, seen at 145 ms
  EXPECT_EQ(gif.frames.size(), 3u + 10u);  // three colours, then a new one each step 445..625 ms
  EXPECT_EQ(gif.TotalDelay(), (end - start + 5 * kMillisecond) / (10 * kMillisecond));
}

TEST(GifPathTest, ScaledCopyIsNamedBesideTheRecording) {
  EXPECT_EQ(ScaledGifPath("out/run.gif", 2), "out/run-x2.gif");
  EXPECT_EQ(ScaledGifPath("run", 3), "run-x3");
  EXPECT_EQ(ScaledGifPath("a.b/run", 2), "a.b/run-x2");
  EXPECT_EQ(ScaledGifPath("dir/.gif", 2), "dir/.gif-x2");
}

// TESTPAT flips pages and fades its palette (DAC changes at every step).
// The recording of the run decodes to exactly the screenshots of every
// changed frame, at their times, and a second run writes the same bytes.
TEST(GifHeadlessTest, RecordingDecodesToTheShotsOfEveryFrame) {
  std::string bytes[2];
  for (int run = 0; run < 2; ++run) {
    TempDir dir;
    RunOutput r = RunDospc("--frontend=headless --shots=all --shot-dir='" +
                               (dir / "shots").string() + "' --gif='" +
                               (dir / "run.gif").string() +
                               "' --gif-scale=2 --keys='4200 tap SPACE' TESTPAT.EXE",
                           dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    bytes[run] = ReadFile(dir / "run.gif");
    if (run == 1) break;

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(dir / "shots")) shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end());
    DecodedGif gif = DecodeGif(dir / "run.gif");
    ASSERT_EQ(gif.frames.size(), shots.size());
    auto shot_ms = [&](size_t i) { return std::stoll(shots[i].stem().string().substr(5)); };
    long long shown_ms = 0;
    int local_tables = 0;
    for (size_t i = 0; i < shots.size(); ++i) {
      Image shot = ReadPng(shots[i]);
      std::vector<uint32_t> region = gif.Region(i, shot.width, shot.height);
      for (uint32_t& p : region) p &= 0xFFFFFF;
      EXPECT_EQ(region, shot.rgb) << shots[i];
      EXPECT_LE(std::llabs(shown_ms - (shot_ms(i) - shot_ms(0))), 5) << shots[i];
      shown_ms += gif.frames[i].delay * 10;
      local_tables += gif.frames[i].local_table;
    }
    EXPECT_GT(local_tables, 0);

    // The 4:3 copy: the same frames, twice as wide, rows repeated to 480.
    DecodedGif scaled = DecodeGif(dir / "run-x2.gif");
    ASSERT_EQ(scaled.frames.size(), shots.size());
    EXPECT_EQ(scaled.width, 640);
    EXPECT_EQ(scaled.height, 480);
    Image last = ReadPng(shots.back());
    const DecodedFrame& big = scaled.frames.back();
    for (int x = 0; x < last.width; ++x) {
      EXPECT_EQ(big.canvas[size_t(2 * x + 1)] & 0xFFFFFF, last.At(x, 0));
      EXPECT_EQ(big.canvas[size_t(479) * 640 + 2 * x] & 0xFFFFFF, last.At(x, 199));
    }
    EXPECT_EQ(scaled.TotalDelay(), gif.TotalDelay());
  }
  EXPECT_FALSE(bytes[0].empty());
  EXPECT_TRUE(bytes[0] == bytes[1]);
}

TEST(GifHeadlessTest, AFileThatCannotBeWrittenFailsTheCommand) {
  TempDir dir;
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--gif='" + (dir / "missing" / "run.gif").string() + "'", "cannot write the GIF file"},
      {"--gif='" + dir.string() + "'", "cannot write the GIF file"},
      {"--gif-scale=0", "--gif-scale takes a whole number 1..16"},
  };
  for (const Case& c : cases) {
    RunOutput r = RunDospc("--frontend=headless " + c.args + " --until=100 TESTPAT.EXE", dir);
    EXPECT_EQ(r.exit_code, 2) << c.args;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("TESTPAT:"), std::string::npos) << "the program ran: " << c.args;
  }
}

}  // namespace
}  // namespace pc::testing
