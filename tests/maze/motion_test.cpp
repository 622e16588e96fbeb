// The eye's controls, the shared mover and its wall test, the creatures
// and the worms, on an empty map grid with walls put in by the tests.
#include "maze/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "maze/keyboard.h"
#include "maze/program_state.h"
#include "maze/world.h"
#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace {

using namespace maze;

class MotionTest : public ::testing::Test {
 protected:
  // Runs `body` in a program whose world is an empty grid, with the
  // options at their defaults and no keys down.
  int Run(const std::function<void()>& body) {
    return pc_.RunAsProgram([&] {
      MapGridSetUp();
      NumOfCreats = NumOfWorms = 0;
      MoveSpeed = 32;
      TurnSpeed = 8;
      WallCollision = true;
      MousePresent = false;
      std::memset(const_cast<uint8_t*>(KeyDown), 0, sizeof KeyDown);
      body();
    });
  }
  static void SetWallCell(int cx, int cz) { WallBits[(cx / 8) * 256 + cz] |= uint8_t(1 << (cx % 8)); }
  static void WallColumn(int cx) {
    for (int cz = 0; cz < 256; ++cz) SetWallCell(cx, cz);
  }
  static void WallRow(int cz) {
    for (int cx = 0; cx < 256; ++cx) SetWallCell(cx, cz);
  }
  static void PlaceEyeAt(int16_t x, int16_t z, int16_t heading) {
    EyeX = x;
    EyeZ = z;
    EyeFixX = int32_t(x) * 256;
    EyeFixZ = int32_t(z) * 256;
    EyeAngle = heading;
  }
  static uint8_t Border() {
    rt::InPort(0x3DA);
    rt::OutPort(0x3C0, 0x31);  // overscan, display kept on
    return rt::InPort(0x3C1);
  }

  pctest::TestPc pc_;
};

TEST_F(MotionTest, ThePlacedEyeStandsInTheMiddleOfItsCell) {
  Run([] {
    PlaceEye(22, 28, 90);
    EXPECT_EQ(EyeX, 5504);
    EXPECT_EQ(EyeZ, 5888);
    EXPECT_EQ(EyeFixX, 5504 * 256);
    EXPECT_EQ(EyeFixZ, 5888 * 256);
    EXPECT_EQ(EyeAngle, 90);
  });
}

TEST_F(MotionTest, TurningWrapsRoundTheCircle) {
  struct Case {
    int16_t from, delta, to;
  };
  const Case cases[] = {{3, -8, 355}, {355, 8, 3}, {359, 1, 0}, {10, -370, 0}, {0, 16, 16}};
  Run([&] {
    for (const Case& c : cases) {
      EyeAngle = c.from;
      TurnEye(c.delta);
      EXPECT_EQ(EyeAngle, c.to) << c.from << " turned by " << c.delta;
    }
  });
}

TEST_F(MotionTest, MovesAreRelativeToTheHeading) {
  struct Case {
    int16_t heading, relative;
    int dx, dz;
  };
  const Case cases[] = {
      {0, 0, 0, 32}, {0, 180, 0, -32}, {0, 90, 32, 0}, {0, -90, -32, 0},
      {90, 0, 32, 0}, {270, 90, 0, 32}, {180, -90, 32, 0},
  };
  Run([&] {
    for (const Case& c : cases) {
      PlaceEyeAt(4000, 4000, c.heading);
      MoveEye(c.relative, 32);
      EXPECT_EQ(EyeX - 4000, c.dx) << "heading " << c.heading << " relative " << c.relative;
      EXPECT_EQ(EyeZ - 4000, c.dz) << "heading " << c.heading << " relative " << c.relative;
      EXPECT_EQ(EyeFixX, int32_t(EyeX) * 256);
      EXPECT_EQ(EyeAngle, c.heading);
    }
  });
}

// The wall test looks 74.5 units ahead toward +x and +z and 42.5 toward -x
// and -z: walking one unit a step, the eye stops 75 units before the near
// face of a wall cell on the plus sides and 43 units before it on the
// minus sides.
TEST_F(MotionTest, TheEyeStopsWhereTheWallTestReaches) {
  struct Case {
    int16_t relative;
    bool column;  // a wall column (x) or a wall row (z)
    int cell;
    int16_t stop;
  };
  const Case cases[] = {
      {90, true, 130, 130 * 32 - 75},
      {-90, true, 120, 121 * 32 + 43},
      {0, false, 130, 130 * 32 - 75},
      {180, false, 120, 121 * 32 + 43},
  };
  for (const Case& c : cases) {
    Run([&] {
      c.column ? WallColumn(c.cell) : WallRow(c.cell);
      PlaceEyeAt(4000, 4000, 0);
      for (int step = 0; step < 300; ++step) MoveEye(c.relative, 1);
      EXPECT_EQ(c.column ? EyeX : EyeZ, c.stop) << "relative " << c.relative;
      EXPECT_EQ(c.column ? EyeZ : EyeX, 4000);
    });
  }
}

// At heading 45 a step of 32 is 22.6 units on each axis. From x 4000 the
// x test reaches map column 128 and the z test map row 128.
TEST_F(MotionTest, EachAxisIsTestedAloneSoTheEyeSlidesAlongWalls) {
  struct Case {
    const char* what;
    int16_t x;
    std::function<void()> walls;
    int16_t end_x, end_z;
  };
  const Case cases[] = {
      {"a wall ahead in x only", 4000, [] { WallColumn(128); }, 4000, 4022},
      {"a wall ahead in z only", 4000, [] { WallRow(128); }, 4022, 4000},
      {"a corner", 4000, [] { WallColumn(128), WallRow(128); }, 4000, 4000},
      // The step takes x from map column 125 into 126: the z test looks
      // from the old x, at columns 125 and 126, and misses the cell.
      {"a wall cell in z beyond the new x", 4016, [] { SetWallCell(127, 128); }, 4038, 4022},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run([&] {
      PlaceEyeAt(c.x, 4000, 45);
      c.walls();
      MoveEye(0, 32);
      EXPECT_EQ(EyeX, c.end_x);
      EXPECT_EQ(EyeZ, c.end_z);
    });
  }
}

TEST_F(MotionTest, WithoutWallCollisionTheBitmapIsNeverLookedAt) {
  Run([] {
    WallCollision = false;
    uint8_t* bitmap = WallBits;
    WallBits = nullptr;  // any look at the bitmap would fault
    PlaceEyeAt(4000, 4000, 30);
    for (int16_t relative : {0, 90, 180, -90}) MoveEye(relative, 32);
    EXPECT_FALSE(BlockedX(4000 * 256, 4000 * 256, 45));
    EXPECT_FALSE(BlockedZ(4000 * 256, 4000 * 256, 200));
    AddCreature(0, 0, 3, 0);
    AddWorm(1, 1, 4, 90);
    UpdateCreatures();
    UpdateWorms();
    WallBits = bitmap;
  });
}

TEST_F(MotionTest, TheKeysTurnOrMoveTheEye) {
  struct Case {
    std::vector<uint8_t> keys;
    int16_t angle;
    int dx, dz;
  };
  const Case cases[] = {
      {{kRight}, 8, 0, 0},
      {{kLeft}, 352, 0, 0},
      {{kRight, kAlt}, 0, 32, 0},
      {{kLeft, kAlt}, 0, -32, 0},
      {{kUp}, 0, 0, 32},
      {{kDown}, 0, 0, -32},
      {{kUp, kDown}, 0, 0, 32},  // forward wins
      {{kLeft, kUp}, 352, -5, 31},
  };
  Run([&] {
    for (const Case& c : cases) {
      PlaceEyeAt(4000, 4000, 0);
      for (uint8_t key : c.keys) KeyDown[key] = 0x80;
      ReadControls();
      for (uint8_t key : c.keys) KeyDown[key] = 0;
      SCOPED_TRACE(testing::Message() << "first key " << int(c.keys[0]));
      EXPECT_EQ(EyeAngle, c.angle);
      EXPECT_EQ(EyeX - 4000, c.dx);
      EXPECT_EQ(EyeZ - 4000, c.dz);
    }
  });
}

// The keys as the handler sees them: Left held turns; pressing Alt while
// Left stays down moves sideways from the next frame on.
TEST_F(MotionTest, AltPressedDuringATurnMovesSidewaysTheNextFrame) {
  pc::KeyboardInput& keys = pc_.pc().bios().keyboard();
  auto frame = [] {
    for (int i = 0; i < 3; ++i) rt::Idle();
    ReadControls();
  };
  Run([&] {
    KeyboardSetUp();
    InstallKeyboard();
    PlaceEyeAt(4000, 4000, 90);
    keys.Press(pc::ScanKey::Left);
    frame();
    EXPECT_EQ(EyeAngle, 82);
    EXPECT_EQ(EyeX, 4000);
    keys.Press(pc::ScanKey::LeftAlt);
    frame();
    EXPECT_EQ(EyeAngle, 82);  // left of it is heading 352, a little west of north
    EXPECT_EQ(EyeX, 4000 - 5);
    EXPECT_EQ(EyeZ, 4000 + 31);
    keys.Release(pc::ScanKey::LeftAlt);
    frame();
    EXPECT_EQ(EyeAngle, 74);
  });
}

TEST_F(MotionTest, PlusAndMinusStepTheSpeedsAndShowThemInTheBorder) {
  struct Case {
    bool alt;
    uint8_t key;
    int16_t start, end;
    uint8_t border;
  };
  const Case cases[] = {
      {true, kPadPlus, 8, 16, 255},  {true, kPadMinus, 8, 1, 195},
      {false, kPadPlus, 30, 32, 191}, {false, kPadMinus, 32, 1, 129},
  };
  Run([&] {
    for (const Case& c : cases) {
      int16_t& speed = c.alt ? TurnSpeed : MoveSpeed;
      int16_t& other = c.alt ? MoveSpeed : TurnSpeed;
      speed = c.start;
      const int16_t other_before = other;
      KeyDown[kAlt] = c.alt ? 0x80 : 0;
      KeyDown[c.key] = 0x80;
      for (int frame = 0; frame < 40; ++frame) ReadControls();
      KeyDown[c.key] = 0;
      EXPECT_EQ(speed, c.end) << "alt " << c.alt << " key " << int(c.key);
      EXPECT_EQ(other, other_before);
      EXPECT_EQ(Border(), c.border);
    }
  });
}

TEST_F(MotionTest, TheMouseTurnsAndMovesAndIsPutBackInTheMiddle) {
  struct Case {
    int mickeys_x, mickeys_y;
    bool alt;
    int16_t angle;
    int dx, dz;
  };
  // A mickey is a unit across, two are a unit down; the range holds the
  // pointer inside 0..32 x 0..64.
  const Case cases[] = {
      {8, 0, false, 4, 0, 0},
      {-64, 0, false, 352, 0, 0},
      {0, -32, false, 0, 0, 16},
      {0, 512, false, 0, 0, -32},
      {-8, 0, true, 0, -4, 0},
  };
  Run([&] {
    MousePresent = MouseReset();
    ASSERT_TRUE(MousePresent);
    MouseSetRange(0, 0, 32, 64);
    for (const Case& c : cases) {
      MouseSetPos(16, 32);
      PlaceEyeAt(4000, 4000, 0);
      KeyDown[kAlt] = c.alt ? 0x80 : 0;
      pc_.pc().mouse().Move(c.mickeys_x, c.mickeys_y);
      ReadControls();
      SCOPED_TRACE(testing::Message() << "mickeys " << c.mickeys_x << ", " << c.mickeys_y);
      EXPECT_EQ(EyeAngle, c.angle);
      EXPECT_EQ(EyeX - 4000, c.dx);
      EXPECT_EQ(EyeZ - 4000, c.dz);
      EXPECT_EQ(MouseX(), 16);
      EXPECT_EQ(MouseY(), 32);
    }
  });
}

TEST_F(MotionTest, CreaturesCloseInByTheirMode) {
  struct Case {
    uint8_t mode;
    int16_t eye_dx, eye_dz;
    int32_t fix_dx, fix_dz;
  };
  const Case cases[] = {
      {0, 100, 50, 2048, 1024},   {0, -50, -100, -1024, -2048},
      {1, 100, 50, 2048, 128},    {1, 3, -50, 15, -2048},
      {2, 100, 50, 256, 1024},    {2, 100, -3, 2048, -7},
      {0, 0, 0, 0, 0},  // on the eye: no move
  };
  for (const Case& c : cases) {
    Run([&] {
      AddCreature(10, 10, 7, c.mode);
      const Creature& creature = *Creatures[0];
      const TxtObj& obj = *creature.TxtObjRef;
      EXPECT_EQ(obj.Kind, kSprite);
      EXPECT_EQ(obj.TextureId, 7);
      const WorldPoint start = Points[obj.PointA];
      PlaceEyeAt(int16_t(start.x + c.eye_dx), int16_t(start.z + c.eye_dz), 0);
      UpdateCreatures();
      SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " eye at " << c.eye_dx
                                      << ", " << c.eye_dz);
      EXPECT_EQ(creature.FixX - start.x * 256, c.fix_dx);
      EXPECT_EQ(creature.FixZ - start.z * 256, c.fix_dz);
      EXPECT_EQ(Points[obj.PointA].x, creature.FixX / 256);
      EXPECT_EQ(Points[obj.PointA].z, creature.FixZ / 256);
    });
  }
}

// The body takes the head's places one frame a segment behind, and the
// bobbing phase travels down it the same way.
TEST_F(MotionTest, AWormsBodyFollowsItsHead) {
  Run([] {
    RandomOld = 0x1234;
    RandomNew = 0x4321;
    AddWorm(6, 14, 16, 191);
    const Worm& worm = *Worms[0];
    ASSERT_EQ(worm.Length, 16);
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(worm.Segments[k]->Kind, kBall);
      EXPECT_EQ(worm.Segments[k]->TextureId, 191 - k);
      EXPECT_EQ(worm.Segments[k]->Phase, k * 32 % 360);
    }
    std::vector<WorldPoint> head_track{Points[worm.Segments[0]->PointA]};
    for (int frame = 1; frame <= 40; ++frame) {
      UpdateWorms();
      const WorldPoint head = Points[worm.Segments[0]->PointA];
      const WorldPoint last = head_track.back();
      const double step = std::hypot(head.x - last.x, head.z - last.z);
      EXPECT_NEAR(step, 24.0, 1.5) << "frame " << frame;
      head_track.push_back(head);
    }
    for (int k = 1; k < 16; ++k) {
      const WorldPoint p = Points[worm.Segments[k]->PointA];
      EXPECT_EQ(p.x, head_track[40 - k].x) << "segment " << k;
      EXPECT_EQ(p.z, head_track[40 - k].z) << "segment " << k;
      EXPECT_EQ(worm.Segments[k]->Phase, 32 * (40 - k) % 360) << "segment " << k;
    }
    EXPECT_EQ(worm.Segments[0]->Phase, 32 * 40 % 360);
    EXPECT_GE(worm.TurnRate, -8);
    EXPECT_LE(worm.TurnRate, 8);
  });
}

TEST_F(MotionTest, FullTablesAndLongWormsEndTheProgram) {
  struct Case {
    std::function<void()> add;
    std::string message;
  };
  const Case cases[] = {
      {[] { for (int i = 0; i <= kMaxCreatures; ++i) AddCreature(0, 0, 1, 0); },
       "\"Creatures\" array full!"},
      {[] { for (int i = 0; i <= kMaxWorms; ++i) AddWorm(0, 0, 2, 50); },
       "\"Worms\" array full!"},
      {[] { AddWorm(0, 0, 17, 50); }, "Too long Worm!"},
      {[] { AddWorm(0, 0, 0, 50); }, "Too short Worm!"},
  };
  for (const Case& c : cases) {
    pc_.TakeOutput();
    EXPECT_EQ(Run(c.add), 1);
    EXPECT_EQ(pc_.output().substr(0, pc_.output().find('\r')), c.message + "  -->");
  }
}

}  // namespace
