// fonttool: builds font files of the sprite engine from text pixel art or a
// PNG glyph sheet, recolours monochrome fonts as fire, and renders font
// files to PNG.
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/fonttool/font_source.h"
#include "tools/formats/pixel_art.h"
#include "tools/formats/sheet.h"
#include "tools/formats/tool_support.h"

namespace {

using formats::Args;
using formats::Font;
using formats::FontKind;

// The raw string keeps its line breaks and indentation as part of the usage text. Main passes it
// on beside the table of sub-commands and options, so a changed option usually has to be edited in
// both places.
constexpr const char* kUsage = R"(usage:
  fonttool build --out OUT [--compress] SOURCE.txt
      A font drawn as text pixel art (see docs/tools.md for its directives).
  fonttool build --out OUT [--compress] --sheet SHEET.png --cell WxH
                 [--colour] [--widths] [--gap N] [--palette PAL]
      A PNG of 16 x 16 glyph cells; --widths adds a width table worked out
      from the ink; --palette matches a true-colour sheet of a colour font.
  fonttool fire --out OUT [--compress] --ramp C1,C2,... MONO.FNT
      Recolours a monochrome font as flames, colours from coolest to hottest.
  fonttool builtin --out OUT
      Writes the engine's built-in 6x6 font as a font file.
  fonttool inspect FONT [--png OUT] [--palette PAL] [--scale N]
                   [--text "sample text"] [--paper C]
      Describes a font file; --png renders all 256 glyphs (and the sample
      text, drawn with the advance widths, under them).
)";

// Last step of build, fire and builtin. EncodeFont runs before WriteBinaryFile is entered, so a
// font it rejects leaves the output file untouched.
void Write(const Args& args, const Font& font) {
  formats::WriteBinaryFile(args.Need("out"), formats::AsDataFile(formats::EncodeFont(font), args.Has("compress")));
}

// Splits at commas and keeps the order, which FireFont takes as coolest to hottest. An empty item,
// as in "40,,44", makes std::stoi throw std::invalid_argument. An empty text gives an empty ramp,
// since the length is not checked here.
std::vector<uint8_t> ParseRamp(const std::string& text) {
  std::vector<uint8_t> ramp;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const int colour = std::stoi(item);
    // Checked before the narrowing below, where 256 would turn into 0.
    if (colour < 0 || colour > 255) throw std::invalid_argument("ramp colour outside 0..255");
    ramp.push_back(uint8_t(colour));
  }
  return ramp;
}

// Without --sheet the one positional argument is pixel art text; with it the PNG and the cell
// options describe the font. Both branches produce a Font and end in Write.
int Build(const Args& args) {
  args.Require({"out"});
  if (!args.Has("sheet")) {
    if (args.Positional().size() != 1) throw formats::UsageError("build takes one source file");
    const std::string& path = args.Positional()[0];
    // Messages about bad input do not know the file name, so it is put in front here. Exceptions
    // of types other than std::invalid_argument pass through unchanged.
    try {
      Write(args, fonttool::FontFromArt(formats::ReadTextFile(path)));
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(path + ": " + e.what());
    }
    return 0;
  }
  fonttool::SheetOptions options;
  std::tie(options.width, options.height) = formats::ParseSize(args.Need("cell"));
  options.kind = args.Has("colour") ? FontKind::kColour : FontKind::kMonochrome;
  options.width_table = args.Has("widths");
  options.gap = args.Number("gap", 1);
  // Declared outside the if because options.palette points at it until FontFromSheet returns.
  // Without --palette that pointer stays null.
  formats::Palette palette;
  if (args.Has("palette")) {
    palette = formats::PaletteForViewing(args.Get("palette"));
    options.palette = &palette;
  }
  Write(args, fonttool::FontFromSheet(formats::ReadPng(args.Get("sheet")), options));
  return 0;
}

// The result is a 6x6 monochrome font without a width table, which is a kind of font that fire
// accepts as its source.
int Builtin(const Args& args) {
  Write(args, formats::BuiltinFont());
  return 0;
}

// The font is decoded before the ramp is parsed, so a bad font file is reported ahead of a bad
// ramp.
int Fire(const Args& args) {
  args.Require({"out", "ramp"});
  if (args.Positional().size() != 1) throw formats::UsageError("fire takes one monochrome font file");
  const Font mono = formats::DecodeFont(formats::ReadDataFile(args.Positional()[0]));
  Write(args, fonttool::FireFont(mono, ParseRamp(args.Need("ramp"))));
  return 0;
}

// All glyphs in a 16 x 16 grid, then the sample text as the engine lays it
// out (each character advancing by its width).
std::vector<formats::PixelGrid> Pictures(const Font& font, const std::string& sample) {
  // Entry c is the picture of character c. The sample loop below and the slice of 256 in Inspect
  // rely on this order, so the sample line has to come last.
  std::vector<formats::PixelGrid> pictures;
  const uint8_t mono_ink = 15;
  for (const formats::PixelGrid& g : font.glyphs) {
    formats::PixelGrid shown = g;
    // Monochrome glyphs hold 0 or 1, and 1 would be drawn in palette colour 1. Mapping ink to 15
    // lets Inspect choose its colour through entry 15; colour glyphs keep their numbers.
    if (font.kind == FontKind::kMonochrome) {
      for (uint8_t& p : shown.pixels) p = p ? mono_ink : 0;
    }
    pictures.push_back(shown);
  }
  if (sample.empty()) return pictures;
  uint32_t width = 0;
  // Reading the text as unsigned char keeps codes from 128 up as indexes 128..255 instead of
  // negative ones. For "AB" in a fixed 6-wide font the sum is 12, and B starts at pen 6. If the
  // advances add up to 0, the line is still made one pixel wide.
  for (unsigned char c : sample) width += font.advance[c];
  formats::PixelGrid line(std::max<uint32_t>(width, 1), uint32_t(font.height));
  uint32_t pen = 0;
  for (unsigned char c : sample) {
    for (uint32_t y = 0; y < line.height; ++y) {
      // The first limit keeps pen + x inside the line, whose width is the sum of the advances. The
      // second keeps x inside the glyph when a width table holds an advance larger than the cell.
      for (uint32_t x = 0; x < font.advance[c] && x < uint32_t(font.width); ++x) {
        if (pictures[c].At(x, y)) line.At(pen + x, y) = pictures[c].At(x, y);
      }
    }
    pen += font.advance[c];
  }
  pictures.push_back(line);
  return pictures;
}

int Inspect(const Args& args) {
  if (args.Positional().size() != 1) throw formats::UsageError("inspect takes one font file");
  const std::string& path = args.Positional()[0];
  const Font font = formats::DecodeFont(formats::ReadDataFile(path));
  std::cout << path << ": " << font.width << "x" << font.height << ", "
            << (font.kind == FontKind::kColour ? "colour" : "monochrome")
            << (font.has_width_table ? ", proportional (width table)" : ", fixed width") << "\n";
  // The description is all that is printed without --png; the remaining options matter just for
  // the picture.
  if (!args.Has("png")) return 0;
  const std::vector<formats::PixelGrid> pictures = Pictures(font, args.Get("text"));
  formats::SheetLayout layout;
  layout.scale = args.Number("scale", 3, 1, formats::kMaxSheetScale);
  layout.paper = args.Number("paper", -1, -1, 255);
  // Sixteen columns put character c in column c mod 16 and row c div 16, so 0x41 is in row 4,
  // column 1.
  layout.columns = 16;
  formats::Palette palette = formats::PaletteForViewing(args.Get("palette"));
  // Gives the ink number 15 from Pictures full white on the 6-bit scale. A palette named by the
  // user is left as it is.
  if (!args.Has("palette")) palette[15] = {63, 63, 63};
  formats::RgbCanvas glyphs = formats::RenderSheet({pictures.begin(), pictures.begin() + 256}, palette, layout);
  // There is a 257th picture just when the sample text was not empty.
  if (pictures.size() > 256) {
    // The sample goes under the glyph grid, on the same canvas.
    layout.columns = 1;
    const formats::RgbCanvas sample = formats::RenderSheet({pictures.back()}, palette, layout);
    // As wide as the wider part and as high as both together. The sample is pasted at y =
    // glyphs.height, so glyphs may be replaced by the joined canvas only after both pastes.
    formats::RgbCanvas both(std::max(glyphs.width, sample.width), glyphs.height + sample.height, {24, 24, 32});
    both.Paste(glyphs, 0, 0);
    both.Paste(sample, 0, glyphs.height);
    glyphs = both;
  }
  formats::WritePng(args.Get("png"), glyphs);
  return 0;
}

int Main(int argc, char** argv) {
  // Each entry gives the name, the options that take a value, the flags that take none, and the
  // handler.
  return formats::RunSubCommand(
      argc, argv, kUsage,
      {{"build", {"out", "sheet", "cell", "gap", "palette"}, {"compress", "colour", "widths"}, Build},
       {"fire", {"out", "ramp"}, {"compress"}, Fire},
       {"builtin", {"out"}, {"compress"}, Builtin},
       {"inspect", {"png", "palette", "scale", "text", "paper"}, {}, Inspect}});
}

}  // namespace

int main(int argc, char** argv) { return formats::RunTool("fonttool", Main, argc, argv); }
