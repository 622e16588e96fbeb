// Seeded, repeatable randomness: hashed numbers and value noise that wraps
// around, so that a texture built from it tiles.
#pragma once

#include <cstdint>

namespace mazeart {

// A number in [0, 1) that depends only on its arguments.
float Hash01(uint32_t seed, uint32_t a, uint32_t b = 0, uint32_t c = 0);

class Noise {
 public:
  explicit Noise(uint32_t seed) : seed_(seed) {}
  // Smooth noise in [-1, 1] over a unit square that wraps in both
  // directions: `cells` lattice cells across at the first octave, each
  // further octave twice as fine and half as strong.
  float Fractal(float u, float v, int cells, int octaves) const;

 private:
  float Lattice(float u, float v, int cells, uint32_t octave) const;
  uint32_t seed_;
};

}  // namespace mazeart
