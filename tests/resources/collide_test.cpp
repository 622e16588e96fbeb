// Collision tests between the sprites of two slots.
#include "engine/collide.h"
#include "tests/resources/resource_fixture.h"

namespace resources_test {
namespace {

using sprite_record::PixelGrid;

PixelGrid Square(int size) { return PixelGrid(size, size, 5); }

// A 16 x 16 ring two pixels thick, with a hole from 4 to 11.
PixelGrid Ring() {
  PixelGrid g(16, 16);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) g.At(x, y) = (x < 2 || x > 13 || y < 2 || y > 13) ? 5 : 0;
  return g;
}

PixelGrid Dot(uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
  PixelGrid g(w, h);
  g.At(x, y) = 5;
  return g;
}

// One row of 8 pixels with only its two end pixels set.
PixelGrid Ends() {
  PixelGrid g(8, 1);
  g.At(0, 0) = g.At(7, 0) = 5;
  return g;
}

class CollideTest : public EngineTest {
 protected:
  void Show(int slot, int sprite, int x, int y) {
    engine::SlotShape[slot] = int16_t(sprite);
    engine::SlotX[slot] = int16_t(x);
    engine::SlotY[slot] = int16_t(y);
  }
};

struct CollideCase {
  const char* name;
  PixelGrid a, b;
  int ax, ay, bx, by;
  bool collide;
};

TEST_F(CollideTest, OutlinesMeetInARowAndAColumn) {
  const CollideCase cases[] = {
      {"squares sharing a corner pixel", Square(16), Square(16), 0, 0, 15, 15, true},
      {"squares side by side", Square(16), Square(16), 0, 0, 16, 0, false},
      {"squares one below the other", Square(16), Square(16), 0, 0, 0, 16, false},
      {"squares at negative positions", Square(16), Square(16), -20, -20, -5, -8, true},
      {"dot in the ring's hole", Ring(), Dot(4, 4, 1, 1), 0, 0, 6, 6, true},
      {"boxes meet, pixels do not", Dot(16, 16, 0, 0), Dot(16, 16, 15, 15), 0, 0, 0, 0,
       false},
      // The row spans meet, but the dot's column is empty in the other.
      {"dot between the ends of a row", Ends(), Dot(4, 1, 3, 0), 0, 0, 0, 0, false},
  };
  for (const CollideCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceSprite(1, c.a);
    PlaceSprite(2, c.b);
    Show(7, 1, c.ax, c.ay);
    Show(300, 2, c.bx, c.by);
    EXPECT_EQ(engine::SpritesCollide(7, 300), c.collide);
    EXPECT_EQ(engine::SpritesCollide(300, 7), c.collide);
  }
}

TEST_F(CollideTest, ScrollPlaysNoPart) {
  PlaceSprite(1, Square(16));
  Show(0, 1, 0, 0);
  Show(1, 1, 15, 15);
  engine::ScrollX = 1000;
  engine::ScrollY = -1000;
  EXPECT_TRUE(engine::SpritesCollide(0, 1));
}

TEST_F(CollideTest, NothingToTestGivesFalse) {
  PlaceSprite(1, Square(16));
  Show(0, 1, 0, 0);
  Show(1, 1, 0, 0);
  Show(2, 0, 0, 0);     // empty slot
  Show(3, 44, 0, 0);    // a number without a record
  Show(4, 2000, 0, 0);  // beyond the sprite numbers
  ASSERT_TRUE(engine::SpritesCollide(0, 1));
  for (int other : {0, 2, 3, 4, 500, -1, 32767}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(engine::SpritesCollide(0, int16_t(other)));
    EXPECT_FALSE(engine::SpritesCollide(int16_t(other), 0));
  }
  EXPECT_EQ(engine::EngineError, 0);
}

}  // namespace
}  // namespace resources_test
