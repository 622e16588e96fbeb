/*
 * Builds a coverage mask for a line of text from small pixel glyphs. The constructor collects one
 * set of glyphs of equal height, Render measures the text and then samples each glyph at the
 * enlarged size, and Placed moves the finished mask into a field as large as the picture.
 */
#include "tools/mazeart/lettering.h"

#include <cmath>
#include <stdexcept>

namespace mazeart {
namespace {

// A glyph pixel's ink between its centres, with nothing outside the glyph.
float Sample(const sprite_record::PixelGrid& g, float x, float y) {
  auto ink = [&](int gx, int gy) {
    return gx >= 0 && gy >= 0 && gx < int(g.width) && gy < int(g.height) && g.At(uint32_t(gx), uint32_t(gy)) ? 1.f : 0.f;
  };
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  const float tx = x - fx, ty = y - fy;
  const float top = ink(ix, iy) + (ink(ix + 1, iy) - ink(ix, iy)) * tx;
  const float bottom = ink(ix, iy + 1) + (ink(ix + 1, iy + 1) - ink(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

}  // namespace

Lettering::Lettering(const Recipe& font, const std::string& set) : font_path_(font.path()) {
  for (const formats::ArtPicture& p : font.Pictures()) {
    if (p.labels.size() != 3 || p.labels[0] != "glyph" || p.labels[1] != set) continue;
    if (p.labels[2].size() != 1) throw std::invalid_argument(font.path() + ": line " + std::to_string(p.line) + ": a glyph is one character");
    // The first glyph found sets the height that the rest must match.
    if (height_ == 0) height_ = p.grid.height;
    if (p.grid.height != height_) {
      throw std::invalid_argument(font.path() + ": line " + std::to_string(p.line) + ": the glyphs of " + set + " differ in height");
    }
    glyphs_[p.labels[2][0]] = p.grid;
  }
  if (glyphs_.empty()) throw std::invalid_argument(font.path() + ": no glyphs of the set " + set);
}

Field Lettering::Render(const std::string& text, float scale, float weight) const {
  // Bolder strokes come from a lower cut: weight 2 accepts interpolated ink from 0.25 instead of
  // 0.5.
  const float threshold = 0.5f / weight;
  float units = 0;
  for (char c : text) {
    if (c == ' ') {
      units += 3;
      continue;
    }
    auto it = glyphs_.find(c);
    if (it == glyphs_.end()) throw std::invalid_argument(font_path_ + ": no glyph for '" + std::string(1, c) + "'");
    units += float(it->second.width) + 1;
  }
  // The gap after the last letter is dropped and one spare column added: two glyphs 5 wide at
  // scale 6 give 11 * 6 + 1 = 67 columns.
  Field mask(int(std::ceil((units - 1) * scale)) + 1, int(std::ceil(float(height_) * scale)));
  float left = 0;
  for (char c : text) {
    if (c == ' ') {
      left += 3;
      continue;
    }
    const sprite_record::PixelGrid& g = glyphs_.at(c);
    const int x0 = int(left * scale), x1 = int(std::ceil((left + float(g.width)) * scale));
    for (int y = 0; y < mask.height; ++y) {
      for (int x = x0; x < x1 && x < mask.width; ++x) {
        // Maps the centre of a mask pixel back to glyph coordinates, where whole numbers are the
        // centres of glyph pixels.
        const float v = Sample(g, (float(x) + 0.5f) / scale - left - 0.5f, (float(y) + 0.5f) / scale - 0.5f);
        // A steep ramp around the threshold keeps the edge sharp but smooth.
        mask.At(x, y) = std::max(mask.At(x, y), Clamp01((v - threshold) * 3 + 0.5f));
      }
    }
    left += float(g.width) + 1;
  }
  return mask;
}

Field Placed(const Field& mask, int width, int height, int x, int y) {
  Field out(width, height);
  for (int my = 0; my < mask.height; ++my) {
    for (int mx = 0; mx < mask.width; ++mx) {
      if (out.Inside(x + mx, y + my)) out.At(x + mx, y + my) = mask.At(mx, my);
    }
  }
  return out;
}

}  // namespace mazeart
