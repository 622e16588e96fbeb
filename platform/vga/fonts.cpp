#include "platform/vga/fonts.h"

#include <bitset>
#include <charconv>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vga/font_art.h"

namespace pc::fonts {

namespace {

constexpr int kCodes = 256;

// Glyphs of one height while a font is being put together.
struct Sheet {
  explicit Sheet(int h) : height(h), rows(size_t(kCodes) * h) {}
  int height;
  std::vector<uint8_t> rows;
  std::bitset<kCodes> defined;

  uint8_t* Glyph(int code) { return &rows[size_t(code) * height]; }
};

[[noreturn]] void Fail(const std::string& what) {
  throw std::logic_error("font art: " + what);
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line[0] != ';') lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string_view::npos) {
    size_t end = line.find(' ', at);
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::vector<int> BlockCodes(std::string_view header) {
  std::vector<int> codes;
  std::vector<std::string_view> words = Words(header.substr(1));
  for (std::string_view word : words) {
    int code = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), code, 16);
    if (error != std::errc() || end != word.data() + word.size() || code >= kCodes)
      Fail("bad code '" + std::string(word) + "'");
    codes.push_back(code);
  }
  return codes;
}

uint8_t PixelRow(std::string_view group) {
  if (group.size() != 8) Fail("row '" + std::string(group) + "' is not 8 pixels");
  uint8_t bits = 0;
  for (char c : group) {
    if (c != '#' && c != '.') Fail("bad pixel in '" + std::string(group) + "'");
    bits = uint8_t(bits << 1 | (c == '#'));
  }
  return bits;
}

void Parse(std::string_view art, Sheet& sheet) {
  std::vector<std::string_view> lines = Lines(art);
  for (size_t i = 0; i < lines.size(); i += size_t(sheet.height) + 1) {
    if (lines[i][0] != '@') Fail("expected a block header at '" + std::string(lines[i]) + "'");
    std::vector<int> codes = BlockCodes(lines[i]);
    if (i + size_t(sheet.height) >= lines.size()) Fail("block cut short");
    for (int row = 0; row < sheet.height; ++row) {
      std::vector<std::string_view> groups = Words(lines[i + 1 + size_t(row)]);
      if (groups.size() != codes.size()) Fail("row with a wrong number of glyphs");
      for (size_t g = 0; g < codes.size(); ++g) sheet.Glyph(codes[g])[row] = PixelRow(groups[g]);
    }
    for (int code : codes) {
      if (sheet.defined[size_t(code)]) Fail("character drawn twice");
      sheet.defined.set(size_t(code));
    }
  }
}

// ---- Line drawing ---------------------------------------------------------

// The arms of a line-drawing character: 0 none, 1 single, 2 double.
struct Arms {
  int code, up, down, left, right;
};

constexpr Arms kLineCharacters[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
    {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
    {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
    {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
    {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
    {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

constexpr int kWidth = 8;
constexpr int kCentreColumn = 3;

void SetPixel(uint8_t* glyph, int x, int y) { glyph[y] |= uint8_t(0x80 >> x); }

void VerticalLine(uint8_t* glyph, int x, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) SetPixel(glyph, x, y);
}

void HorizontalLine(uint8_t* glyph, int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x) SetPixel(glyph, x, y);
}

// One character: single lines run through the centre column and row;
// double lines one pixel to either side of them. Where arms meet, each line
// stops at the line it runs into, so that corners close and the space
// between double lines stays open.
void DrawLineCharacter(const Arms& a, int height, uint8_t* glyph) {
  const int cx = kCentreColumn, cy = height / 2 - 1;
  const int bottom = height - 1, right = kWidth - 1;
  const bool double_across = a.left == 2 || a.right == 2;
  const bool double_upright = a.up == 2 || a.down == 2;
  if (a.up == 1 || a.down == 1) {
    int meet = double_across ? (a.left == 2 && a.right == 2 ? 1 : -1) : 0;
    int top = a.up == 1 ? 0 : cy + meet;
    int end = a.down == 1 ? bottom : cy - meet;
    VerticalLine(glyph, cx, top, end);
  }
  if (a.left == 1 || a.right == 1) {
    int meet = double_upright ? (a.up == 2 && a.down == 2 ? 1 : -1) : 0;
    int first = a.left == 1 ? 0 : cx + meet;
    int last = a.right == 1 ? right : cx - meet;
    HorizontalLine(glyph, cy, first, last);
  }
  // The double lines of the vertical arms, left (side -1) and right (+1):
  // a line ends one row short of the centre when an arm leaves on its own
  // side, one row beyond it when a double arm leaves on the other side.
  for (int side : {-1, +1}) {
    int own = side < 0 ? a.left : a.right, other = side < 0 ? a.right : a.left;
    int x = cx + side;
    if (a.up == 2) {
      int end = own == 2 ? cy - 1 : a.down == 2 ? bottom : other == 2 ? cy + 1 : cy;
      VerticalLine(glyph, x, 0, end);
    }
    if (a.down == 2) {
      int top = own == 2 ? cy + 1 : a.up == 2 ? 0 : other == 2 ? cy - 1 : cy;
      VerticalLine(glyph, x, top, bottom);
    }
  }
  // And the same for the double lines of the horizontal arms, upper (-1)
  // and lower (+1).
  for (int side : {-1, +1}) {
    int own = side < 0 ? a.up : a.down, other = side < 0 ? a.down : a.up;
    int y = cy + side;
    if (a.left == 2) {
      int last = own == 2 ? cx - 1 : a.right == 2 ? right : other == 2 ? cx + 1 : cx;
      HorizontalLine(glyph, y, 0, last);
    }
    if (a.right == 2) {
      int first = own == 2 ? cx + 1 : a.left == 2 ? 0 : other == 2 ? cx - 1 : cx;
      HorizontalLine(glyph, y, first, right);
    }
  }
}

// Shades (B0h..B2h: a quarter, half and three quarters of the pixels) and
// blocks (DBh full, DCh lower half, DDh left half, DEh right half, DFh
// upper half).
void DrawBlocks(Sheet& sheet) {
  int h = sheet.height;
  for (int y = 0; y < h; ++y) {
    uint8_t quarter = (y % 2) ? 0x22 : 0x88;
    sheet.Glyph(0xB0)[y] = quarter;
    sheet.Glyph(0xB1)[y] = (y % 2) ? 0x55 : 0xAA;
    sheet.Glyph(0xB2)[y] = uint8_t(~((y % 2) ? 0x88 : 0x22));
    sheet.Glyph(0xDB)[y] = 0xFF;
    sheet.Glyph(0xDC)[y] = y >= h / 2 ? 0xFF : 0x00;
    sheet.Glyph(0xDD)[y] = 0xF0;
    sheet.Glyph(0xDE)[y] = 0x0F;
    sheet.Glyph(0xDF)[y] = y < h / 2 ? 0xFF : 0x00;
  }
  for (int code : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF}) sheet.defined.set(size_t(code));
}

void DrawLineCharacters(Sheet& sheet) {
  for (const Arms& arms : kLineCharacters) {
    if (sheet.defined[size_t(arms.code)]) Fail("line character also drawn by hand");
    DrawLineCharacter(arms, sheet.height, sheet.Glyph(arms.code));
    sheet.defined.set(size_t(arms.code));
  }
}

// ---- Accented letters -----------------------------------------------------

enum Accent { kAcute, kGrave, kCircumflex, kDiaeresis, kRing, kTilde, kDotlessI };

struct Composed {
  int code;
  int base;  // a character, or kDotlessI from the accent sheet
  Accent accent;
};

constexpr int kFromAccents = -1;

constexpr Composed kComposed[] = {
    {0x81, 'u', kDiaeresis}, {0x82, 'e', kAcute},       {0x83, 'a', kCircumflex},
    {0x84, 'a', kDiaeresis}, {0x85, 'a', kGrave},       {0x86, 'a', kRing},
    {0x88, 'e', kCircumflex}, {0x89, 'e', kDiaeresis},  {0x8A, 'e', kGrave},
    {0x8B, kFromAccents, kDiaeresis}, {0x8C, kFromAccents, kCircumflex},
    {0x8D, kFromAccents, kGrave},     {0x93, 'o', kCircumflex},
    {0x94, 'o', kDiaeresis}, {0x95, 'o', kGrave},       {0x96, 'u', kCircumflex},
    {0x97, 'u', kGrave},     {0x98, 'y', kDiaeresis},   {0xA0, 'a', kAcute},
    {0xA1, kFromAccents, kAcute}, {0xA2, 'o', kAcute},  {0xA3, 'u', kAcute},
    {0xA4, 'n', kTilde},
};

void Compose(Sheet& sheet, Sheet& accents) {
  for (const Composed& c : kComposed) {
    if (sheet.defined[size_t(c.code)]) Fail("composed letter also drawn by hand");
    const uint8_t* base = c.base == kFromAccents ? accents.Glyph(kDotlessI) : sheet.Glyph(c.base);
    const uint8_t* accent = accents.Glyph(c.accent);
    uint8_t* glyph = sheet.Glyph(c.code);
    for (int y = 0; y < sheet.height; ++y) glyph[y] = base[y] | accent[y];
    sheet.defined.set(size_t(c.code));
  }
}

// ---- Assembly -------------------------------------------------------------

void RequireComplete(const Sheet& sheet) {
  if (sheet.defined.all()) return;
  for (int code = 0; code < kCodes; ++code) {
    if (!sheet.defined[size_t(code)]) Fail("character " + std::to_string(code) + " missing");
  }
}

Sheet BuildSheet(std::string_view art, std::string_view accent_art, int height) {
  Sheet sheet(height), accents(height);
  Parse(art, sheet);
  Parse(accent_art, accents);
  DrawBlocks(sheet);
  DrawLineCharacters(sheet);
  Compose(sheet, accents);
  return sheet;
}

// The symbols without 8x16 drawings come from the 8x8 ones: rows 2..13 of
// the taller cell take the eight rows at one and a half times the height;
// the characters that fill the whole cell (the inverse bullet and circle,
// the integral halves that join across rows) take them at twice the height.
void ScaleMissing(Sheet& tall, Sheet& small) {
  for (int code = 0; code < kCodes; ++code) {
    if (tall.defined[size_t(code)]) continue;
    const uint8_t* from = small.Glyph(code);
    uint8_t* to = tall.Glyph(code);
    bool full_cell = code == 0x08 || code == 0x0A || code == 0xF4 || code == 0xF5;
    for (int y = 0; y < tall.height; ++y) {
      if (full_cell) {
        to[y] = from[y / 2];
      } else if (y >= 2 && y < 14) {
        to[y] = from[(y - 2) * 8 / 12];
      }
    }
    tall.defined.set(size_t(code));
  }
}

template <size_t N>
std::array<uint8_t, N> ToTable(const Sheet& sheet) {
  std::array<uint8_t, N> table{};
  std::copy(sheet.rows.begin(), sheet.rows.end(), table.begin());
  return table;
}

Sheet Build8x8() {
  Sheet sheet = BuildSheet(kArt8x8, kAccents8x8, 8);
  RequireComplete(sheet);
  return sheet;
}

}  // namespace

const std::array<uint8_t, 2048>& Font8x8() {
  static const std::array<uint8_t, 2048> font = ToTable<2048>(Build8x8());
  return font;
}

const std::array<uint8_t, 4096>& Font8x16() {
  static const std::array<uint8_t, 4096> font = [] {
    Sheet small = Build8x8();
    Sheet tall = BuildSheet(kArt8x16, kAccents8x16, 16);
    ScaleMissing(tall, small);
    return ToTable<4096>(tall);
  }();
  return font;
}

}  // namespace pc::fonts
