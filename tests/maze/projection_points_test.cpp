// Projection of the world points for the eye: the screen column and height
// of a point, the projection box, points behind the eye, and the 16-bit
// projector against the 32-bit one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "tests/maze/render_test_support.h"

namespace {

using namespace maze;
using mazetest::Scene;

using Projector = void (*)();
struct NamedProjector {
  const char* name;
  Projector project;
};
const NamedProjector kProjectors[] = {{"32-bit", ProjectPoints32}, {"16-bit", ProjectPoints16}};

TEST(ProjectPointsTest, ColumnAndHeightOfAPointInFront) {
  struct Case {
    int16_t eye_x, eye_z, heading, x, z;
  };
  // The same point relative to the eye, seen straight north, east (the
  // right hand then points south), and from a heading that needs reducing.
  const Case cases[] = {
      {0, 0, 0, 100, 192},
      {0, 0, 90, 192, -100},
      {1000, -500, 90 + 360, 1192, -600},
      {0, 0, -360, 100, 192},
  };
  for (const NamedProjector& projector : kProjectors) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << projector.name << " heading " << c.heading);
      Scene scene;
      const uint16_t p = scene.Point(c.x, c.z);
      EyeX = c.eye_x;
      EyeZ = c.eye_z;
      EyeAngle = c.heading;
      projector.project();
      EXPECT_EQ(ScreenX[p], 228);  // 100 x 256 x 192 / (192 x 256) + 128
      EXPECT_EQ(ScreenH[p], 66);   // 3,276,800 / 49152
      EXPECT_EQ(ViewX[p], c.x - c.eye_x);
      EXPECT_EQ(ViewZ[p], c.z - c.eye_z);
      EXPECT_GE(EyeAngle, 0);
      EXPECT_LT(EyeAngle, 360);
    }
  }
}

TEST(ProjectPointsTest, OnlyPointsInsideTheBoxGetNewScreenValues) {
  struct Case {
    int16_t x, z;
    bool projected;
  };
  const Case cases[] = {
      {0, 1664, true},     {0, 1665, false},   {1664, 1664, true},
      {-1664, 100, true},  {-1665, 100, false}, {1665, 1000, false},
      {0, -32768, false},  {-32768, 5, false},
  };
  for (const NamedProjector& projector : kProjectors) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << projector.name << " at " << c.x << ", " << c.z);
      Scene scene;
      const uint16_t p = scene.Point(c.x, c.z);
      ScreenX[p] = 4321;
      ScreenH[p] = 1234;
      projector.project();
      EXPECT_EQ(ScreenX[p] != 4321 || ScreenH[p] != 1234, c.projected);
      EXPECT_EQ(ViewX[p], c.x);
    }
  }
}

TEST(ProjectPointsTest, PointsBehindOrLevelWithTheEyeAreMarked) {
  struct Case {
    const char* name;
    Projector project;
    int16_t x, z;
    bool behind;
  };
  // The 16-bit projector divides by whole units of depth, so anything
  // nearer than one unit counts as behind it.
  const Case cases[] = {
      {"32-bit", ProjectPoints32, 0, 0, true},     {"32-bit", ProjectPoints32, 50, -1, true},
      {"32-bit", ProjectPoints32, -300, 1, false}, {"32-bit", ProjectPoints32, 5, 0, true},
      {"16-bit", ProjectPoints16, 0, 0, true},     {"16-bit", ProjectPoints16, 50, -1, true},
      {"16-bit", ProjectPoints16, 40, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " at " << c.x << ", " << c.z);
    Scene scene;
    const uint16_t p = scene.Point(c.x, c.z);
    c.project();
    EXPECT_EQ(ScreenX[p] == BehindEye && ScreenH[p] == BehindEye, c.behind);
  }
}

// The 32-bit projector leaves the depth offset of a point out of the box
// sideways unstored; the 16-bit one stores both offsets of every point.
TEST(ProjectPointsTest, OffsetsStoredForPointsOutsideTheBox) {
  for (const NamedProjector& projector : kProjectors) {
    SCOPED_TRACE(projector.name);
    Scene scene;
    const uint16_t p = scene.Point(2000, 30);
    ViewZ[p] = 999;
    projector.project();
    EXPECT_EQ(ViewX[p], 2000);
    EXPECT_EQ(ViewZ[p], projector.project == ProjectPoints32 ? 999 : 30);
  }
}

// Far enough away that whole units of depth lose little, the 16-bit
// projector lands within a couple of columns and a pixel of height.
TEST(ProjectPointsTest, SixteenBitProjectorAgreesUpToRounding) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-1664, 1664);
  std::uniform_int_distribution<int> heading(0, 359);
  int compared = 0;
  while (compared < 2000) {
    Scene scene;
    const uint16_t p = scene.Point(int16_t(coordinate(random)), int16_t(coordinate(random)));
    EyeAngle = int16_t(heading(random));
    ProjectPoints32();
    const int x32 = ScreenX[p], h32 = ScreenH[p];
    if (h32 > 100 || x32 < 0 || x32 > 255) continue;  // near or off screen
    ProjectPoints16();
    ++compared;
    EXPECT_LE(std::abs(ScreenX[p] - x32), 2) << Points[p].x << ", " << Points[p].z;
    EXPECT_LE(std::abs(ScreenH[p] - h32), 1) << Points[p].x << ", " << Points[p].z;
  }
}

}  // namespace
