/*
 * Builds 256-character fonts from three sources: a text file of drawn glyphs, a sheet of 16 x 16
 * cells, or an existing monochrome font recoloured as fire. Colour 0 means no ink throughout, and
 * the width measurement and the fire effect both depend on that. Faults tied to a line of the art
 * text go through BadLine; the other checks here throw std::invalid_argument.
 */
#include "tools/fonttool/font_source.h"

#include <algorithm>
#include <stdexcept>

#include "tools/formats/tool_support.h"
#include "tools/formats/pixel_art.h"

namespace fonttool {
namespace {

using formats::Font;
using formats::FontKind;
using formats::PixelGrid;

[[noreturn]] void BadLine(int line, const std::string& what) { formats::BadSourceLine(line, what); }

int ParseNumber(const std::string& word, int line) {
  try {
    size_t used = 0;
    // Base 0 accepts 0x1F as 31 but also reads 010 as octal 8. The length check rejects trailing
    // text such as 12px, and a failed or out-of-range conversion falls through to BadLine.
    const int value = std::stoi(word, &used, 0);
    if (used == word.size()) return value;
  } catch (const std::exception&) {
  }
  BadLine(line, "not a number: " + word);
}

int CharacterCode(const std::string& word, int line) {
  // A single character stands for itself, so 7 means code 55; code 7 has to be written 0x07.
  const int code = word.size() == 1 ? static_cast<unsigned char>(word[0]) : ParseNumber(word, line);
  if (code < 0 || code > 255) BadLine(line, "character code outside 0..255");
  return code;
}

struct ArtSettings {
  int width = 0, height = 0;
  FontKind kind = FontKind::kMonochrome;
  bool widths = false;
  int origin_x = 0, origin_y = 0;
  int gap = 1;
  int space = -1;
};

ArtSettings ReadSettings(const std::vector<formats::ArtDirective>& directives) {
  ArtSettings s;
  for (const formats::ArtDirective& d : directives) {
    const auto& w = d.words;
    // A known word with the wrong number of arguments matches no branch and is reported as an
    // unknown directive.
    if (w[0] == "font" && (w.size() == 4 || w.size() == 5)) {
      s.width = ParseNumber(w[1], d.line);
      s.height = ParseNumber(w[2], d.line);
      if (w[3] != "mono" && w[3] != "colour") BadLine(d.line, "font kind is mono or colour");
      s.kind = w[3] == "mono" ? FontKind::kMonochrome : FontKind::kColour;
      if (w.size() == 5 && w[4] != "widths") BadLine(d.line, "unknown font option " + w[4]);
      s.widths = w.size() == 5;
    } else if (w[0] == "origin" && w.size() == 3) {
      s.origin_x = ParseNumber(w[1], d.line);
      s.origin_y = ParseNumber(w[2], d.line);
    } else if (w[0] == "gap" && w.size() == 2) {
      s.gap = ParseNumber(w[1], d.line);
    } else if (w[0] == "space" && w.size() == 2) {
      s.space = ParseNumber(w[1], d.line);
    } else {
      BadLine(d.line, "unknown directive " + w[0]);
    }
  }
  if (s.width == 0) throw std::invalid_argument("no 'font W H kind' line");
  // Resolved after the loop because a space line may come before the font line that sets the
  // width.
  if (s.space < 0) s.space = s.width / 2;
  return s;
}

uint8_t Ink(uint8_t colour, FontKind kind) {
  return kind == FontKind::kMonochrome ? uint8_t(colour != 0) : colour;
}

bool Inked(const PixelGrid& g, int x, int y) {
  // Positions outside the grid count as blank, which lets FireGlyph probe neighbours at the edges.
  return x >= 0 && y >= 0 && x < int(g.width) && y < int(g.height) && g.At(x, y) != 0;
}

// A small hash: the same glyph and column always give the same tongue.
uint32_t Mix(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}

// Works in three passes whose order matters: strokes, then a glow around them, then tongues above
// the glow. The ramp runs from cool to hot. The last pass finds its starting point by looking for
// non-zero pixels in the output, so the ramp must not contain colour 0.
PixelGrid FireGlyph(const PixelGrid& mask, const std::vector<uint8_t>& ramp, int code) {
  const int w = int(mask.width), h = int(mask.height);
  const int levels = int(ramp.size());
  PixelGrid out(mask.width, mask.height);
  // Stroke pixels: hotter toward the bottom of the stroke's run of rows.
  int top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (Inked(mask, x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (bottom < 0) return out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!Inked(mask, x, y)) continue;
      // Ink confined to a single row would otherwise divide by zero; it gets the middle of the
      // ramp.
      const int span = std::max(1, bottom - top);
      // Top of the glyph at the middle of the ramp, bottom at its hot end.
      const int level = levels / 2 + (levels - 1 - levels / 2) * (y - top) / span;
      // With 8 levels and ink in rows 2 to 12, row 2 gets level 4, row 7 gets 4 + 15 / 10 = 5 and
      // row 12 gets 7.
      out.At(x, y) = ramp[std::clamp(level, 1, levels - 1)];
    }
  }
  // The glow: cool pixels beside every stroke pixel.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Neighbours are looked up in the mask and not in the output, so the glow stays one pixel
      // wide and does not feed on itself.
      if (Inked(mask, x, y)) continue;
      bool beside = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) beside = beside || Inked(mask, x + dx, y + dy);
      }
      if (beside) out.At(x, y) = ramp[Inked(mask, x, y + 1) ? 1 : 0];
    }
  }
  // Tongues rise from the glow's top edge in each column.
  for (int x = 0; x < w; ++x) {
    int edge = -1;
    // Starts at row 1 because a tongue needs a blank pixel above the edge; a column coloured from
    // row 0 down without a gap gets none.
    for (int y = 1; y < h; ++y) {
      if (out.At(x, y) != 0 && out.At(x, y - 1) == 0) {
        edge = y;
        break;
      }
    }
    if (edge < 0) continue;
    // 0..3 pixels, longest over the middle of a stroke's top edge.
    const bool under_stroke = edge + 1 < h && Inked(mask, x, edge + 1);
    const int length = int(Mix(uint32_t(code), uint32_t(x)) % 3) + (under_stroke ? 1 : 0);
    // With 8 levels a tongue of length 3 takes ramp entries 2, 1 and 0 going up. It is cut off at
    // the top of the cell.
    for (int k = 1; k <= length && edge - k >= 0; ++k) {
      // Orange at the root of the tongue, dark red at its tip.
      out.At(x, edge - k) = ramp[std::min(levels / 2 - 1, length - k)];
    }
  }
  return out;
}

}  // namespace

int InkAdvance(const PixelGrid& glyph, int gap, int blank) {
  int right = -1;
  for (uint32_t y = 0; y < glyph.height; ++y) {
    for (uint32_t x = 0; x < glyph.width; ++x) {
      if (glyph.At(x, y) != 0) right = std::max(right, int(x));
    }
  }
  if (right < 0) return blank;
  // Ink ending in column 4 with a gap of 1 advances by 6, or by 5 if the cell is only 5 wide. The
  // cap does not apply to the blank advance returned above.
  return std::min(int(glyph.width), right + 1 + gap);
}

Font FontFromArt(const std::string& text) {
  const formats::ArtFile art = formats::ParseArt(text);
  const ArtSettings s = ReadSettings(art.directives);
  Font font = Font::Blank(s.width, s.height, s.kind, s.widths);
  std::array<int, 256> advance;
  // -1 marks a character with no advance given in the art; it is measured from the ink once the
  // pictures are in.
  advance.fill(-1);
  for (const formats::ArtPicture& p : art.pictures) {
    if (p.labels.empty() || p.labels[0] != "glyph" || p.labels.size() < 2 || p.labels.size() > 3) {
      BadLine(p.line, "expected: begin glyph <character> [advance]");
    }
    const int code = CharacterCode(p.labels[1], p.line);
    if (int(p.grid.width) + s.origin_x > s.width || int(p.grid.height) + s.origin_y > s.height) {
      BadLine(p.line, "glyph does not fit the cell at the origin");
    }
    PixelGrid& glyph = font.glyphs[code];
    for (uint32_t y = 0; y < p.grid.height; ++y) {
      for (uint32_t x = 0; x < p.grid.width; ++x) glyph.At(x + s.origin_x, y + s.origin_y) = Ink(p.grid.At(x, y), s.kind);
    }
    if (p.labels.size() == 3) advance[code] = ParseNumber(p.labels[2], p.line);
  }
  if (s.widths) {
    // Covers characters without a picture too: their glyphs are blank, so they get the space
    // setting.
    for (int c = 0; c < 256; ++c) {
      font.advance[c] = uint8_t(advance[c] >= 0 ? advance[c] : InkAdvance(font.glyphs[c], s.gap, s.space));
    }
  }
  return font;
}

Font FontFromSheet(const formats::PngImage& sheet, const SheetOptions& o) {
  if (sheet.width != uint32_t(16 * o.width) || sheet.height != uint32_t(16 * o.height)) {
    throw std::invalid_argument("a glyph sheet is 16 x 16 cells: expected " + std::to_string(16 * o.width) + "x" +
                                std::to_string(16 * o.height) + " pixels");
  }
  // This check is what allows the palette to be dereferenced in the loop below.
  if (o.kind == FontKind::kColour && !sheet.indexed && !o.palette) {
    throw std::invalid_argument("a true-colour sheet for a colour font needs --palette");
  }
  Font font = Font::Blank(o.width, o.height, o.kind, o.width_table);
  for (int c = 0; c < 256; ++c) {
    for (int y = 0; y < o.height; ++y) {
      for (int x = 0; x < o.width; ++x) {
        // Cells run left to right, then down: 'A' is 65, so it sits in column 1 of row 4.
        const uint32_t sx = (c % 16) * o.width + x, sy = (c / 16) * o.height + y;
        uint8_t colour;
        // Tested first, so a mostly transparent pixel is blank whatever its index or colour.
        if (sheet.AlphaAt(sx, sy) < 128) {
          colour = 0;
        } else if (sheet.indexed) {
          colour = sheet.indices[sy * sheet.width + sx];
        } else if (o.kind == FontKind::kColour) {
          colour = formats::NearestColour(*o.palette, sheet.RgbAt(sx, sy), 1);
        } else {
          const formats::Rgb rgb = sheet.RgbAt(sx, sy);
          // On a true-colour sheet for a monochrome font, pure black is background and any other
          // opaque colour is ink.
          colour = rgb[0] + rgb[1] + rgb[2] != 0;
        }
        font.glyphs[c].At(x, y) = Ink(colour, o.kind);
      }
    }
    if (o.width_table) font.advance[c] = uint8_t(InkAdvance(font.glyphs[c], o.gap, o.width / 2));
  }
  return font;
}

Font FireFont(const Font& mono, const std::vector<uint8_t>& ramp) {
  if (mono.kind != FontKind::kMonochrome) throw std::invalid_argument("the fire font is made from a monochrome font");
  // With four colours, strokes use entries 2 and 3 while the glow and tongues use 0 and 1, so both
  // halves still have two shades.
  if (ramp.size() < 4) throw std::invalid_argument("the fire ramp needs at least four colours");
  if (std::find(ramp.begin(), ramp.end(), 0) != ramp.end()) throw std::invalid_argument("colour 0 means no ink");
  Font fire = Font::Blank(mono.width, mono.height, FontKind::kColour, mono.has_width_table);
  for (int c = 0; c < 256; ++c) {
    // The character code seeds the tongues, so they vary from glyph to glyph yet come out the same
    // on each run.
    fire.glyphs[c] = FireGlyph(mono.glyphs[c], ramp, c);
    // The glow widens the ink by one column on the right.
    fire.advance[c] = uint8_t(std::min(mono.width, mono.advance[c] + (mono.has_width_table ? 1 : 0)));
  }
  return fire;
}

}  // namespace fonttool
