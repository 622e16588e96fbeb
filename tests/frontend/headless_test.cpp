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
    TempDir dir;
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
  TempDir dir;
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

// The command's own failures: what it cannot use is refused before the
// program starts (nothing of it runs), and a recording that could not be
// written in full fails the command after the program's own end.
TEST_F(PictureProgramTest, OutputsThatCannotBeWrittenFailTheCommand) {
  fs::create_directories(dir / "blocked" / "shot-000001000.png");
  struct Case {
    std::string options;
    bool program_runs;
    std::string message;
  };
  const Case cases[] = {
      {"--sound-log=/dev/full", true, "dospc: could not write the sound log /dev/full in full"},
      {"--wav=/dev/full", true, "dospc: could not write the WAV file /dev/full in full"},
      {"--shot=1000 --shot-dir='" + (dir / "blocked").string() + "'", true,
       "dospc: cannot write " + (dir / "blocked" / "shot-000001000.png").string()},
      {"--shot=1000 --shot-dir=/proc/none", false,
       "dospc: cannot write screenshots into /proc/none"},
      {"--sound-log=/nonexistent/log.txt", false,
       "dospc: cannot write the sound log /nonexistent/log.txt"},
      {"--wav=/nonexistent/a.wav", false, "dospc: cannot write the WAV file /nonexistent/a.wav"},
      {"--dir=/nonexistent", false, "dospc: --dir=/nonexistent is not a directory"},
  };
  for (const Case& c : cases) {
    RunOutput r = RunDospc("--frontend=headless --keys='1500 tap q' " + c.options +
                               " TPICTURE.EXE", dir);
    EXPECT_EQ(r.exit_code, 2) << c.options << "\n" << r.output;
    EXPECT_EQ(r.output.find("TPICTURE done") != std::string::npos, c.program_runs)
        << c.options << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.options << "\n" << r.output;
  }
}

// A script the command cannot take is refused in the command's own name,
// with the line it is wrong in.
TEST_F(PictureProgramTest, ScriptMistakesAreReportedInTheCommandsName) {
  const std::pair<std::string, std::string> cases[] = {
      {"--keys='10 hop A'", "novapeek: input script, line 1: unknown event 'hop'"},
      {"--keys='1e30 quit'",
       "novapeek: input script, line 1: a line starts with a machine time in milliseconds"},
      {"--keys='9223372036854 quit'", "novapeek: input script, line 1: times go up to 1000000000 ms"},
      {"--keys='5 tap A; 1000 quit now please'",
       "novapeek: input script, line 1: 'now' after the end of the event"},
      {"--input=/dev/zero", "novapeek: the input script /dev/zero is not a regular file"},
      {"--input=/", "novapeek: the input script / is not a regular file"},
  };
  for (const auto& [options, message] : cases) {
    RunOutput r = RunCommand("novapeek", "--frontend=headless " + options, dir);
    EXPECT_EQ(r.exit_code, 2) << options;
    EXPECT_NE(r.output.find(message), std::string::npos) << options << "\n" << r.output;
  }
}

// Programs that wait by polling a port or a BIOS or DOS call and never
// idle: each access costs machine time, so their waits end when they would
// on the PC, and --until stops one that waits longer.
TEST_F(PictureProgramTest, PollingLoopsMoveMachineTime) {
  struct Case {
    const char* what;
    const char* keys;
    int until_ms;
    bool done;
  };
  const Case cases[] = {
      {"keys", "1000 tap A", 3000, true},  {"keys", "", 2000, false},
      {"time", "", 1500, false},           {"time", "", 2500, true},
      {"ticks", "", 1500, false},          {"ticks", "", 2500, true},
      {"port", "1000 down A", 3000, true},
  };
  for (const Case& c : cases) {
    std::string name = std::string(c.what) + " until " + std::to_string(c.until_ms);
    RunOutput r = RunDospc("--frontend=headless --until=" + std::to_string(c.until_ms) +
                               " --keys='" + c.keys + "' TPOLL.EXE " + c.what,
                           dir);
    EXPECT_EQ(r.exit_code, c.done ? 0 : int(kStoppedExitCode)) << name << "\n" << r.output;
    EXPECT_EQ(r.output.find(std::string("TPOLL ") + c.what + " done") != std::string::npos, c.done)
        << name << "\n" << r.output;
  }
}

// A loop that only reads memory never reaches a delivery point, where a
// stop is honoured: the first signal still ends it, soon, with the code of
// a stopped program and a line that says why.
TEST_F(PictureProgramTest, AProgramThatOnlyReadsMemoryEndsAtTheFirstSignal) {
  RunOutput r = RunMemoryPollerUntilSignal("", "--frontend=headless", dir);
  EXPECT_EQ(r.exit_code, kStoppedExitCode) << r.output;
  EXPECT_NE(r.output.find("dospc: the program did not stop within a second"), std::string::npos)
      << r.output;
}

}  // namespace
}  // namespace pc::testing
