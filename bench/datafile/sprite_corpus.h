// A corpus that resembles sprite libraries: records of our own record
// builder holding shaded blobs (runs of transparent 0, a few dozen colours)
// with their row and column tables, back to back.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "tools/common/sprite_record.h"

namespace datafile_bench {

inline sprite_record::PixelGrid ShadedBlob(std::mt19937& rng) {
  const uint32_t w = 8 + rng() % 57, h = 8 + rng() % 57;
  sprite_record::PixelGrid grid(w, h);
  const uint8_t base = static_cast<uint8_t>(32 + 24 * (rng() % 4));
  const double cx = w / 2.0, cy = h / 2.0;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const double dx = (x - cx) / cx, dy = (y - cy) / cy, d = dx * dx + dy * dy;
      if (d > 1.0) continue;
      // Bands of shading with a little noise, as drawn sprites have.
      const int band = static_cast<int>((1.0 - d) * 8) + (rng() % 16 == 0 ? 1 : 0);
      grid.At(x, y) = static_cast<uint8_t>(base + band);
    }
  }
  return grid;
}

// Records of shaded blobs until they hold at least `bytes` bytes.
inline std::vector<std::vector<uint8_t>> SpriteRecords(size_t bytes) {
  std::mt19937 rng(1234);
  std::vector<std::vector<uint8_t>> records;
  for (size_t total = 0; total < bytes; total += records.back().size())
    records.push_back(sprite_record::BuildRecord(ShadedBlob(rng)));
  return records;
}

// The records back to back, cut to exactly `bytes` bytes.
inline std::vector<uint8_t> SpriteCorpus(size_t bytes) {
  std::vector<uint8_t> corpus;
  for (const auto& record : SpriteRecords(bytes)) corpus.insert(corpus.end(), record.begin(), record.end());
  corpus.resize(bytes);
  return corpus;
}

}  // namespace datafile_bench
