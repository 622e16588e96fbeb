// The game unit in process: the game starts on a headless PC with the real
// data files, the test puts the player, the ghost and the items where a
// situation needs them and runs single frames of the game loop.
#include "game/game.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/engine_state.h"
#include "engine/startup.h"
#include "game/music.h"
#include "platform/runtime/runtime.h"
#include "tests/ghostjump/game_support.h"
#include "tests/support/test_pc.h"

namespace {

using namespace ghostjump;
using engine::ScrollY;
using engine::SlotShape;
using engine::SlotX;
using engine::SlotY;
using gametest::Contains;

int16_t& PlayerX() { return SlotX[kPlayerSlot]; }
int16_t& PlayerY() { return SlotY[kPlayerSlot]; }

class GameTest : public ::testing::Test {
 protected:
  GameTest() {
    gametest::CopyDataFiles(pc_.dir());
    pc_.pc().bios().SetSpeakerSink(&speaker_);
  }
  ~GameTest() override { pc_.pc().bios().SetSpeakerSink(nullptr); }

  // Starts the game as the program does (the units first), runs `play`,
  // then ends the game; gives the exit code.
  int Run(const std::function<void()>& play) {
    return pc_.RunAsProgram([&] {
      engine::OpenGraphics();
      music::MusicInit();
      StartGame();
      play();
      EndGame();
    });
  }
  // The ghost out of the way: an empty slot touches nothing.
  static void ParkGhost() { SlotShape[kGhostSlot] = 0; }
  // Frames until the player stands on the platform below its start.
  static void Land() {
    for (int i = 0; i < 100 && !OnGround; ++i) PlayFrame();
    ASSERT_TRUE(OnGround);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) PlayFrame();
  }
  pc::Nanos Now() { return pc_.machine().Now(); }

  pctest::TestPc pc_;
  gametest::SpeakerLog speaker_;
};

TEST_F(GameTest, BothArrowsHeldCancelAndShowTheLeftWalk) {
  Run([&] {
    ParkGhost();
    Land();
    KeyLeft = KeyRight = true;
    const int16_t x = PlayerX();
    for (int frame = 0; frame < 12; ++frame) {
      PlayFrame();
      EXPECT_EQ(PlayerX(), x) << "frame " << frame;
      EXPECT_GE(SlotShape[kPlayerSlot], 30) << "frame " << frame;
      EXPECT_LE(SlotShape[kPlayerSlot], 35) << "frame " << frame;
    }
    EXPECT_EQ(LeftSpeed, 8);
    EXPECT_EQ(RightSpeed, 8);
    EXPECT_TRUE(OnGround);
  });
  EXPECT_TRUE(Contains(speaker_.Divisors(), {gametest::StepTone()}));
}

TEST_F(GameTest, WalkingStopsAtTheEdgesOfThePlayfield) {
  struct Case {
    bool* key;
    int16_t edge;
  };
  for (Case c : {Case{&KeyRight, kMaxPlayerX}, Case{&KeyLeft, 0}}) {
    Run([&] {
      ParkGhost();
      *c.key = true;
      for (int frame = 0; frame < 120; ++frame) {
        PlayFrame();
        ASSERT_GE(PlayerX(), 0);
        ASSERT_LE(PlayerX(), kMaxPlayerX);
      }
      EXPECT_EQ(PlayerX(), c.edge);
    });
  }
}

TEST_F(GameTest, JumpsOnlyAfterALandingAndNeverInTheAir) {
  Run([&] {
    ParkGhost();
    KeyJump = true;  // held from the start, while the player still falls
    int frame = 0;
    for (; frame < 100 && !OnGround; ++frame) {
      PlayFrame();
      ASSERT_GT(FallSpeed, 0) << "no jump before a landing, frame " << frame;
    }
    ASSERT_TRUE(OnGround);
    PlayFrame();  // the frame after the landing jumps
    EXPECT_FALSE(OnGround);
    EXPECT_EQ(FallSpeed, -7);  // -8, then this frame's gravity
    // In the air Ctrl does nothing, held, released or pressed again.
    for (int i = 0; i < 100 && !OnGround; ++i) {
      int16_t before = FallSpeed;
      KeyJump = i % 3 != 0;
      PlayFrame();
      if (!OnGround) {
        ASSERT_EQ(FallSpeed, before + 1) << "air frame " << i;
      }
    }
    EXPECT_TRUE(OnGround);
  });
  EXPECT_EQ(std::ranges::count(speaker_.Divisors(), gametest::JumpJingle()[0]), 1);
  EXPECT_TRUE(Contains(speaker_.Divisors(), gametest::JumpJingle()));
}

TEST_F(GameTest, FallingThroughTheBottomComesBackFromTheTop) {
  Run([&] {
    ParkGhost();
    PlayerX() = 66;  // between the bottom platforms
    PlayerY() = 250;
    for (int frame = 0; frame < 100; ++frame) {
      int16_t before = PlayerY();
      PlayFrame();
      if (PlayerY() < before) {  // moved up: the wrap
        EXPECT_GT(PlayerY() + 448, kWrapY) << "448 rows up from below the bottom";
        EXPECT_EQ(ScrollY, PlayerY() - 128) << "shown 128 rows below the top";
        return;
      }
      ASSERT_LE(PlayerY(), kWrapY) << "no lower bound but the wrap";
    }
    ADD_FAILURE() << "the player never wrapped";
  });
}

TEST_F(GameTest, AnItemScoresTenAndPlaysTheItemJingle) {
  Run([&] {
    ParkGhost();
    const int slot = kFirstItemSlot + 5;
    SlotX[slot] = PlayerX();
    SlotY[slot] = int16_t(PlayerY() + 8);
    PlayFrame();
    EXPECT_EQ(SlotShape[slot], 0);
    EXPECT_EQ(ItemsLeft, 9);
    EXPECT_EQ(Score, 10);
    EXPECT_EQ(Level, 1);
    Frames(60);
    EXPECT_EQ(speaker_.Divisors(), gametest::ItemJingle());
  });
}

TEST_F(GameTest, TheTenthItemRaisesTheLevelAfterTheWholeLevelJingle) {
  std::vector<int> heard_in_the_frame;
  Run([&] {
    ParkGhost();
    ItemsLeft = 1;
    Score = 90;
    PlayerX() = 200;  // away from the start, to see the player put back
    PlayerY() = 20;
    SlotX[kFirstItemSlot] = 200;
    SlotY[kFirstItemSlot] = 28;
    PlayFrame();
    heard_in_the_frame = speaker_.Divisors();
    EXPECT_EQ(Level, 2);
    EXPECT_EQ(ItemsLeft, 10);
    EXPECT_EQ(Score, 100);
    EXPECT_EQ(SlotShape[kPlayerSlot], 30);
    EXPECT_EQ(PlayerX(), kStartX);
    EXPECT_EQ(PlayerY(), kStartY);
    for (int slot = kFirstItemSlot; slot < kFirstItemSlot + kItemCount; ++slot)
      EXPECT_NE(SlotShape[slot], 0) << "item slot " << slot;
    EXPECT_EQ(SlotX[kFirstItemSlot], 280);
    EXPECT_EQ(SlotY[kFirstItemSlot], 120);
    Frames(60);
    std::vector<int> both = gametest::LevelJingle();
    for (int d : gametest::ItemJingle()) both.push_back(d);
    EXPECT_EQ(speaker_.Divisors(), both);
  });
  EXPECT_EQ(heard_in_the_frame, gametest::LevelJingle()) << "played to its end in the frame";
}

TEST_F(GameTest, GhostHitsCostTenPointsDownToZero) {
  struct Case {
    int16_t score, after;
  };
  for (Case c : {Case{0, 0}, {5, 0}, {9, 0}, {10, 0}, {25, 15}}) {
    Run([&] {
      Land();
      Score = c.score;
      SlotX[kGhostSlot] = PlayerX();
      SlotY[kGhostSlot] = int16_t(PlayerY() + 7);
      PlayFrame();
      EXPECT_EQ(Score, c.after) << "from " << c.score;
    });
  }
}

TEST_F(GameTest, EveryFrameOfContactCostsAgainAndKnocksThePlayerAway) {
  struct Case {
    int ghost_dx;  // ghost x relative to the player
    int16_t left_speed, right_speed;
  };
  for (Case c : {Case{-4, 0, 8}, Case{4, 8, 0}}) {
    speaker_ = gametest::SpeakerLog();
    Run([&] {
      Land();
      Score = 30;
      for (int16_t expected : {20, 10, 0, 0}) {
        SlotX[kGhostSlot] = int16_t(PlayerX() + c.ghost_dx);
        SlotY[kGhostSlot] = int16_t(PlayerY() + 7);
        PlayFrame();
        EXPECT_EQ(Score, expected);
        EXPECT_EQ(LeftSpeed, c.left_speed) << "ghost at " << c.ghost_dx;
        EXPECT_EQ(RightSpeed, c.right_speed) << "ghost at " << c.ghost_dx;
      }
      ParkGhost();
      Frames(80);
    });
    EXPECT_TRUE(Contains(speaker_.Divisors(), gametest::HitJingle()));
  }
}

TEST_F(GameTest, KeysReachTheGameThroughItsOwnKeyboardHandler) {
  pc::KeyboardInput& keyboard = pc_.pc().bios().keyboard();
  auto press = [&](pc::ScanKey key, bool down) {
    down ? keyboard.Press(key) : keyboard.Release(key);
    Frames(2);
  };
  Run([&] {
    ParkGhost();
    struct Step {
      pc::ScanKey key;
      bool down;
      bool left, right, jump, sound_off;
    };
    using pc::ScanKey;
    const Step steps[] = {
        {ScanKey::Right, true, false, true, false, false},
        {ScanKey::Left, true, true, true, false, false},
        {ScanKey::Right, false, true, false, false, false},
        {ScanKey::Left, false, false, false, false, false},
        {ScanKey::LeftCtrl, true, false, false, true, false},
        {ScanKey::LeftCtrl, false, false, false, false, false},
        {ScanKey::Delete, true, false, false, false, true},
        {ScanKey::Delete, false, false, false, false, true},  // a release toggles nothing
        {ScanKey::Delete, true, false, false, false, false},
        {ScanKey::Delete, false, false, false, false, false},
        {ScanKey::Space, true, false, false, false, false},  // not a game key
        {ScanKey::Space, false, false, false, false, false},
    };
    for (const Step& s : steps) {
      press(s.key, s.down);
      SCOPED_TRACE(testing::Message() << "key " << int(s.key) << (s.down ? " down" : " up"));
      EXPECT_EQ(KeyLeft, s.left);
      EXPECT_EQ(KeyRight, s.right);
      EXPECT_EQ(KeyJump, s.jump);
      EXPECT_EQ(SoundOff, s.sound_off);
      EXPECT_FALSE(QuitRequested);
    }
    EXPECT_FALSE(rt::KeyPressed()) << "no key reaches the BIOS keyboard buffer";
    press(pc::ScanKey::Escape, true);
    EXPECT_TRUE(QuitRequested);
  });
}

TEST_F(GameTest, AHeldDeleteFlipsTheSoundWithTheKeyRepeat) {
  Run([&] {
    ParkGhost();
    pc_.pc().bios().keyboard().Press(pc::ScanKey::Delete);
    int flips = 0;
    bool last = SoundOff;
    const pc::Nanos until = Now() + 2 * pc::kSecond;
    while (Now() < until) {
      PlayFrame();
      flips += SoundOff != last;
      last = SoundOff;
    }
    pc_.pc().bios().keyboard().Release(pc::ScanKey::Delete);
    EXPECT_GT(flips, 3);
  });
}

TEST_F(GameTest, TheScoreTextShowsTheScoreReached) {
  pc_.TakeOutput();
  EXPECT_EQ(Run([] { Score = 120; }), 0);
  gametest::ExpectScoreText(pc_.output(), 120);
}

}  // namespace
