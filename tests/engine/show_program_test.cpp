// Runs ENGSHOW.EXE on a headless PC and checks the pictures the display
// showed against the scene worked out pixel by pixel: the STATIC picture
// with its sprites, the SCROLLING window with its border, and text mode at
// the end.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "platform/pc/pc.h"
#include "tests/engine/show_scene.h"

namespace {

using Picture = std::array<uint8_t, 320 * 200>;

// The distinct pictures the display showed, in order.
class Recorder : public pc::FrameSink {
 public:
  void OnFrame(const pc::Frame& frame) override {
    if (!frames.empty() && frames.back().pixels == frame.pixels &&
        frames.back().width == frame.width)
      return;
    frames.push_back(frame);
  }
  std::vector<pc::Frame> frames;
};

// Row span of a sprite row: first and last pixel that is not 0.
std::pair<int, int> RowSpan(const sprite_record::PixelGrid& g, int r) {
  int first = -1, last = -1;
  for (int x = 0; x < int(g.width); ++x)
    if (g.At(x, r) != 0) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

void DrawReferenceSprite(Picture& pic, int n, int sx, int sy, int x1, int y1,
                         int x2, int y2) {
  uint8_t style = 0;
  sprite_record::PixelGrid g = show_scene::SpriteGrid(n, style);
  for (int r = 0; r < int(g.height); ++r) {
    auto [first, last] = RowSpan(g, r);
    for (int c = first; first >= 0 && c <= last; ++c) {
      int x = sx + c, y = sy + r;
      if (x < x1 || x > x2 || y < y1 || y > y2) continue;
      uint8_t s = g.At(c, r), &d = pic[y * 320 + x];
      switch (style) {
        case sprite_record::kTransparent: if (s != 0) d = s; break;
        case sprite_record::kOpaque: d = s; break;
        case sprite_record::kShadowShape:
          if (s != 0) d = engine::ShadowTable[d];
          break;
      }
    }
  }
}

// The tile under virtual point (vx, vy) of the scene's tiled area: the map
// repeats tiles 0 1 2 3 / 4 5 6 7; outside the area the outer tile.
uint8_t TiledPixel(int vx, int vy) {
  int c = vx >> 4, r = vy >> 4;
  bool inside = c >= 0 && c < (show_scene::kAreaRight + 1) / 16 && r >= 0 &&
                r < (show_scene::kAreaBottom + 1) / 16;
  int t = inside ? 4 * (r % 2) + c % 4 : show_scene::kOuterTile;
  return show_scene::TilePixel(t, vx & 15, vy & 15);
}

Picture ExpectedPicture(bool scrolling) {
  Picture pic;
  int x1 = 0, y1 = 0, x2 = 319, y2 = 199, scroll_x = 0, scroll_y = 0;
  if (scrolling) {
    x1 = show_scene::kWinX1, y1 = show_scene::kWinY1;
    x2 = show_scene::kWinX2, y2 = show_scene::kWinY2;
    scroll_x = show_scene::kScrollX, scroll_y = show_scene::kScrollY;
  }
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool window = x >= x1 && x <= x2 && y >= y1 && y <= y2;
      pic[y * 320 + x] = scrolling && window
                             ? TiledPixel(x + scroll_x, y + scroll_y)
                             : show_scene::BackgroundAt(x, y);
    }
  for (int i = int(std::size(show_scene::kSlots)) - 1; i >= 0; --i) {
    const show_scene::Slot& s = show_scene::kSlots[i];
    DrawReferenceSprite(pic, s.sprite, s.x - scroll_x, s.y - scroll_y, x1, y1,
                        x2, y2);
  }
  return pic;
}

// The picture as the display shows it: through the default palette, each
// 6-bit component widened to 8 bits.
std::vector<uint32_t> Displayed(const Picture& pic) {
  std::vector<uint32_t> out(pic.size());
  auto widen = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  for (size_t i = 0; i < pic.size(); ++i) {
    const uint8_t* rgb = &engine::DefaultPalette[3 * pic[i]];
    out[i] = 0xFF000000u | widen(rgb[0]) << 16 | widen(rgb[1]) << 8 |
             widen(rgb[2]);
  }
  return out;
}

TEST(ShowProgram, ShowsBothBackgroundsAndEndsInTextMode) {
  std::string output;
  pc::PcConfig config;
  config.dos.output = [&output](std::string_view bytes) { output += bytes; };
  pc::Pc machine(config);
  Recorder recorder;
  machine.vga().SetFrameSink(&recorder);
  int exit_code =
      machine.RunProgram(std::string(DOSPC_PROGRAM_DIR) + "/ENGSHOW.EXE", "");
  machine.vga().SetFrameSink(nullptr);
  ASSERT_EQ(exit_code, 0) << output;
  EXPECT_EQ(output, "No Error\r\n");

  std::vector<uint32_t> want_static = Displayed(ExpectedPicture(false));
  std::vector<uint32_t> want_scrolling = Displayed(ExpectedPicture(true));
  size_t static_at = recorder.frames.size(), scrolling_at = static_at;
  for (size_t i = 0; i < recorder.frames.size(); ++i) {
    const pc::Frame& f = recorder.frames[i];
    if (f.width != 320) continue;
    if (f.pixels == want_static && static_at == recorder.frames.size())
      static_at = i;
    if (f.pixels == want_scrolling && i > static_at) scrolling_at = i;
  }
  ASSERT_LT(static_at, recorder.frames.size()) << "STATIC picture never shown";
  ASSERT_LT(scrolling_at, recorder.frames.size())
      << "SCROLLING picture never shown after it";
  ASSERT_FALSE(recorder.frames.empty());
  EXPECT_NE(recorder.frames.back().width, 320) << "ends in text mode";
}

}  // namespace
