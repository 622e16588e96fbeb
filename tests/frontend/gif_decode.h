// Decoding a GIF recording in a test as a viewer shows it, through giflib.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <numeric>
#include <vector>

namespace pc::testing {

struct DecodedFrame {
  int delay = 0;  // hundredths of a second
  bool local_table = false;
  std::vector<uint32_t> canvas;  // 0xFFRRGGBB; 0 where nothing was drawn yet
};

struct DecodedGif {
  int width = 0, height = 0;
  std::vector<DecodedFrame> frames;

  // The top left w x h of frame i's canvas.
  std::vector<uint32_t> Region(size_t i, int w, int h) const {
    std::vector<uint32_t> region;
    for (int y = 0; y < h; ++y) {
      auto row = frames[i].canvas.begin() + long(y) * width;
      region.insert(region.end(), row, row + w);
    }
    return region;
  }
  int TotalDelay() const {
    return std::accumulate(frames.begin(), frames.end(), 0,
                           [](int sum, const DecodedFrame& f) { return sum + f.delay; });
  }
};

// Draws every image onto the canvas as a viewer does (each left in place,
// its transparent pixels showing the one before).
inline DecodedGif DecodeGif(const std::filesystem::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  DecodedGif decoded;
  if (gif == nullptr) {
    ADD_FAILURE() << path << ": " << GifErrorString(error);
    return decoded;
  }
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << path;
  decoded.width = gif->SWidth;
  decoded.height = gif->SHeight;
  std::vector<uint32_t> canvas(size_t(gif->SWidth) * gif->SHeight, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    GraphicsControlBlock control{};
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        int index = image.RasterBits[y * desc.Width + x];
        if (index == control.TransparentColor) continue;
        GifColorType c = map->Colors[index];
        canvas[size_t(desc.Top + y) * gif->SWidth + desc.Left + x] =
            0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
      }
    }
    decoded.frames.push_back({control.DelayTime, desc.ColorMap != nullptr, canvas});
  }
  DGifCloseFile(gif, nullptr);
  return decoded;
}

}  // namespace pc::testing
