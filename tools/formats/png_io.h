// Reading and writing PNG images for the data tools.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

using Rgb = std::array<uint8_t, 3>;

// A decoded PNG. Indexed images keep their colour numbers and palette;
// every image also comes as 8-bit RGBA.
struct PngImage {
  uint32_t width = 0;
  uint32_t height = 0;
  bool indexed = false;
  std::vector<uint8_t> indices;  // indexed only: one colour number per pixel
  std::vector<Rgb> palette;      // indexed only
  std::vector<uint8_t> rgba;     // 4 bytes per pixel

  Rgb RgbAt(uint32_t x, uint32_t y) const;
  uint8_t AlphaAt(uint32_t x, uint32_t y) const { return rgba[(size_t{y} * width + x) * 4 + 3]; }
};

// Throws std::runtime_error with the file name on any failure.
PngImage ReadPng(const std::string& path);

// An 8-bit RGB picture to write.
struct RgbCanvas {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes per pixel

  RgbCanvas(uint32_t w, uint32_t h, Rgb fill = {0, 0, 0});
  void Set(uint32_t x, uint32_t y, Rgb colour);
  // Fills a rectangle, clipped to the canvas.
  void Fill(int x, int y, int w, int h, Rgb colour);
  // Copies `other` with its top-left corner at (x, y), clipped.
  void Paste(const RgbCanvas& other, uint32_t x, uint32_t y);
};

// Throws std::runtime_error on failure.
void WritePng(const std::string& path, const RgbCanvas& canvas);

}  // namespace formats
