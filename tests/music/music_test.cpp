#include "game/music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/bios/pit.h"
#include "platform/pc/pc.h"

namespace {

// ---- Pure parts -------------------------------------------------------------------

TEST(DivisorTableTest, FollowsTheEqualTemperedRuleFrom8000Hz) {
  music::BuildDivisorTable();
  struct Check {
    int entry;
    uint16_t divisor;
  };
  for (Check c : {Check{0, 18019}, {9, 10714}, {12, 9010}, {33, 2679}, {45, 1339},
                  {48, 1126}, {60, 563}, {81, 167}, {83, 149}}) {
    EXPECT_EQ(music::DivisorTable[c.entry], c.divisor) << "entry " << c.entry;
  }
}

TEST(NoteDurationTest, GrowsWithTheReciprocalsOfTempoAndLength) {
  struct Case {
    uint16_t tempo;
    double r;
    uint16_t ticks;
  };
  Case cases[] = {
      {19000, 1, 0},             // the settings every string starts with
      {120, 1, 36},              // a whole note: about two seconds
      {120, 4, 9},               // a quarter note
      {120, 3, 12},              // a dotted quarter (4 x 0.75)
      {955, 999, 0},
      {32, std::pow(0.75, 40), 65535},  // held at the 16-bit limit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(music::NoteDuration(c.tempo, c.r), c.ticks) << c.tempo << " " << c.r;
  }
}

// ---- The player on a headless PC -------------------------------------------------------

// A stretch of speaker output: a timer divisor (0 = silence) for a number of
// timer ticks.
struct Sound {
  int divisor;
  int ticks;
  friend bool operator==(const Sound&, const Sound&) = default;
};

void PrintTo(const Sound& s, std::ostream* os) { *os << "{" << s.divisor << "," << s.ticks << "}"; }

class SpeakerLog final : public pc::SpeakerSink {
 public:
  void OnSpeaker(const pc::SpeakerChange& change) override { changes_.push_back(change); }

  // The sounds from the first change up to `end`; changes at the same
  // moment collapse into the last of them.
  std::vector<Sound> Sounds(pc::Nanos end) const {
    const double tick = 65536.0 * pc::kSecond / pc::kPitHz;
    std::vector<Sound> sounds;
    for (size_t i = 0; i < changes_.size(); ++i) {
      pc::Nanos until = i + 1 < changes_.size() ? changes_[i + 1].time : end;
      pc::Nanos length = until - changes_[i].time;
      if (length <= 0) continue;
      int divisor = changes_[i].on ? int(std::lround(pc::kPitHz / changes_[i].frequency)) : 0;
      int ticks = int(std::lround(length / tick));
      if (!sounds.empty() && sounds.back().divisor == 0 && divisor == 0) {
        sounds.back().ticks += ticks;
      } else {
        sounds.push_back({divisor, ticks});
      }
    }
    return sounds;
  }
  bool SpeakerOn() const { return !changes_.empty() && changes_.back().on; }

 private:
  std::vector<pc::SpeakerChange> changes_;
};

class MusicPlayerTest : public ::testing::Test {
 protected:
  MusicPlayerTest() {
    config.real_time = false;
    config.dos.output = [this](std::string_view text) { output += text; };
    pc_ = std::make_unique<pc::Pc>(config);
    pc_->bios().SetSpeakerSink(&log);
    music::BuildDivisorTable();
  }

  int Run(const std::string& tail) {
    return pc_->RunProgram(std::string(DOSPC_PROGRAM_DIR) + "/MUSICT.EXE", " " + tail);
  }
  std::vector<Sound> Play(const std::string& notes) {
    EXPECT_EQ(Run(notes), 0) << output;
    return log.Sounds(pc_->machine().Now());
  }
  static Sound Note(int semitone, int ticks = 1) {
    return {music::DivisorTable[semitone], ticks};
  }
  static Sound Silence(int ticks) { return {0, ticks}; }

  pc::PcConfig config;
  std::string output;
  SpeakerLog log;
  std::unique_ptr<pc::Pc> pc_;
};

TEST_F(MusicPlayerTest, NotesOfTheDefaultSettingsLastOneTickEach) {
  EXPECT_EQ(Play("O4CDE"), (std::vector<Sound>{{1126, 1}, {1003, 1}, {894, 1}}));
  EXPECT_FALSE(log.SpeakerOn());
}

TEST_F(MusicPlayerTest, NoteLanguage) {
  struct Case {
    const char* notes;
    std::vector<Sound> sounds;
  };
  std::vector<Case> cases = {
      {"O2BAGFEDCO1BAGFEDC",
       {Note(35), Note(33), Note(31), Note(29), Note(28), Note(26), Note(24),
        Note(23), Note(21), Note(19), Note(17), Note(16), Note(14), Note(12)}},
      {"O6B#C#", {Note(83), Note(73)}},    // no sharp above the top
      {"O0C-D-", {Note(0), Note(1)}},      // no flat below the bottom
      {"o4>cc", {{563, 1}, {1126, 1}}},    // one note up, octave kept
      {"O4<CC", {Note(36), Note(48)}},
      {"O0<C", {Note(0)}},
      {"O5>", {Note(72)}},                 // a string ending after > plays C
      {"O7CB", {Note(83), Note(83)}},      // octave 7 plays the top entry
      {"N49N84", {{1126, 1}, {149, 1}}},
      {"CN0CN85C", {Note(48), Silence(1), Note(48), Silence(1), Note(48)}},
      {"CPC", {Note(48), Silence(1), Note(48)}},
      {"O=3;C", {Note(48)}},               // "=...;" gives the default
      {"OC", {Note(0)}},                   // no digits: octave 0
      {"O9C", {Note(48)}},                 // out of range: octave 4
      {"MBC X1;C", {Note(48), Note(48)}},  // MB and X...; play nothing
      {"T=X;C", {{1126, 5}, Silence(31)}},  // tempo 120: 36 ticks, 7/8 rest
      {"T120L4C", {{1126, 2}, Silence(7)}},
      {"T120MLC4.", {{1126, 12}}},          // legato dotted quarter
      {"T120MSC8", {{1126, 3}, Silence(1)}},
      {"T120MNC", {{1126, 32}, Silence(4)}},
  };
  for (const Case& c : cases) {
    log = SpeakerLog();
    EXPECT_EQ(Play(c.notes), c.sounds) << c.notes;
  }
}

TEST_F(MusicPlayerTest, NewStringCutsTheOldOneOffAndStartsFromTheDefaults) {
  EXPECT_EQ(Play("T120L1C|3|D"), (std::vector<Sound>{{1126, 2}, Silence(1), {1003, 1}}));
}

TEST_F(MusicPlayerTest, PreviousTickHookRunsAndComesBackAtEveryEnd) {
  pc::Machine& machine = pc_->machine();
  pc::FarPtr bios_hook = machine.Vector(0x1C);
  int previous_calls = 0;
  // Outside every program's memory, so no program end unbinds it.
  pc::FarPtr counter = pc::MakeFarPtr(0xC800, 0x0000);
  machine.BindHostCode(counter, [&](pc::Registers&) { ++previous_calls; });
  machine.SetVector(0x1C, counter);

  EXPECT_EQ(Play("CDE"), (std::vector<Sound>{{1126, 1}, {1003, 1}, {894, 1}}));
  EXPECT_GE(previous_calls, 4);
  EXPECT_EQ(machine.Vector(0x1C), counter);

  EXPECT_NE(Run("T120L1C|1|!"), 0);
  EXPECT_FALSE(log.SpeakerOn()) << "a run-time error silences the speaker";
  EXPECT_EQ(machine.Vector(0x1C), counter);
  machine.SetVector(0x1C, bios_hook);
}

}  // namespace
