// GHOSTJMP.EXE end to end: run on a headless PC in a directory holding its
// data files, with keys from an input script, the speaker logged and
// standard output captured.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/frontend/input_script.h"
#include "platform/pc/pc.h"
#include "tests/ghostjump/game_support.h"
#include "tests/support/test_pc.h"

namespace {

namespace fs = std::filesystem;
using pc::kMillisecond;

class GhostjumpProgramTest : public ::testing::Test {
 protected:
  GhostjumpProgramTest() {
    fs::copy_file(pctest::ProgramFile("GHOSTJMP.EXE"), dir_.dir() / "GHOSTJMP.EXE");
    gametest::CopyDataFiles(dir_.dir());
    pc::PcConfig config;
    config.dos.start_directory = dir_.dir().string();
    config.dos.output = [this](std::string_view text) { output += text; };
    machine_ = std::make_unique<pc::Pc>(config);
    machine_->bios().SetSpeakerSink(&speaker);
    keyboard_vector = machine_->machine().Vector(0x09);
    tick_hook = machine_->machine().Vector(0x1C);
  }

  // Runs the game with `script` (the input script's lines, ';' between);
  // a stop request late on keeps a game that does not end from hanging.
  int Run(const std::string& script) {
    pc::ParsedScript parsed = pc::ParseInputScript(script + "; 60000 quit");
    EXPECT_EQ(parsed.error, "");
    pc::InputScript input(machine_->machine(), machine_->bios().keyboard(), nullptr,
                          parsed.events);
    return machine_->RunProgram((dir_.dir() / "GHOSTJMP.EXE").string(), "");
  }
  void ExpectVectorsRestored() {
    EXPECT_EQ(machine_->machine().Vector(0x09), keyboard_vector) << "keyboard vector";
    EXPECT_EQ(machine_->machine().Vector(0x1C), tick_hook) << "timer-tick hook";
    EXPECT_FALSE(speaker.on());
  }
  bool BiosKeyBufferEmpty() {
    pc::Memory& memory = machine_->machine().memory();
    return memory.Read16(0x41A) == memory.Read16(0x41C);
  }
  const fs::path& dir() const { return dir_.dir(); }

  std::string output;
  gametest::SpeakerLog speaker;
  pc::FarPtr keyboard_vector, tick_hook;

 private:
  pctest::TestPc dir_;  // for its temporary directory
  std::unique_ptr<pc::Pc> machine_;
};

TEST_F(GhostjumpProgramTest, EscEndsWithTheScoreText) {
  EXPECT_EQ(Run("1500 tap ESC"), 0);
  gametest::ExpectScoreText(output, 0);
  ExpectVectorsRestored();
  EXPECT_TRUE(BiosKeyBufferEmpty()) << "the game passes no key on to the BIOS";
}

TEST_F(GhostjumpProgramTest, AStopRequestRestoresTheVectors) {
  Run("1000 down RIGHT; 1500 quit");
  ExpectVectorsRestored();
}

TEST_F(GhostjumpProgramTest, DeleteSilencesTheJinglesUntilPressedAgain) {
  // Steps while walking on a platform sound every frame; Del turns them off
  // and on. Each window starts well after the last jingle could have ended.
  EXPECT_EQ(Run("1000 down RIGHT; 1400 up RIGHT; 1500 tap DEL;"
                "2500 down LEFT; 3500 up LEFT; 3600 tap DEL;"
                "4000 down RIGHT; 4400 up RIGHT; 5000 tap ESC"),
            0);
  const int step = gametest::StepTone();
  auto steps = [&](int from_ms, int to_ms) {
    return std::ranges::count(speaker.Divisors(from_ms * kMillisecond, to_ms * kMillisecond),
                              step);
  };
  EXPECT_GT(steps(1000, 1400), 0) << "sound on";
  EXPECT_EQ(speaker.Divisors(2400 * kMillisecond, 3600 * kMillisecond).size(), 0u)
      << "sound off";
  EXPECT_GT(steps(4000, 4400), 0) << "sound on again";
}

TEST_F(GhostjumpProgramTest, EachLoadFailureEndsWithItsLine) {
  struct Case {
    std::string file_on_disk;
    std::string damage;  // the file's new content; missing when empty
    std::string line;
    int exit_code;
  };
  const std::string io = " : I/O-error with file\r\n";
  const Case cases[] = {
      {"standard.pal", "", "Couldn't access file standard.pal" + io, 0},
      {"line.cod", "", "Couldn't access file line.cod" + io, 1},
      {"smallnum.lib", "", "Couldn't access file smallnumo.lib" + io, 1},
      {"Spook.lib", "", "Couldn't access file Spook.lib" + io, 1},
      {"quest.lib", "", "Couldn't access file quest.lib" + io, 1},
      {"esp.COD", "", "Couldn't access file esp.COD" + io, 1},
      {"standard.pal", "short",
       "Couldn't access file standard.pal : No (or corrupted) palette file\r\n", 0},
      {"line.cod", "not a sprite library",
       "Couldn't access file line.cod : No (or corrupted) sprite file\r\n", 1},
      {"esp.COD", "not a tile library",
       "Couldn't access file esp.COD : No (or corrupted) tile/sprite file\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_on_disk + (c.damage.empty() ? " missing" : " damaged"));
    gametest::CopyDataFiles(dir());
    if (c.damage.empty()) {
      fs::remove(dir() / c.file_on_disk);
    } else {
      std::ofstream(dir() / c.file_on_disk, std::ios::binary) << c.damage;
    }
    output.clear();
    EXPECT_EQ(Run(""), c.exit_code);
    EXPECT_EQ(output, c.line);
    ExpectVectorsRestored();
  }
}

}  // namespace
