// Runs TXTSHOW.EXE headless and checks the pictures the adapter showed:
// text of both fonts in the background and in the pages, text sprites
// moving and drawn as a shadow, and the fade to black and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/shadow_table.h"
#include "platform/pc/pc.h"
#include "tests/support/test_pc.h"
#include "tools/formats/font_file.h"

namespace {

namespace fs = std::filesystem;
using formats::Font;

// What each graphics frame showed, as colour numbers of the page on view.
class Recorder : public pc::FrameSink {
 public:
  explicit Recorder(pc::Vga& vga) : vga_(vga) { vga_.SetFrameSink(this); }
  ~Recorder() override { vga_.SetFrameSink(nullptr); }

  void OnFrame(const pc::Frame& frame) override {
    if (frame.width != 320) return;  // the text screen before and after
    uint16_t start = uint16_t(vga_.Register(pc::Vga::Unit::kCrtc, 0x0C) << 8 |
                              vga_.Register(pc::Vga::Unit::kCrtc, 0x0D));
    shown.assign(320 * 200, 0);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        shown[y * 320 + x] = vga_.planes()[(x & 3) * pc::Vga::kPlaneSize +
                                           uint16_t(start + 80 * y + x / 4)];
    white_reds.push_back(vga_.DacColour(15).red);
    black_frames += std::all_of(frame.pixels.begin(), frame.pixels.end(),
                                [](uint32_t p) { return p == 0xFF000000u; });
    moving_x.push_back(LeftmostOf({1, 14}, 100, 105));
  }
  uint8_t At(int x, int y) const { return shown[y * 320 + x]; }

  std::vector<uint8_t> shown;  // the last graphics frame
  std::vector<int> white_reds;
  std::vector<int> moving_x;
  int black_frames = 0;

 private:
  int LeftmostOf(std::initializer_list<uint8_t> colours, int y0, int y1) const {
    for (int x = 0; x < 320; ++x)
      for (int y = y0; y <= y1; ++y)
        if (std::find(colours.begin(), colours.end(), At(x, y)) != colours.end()) return x;
    return -1;
  }
  pc::Vga& vga_;
};

// 'A': all 40 but its centre; 'B': a diagonal of 41..45.
Font ColourFont() {
  Font font = Font::Blank(5, 5, formats::FontKind::kColour, false);
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 5; ++x) font.glyphs['A'].At(x, y) = (x == 2 && y == 2) ? 0 : 40;
  for (uint32_t i = 0; i < 5; ++i) font.glyphs['B'].At(i, i) = uint8_t(41 + i);
  return font;
}

uint8_t Band(int y) { return uint8_t(16 + y / 13); }

class TextShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(pctest::ProgramFile("TXTSHOW.EXE"), dir.dir() / "TXTSHOW.EXE");
    std::vector<uint8_t> font = formats::EncodeFont(ColourFont());
    dir.WriteFile("COLOUR.FNT", std::string(font.begin(), font.end()));
    pc::PcConfig config;
    config.dos.start_directory = dir.dir().string();
    machine = std::make_unique<pc::Pc>(config);
  }

  // Every pixel of the cells of `text` at (x, y): `set(colour)` where the
  // glyph of `font` is set, else the grey band.
  void ExpectText(const Recorder& r, const Font& font, int x, int y, std::string_view text,
                  bool vertical, const std::function<uint8_t(uint8_t)>& set) {
    for (unsigned char ch : text) {
      for (int gy = 0; gy < font.height; ++gy)
        for (int gx = 0; gx < font.width; ++gx) {
          uint8_t glyph = font.glyphs[ch].At(gx, gy);
          uint8_t want = glyph != 0 ? set(glyph) : Band(y + gy);
          ASSERT_EQ(r.At(x + gx, y + gy), want)
              << "'" << ch << "' pixel " << gx << "," << gy;
        }
      (vertical ? y : x) += vertical ? font.height : font.width;
    }
  }

  pctest::TestPc dir;  // for its temporary directory
  std::unique_ptr<pc::Pc> machine;
};

TEST_F(TextShowTest, TextSpritesShadowsAndFadesAppearOnTheScreen) {
  Recorder recorder(machine->vga());
  ASSERT_EQ(machine->RunProgram((dir.dir() / "TXTSHOW.EXE").string(), ""), 0);
  ASSERT_FALSE(recorder.shown.empty());
  const Font builtin = formats::BuiltinFont();
  const Font colour = ColourFont();
  engine::PaletteData palette{};
  for (int i = 0; i < 256; ++i) {
    pc::Vga::Colour c = machine->vga().DacColour(uint8_t(i));
    palette[3 * i] = c.red, palette[3 * i + 1] = c.green, palette[3 * i + 2] = c.blue;
  }
  const auto shadow = engine::ComputeShadowTable(palette, 70);
  auto ink = [](uint8_t colour) { return [colour](uint8_t) { return colour; }; };
  auto own = [](uint8_t glyph) { return glyph; };

  SCOPED_TRACE("background text");
  ExpectText(recorder, builtin, 8, 8, "BUILT-IN FONT", false, ink(15));
  ExpectText(recorder, colour, 8, 20, "AB", false, own);
  SCOPED_TRACE("page text");
  ExpectText(recorder, builtin, 8, 185, "PAGE", false, ink(15));
  SCOPED_TRACE("sprites");
  ExpectText(recorder, colour, 250, 120, "AB", false, own);
  ExpectText(recorder, builtin, 200, 40, "DOWN", true, ink(12));
  for (int y = 150; y < 156; ++y)  // the shadow darkens its band
    for (int x = 100; x < 136; ++x) {
      uint8_t here = recorder.At(x, y);
      ASSERT_TRUE(here == Band(y) || here == shadow[Band(y)]) << x << "," << y;
    }
  ExpectText(recorder, builtin, 100, 150, "SHADOW", false,
             [&](uint8_t) { return shadow[Band(150)]; });
  EXPECT_EQ(recorder.At(10 + 4 * 29, 100), 1);  // the moving sprite's paper

  // The sprite moved right frame by frame.
  const std::vector<int>& xs = recorder.moving_x;
  EXPECT_TRUE(std::is_sorted(xs.begin(), std::find(xs.begin(), xs.end(), 126)));
  EXPECT_EQ(xs.back(), 126);
  EXPECT_GT(std::count_if(xs.begin(), xs.end(), [](int x) { return x > 10 && x < 126; }), 5);

  // White faded out to black, with steps between, and back.
  const std::vector<int>& reds = recorder.white_reds;
  auto dark = std::find(reds.begin(), reds.end(), 0);
  ASSERT_NE(dark, reds.end());
  EXPECT_TRUE(std::is_sorted(reds.begin(), dark, std::greater<int>()));
  EXPECT_TRUE(std::any_of(reds.begin(), dark, [](int r) { return r > 0 && r < 63; }));
  EXPECT_EQ(reds.front(), 63);
  EXPECT_EQ(reds.back(), 63);
  EXPECT_GT(recorder.black_frames, 0);
}

}  // namespace
