// The programs' data files as the build makes them: what the demo and the
// game rely on, read back through the engine's own decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/formats/font_file.h"
#include "tools/formats/palette.h"
#include "tools/formats/sprite_library.h"
#include "tools/formats/tool_support.h"

namespace {

std::string DataPath(const std::string& name) { return std::string(DOSPC_DATA_DIR) + "/" + name; }

std::vector<formats::SpriteInfo> Library(const std::string& name) {
  std::vector<formats::SpriteInfo> sprites = formats::ReadLibraryFile(DataPath(name)).sprites;
  for (const auto& s : sprites) EXPECT_TRUE(s.table_mismatches.empty()) << name;
  return sprites;
}

formats::Palette PaletteFile(const std::string& name) {
  return formats::DecodePalette(formats::ReadDataFile(DataPath(name)));
}

int Brightness(const formats::Rgb& c) { return c[0] + c[1] + c[2]; }

bool IsCompressed(const std::string& name) {
  const std::vector<uint8_t> file = formats::ReadBinaryFile(DataPath(name));
  return file.size() >= 3 && file[0] == 'H' && file[1] == 'U' && file[2] == 'C';
}

// Rows of a sprite that hold ink.
std::pair<int, int> InkRows(const formats::PixelGrid& g) {
  int top = -1, bottom = -1;
  for (uint32_t y = 0; y < g.height; ++y) {
    for (uint32_t x = 0; x < g.width; ++x) {
      if (g.At(x, y) == 0) continue;
      if (top < 0) top = int(y);
      bottom = int(y);
    }
  }
  return {top, bottom};
}

TEST(DemoData, PaletteColoursOfTheTexts) {
  const formats::Palette p = PaletteFile("FIRE.PAL");
  ASSERT_EQ(p.size(), 256u);
  const formats::Rgb blue = p[9], yellow = p[14], white = p[15], paper = p[66];
  EXPECT_GT(blue[2], 50);
  EXPECT_GT(blue[2], blue[0] + 20);
  EXPECT_GT(yellow[0], 50);
  EXPECT_GT(yellow[1], 50);
  EXPECT_LT(yellow[2], 40);
  EXPECT_EQ(white, (formats::Rgb{63, 63, 63}));
  // The background stays dark so that all three text colours stand out.
  for (const formats::Rgb& ink : {blue, yellow, white}) EXPECT_GT(Brightness(ink), 3 * Brightness(paper));
}

TEST(DemoData, FireFontIsAProportionalColourFontOfAllPrintableCharacters) {
  ASSERT_TRUE(IsCompressed("FIRE.FNT"));
  const formats::Font font = formats::DecodeFont(formats::ReadDataFile(DataPath("FIRE.FNT")));
  EXPECT_EQ(font.kind, formats::FontKind::kColour);
  EXPECT_TRUE(font.has_width_table);
  EXPECT_GE(font.width, 12);
  EXPECT_GE(font.height, 12);
  for (int c = 33; c < 127; ++c) {
    const auto [top, bottom] = InkRows(font.glyphs[c]);
    EXPECT_GE(top, 0) << char(c);
    EXPECT_GT(font.advance[c], 0) << char(c);
    EXPECT_LE(font.advance[c], font.width) << char(c);
  }
  EXPECT_GT(font.advance[' '], 0);
}

TEST(DemoData, FiveTilesOf16By16) {
  const std::vector<formats::SpriteInfo> tiles = Library("NOVAPEEK.LIB");
  ASSERT_EQ(tiles.size(), 5u);
  for (const auto& t : tiles) {
    EXPECT_EQ(t.pixels.width, 16u);
    EXPECT_EQ(t.pixels.height, 16u);
  }
}

TEST(GameData, StatusBarColoursAndWhiteText) {
  const formats::Palette p = PaletteFile("standard.pal");
  ASSERT_EQ(p.size(), 256u);
  for (int c = 5; c < 10; ++c) EXPECT_LT(Brightness(p[c]), Brightness(p[c + 1])) << c;
  EXPECT_EQ(p[15], (formats::Rgb{63, 63, 63}));
  EXPECT_LT(Brightness(p[10]), Brightness(p[15]) / 2);  // white text reads on every line
}

TEST(GameData, LedgeHasASolidTopRow) {
  const std::vector<formats::SpriteInfo> ledge = Library("line.cod");
  ASSERT_EQ(ledge.size(), 1u);
  const formats::PixelGrid& g = ledge[0].pixels;
  EXPECT_GE(ledge[0].row_bytes * 4, 48u);
  EXPECT_LE(g.height, 10u);
  for (uint32_t x = 0; x < 50; ++x) EXPECT_NE(g.At(x, 0), 0) << x;
}

// The landing test probes with the standing sprite and accepts a ledge only
// while the hero's row 14 is above the ledge's top; the hero sinks up to ten
// rows into the ledge each frame, so its feet must be at least 24 rows down.
TEST(GameData, HeroFramesStandOnTheirFeet) {
  const std::vector<formats::SpriteInfo> hero = Library("smallnum.lib");
  ASSERT_EQ(hero.size(), 13u);
  for (size_t i = 0; i < hero.size(); ++i) {
    EXPECT_EQ(hero[i].pixels.width, 16u) << i;
  }
  for (int standing : {32 - 30, 39 - 30}) {
    const formats::PixelGrid& g = hero[standing].pixels;
    const auto [top, bottom] = InkRows(g);
    EXPECT_EQ(bottom, int(g.height) - 1) << standing;
    EXPECT_GE(bottom, 24) << standing;
  }
}

TEST(GameData, GhostAndItemAreAnimationCycles) {
  const std::vector<formats::SpriteInfo> ghost = Library("Spook.lib");
  EXPECT_GE(ghost.size(), 4u);
  EXPECT_LE(ghost.size(), 8u);
  EXPECT_TRUE(IsCompressed("Spook.lib"));
  const std::vector<formats::SpriteInfo> item = Library("quest.lib");
  EXPECT_GE(item.size(), 2u);
  for (size_t i = 1; i < item.size(); ++i) EXPECT_NE(item[i].pixels.pixels, item[0].pixels.pixels) << i;
}

TEST(GameData, BackdropIsOne64By64Block) {
  const std::vector<formats::SpriteInfo> backdrop = Library("esp.COD");
  ASSERT_EQ(backdrop.size(), 1u);
  EXPECT_EQ(backdrop[0].pixels.width, 64u);
  EXPECT_EQ(backdrop[0].pixels.height, 64u);
  for (uint8_t p : backdrop[0].pixels.pixels) ASSERT_NE(p, 0);  // no holes in the background
}

}  // namespace
