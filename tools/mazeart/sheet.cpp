/*
 * Builds one image showing many picture files in labelled rows. Each file is loaded into a name
 * and an indexed picture with its palette, whichever format it came from. All of them are loaded
 * and given a place before anything is drawn, because the canvas size follows from the layout. A
 * file that cannot be decoded ends the whole sheet with an exception.
 */
#include "tools/mazeart/sheet.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "engine/builtin_font.h"
#include "tools/formats/pcx.h"
#include "tools/formats/tool_support.h"

namespace mazeart {
namespace {

constexpr int kGap = 12;
constexpr int kLabelScale = 2;
// Six font rows at double size take 12 pixels, and 6 more separate the label from its picture: 18
// in all.
constexpr int kLabelHeight = 6 * kLabelScale + 6;
constexpr int kRowWidth = 4;  // walls per sheet row
constexpr formats::Rgb kBackground = {28, 28, 36};
constexpr formats::Rgb kLabel = {230, 230, 210};

struct Shown {
  std::string name;
  formats::PcxImage picture;
};

Shown Load(const std::string& path) {
  Shown shown{std::filesystem::path(path).filename().string(), {}};
  const std::vector<uint8_t> bytes = formats::ReadBinaryFile(path);
  std::string extension = std::filesystem::path(path).extension().string();
  // Upper case lets ".dat" and ".DAT" match alike. The unsigned char parameter matters, since
  // std::toupper is undefined for negative values other than EOF.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::toupper(c); });
  if (extension == ".DAT") {
    if (bytes.size() != 128 * 128) throw std::invalid_argument(path + ": a raw texture is 16384 bytes");
    shown.picture.pixels = sprite_record::PixelGrid(128, 128);
    // Replaces the grid's whole buffer, so the size check above is what keeps it in step with 128
    // x 128.
    shown.picture.pixels.pixels = bytes;
    shown.picture.palette = formats::MazeProgramPalette();
    return shown;
  }
  try {
    shown.picture = formats::DecodePcx(bytes);
  } catch (const formats::PcxError& e) {
    throw std::invalid_argument(path + ": " + e.what());
  }
  return shown;
}

void DrawLabel(formats::RgbCanvas& canvas, const std::string& text, int left, int top) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Each character has six bytes, one per row. The cast keeps characters above 127 from giving a
    // negative index.
    const uint8_t* rows = &kBuiltinFont[uint8_t(text[i]) * 6];
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) {
        // Bit 0x20 is the leftmost of the six columns and 0x01 the rightmost.
        if (rows[y] & (0x20 >> x)) {
          canvas.Fill(left + (int(i) * 6 + x) * kLabelScale, top + y * kLabelScale, kLabelScale, kLabelScale, kLabel);
        }
      }
    }
  }
}

void DrawPicture(formats::RgbCanvas& canvas, const formats::PcxImage& p, int left, int top, int scale) {
  const bool sprite = p.pixels.width == 48 && p.pixels.height == 64;
  for (uint32_t y = 0; y < p.pixels.height; ++y) {
    for (uint32_t x = 0; x < p.pixels.width; ++x) {
      const uint8_t colour = p.pixels.At(x, y);
      if (sprite && colour == 0) continue;
      const formats::Rgb& c = p.palette[colour];
      // Palette components are multiplied by 4, so 63 becomes 252; anything above 63 would wrap in
      // the uint8_t.
      canvas.Fill(left + int(x) * scale, top + int(y) * scale, scale, scale,
                  {uint8_t(c[0] * 4), uint8_t(c[1] * 4), uint8_t(c[2] * 4)});
    }
  }
}

}  // namespace

formats::RgbCanvas ContactSheet(const std::vector<std::string>& files, int scale) {
  std::vector<Shown> shown;
  for (const std::string& f : files) shown.push_back(Load(f));
  // Lay the pictures out in rows, left to right.
  const int width_limit = kGap + kRowWidth * (128 * scale + kGap);
  struct Spot {
    int left, top;
  };
  std::vector<Spot> spots;
  int left = kGap, top = kGap, row_height = 0, width = 0;
  for (const Shown& s : shown) {
    const int label_width = int(s.name.size()) * 6 * kLabelScale;
    // A cell is as wide as the wider of picture and label, so long names don't run into the next
    // cell.
    const int w = std::max(int(s.picture.pixels.width) * scale, label_width);
    const int h = int(s.picture.pixels.height) * scale + kLabelHeight;
    // At scale 2 the limit is 1084: the fourth 128-pixel picture starts at 816 and ends, gap
    // included, at exactly 1084, so it still fits. The first test keeps an overwide picture from
    // leaving an empty row before it.
    if (left > kGap && left + w + kGap > width_limit) {
      left = kGap;
      top += row_height + kGap;
      row_height = 0;
    }
    spots.push_back({left, top});
    left += w + kGap;
    width = std::max(width, left);
    row_height = std::max(row_height, h);
  }
  // The last row was never added to top, so its height is added here.
  formats::RgbCanvas canvas(uint32_t(width), uint32_t(top + row_height + kGap), kBackground);
  for (size_t i = 0; i < shown.size(); ++i) {
    DrawLabel(canvas, shown[i].name, spots[i].left, spots[i].top);
    DrawPicture(canvas, shown[i].picture, spots[i].left, spots[i].top + kLabelHeight, scale);
  }
  return canvas;
}

}  // namespace mazeart
