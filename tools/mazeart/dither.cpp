/*
 * Turns a painted canvas into palette colour numbers. For each pixel Dither either passes on its
 * fixed number or asks the Ditherer, which searches once for the best pair of palette colours for
 * a colour, remembers it, and lets the pixel's position choose between the two. The remembered
 * pairs live in the Ditherer, so one object serves one palette and one range of colours.
 */
#include "tools/mazeart/dither.h"

#include <algorithm>
#include <cmath>

namespace mazeart {
namespace {

// Equals the number of cells in the threshold table, whose values 0 to 15 occur once each: a share
// of 5 gives the second colour exactly 5 pixels in every 4 x 4 block.
constexpr int kLevels = 16;
constexpr int kThreshold[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// How many of the nearest colours are tried in pairs.
constexpr size_t kNearest = 12;
// Mixing far-apart colours is penalised: the eye sees their pattern.
constexpr float kSpreadPenalty = 0.3f;

// Squared colour difference weighted for the eye (more for green, red
// weighing more in warm colours and blue in cool ones).
float Difference(Colour a, Colour b) {
  const float mean_red = (a.r + b.r) * 0.5f;
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return (2 + mean_red / 256) * dr * dr + 4 * dg * dg + (2 + (255 - mean_red) / 256) * db * db;
}

// Rounds to 8 bits a channel, so colours that round alike share the pair found for the first of
// them. Negative components count as 0 and those above 255 as 255.
uint32_t Key(Colour c) {
  auto level = [](float v) { return v > 0 ? uint32_t(std::min(v + 0.5f, 255.f)) : 0u; };
  return level(c.r) << 16 | level(c.g) << 8 | level(c.b);
}

}  // namespace

Ditherer::Ditherer(const formats::Palette& palette, int first, int last) : shown_(256) {
  for (size_t i = 0; i < palette.size() && i < 256; ++i) {
    shown_[i] = {palette[i][0] * 255.f / 63, palette[i][1] * 255.f / 63, palette[i][2] * 255.f / 63};
  }
  for (int i = first; i <= last && i < int(palette.size()); ++i) candidates_.push_back(uint8_t(i));
}

Ditherer::Pair Ditherer::BestPair(Colour target) const {
  std::vector<uint8_t> near = candidates_;
  const size_t count = std::min(kNearest, near.size());
  std::partial_sort(near.begin(), near.begin() + count, near.end(), [&](uint8_t a, uint8_t b) {
    return Difference(shown_[a], target) < Difference(shown_[b], target);
  });
  // A share of 0 means the nearest colour alone, the result to beat. The candidate list must not
  // be empty here.
  Pair best{near[0], near[0], 0};
  float best_error = Difference(shown_[near[0]], target);
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = i + 1; j < count; ++j) {
      const Colour a = shown_[near[i]], b = shown_[near[j]];
      const float spread = Difference(a, b) * kSpreadPenalty;
      for (int share = 1; share < kLevels; ++share) {
        const float t = float(share) / kLevels;
        // The penalty peaks at an even mix, where t * (1 - t) is 0.25.
        const float error = Difference(Mix(a, b, t), target) + spread * t * (1 - t);
        if (error < best_error) {
          best_error = error;
          best = {near[i], near[j], uint8_t(share)};
        }
      }
    }
  }
  return best;
}

uint8_t Ditherer::Pick(Colour colour, int x, int y) {
  const uint32_t key = Key(colour);
  auto it = known_.find(key);
  if (it == known_.end()) it = known_.emplace(key, BestPair(colour)).first;
  const Pair& p = it->second;
  return kThreshold[y & 3][x & 3] < p.share ? p.second : p.first;
}

sprite_record::PixelGrid Dither(const Canvas& canvas, Ditherer& ditherer) {
  sprite_record::PixelGrid grid(uint32_t(canvas.width), uint32_t(canvas.height));
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const int16_t fixed = canvas.fixed[size_t(y) * canvas.width + x];
      grid.At(uint32_t(x), uint32_t(y)) = fixed >= 0 ? uint8_t(fixed) : ditherer.Pick(canvas.At(x, y), x, y);
    }
  }
  return grid;
}

}  // namespace mazeart
