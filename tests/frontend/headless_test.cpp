// The headless front end end to end: the host command runs a program file
// with a script and leaves pictures and sound logs.
#include <gtest/gtest.h>

#include <map>

#include "platform/dos/program_end.h"
#include "tests/frontend/host_run.h"

namespace pc::testing {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

// TESTPAT flips pages, fades the palette and waits for a key: every frame
// it shows, as PNG bytes, must come out the same on a second run.
TEST(HeadlessTest, SameScriptGivesSamePngBytes) {
  std::map<std::string, std::string> runs[2];
  for (int i = 0; i < 2; ++i) {
    fs::path dir = TempDir("same" + std::to_string(i));
    RunOutput r = RunDospc("--frontend=headless --shots=all --shot-scale=2 --shot-dir='" +
                               (dir / "shots").string() + "' --keys='4200 tap SPACE' TESTPAT.EXE",
                           dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("TESTPAT: the machine works (a key was pressed)."), std::string::npos)
        << r.output;
    runs[i] = FilesIn(dir / "shots");
  }
  EXPECT_GT(runs[0].size(), 20u);  // the fades change the picture at every step
  EXPECT_TRUE(runs[0] == runs[1]);
}

class PictureProgramTest : public ::testing::Test {
 protected:
  fs::path dir = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(PictureProgramTest, ShotShowsThePictureAndSoundLogHasTheBeep) {
  RunOutput r = RunDospc("--frontend=headless --shot=1000 --shot-scale=3 --shot-dir='" +
                             dir.string() + "' --sound-log='" + (dir / "sound.txt").string() +
                             "' --wav='" + (dir / "sound.wav").string() +
                             "' --keys='1500 type xq' TPICTURE.EXE",
                         dir);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("TPICTURE done"), std::string::npos);

  Image raw = ReadPng(dir / "shot-000001000.png");
  ASSERT_EQ(raw.width, 320);
  ASSERT_EQ(raw.height, 200);
  EXPECT_EQ(raw.At(10, 10), 0xFF0000u);
  EXPECT_EQ(raw.At(310, 10), 0x00FF00u);
  EXPECT_EQ(raw.At(10, 190), 0x0000FFu);
  EXPECT_EQ(raw.At(310, 190), 0xFFFFFFu);
  Image big = ReadPng(dir / "shot-000001000-x3.png");
  EXPECT_EQ(big.width, 960);
  EXPECT_EQ(big.height, 720);
  EXPECT_EQ(big.At(959, 0), 0x00FF00u);

  // "<ms> <Hz> on|off": the 1 kHz tone (divisor 1193) for 100 ms.
  std::istringstream log(ReadFile(dir / "sound.txt"));
  double on_ms = 0, off_ms = 0, hz = 0, off_hz = 1;
  std::string on, off;
  log >> on_ms >> hz >> on >> off_ms >> off_hz >> off;
  EXPECT_EQ(on, "on");
  EXPECT_NEAR(hz, 1000.15, 0.005);
  EXPECT_EQ(off, "off");
  EXPECT_EQ(off_hz, 0);
  EXPECT_NEAR(off_ms - on_ms, 100, 0.001);
  std::string wav = ReadFile(dir / "sound.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
}

TEST_F(PictureProgramTest, UntilStopsAWaitingProgram) {
  RunOutput r = RunDospc("--frontend=headless --until=2000 --sound-log=/dev/null TPICTURE.EXE", dir);
  EXPECT_EQ(r.output.find("TPICTURE done"), std::string::npos);  // it never got a key
  EXPECT_EQ(r.exit_code, kStoppedExitCode);
}

TEST_F(PictureProgramTest, WaitingProgramWithoutInputEndsByItself) {
  RunOutput r = RunDospc("--frontend=headless --keys='100 tap X' TPICTURE.EXE", dir);
  // The tap releases X at 150 ms, the last scripted event.
  EXPECT_EQ(r.exit_code, kStoppedExitCode);
  EXPECT_NE(r.output.find("stopping the program at 600150 ms"), std::string::npos) << r.output;
}

TEST_F(PictureProgramTest, BadScriptAndMissingProgramAreReported) {
  RunOutput r = RunDospc("--frontend=headless --keys='10 hop A' TPICTURE.EXE", dir);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.output.find("line 1: unknown event 'hop'"), std::string::npos) << r.output;
  r = RunDospc("--frontend=headless NOSUCH.EXE", dir);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.output.find("program file NOSUCH.EXE not found"), std::string::npos) << r.output;
  r = RunDospc("--frontend=headless --memory=1", dir);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.output.find("--memory"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace pc::testing
