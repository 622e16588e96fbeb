// The maze program's textures and pictures as the build makes them,
// checked against what the program does with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/formats/pcx.h"
#include "tools/formats/tool_support.h"

namespace {

using sprite_record::PixelGrid;

std::string DataPath(const std::string& name) { return std::string(DOSPC_DATA_DIR) + "/" + name; }

formats::PcxImage Pcx(const std::string& name) { return formats::DecodePcx(formats::ReadBinaryFile(DataPath(name))); }

// A wall texture's colour numbers, from a PCX or a raw file.
PixelGrid Texture(const std::string& name) {
  if (name.ends_with(".PCX")) return Pcx(name).pixels;
  PixelGrid g(128, 128);
  g.pixels = formats::ReadBinaryFile(DataPath(name));
  return g;
}

const std::vector<std::string> kWalls = {"BRICK0.PCX", "BRICK1.PCX", "BRICK2.PCX", "BRICK3.PCX", "MARBLE0.DAT",
                                         "MARBLE1.DAT", "3DMANDEL.DAT", "MURAL.PCX", "CLOCK.PCX", "3D.PCX"};

TEST(MazeArt, RawTexturesHoldExactlyOneTexture) {
  for (const char* name : {"MARBLE0.DAT", "MARBLE1.DAT", "3DMANDEL.DAT"}) {
    EXPECT_EQ(formats::ReadBinaryFile(DataPath(name)).size(), 16384u) << name;
  }
}

TEST(MazeArt, PicturesHaveTheSizeAndPaletteTheProgramLoadsThemWith) {
  const struct {
    const char* name;
    uint32_t width, height;
  } kPictures[] = {{"BRICK0.PCX", 128, 128}, {"BRICK1.PCX", 128, 128}, {"BRICK2.PCX", 128, 128},
                   {"BRICK3.PCX", 128, 128}, {"MURAL.PCX", 128, 128},  {"CLOCK.PCX", 128, 128},
                   {"3D.PCX", 128, 128},     {"GHOST.PCX", 48, 64},    {"INITSCR.PCX", 256, 128}};
  for (const auto& p : kPictures) {
    const formats::PcxImage image = Pcx(p.name);
    EXPECT_EQ(image.pixels.width, p.width) << p.name;
    EXPECT_EQ(image.pixels.height, p.height) << p.name;
    // The program decodes rows of exactly the picture's width: a fill byte
    // at the end of each row would shift every following row.
    EXPECT_EQ(image.header.bytes_per_line, p.width) << p.name;
    EXPECT_EQ(image.palette, formats::MazeProgramPalette()) << p.name;
  }
}

TEST(MazeArt, WaitingPictureFitsTheScreenInItsOwnFirstColours) {
  const formats::PcxImage wait = Pcx("WAIT.PCX");
  // Shown at (96, 84), it is centred on the 320 x 200 screen.
  EXPECT_EQ(wait.pixels.width, 128u);
  EXPECT_EQ(wait.pixels.height, 32u);
  EXPECT_EQ(wait.header.bytes_per_line, 128u);
  EXPECT_LE(*std::max_element(wait.pixels.pixels.begin(), wait.pixels.pixels.end()), 95);
  // Around it the screen is black: colour 0 is black in its palette too.
  EXPECT_EQ(wait.palette[0], (formats::Rgb{0, 0, 0}));
  std::vector<formats::Rgb> used;
  for (uint8_t p : wait.pixels.pixels) used.push_back(wait.palette[p]);
  std::sort(used.begin(), used.end());
  EXPECT_GT(std::unique(used.begin(), used.end()) - used.begin(), 24) << "a picture, not a few flat colours";
}

TEST(MazeArt, GhostIsOneSolidShapeInTransparentColour0) {
  const PixelGrid ghost = Pcx("GHOST.PCX").pixels;
  // Colour 0 reached from the border: every transparent pixel must be, so
  // the body has no see-through holes (its dark eyes are not colour 0).
  std::vector<bool> outside(ghost.pixels.size(), false);
  std::vector<std::pair<int, int>> todo;
  for (int x = 0; x < 48; ++x) todo.insert(todo.end(), {{x, 0}, {x, 63}});
  for (int y = 0; y < 64; ++y) todo.insert(todo.end(), {{0, y}, {47, y}});
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    if (x < 0 || y < 0 || x >= 48 || y >= 64 || outside[y * 48 + x] || ghost.At(x, y) != 0) continue;
    outside[y * 48 + x] = true;
    todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  int body = 0;
  for (size_t i = 0; i < ghost.pixels.size(); ++i) {
    if (ghost.pixels[i] == 0) {
      EXPECT_TRUE(outside[i]) << "hole at " << i % 48 << "," << i / 48;
    }
    body += ghost.pixels[i] != 0;
  }
  for (int x = 0; x < 48; ++x) EXPECT_EQ(ghost.At(x, 0), 0) << "the top row is clear";
  EXPECT_GT(body, 48 * 64 / 2) << "the ghost fills most of its sprite";
  EXPECT_NE(ghost.At(24, 12), 0);
}

TEST(MazeArt, ClockHandsSweepOnlyTheFaceColour) {
  // The hands reach 42 pixels from (64, 64), drawn with a pen one pixel
  // wider, and are erased by drawing them again in colour 20.
  const PixelGrid clock = Pcx("CLOCK.PCX").pixels;
  int marks = 0;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const double d = std::hypot(x - 64, y - 64);
      if (d <= 44) {
        EXPECT_EQ(clock.At(x, y), 20) << x << "," << y;
      }
      marks += d > 44 && d < 56 && clock.At(x, y) != 20;
    }
  }
  EXPECT_GT(marks, 12) << "hour marks around the face";
}

// Brightness as the eye sees it, in the program's palette.
double Brightness(uint8_t colour) {
  const formats::Rgb& c = formats::MazeProgramPalette()[colour];
  return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// Mean brightness of the 4 x 4 block whose top left is (x, y), wrapping
// around horizontally: the dither pattern is 4 x 4, so flat colours come out
// flat.
double Block(const PixelGrid& g, uint32_t x, uint32_t y) {
  double sum = 0;
  for (uint32_t dy = 0; dy < 4; ++dy) {
    for (uint32_t dx = 0; dx < 4; ++dx) sum += Brightness(g.At((x + dx) % g.width, y + dy));
  }
  return sum / 16;
}

// How much the picture changes across the line between columns x - 1 and
// x, on average down the texture.
double StepAt(const PixelGrid& g, uint32_t x) {
  double sum = 0;
  for (uint32_t y = 0; y < g.height; y += 4) sum += std::abs(Block(g, (x + g.width - 4) % g.width, y) - Block(g, x, y));
  return sum / (g.height / 4);
}

double ColumnMean(const PixelGrid& g, uint32_t x) {
  double sum = 0;
  for (uint32_t y = 0; y < g.height; ++y) sum += Brightness(g.At(x, y));
  return sum / g.height;
}

TEST(MazeArt, WallTexturesTileWithoutASeam) {
  for (const std::string& name : kWalls) {
    const PixelGrid g = Texture(name);
    ASSERT_EQ(g.width, 128u) << name;
    // Where column 127 meets column 0 of the next copy, the picture changes
    // no more than across most lines inside the texture...
    std::vector<double> steps;
    for (uint32_t x = 4; x <= 124; ++x) steps.push_back(StepAt(g, x));
    std::sort(steps.begin(), steps.end());
    const double seam = StepAt(g, 0), typical = steps[steps.size() * 9 / 10];
    EXPECT_LE(seam, typical * 1.25 + 0.5) << name << ": seam " << seam << ", inside " << typical;
    // ...and the two edge columns are equally bright: no light falls
    // across the texture from one side.
    std::vector<double> means;
    for (uint32_t x = 0; x < 128; ++x) means.push_back(ColumnMean(g, x));
    const auto [low, high] = std::minmax_element(means.begin(), means.end());
    EXPECT_LE(std::abs(means[0] - means[127]), 0.5 * (*high - *low) + 0.5) << name;
  }
}

}  // namespace
