// A started engine in graphics mode on the in-process test PC, with pixel
// access to pages and the background buffer and sprite records placed
// under sprite numbers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/draw.h"
#include "engine/ems.h"
#include "engine/engine_state.h"
#include "engine/fonts.h"
#include "engine/startup.h"
#include "engine/window.h"
#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"
#include "tools/common/sprite_record.h"

namespace resources_test {

class EngineTest : public ::testing::Test {
 protected:
  pctest::TestPc pc;

  void SetUp() override {
    engine::OpenGraphics();
    ASSERT_EQ(engine::EngineError, 0);
    engine::EnterGraphicsMode();
    engine::ClipToWindow = 0;
    engine::TextInk = engine::TextPaper = 15;
    engine::TextVertical = 0;
  }
  void TearDown() override { engine::CloseGraphics(); }

  static uint8_t PagePixel(int page, int x, int y) {
    return rt::Machine().VideoPlanes()[(x & 3) * 0x10000 +
                                       engine::PageOffset[page] + 80 * y + x / 4];
  }
  static uint8_t BackgroundPixel(int x, int y) {
    engine::MapBackground();
    return MappedBackgroundPixel(x, y);
  }
  // Pixel of page 0, 1, 3 or of the background buffer (page 2), which a
  // scan of many pixels maps once beforehand (MapBackground).
  static uint8_t Pixel(int page, int x, int y) {
    return page == 2 ? MappedBackgroundPixel(x, y) : PagePixel(page, x, y);
  }
  // Screen pixels of `page` not of colour 0.
  static int CountSet(int page) {
    engine::MapBackground();
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) n += Pixel(page, x, y) != 0;
    return n;
  }

  static uint8_t MappedBackgroundPixel(int x, int y) {
    return engine::BackgroundBytes()[(x & 3) * 16000 + 80 * y + x / 4];
  }

  // The record of `grid` in a heap block under sprite number n, 16-byte
  // aligned as the loaders place it.
  static void PlaceSprite(int n, const sprite_record::PixelGrid& grid) {
    std::vector<uint8_t> record = sprite_record::BuildRecord(grid);
    uint32_t size = uint32_t(record.size()) + 15;
    pc::FarPtr block = rt::GetMem(size);
    uint16_t seg = uint16_t(block.segment + (block.offset + 15) / 16);
    std::memcpy(rt::HostPtr(pc::FarPtr{0, seg}), record.data(), record.size());
    engine::SpriteMem[n] = block;
    engine::SpriteMemSize[n] = uint16_t(size);
    engine::SpriteSeg[n] = seg;
  }
};

}  // namespace resources_test
