// Pictures as mazeart paints them: colours with 8-bit-scale float
// components, and for each pixel either a colour to be dithered into the
// palette or a colour number it must have exactly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mazeart {

struct Colour {
  float r = 0, g = 0, b = 0;
};

inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Colour operator*(Colour a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Colour operator*(Colour a, Colour b) { return {a.r * b.r / 255.f, a.g * b.g / 255.f, a.b * b.b / 255.f}; }
inline Colour Mix(Colour a, Colour b, float t) { return a + (b - a) * t; }

inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float SmoothStep(float edge0, float edge1, float v) {
  const float t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

constexpr int16_t kDithered = -1;

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<Colour> colours;
  std::vector<int16_t> fixed;  // kDithered, or the colour number the pixel must have

  Canvas(int w, int h, Colour fill = {}) : width(w), height(h), colours(size_t(w) * h, fill), fixed(size_t(w) * h, kDithered) {}
  Colour& At(int x, int y) { return colours[size_t(y) * width + x]; }
  const Colour& At(int x, int y) const { return colours[size_t(y) * width + x]; }
  void Fix(int x, int y, uint8_t colour_number) { fixed[size_t(y) * width + x] = colour_number; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A grey-level field of the same layout: heights, masks, shades.
struct Field {
  int width = 0;
  int height = 0;
  std::vector<float> values;

  Field(int w, int h, float fill = 0) : width(w), height(h), values(size_t(w) * h, fill) {}
  float& At(int x, int y) { return values[size_t(y) * width + x]; }
  float At(int x, int y) const { return values[size_t(y) * width + x]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Clamped at the edges, or wrapped around horizontally.
  float Get(int x, int y, bool wrap_x) const {
    x = wrap_x ? ((x % width) + width) % width : std::clamp(x, 0, width - 1);
    return At(x, std::clamp(y, 0, height - 1));
  }
};

}  // namespace mazeart
