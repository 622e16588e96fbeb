/*
 * Produces repeatable noise by hashing lattice points instead of keeping random state. Fractal
 * adds up octaves of Lattice, which blends the Hash01 values of the four surrounding lattice
 * corners.
 */
#include "tools/mazeart/noise.h"

#include <cmath>

namespace mazeart {
namespace {

uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

float Hash01(uint32_t seed, uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t h = Mix(seed ^ Mix(a + 0x9e3779b9U * Mix(b + 0x85ebca6bU * Mix(c))));
  // Only the top 24 bits are used, which a float holds exactly, so the result cannot round up to
  // 1.
  return float(h >> 8) / float(1u << 24);
}

float Noise::Lattice(float u, float v, int cells, uint32_t octave) const {
  const float x = u * float(cells), y = v * float(cells);
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  const float tx = Fade(x - fx), ty = Fade(y - fy);
  auto corner = [&](int cx, int cy) {
    // Wrapping the corner makes the last cell end on the values the first begins with.
    const uint32_t wx = uint32_t(((cx % cells) + cells) % cells), wy = uint32_t(((cy % cells) + cells) % cells);
    return Hash01(seed_, wx, wy, octave) * 2 - 1;
  };
  const float top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * tx;
  const float bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

float Noise::Fractal(float u, float v, int cells, int octaves) const {
  float sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += Lattice(u, v, cells << o, uint32_t(o)) * weight;
    total += weight;
    weight *= 0.5f;
  }
  // Dividing by the summed weights keeps the result within [-1, 1]; at least one octave is needed.
  return sum / total;
}

}  // namespace mazeart
