/*
 * Turns a height field into brightness, and a mask into distances from its edge. Both work on
 * whole fields and return a new one, so the input must be complete before the call.
 */
#include "tools/mazeart/relief.h"

#include <cmath>

namespace mazeart {
namespace {

// Towards the light: up and to the left, above the wall.
constexpr float kLightX = -0.55f, kLightY = -0.65f, kLightZ = 0.52f;

}  // namespace

Field Light(const Field& heights, float depth, bool wrap_x) {
  Field shade(heights.width, heights.height);
  for (int y = 0; y < heights.height; ++y) {
    for (int x = 0; x < heights.width; ++x) {
      const float dx = (heights.Get(x + 1, y, wrap_x) - heights.Get(x - 1, y, wrap_x)) * 0.5f * depth;
      const float dy = (heights.Get(x, y + 1, wrap_x) - heights.Get(x, y - 1, wrap_x)) * 0.5f * depth;
      const float length = std::sqrt(dx * dx + dy * dy + 1);
      // The surface normal is (-dx, -dy, 1) / length, and this is its dot product with the light.
      // Flat ground gives kLightZ, hence the division below to make it 1. A slope with dx = 1, dy
      // = 0 gives 1.07 / 1.414 = 0.757, or about 1.46 after division; dx = -1 goes negative and is
      // cut to 0.
      const float facing = (-dx * kLightX - dy * kLightY + kLightZ) / length;
      shade.At(x, y) = std::max(0.f, facing) / kLightZ;
    }
  }
  return shade;
}

Field InsideDistance(const Field& mask) {
  // Two passes of a chamfer transform (steps 1 and 1.4) approximate the
  // straight-line distance closely enough for bevels.
  constexpr float kFar = 1e6f, kDiagonal = 1.41421356f;
  Field d(mask.width, mask.height);
  for (size_t i = 0; i < d.values.size(); ++i) d.values[i] = mask.values[i] > 0.5f ? kFar : 0;
  auto at = [&](int x, int y) { return d.Inside(x, y) ? d.At(x, y) : 0.f; };
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      if (d.At(x, y) == 0) continue;
      d.At(x, y) = std::min({d.At(x, y), at(x - 1, y) + 1, at(x, y - 1) + 1, at(x - 1, y - 1) + kDiagonal,
                             at(x + 1, y - 1) + kDiagonal});
    }
  }
  // Runs backwards so that the neighbours it reads, right and below, are already final. Across the
  // middle of a tall strip three pixels wide, the first pass leaves 1, 2, 1.41 and this one
  // corrects it to 1, 2, 1.
  for (int y = d.height - 1; y >= 0; --y) {
    for (int x = d.width - 1; x >= 0; --x) {
      if (d.At(x, y) == 0) continue;
      d.At(x, y) = std::min({d.At(x, y), at(x + 1, y) + 1, at(x, y + 1) + 1, at(x + 1, y + 1) + kDiagonal,
                             at(x - 1, y + 1) + kDiagonal});
    }
  }
  return d;
}

}  // namespace mazeart
