// paltool: builds palette files of the sprite engine from a text list of
// colours, a PNG strip or a PCX file's palette, and renders palette files.
#include <iostream>
#include <stdexcept>
#include <string>

#include "tools/formats/palette.h"
#include "tools/formats/pixel_art.h"
#include "tools/formats/png_io.h"
#include "tools/formats/tool_support.h"

namespace {

using formats::Args;

constexpr const char* kUsage = R"(usage:
  paltool build --out OUT [--compress] SOURCE
      SOURCE is one of
        --text FILE [--bits 6|8]  a list of colours ("R G B", "ramp N R G B R G B",
                                  "at I"; ';' starts a comment), 6-bit by default
        --png FILE                the pixels of a PNG strip in reading order
        --pcx FILE                the 256-colour palette of a PCX file
  paltool inspect PALETTE [--png OUT] [--scale N]
      Lists the colours; --png renders them as a 16 x 16 grid of swatches.
)";

// The three tests are added as numbers, so no source gives 0 and two give 2; both are refused
// before a file is read.
formats::Palette FromSource(const Args& args) {
  const int sources = args.Has("text") + args.Has("png") + args.Has("pcx");
  if (sources != 1) throw formats::UsageError("give exactly one of --text, --png and --pcx");
  if (args.Has("text")) {
    const std::string path = args.Get("text");
    // Only a complaint from the parser (or reader) of this type gets the path put before it; other
    // exceptions pass through unchanged.
    try {
      return formats::ParsePaletteText(formats::ReadTextFile(path), args.Number("bits", 6));
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(path + ": " + e.what());
    }
  }
  if (args.Has("png")) return formats::PaletteFromPng(formats::ReadPng(args.Get("png")));
  return formats::PaletteFromPcx(formats::ReadBinaryFile(args.Get("pcx")));
}

int Build(const Args& args) {
  args.Require({"out"});
  // The palette is built and encoded in full before anything is written, so a source that throws
  // leaves an existing output file as it was.
  const std::vector<uint8_t> data = formats::EncodePalette(FromSource(args));
  formats::WriteBinaryFile(args.Need("out"), formats::AsDataFile(data, args.Has("compress")));
  return 0;
}

int Inspect(const Args& args) {
  if (args.Positional().size() != 1) throw formats::UsageError("inspect takes one palette file");
  const std::string& path = args.Positional()[0];
  const formats::Palette palette = formats::DecodePalette(formats::ReadDataFile(path));
  std::cout << path << ": " << palette.size() << " colours\n";
  for (size_t i = 0; i < palette.size(); ++i) {
    // The components are bytes, which a stream would print as characters without int().
    std::cout << "  " << i << ": " << int(palette[i][0]) << " " << int(palette[i][1]) << " " << int(palette[i][2]) << "\n";
  }
  if (!args.Has("png")) return 0;
  const int scale = args.Number("scale", 16, 2, 64);
  formats::RgbCanvas canvas(16 * scale, 16 * scale, {24, 24, 32});
  // Colour i sits in column i % 16 and row i / 16, one pixel in from each edge of its square. At
  // scale 16, colour 35 starts at (49, 33) and is 14 x 14. A palette of fewer than 256 colours
  // leaves the remaining squares in the background colour.
  for (size_t i = 0; i < palette.size(); ++i) {
    const formats::Rgb& c = palette[i];
    const formats::Rgb shown = {formats::To8Bit(c[0]), formats::To8Bit(c[1]), formats::To8Bit(c[2])};
    canvas.Fill(int(i % 16) * scale + 1, int(i / 16) * scale + 1, scale - 2, scale - 2, shown);
  }
  formats::WritePng(args.Get("png"), canvas);
  return 0;
}

int Main(int argc, char** argv) {
  // --png takes a value in both sub-commands, but names an input for build and an output for
  // inspect.
  return formats::RunSubCommand(argc, argv, kUsage,
                                {{"build", {"out", "text", "bits", "png", "pcx"}, {"compress"}, Build},
                                 {"inspect", {"png", "scale"}, {}, Inspect}});
}

}  // namespace

int main(int argc, char** argv) { return formats::RunTool("paltool", Main, argc, argv); }
