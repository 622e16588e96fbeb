#include "engine/text.h"

#include <algorithm>
#include <cstring>

#include "engine/draw.h"
#include "engine/ems.h"
#include "engine/font_layout.h"
#include "engine/fonts.h"
#include "engine/resource_files.h"
#include "engine/sprite_layout.h"
#include "engine/sprites.h"
#include "platform/runtime/runtime.h"

namespace engine {
namespace {

using font_layout::FontHeader;
using font_layout::kColour;
using font_layout::kMonochrome;
constexpr int kMonoCharBytes = 32;     // 16 row words
constexpr int kColourCharBytes = 240;  // 16 rows of 15 bytes
constexpr int kColourRowBytes = 15;
constexpr uint16_t kBackgroundPage = 2;

// ---- Font files -------------------------------------------------------------------

uint16_t GlyphBytes(uint8_t kind) {
  return kind == kMonochrome ? kMonoGlyphBytes : kColourGlyphBytes;
}

void ReleaseGlyphs() {
  if (FontGlyphs.IsNull()) return;
  rt::FreeMem(FontGlyphs, GlyphBytes(FontKind));
  FontGlyphs = {};
}

// A glyph block for fonts of `kind`: the block held is kept when it is of
// that kind; otherwise it is replaced. False (error 1, the built-in font
// installed) when the heap cannot supply the new block.
bool ProvideGlyphBlock(uint8_t kind) {
  if (kind == FontKind && !FontGlyphs.IsNull()) return true;
  ReleaseGlyphs();
  if (rt::MaxAvail() < GlyphBytes(kind)) {
    EngineError = 1;
    InstallDefaultFont();
    return false;
  }
  FontGlyphs = rt::GetMem(GlyphBytes(kind));
  return true;
}

// The glyph data: monochrome rows of one or two bytes go to the low and
// high bytes of the row words, colour rows to their 15-byte rows.
void ReadGlyphs(DataFile& df, const FontHeader& header) {
  uint8_t* glyphs = rt::HostPtr(FontGlyphs);
  for (int c = 0; c < 256; ++c) {
    if (header.Kind() == kMonochrome) {
      uint8_t* ch = glyphs + c * kMonoCharBytes;
      std::memset(ch, 0, kMonoCharBytes);
      for (int r = 0; r < header.height; ++r)
        ReadDataBytes(df, ch + 2 * r, uint16_t(header.MonoRowBytes()));
    } else {
      uint8_t* ch = glyphs + c * kColourCharBytes;
      for (int r = 0; r < header.height; ++r)
        ReadDataBytes(df, ch + kColourRowBytes * r, header.width);
    }
  }
}

void ReadFontBody(DataFile& df, const FontHeader& header) {
  FontWidth = header.width;
  FontHeight = header.height;
  FontKind = header.Kind();
  FontProportional = header.flags & font_layout::kWidthTableFlag;
  ReadGlyphs(df, header);
  if (header.HasWidthTable())
    ReadDataBytes(df, FontWidths.data(), uint16_t(FontWidths.size()));
  else
    FontWidths.fill(header.width);
}

// ---- Glyph pixels ---------------------------------------------------------------------

// Colour of cell pixel (x, r) of character ch: the ink (monochrome) or the
// glyph's colour where the glyph is set, 0 where it is clear. Columns at or
// beyond the cell width (a width-table entry larger than the cell) are
// clear, so no glyph data outside the character's cell is read; so is
// everything when no font is held.
uint8_t GlyphColour(uint8_t ch, int x, int r) {
  if (FontGlyphs.IsNull() || x >= FontWidth) return 0;
  const uint8_t* glyphs = rt::HostPtr(FontGlyphs);
  if (FontKind == kColour)
    return glyphs[ch * kColourCharBytes + kColourRowBytes * r + x];
  const uint8_t* row = glyphs + ch * kMonoCharBytes + 2 * r;
  uint16_t word = uint16_t(row[0] | (row[1] << 8));
  return (word >> (FontWidth - 1 - x)) & 1 ? TextInk : 0;
}

// Walks the cells of `text` from pen (0, 0) as drawing advances the pen,
// handing each cell pixel's position and glyph colour (0 = clear) to
// `visit`.
template <typename Visit>
void WalkText(const Str255& text, Visit visit) {
  int pen_x = 0, pen_y = 0;
  for (uint8_t ch : text.view()) {
    int w = FontWidths[ch];
    for (int r = 0; r < FontHeight; ++r)
      for (int x = 0; x < w; ++x) visit(pen_x + x, pen_y + r, GlyphColour(ch, x, r));
    if (TextVertical == 0)
      pen_x += w;
    else
      pen_y += FontHeight;
  }
}

// Draws through the clipped pixel operation of `page`: set pixels in their
// colour, clear ones in the paper when it differs from the ink.
void DrawText(int16_t x, int16_t y, uint16_t page, const Str255& text) {
  const bool paper = TextInk != TextPaper;
  WalkText(text, [&](int px, int py, uint8_t colour) {
    if (colour == 0 && !paper) return;
    PutPixel(int16_t(x + px), int16_t(y + py), colour != 0 ? colour : TextPaper,
             page);
  });
}

// ---- Text sprites ------------------------------------------------------------------------

using sprite_layout::ReadSigned;
using sprite_layout::StandardLayout;
using sprite_layout::WriteWord;

// A text's sprite: its pixel width (the record holds whole plane bytes)
// and the record's layout.
struct TextSprite {
  uint32_t width;
  StandardLayout layout;
};

TextSprite SpriteFor(const Str255& text) {
  uint32_t width = TextVertical == 0 ? TextWidth(text.view()) : FontWidth;
  uint32_t height =
      TextVertical == 0 ? FontHeight : uint32_t(text.length) * FontHeight;
  return {width, StandardLayout(width, height)};
}

// The header, and the bound tables of a sprite without pixels.
void WriteEmptyRecord(uint8_t* record, const StandardLayout& l) {
  std::memset(record, 0, l.RecordSize());
  sprite_layout::WriteHeader(record, l, sprite_layout::kTransparent);
  for (uint32_t i = 0; i < l.height; ++i) {
    WriteWord(record, l.RowFirst() + 2 * i, uint16_t(sprite_layout::kNoFirst));
    WriteWord(record, l.RowLast() + 2 * i, uint16_t(sprite_layout::kNoLast));
  }
  for (uint32_t i = 0; i < l.Columns(); ++i) {
    WriteWord(record, l.ColumnFirst() + 2 * i, uint16_t(sprite_layout::kNoFirst));
    WriteWord(record, l.ColumnLast() + 2 * i, uint16_t(sprite_layout::kNoLast));
  }
}

// Widens the span held in the words at `first` and `last` to take in v.
void Widen(uint8_t* record, uint64_t first, uint64_t last, int v) {
  if (v < ReadSigned(record, first)) WriteWord(record, first, uint16_t(v));
  if (v > ReadSigned(record, last)) WriteWord(record, last, uint16_t(v));
}

// Fills the plane blocks and the bound tables. Pixels beyond the sprite's
// width (from a width-table entry larger than the cell in vertical text)
// are dropped.
void PaintRecord(uint8_t* record, const TextSprite& sprite, const Str255& text) {
  const StandardLayout& l = sprite.layout;
  const bool paper = TextInk != TextPaper;
  WalkText(text, [&](int px, int py, uint8_t colour) {
    if (uint32_t(px) >= sprite.width) return;
    if (colour == 0 && paper) colour = TextPaper;
    record[l.Plane(px & 3) + py * l.row_bytes + px / 4] = colour;
    if (colour == 0) return;
    Widen(record, l.RowFirst() + 2 * py, l.RowLast() + 2 * py, px);
    Widen(record, l.ColumnFirst() + 2 * px, l.ColumnLast() + 2 * px, py);
  });
}

}  // namespace

void LoadFont(std::string_view name) {
  if (name.empty()) return InstallDefaultFont();
  DataFile df;
  OpenResolved(df, name);
  uint8_t header_bytes[font_layout::kHeaderSize];
  ReadDataBytes(df, header_bytes, font_layout::kHeaderSize);
  const FontHeader header(header_bytes);
  if (ReadFailed()) {
    CloseDataFile(df);
    EngineError = 2;
    DataFileStatus = 0;
    return;
  }
  if (!header.Valid(DataFileSize(df))) {
    EngineError = 18;
    CloseDataFile(df);
    DataFileStatus = 0;
    return;
  }
  if (ProvideGlyphBlock(header.Kind())) ReadFontBody(df, header);
  CloseDataFile(df);
  DataFileStatus = 0;
}

uint16_t TextWidth(std::string_view text) {
  Str255 s(text);
  if (FontProportional == 0) return uint16_t(s.length * FontWidth);
  uint16_t width = 0;
  for (uint8_t ch : s.view()) width = uint16_t(width + FontWidths[ch]);
  return width;
}

void WriteText(int16_t x, int16_t y, std::string_view text) {
  MapBackground();
  DrawText(x, y, kBackgroundPage, Str255(text));
}

void WriteTextToPage(int16_t x, int16_t y, uint16_t page,
                     std::string_view text) {
  if (page > 3) {
    EngineError = 5;
    return;
  }
  if (page == kBackgroundPage) MapBackground();
  DrawText(x, y, page, Str255(text));
}

void TextToSprite(std::string_view text, uint16_t number) {
  if (number == 0 || number > kMaxSprite) {
    EngineError = 3;
    return;
  }
  const Str255 s(text);
  const TextSprite sprite = SpriteFor(s);
  const uint64_t size = sprite.layout.RecordSize();
  if (sprite.layout.row_bytes * sprite.layout.height == 0 ||
      size > sprite_layout::kMaxRecordSize) {
    EngineError = 4;
    return;
  }
  const uint16_t segment = HoldRecordBlock(number, uint32_t(size));
  if (segment == 0) return;
  uint8_t* record = rt::HostPtr(pc::FarPtr{0, segment});
  WriteEmptyRecord(record, sprite.layout);
  PaintRecord(record, sprite, s);
  SpriteSeg[number] = segment;
}

}  // namespace engine
