// The scene the engine's test program shows, shared by the program (which
// draws it through the engine) and its test (which works out the expected
// pictures pixel by pixel).
#pragma once

#include <cstdint>

#include "tools/common/sprite_record.h"

namespace show_scene {

struct Slot {
  int sprite;
  int16_t x, y;  // virtual
};

// Slot i of the table goes into engine slot i; slot 0 is drawn last.
constexpr Slot kSlots[] = {
    {1, 40, 30}, {2, 50, 40}, {3, 150, 100}, {1, 300, 180}, {2, 10, 185}};
constexpr int kSprites = 3;

// The SCROLLING picture: window, tiled area and scroll position.
constexpr int16_t kWinX1 = 16, kWinY1 = 8, kWinX2 = 303, kWinY2 = 191;
constexpr int16_t kAreaRight = 16 * 12 - 1, kAreaBottom = 16 * 9 - 1;
constexpr int16_t kScrollX = 5, kScrollY = -3;
constexpr uint8_t kOuterTile = 3;

inline uint8_t BackgroundAt(int x, int y) {
  return uint8_t(16 + (x / 10 + y / 10) % 16);
}

inline uint8_t TilePixel(int t, int u, int v) {
  return uint8_t(32 + t * 24 + (u + v) % 24);
}

// Sprite 1: a transparent ring; 2: an opaque box with a hole; 3: a shadow
// under a diamond.
inline sprite_record::PixelGrid SpriteGrid(int n, uint8_t& style) {
  if (n == 1) {
    style = sprite_record::kTransparent;
    sprite_record::PixelGrid g(24, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x) {
        int dx = 2 * x - 23, dy = 2 * y - 19, d = dx * dx + dy * dy;
        if (d < 19 * 19 && d > 9 * 9) g.At(x, y) = uint8_t(40 + x);
      }
    return g;
  }
  if (n == 2) {
    style = sprite_record::kOpaque;
    sprite_record::PixelGrid g(16, 16, 14);
    for (int y = 5; y < 10; ++y)
      for (int x = 5; x < 10; ++x) g.At(x, y) = 0;
    return g;
  }
  style = sprite_record::kShadowShape;
  sprite_record::PixelGrid g(21, 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 21; ++x)
      if ((x > 10 ? x - 10 : 10 - x) + (y > 5 ? y - 5 : 5 - y) <= 7) g.At(x, y) = 1;
  return g;
}

}  // namespace show_scene
