// The far-to-near sort of the visible objects and occluders: a quicksort
// that leaves short ranges alone, finished by one insertion sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/maze/render_test_support.h"

namespace {

using namespace maze;
using mazetest::Scene;

std::vector<int32_t> KeysOf(TxtObj* const* table, int count) {
  std::vector<int32_t> keys;
  for (int i = 0; i < count; ++i) keys.push_back(table[i]->DepthKey);
  return keys;
}

// Objects with the given keys, all visible, plus one invisible entry
// behind them that the sort must not touch.
std::vector<TxtObj*> FillObjects(Scene& scene, const std::vector<int32_t>& keys) {
  std::vector<TxtObj*> objects;
  for (int32_t key : keys) {
    TxtObj& o = scene.Sprite(0);
    o.DepthKey = key;
    objects.push_back(&o);
  }
  NumOfVisTxtObjs = NumOfTxtObjs;
  scene.Sprite(0).DepthKey = INT32_MAX;
  return objects;
}

// Up to 30 entries the quicksort leaves the range alone and the insertion
// sort is stable: equal keys keep their table order.
TEST(SortTxtObjsTest, ShortTablesSortStablyFarthestFirst) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> key(-3, 3);  // many ties, negative keys too
  for (int count : {0, 1, 2, 7, 30}) {
    SCOPED_TRACE(count);
    Scene scene;
    std::vector<int32_t> keys(static_cast<size_t>(count));
    for (int32_t& k : keys) k = key(random) * 1000;
    std::vector<TxtObj*> expected = FillObjects(scene, keys);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const TxtObj* a, const TxtObj* b) { return a->DepthKey > b->DepthKey; });
    SortTxtObjs();
    EXPECT_EQ(std::vector<TxtObj*>(Obj, Obj + count), expected);
    EXPECT_EQ(Obj[count]->DepthKey, INT32_MAX);
  }
}

// Longer tables go through the quicksort first, which is not stable: the
// result is in order and holds the same entries.
TEST(SortTxtObjsTest, LongTablesEndUpOrderedAndComplete) {
  std::mt19937 random(5);
  struct Case {
    const char* name;
    int count;
    int32_t spread;
  };
  const Case cases[] = {
      {"random keys", 1000, 2560000}, {"few distinct keys", 500, 4},
      {"just past the short range", 31, 100}, {"all equal", 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    std::uniform_int_distribution<int32_t> key(0, c.spread);
    std::vector<int32_t> keys(static_cast<size_t>(c.count));
    for (int32_t& k : keys) k = key(random);
    std::vector<TxtObj*> objects = FillObjects(scene, keys);
    SortTxtObjs();
    const std::vector<int32_t> sorted = KeysOf(Obj, c.count);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), std::greater<>()));
    std::vector<TxtObj*> after(Obj, Obj + c.count);
    std::sort(after.begin(), after.end());
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(after, objects);
  }
}

// Consecutive frames give nearly sorted tables; the order comes out right
// from a table sorted the other way round too.
TEST(SortTxtObjsTest, SortedAndReversedTables) {
  for (bool reversed : {false, true}) {
    Scene scene;
    std::vector<int32_t> keys;
    for (int i = 0; i < 600; ++i) keys.push_back(reversed ? i : 600 - i);
    FillObjects(scene, keys);
    SortTxtObjs();
    const std::vector<int32_t> sorted = KeysOf(Obj, 600);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), std::greater<>())) << reversed;
  }
}

TEST(SortWallsTest, OccludersSortFarthestFirst) {
  Scene scene;
  std::mt19937 random(3);
  std::uniform_int_distribution<int32_t> key(0, 2560000);
  for (int i = 0; i < kMaxWalls; ++i) scene.Occluder(0, 0).DepthKey = key(random);
  NumOfVisWalls = 100;
  const int32_t untouched = Walls[100]->DepthKey;
  SortWalls();
  std::vector<int32_t> sorted;
  for (int i = 0; i < NumOfVisWalls; ++i) sorted.push_back(Walls[i]->DepthKey);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), std::greater<>()));
  EXPECT_EQ(Walls[100]->DepthKey, untouched);
}

}  // namespace
