// spritelib: builds sprite and tile libraries of the sprite engine from text
// pixel art or PNG images, and lists and renders existing libraries.
#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/sprite_record.h"
#include "tools/formats/pixel_art.h"
#include "tools/formats/sheet.h"
#include "tools/formats/sprite_library.h"
#include "tools/formats/tool_support.h"
#include "tools/huc/huc_reader.h"

namespace {

using formats::Args;
using sprite_record::PixelGrid;

constexpr const char* kUsage = R"(usage:
  spritelib build --out OUT [options] INPUT...
      Each INPUT is a text pixel-art file (every picture one record) or a PNG
      image (one record, or several with --cell).
      --style S      draw style of records that name none: transparent
                     (default), opaque, shadowbox or shadowshape; a picture
                     may name its own among the words after "begin"
      --tiles        make a tile library: every record a multiple of 16x16
      --compress     put every record in its own compressed member
      --palette PAL  match true-colour PNG pixels to this palette file
                     (colours 1..255; pixels with alpha below 128 become 0)
      --cell WxH     cut each PNG into records of this size, row by row
  spritelib inspect LIBRARY [--png OUT] [--palette PAL] [--scale N]
                    [--columns N] [--repeat N] [--opaque] [--paper C]
      Lists the records (and members) of a library; with --png renders them.
)";

struct StyleName {
  const char* name;
  sprite_record::DrawStyle style;
};
// StyleText() uses a draw style's number as an index into this table, so the entries must stay in
// the order of those numbers, 0 to 3. FindStyle() searches it by name and doesn't depend on the
// order.
constexpr StyleName kStyles[] = {{"transparent", sprite_record::kTransparent},
                                 {"opaque", sprite_record::kOpaque},
                                 {"shadowbox", sprite_record::kShadowBox},
                                 {"shadowshape", sprite_record::kShadowShape}};

// The match is exact, including case. The result points into the constant table, so it stays valid
// for the whole run; null means the word is no style, which the callers treat differently: Build()
// refuses it, AddArtPictures() ignores it.
const StyleName* FindStyle(const std::string& word) {
  for (const StyleName& s : kStyles) {
    if (word == s.name) return &s;
  }
  return nullptr;
}

// The number comes from a library file and may be anything a byte holds, hence the bound before
// the lookup.
const char* StyleText(uint8_t style) { return style < 4 ? kStyles[style].name : "unknown"; }

// One record to be built. The name is for error messages only and says where the picture came
// from: a path with a line for text art, a path with the cell's left and top for a cut PNG, or the
// path alone.
struct Picture {
  std::string name;
  PixelGrid grid;
  uint8_t style;
};

void AddArtPictures(const std::string& path, uint8_t default_style, std::vector<Picture>& out) {
  formats::ArtFile art;
  try {
    art = formats::ParseArt(formats::ReadTextFile(path));
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(path + ": " + e.what());
  }
  for (const formats::ArtPicture& p : art.pictures) {
    uint8_t style = default_style;
    // Labels that name no style are passed over. If several do, the last one wins: "opaque
    // shadowbox" gives shadowbox.
    for (const std::string& label : p.labels) {
      if (const StyleName* s = FindStyle(label)) style = s->style;
    }
    out.push_back({path + ":" + std::to_string(p.line), p.grid, style});
  }
}

// An indexed PNG keeps its own colour numbers even when a palette is given; the palette, which may
// be null, matters only for true colour.
PixelGrid ColourNumbers(const formats::PngImage& png, const formats::Palette* palette, const std::string& path) {
  PixelGrid grid(png.width, png.height);
  if (png.indexed) {
    grid.pixels = png.indices;
    return grid;
  }
  if (!palette) throw std::invalid_argument(path + ": a true-colour PNG needs --palette");
  for (uint32_t y = 0; y < png.height; ++y) {
    for (uint32_t x = 0; x < png.width; ++x) {
      // Alpha 127 gives 0 and 128 is matched. The search starts at colour 1, so a visible pixel
      // can't turn into 0, the number used for see-through ones.
      grid.At(x, y) = png.AlphaAt(x, y) < 128 ? 0 : formats::NearestColour(*palette, png.RgbAt(x, y), 1);
    }
  }
  return grid;
}

// Doesn't check its bounds: the rectangle must lie inside the sheet, which the caller ensures by
// accepting only whole multiples of the cell size.
PixelGrid Cut(const PixelGrid& sheet, uint32_t left, uint32_t top, uint32_t w, uint32_t h) {
  PixelGrid cell(w, h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) cell.At(x, y) = sheet.At(left + x, top + y);
  }
  return cell;
}

void AddPngPictures(const std::string& path, const Args& args, const formats::Palette* palette, uint8_t style,
                    std::vector<Picture>& out) {
  const PixelGrid whole = ColourNumbers(formats::ReadPng(path), palette, path);
  if (!args.Has("cell")) {
    out.push_back({path, whole, style});
    return;
  }
  const auto [w, h] = formats::ParseSize(args.Get("cell"));
  if (whole.width % w != 0 || whole.height % h != 0) {
    throw std::invalid_argument(path + ": image size is not a multiple of the cell size");
  }
  // Cells are taken left to right, then down, and this sets the record order in the library. A 64
  // x 32 sheet cut at 16x16 gives 8 records, the fifth being "@0,16".
  for (uint32_t top = 0; top < whole.height; top += h) {
    for (uint32_t left = 0; left < whole.width; left += w) {
      out.push_back({path + "@" + std::to_string(left) + "," + std::to_string(top), Cut(whole, left, top, w, h), style});
    }
  }
}

// Compares backwards from both ends. Only the characters of s are lowered, so tail must be given
// in lower case; "HERO.PNG" then ends with ".png". The size test must come first, because
// std::equal reads as many characters of s as tail has.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
                                               [](char a, char b) { return std::tolower(a) == b; });
}

int Build(const Args& args) {
  const std::string out_path = args.Need("out");
  if (args.Positional().empty()) throw std::invalid_argument("no input files");
  const StyleName* style = FindStyle(args.Get("style", "transparent"));
  if (!style) throw std::invalid_argument("unknown draw style " + args.Get("style"));
  // Declared outside the condition because the loop below passes its address on; without --palette
  // it stays empty and null is passed instead.
  formats::Palette palette;
  if (args.Has("palette")) palette = formats::PaletteForViewing(args.Get("palette"));

  std::vector<Picture> pictures;
  for (const std::string& input : args.Positional()) {
    // The extension alone decides: every input not ending in .png is parsed as text art.
    if (EndsWith(input, ".png")) {
      AddPngPictures(input, args, args.Has("palette") ? &palette : nullptr, style->style, pictures);
    } else {
      AddArtPictures(input, style->style, pictures);
    }
  }
  if (pictures.empty()) throw std::invalid_argument("the inputs hold no pictures");
  std::vector<std::vector<uint8_t>> records;
  for (const Picture& p : pictures) {
    // The size is checked per picture, after any cutting, so with --cell it is the cell and not
    // the sheet that must suit a tile.
    if (args.Has("tiles")) formats::CheckTileSize(p.grid, p.name);
    try {
      records.push_back(sprite_record::BuildRecord(p.grid, p.style));
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(p.name + ": " + e.what());
    }
  }
  // Written only after all records are built, so one bad picture leaves an existing library
  // untouched.
  formats::WriteBinaryFile(out_path, formats::BuildLibrary(records, args.Has("compress")));
  return 0;
}

int Inspect(const Args& args) {
  if (args.Positional().size() != 1) throw formats::UsageError("inspect takes one library file");
  const std::string& path = args.Positional()[0];
  const formats::LibraryFile library = formats::ReadLibraryFile(path);
  const std::vector<formats::SpriteInfo>& sprites = library.sprites;
  std::cout << path << ": " << library.file_size << " bytes, " << sprites.size() << " records, "
            << library.members.size() << " members\n";
  for (const huc::MemberInfo& m : library.members) {
    std::cout << "  member at " << m.offset << ": " << (m.compressed ? "compressed" : "plain") << ", "
              << m.decoded_bytes << " bytes of data\n";
  }
  std::vector<PixelGrid> grids;
  for (size_t i = 0; i < sprites.size(); ++i) {
    const formats::SpriteInfo& s = sprites[i];
    // The width is 4 pixels for each byte of a plane row, as the pixels of a row are shared among
    // four planes: 6 bytes per plane row print as 24 pixels.
    std::cout << "  record " << i << ": " << 4 * s.row_bytes << "x" << s.height << " (" << s.row_bytes
              << " bytes per plane row), " << s.record_size << " bytes, " << StyleText(s.draw_style) << "\n";
    for (const std::string& m : s.table_mismatches) std::cout << "    bound table wrong for " << m << "\n";
    grids.push_back(s.pixels);
  }
  if (args.Has("png")) {
    // The layout options are read only when a picture is wanted. Paper defaults to -1, outside the
    // colour numbers 0..255, so that colour 0 can still be asked for.
    formats::SheetLayout layout;
    layout.scale = args.Number("scale", 3, 1, formats::kMaxSheetScale);
    layout.paper = args.Number("paper", -1, -1, 255);
    layout.columns = args.Number("columns", 8, 1, 64);
    layout.repeat = args.Number("repeat", 1, 1, 16);
    layout.opaque = args.Has("opaque");
    formats::WritePng(args.Get("png"), formats::RenderSheet(grids, formats::PaletteForViewing(args.Get("palette")), layout));
  }
  return 0;
}

int Main(int argc, char** argv) {
  // Build takes its PNGs as plain inputs, so --png exists only for inspect, where it names the
  // output.
  return formats::RunSubCommand(
      argc, argv, kUsage,
      {{"build", {"out", "style", "palette", "cell"}, {"tiles", "compress"}, Build},
       {"inspect", {"png", "palette", "scale", "columns", "repeat", "paper"}, {"opaque"}, Inspect}});
}

}  // namespace

int main(int argc, char** argv) { return formats::RunTool("spritelib", Main, argc, argv); }
