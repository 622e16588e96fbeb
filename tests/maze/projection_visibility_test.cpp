// Which objects are worth drawing: on screen and facing the eye, within the
// far limit, not hidden behind a nearer occluding wall; and the in-place
// partition of the tables that keeps them first.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tests/maze/render_test_support.h"

namespace {

using namespace maze;
using mazetest::Scene;

struct ScreenEnd {
  int16_t x;
  uint16_t h;
};

struct VisibilityCase {
  const char* name;
  uint8_t kind;
  ScreenEnd a, b;  // b is ignored for sprites and balls
  bool visible;
};

const VisibilityCase kVisibilityCases[] = {
    {"segment in view", kWallSegment, {10, 50}, {100, 50}, true},
    {"segment whose A end is behind the eye", kWallSegment, {BehindEye, BehindEye}, {100, 50}, false},
    {"segment seen from behind", kWallSegment, {100, 50}, {10, 50}, false},
    {"segment seen edge-on", kWallSegment, {80, 50}, {80, 50}, false},
    // A wall the eye stands right before spans the whole view: drawn while
    // neither end is nearer than a 512-pixel height.
    {"segment across the whole view", kWallSegment, {-5, 50}, {300, 50}, true},
    {"segment across the view, one end too near", kWallSegment, {-5, 513}, {300, 300}, false},
    {"segment ending in column 0", kWallSegment, {-5, 50}, {0, 50}, true},
    {"segment starting in column 255", kWallSegment, {255, 50}, {400, 50}, true},
    {"segment left of the view", kWallSegment, {-20, 50}, {-1, 50}, false},
    {"segment near at both ends", kWallSegment, {10, 512}, {100, 257}, true},
    {"segment too near at both ends", kWallSegment, {10, 513}, {100, 257}, false},
    {"segment near at one end only", kWallSegment, {10, 5000}, {100, 256}, true},
    {"sprite touching the left edge", kSprite, {-10, 10}, {}, true},
    {"sprite left of the view", kSprite, {-11, 10}, {}, false},
    {"sprite touching the right edge", kSprite, {265, 10}, {}, true},
    {"sprite right of the view", kSprite, {266, 10}, {}, false},
    {"sprite as tall as a near wall", kSprite, {128, 256}, {}, true},
    {"sprite too near", kSprite, {128, 257}, {}, false},
    {"ball touching the left edge", kBall, {-10, 40}, {}, true},
    {"ball left of the view", kBall, {-11, 40}, {}, false},
    {"ball touching the right edge", kBall, {265, 40}, {}, true},
    {"ball right of the view", kBall, {266, 40}, {}, false},
    {"ball too near", kBall, {128, 257}, {}, false},
};

// All cases in one table: the walk must test the entry swapped in after a
// removal, so a run of invisible objects is removed whole.
TEST(CullTxtObjsTest, KeepsExactlyTheVisibleObjectsFirst) {
  Scene scene;
  std::set<const TxtObj*> expected_visible;
  std::vector<const TxtObj*> all;
  for (const VisibilityCase& c : kVisibilityCases) {
    const uint16_t a = scene.ScreenPoint(c.a.x, c.a.h);
    const uint16_t b = c.kind == kWallSegment ? scene.ScreenPoint(c.b.x, c.b.h) : a;
    const TxtObj& o = scene.Object(c.kind, a, b, 0);
    all.push_back(&o);
    if (c.visible) expected_visible.insert(&o);
  }
  CullTxtObjs();
  ASSERT_EQ(NumOfVisTxtObjs, int(expected_visible.size()));
  for (int i = 0; i < NumOfTxtObjs; ++i) {
    const bool in_prefix = i < NumOfVisTxtObjs;
    const auto index = std::find(all.begin(), all.end(), Obj[i]) - all.begin();
    EXPECT_EQ(in_prefix, expected_visible.count(Obj[i]) == 1) << kVisibilityCases[index].name;
  }
  std::vector<const TxtObj*> after(Obj, Obj + NumOfTxtObjs);
  std::sort(after.begin(), after.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(after, all);
}

// The objects' depth keys and the far limit of 1600 units.
TEST(FarCullTxtObjsTest, KeysFromTheMidpointAndTheFarLimit) {
  struct Case {
    int16_t ax, az, bx, bz;
    int32_t key;
    bool kept;
  };
  const Case cases[] = {
      {1600, 0, 1600, 0, 2560000, true},
      {1600, 1, 1600, 1, 2560001, false},
      {0, -1600, 0, -1600, 2560000, true},
      {10, 20, 30, 41, 30 * 30 + 20 * 20, true},  // (20 + 41) / 2 truncates
      {-3, 7, 0, 7, 1 + 49, true},                // -3 / 2 truncates toward zero
      {-1200, 1100, -1300, 1200, 1250 * 1250 + 1150 * 1150, false},
  };
  Scene scene;
  std::vector<TxtObj*> objects;
  for (const Case& c : cases) {
    const uint16_t a = scene.Point(0, 0), b = scene.Point(0, 0);
    ViewX[a] = c.ax, ViewZ[a] = c.az, ViewX[b] = c.bx, ViewZ[b] = c.bz;
    objects.push_back(&scene.Segment(a, b));
  }
  NumOfVisTxtObjs = NumOfTxtObjs;
  KeyTxtObjs();
  FarCullTxtObjs();
  const std::set<TxtObj*> kept(Obj, Obj + NumOfVisTxtObjs);
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(objects[i]->DepthKey, cases[i].key);
    EXPECT_EQ(kept.count(objects[i]) == 1, cases[i].kept);
  }
}

TEST(CullWallsTest, OccludersOnScreenNotTooNearAndNotTooFar) {
  struct Case {
    ScreenEnd a, b;
    int16_t far_x, far_z;  // the view offsets of the farther end
    bool kept;
  };
  const Case cases[] = {
      {{10, 50}, {100, 50}, 300, 400, true},
      {{-50, 50}, {400, 50}, 300, 400, true},  // an occluder may span the view
      {{100, 50}, {10, 50}, 300, 400, false},
      {{-50, 50}, {-1, 50}, 300, 400, false},
      {{256, 50}, {300, 50}, 300, 400, false},
      {{10, 1664}, {100, 1664}, 30, 40, true},
      {{10, 1665}, {100, 50}, 30, 40, false},
      {{10, 50}, {100, 50}, 0, 1600, true},
      {{10, 50}, {100, 50}, 1, 1600, false},
  };
  Scene scene;
  std::vector<Wall*> walls;
  for (const Case& c : cases) {
    const uint16_t a = scene.ScreenPoint(c.a.x, c.a.h);
    const uint16_t b = scene.ScreenPoint(c.b.x, c.b.h);
    ViewX[a] = 1, ViewZ[a] = 1;  // the nearer end
    ViewX[b] = c.far_x, ViewZ[b] = c.far_z;
    walls.push_back(&scene.Occluder(a, b));
  }
  CullWalls();
  KeyWalls();
  FarCullWalls();
  const std::set<Wall*> kept(Walls, Walls + NumOfVisWalls);
  for (size_t i = 0; i < walls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kept.count(walls[i]) == 1, cases[i].kept);
    if (cases[i].kept) {
      EXPECT_EQ(walls[i]->DepthKey, cases[i].far_x * cases[i].far_x + cases[i].far_z * cases[i].far_z);
    }
  }
}

// One occluder spanning columns 50..200 with key 10000 (and a second one
// for the last case): an object is hidden only when strictly farther and
// strictly inside.
TEST(OccludeTxtObjsTest, HidesWhatLiesStrictlyBehindAndInside) {
  struct Case {
    const char* name;
    uint8_t kind;
    ScreenEnd a, b;
    int32_t key;
    bool hidden;
  };
  // A sprite of height 40 is 15 columns to each side, a ball of height 40
  // is 10.
  const Case cases[] = {
      {"sprite behind the middle", kSprite, {100, 40}, {}, 20000, true},
      {"sprite as far as the wall's far end", kSprite, {100, 40}, {}, 10000, false},
      {"sprite in front", kSprite, {100, 40}, {}, 5000, false},
      {"sprite reaching the left end", kSprite, {65, 40}, {}, 20000, false},
      {"sprite just inside the left end", kSprite, {66, 40}, {}, 20000, true},
      {"sprite reaching the right end", kSprite, {185, 40}, {}, 20000, false},
      {"sprite just inside the right end", kSprite, {184, 40}, {}, 20000, true},
      {"ball reaching the left end", kBall, {60, 40}, {}, 20000, false},
      {"ball just inside", kBall, {61, 40}, {}, 20000, true},
      {"segment on the wall's own line", kWallSegment, {50, 40}, {200, 40}, 20000, false},
      {"segment behind, inside", kWallSegment, {60, 40}, {190, 40}, 20000, true},
      {"segment wider than the wall", kWallSegment, {40, 40}, {190, 40}, 20000, false},
      {"sprite behind the second wall only", kSprite, {300, 40}, {}, 20000, true},
  };
  Scene scene;
  const uint16_t wall_a = scene.ScreenPoint(50, 60), wall_b = scene.ScreenPoint(200, 60);
  scene.Occluder(wall_a, wall_b).DepthKey = 10000;
  scene.Occluder(scene.ScreenPoint(250, 60), scene.ScreenPoint(400, 60)).DepthKey = 10000;
  std::vector<TxtObj*> objects;
  for (const Case& c : cases) {
    const uint16_t a = scene.ScreenPoint(c.a.x, c.a.h);
    const uint16_t b = c.kind == kWallSegment ? scene.ScreenPoint(c.b.x, c.b.h) : a;
    TxtObj& o = scene.Object(c.kind, a, b, 0);
    o.DepthKey = c.key;
    objects.push_back(&o);
  }
  NumOfVisTxtObjs = NumOfTxtObjs;
  NumOfVisWalls = NumOfWalls;
  OccludeTxtObjs();
  const std::set<TxtObj*> kept(Obj, Obj + NumOfVisTxtObjs);
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(kept.count(objects[i]) == 0, cases[i].hidden) << cases[i].name;
  }
}

// A wall segment listed as its own occluder keeps its midpoint key, which
// is nearer than the occluder's farther end, so it is never hidden by it.
TEST(OccludeTxtObjsTest, ASegmentIsNotHiddenByTheOccluderOnItsLine) {
  Scene scene;
  const uint16_t a = scene.Point(-100, 500), b = scene.Point(100, 500);
  scene.Segment(a, b);
  scene.Occluder(a, b);
  ProjectPoints32();
  CullTxtObjs();
  KeyTxtObjs();
  CullWalls();
  KeyWalls();
  ASSERT_EQ(NumOfVisTxtObjs, 1);
  ASSERT_EQ(NumOfVisWalls, 1);
  EXPECT_LT(Obj[0]->DepthKey, Walls[0]->DepthKey);
  OccludeTxtObjs();
  EXPECT_EQ(NumOfVisTxtObjs, 1);
}

}  // namespace
