// pcxtool: converts between indexed PNG pictures and the maze program's PCX
// pictures and raw textures, and describes a PCX file.
#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tools/formats/indexed_png.h"
#include "tools/formats/pcx.h"
#include "tools/formats/png_io.h"
#include "tools/formats/tool_support.h"

namespace {

using formats::Args;

constexpr const char* kUsage = R"(usage:
  pcxtool topcx IN.png --out OUT.PCX [--palette own|program]
      An indexed PNG as a 256-colour PCX. With "own" (the default) the PNG's
      palette goes into the file; with "program" every colour used must be the
      maze program's colour of that number, and its palette is written.
  pcxtool topng IN.PCX --out OUT.png
      The PCX as an indexed PNG with the file's palette.
  pcxtool raw IN.png --out OUT.DAT [--palette program]
      A 128 x 128 indexed PNG as a raw texture: 16384 colour numbers, row after
      row. "program" checks its colours as topcx does.
  pcxtool inspect IN.PCX
      The header, the size and the colour numbers used.
)";
// Raw() writes the pixel bytes and nothing else, so the file can't tell its own size; that is why
// other sizes are refused.
constexpr uint32_t kRawSide = 128;

// The command name serves only the error message. Zero inputs and two or more throw alike, so
// element 0 exists when it is returned.
std::string OnePath(const Args& args, const char* command) {
  if (args.Positional().size() != 1) throw std::invalid_argument(std::string(command) + " takes one input file");
  return args.Positional()[0];
}

// Without the option the answer is false. The raw command accepts "own" as well, where it simply
// means that no colours are checked.
bool WantsProgramPalette(const Args& args) {
  const std::string choice = args.Get("palette", "own");
  if (choice != "own" && choice != "program") throw std::invalid_argument("--palette is own or program, not " + choice);
  return choice == "program";
}

// The callers work on colour numbers and the palette behind them, which a true-colour PNG doesn't
// have, so such a file stops here.
formats::PngImage ReadIndexedPng(const std::string& path) {
  formats::PngImage png = formats::ReadPng(path);
  if (!png.indexed) throw std::invalid_argument(path + ": not an indexed (palette) PNG");
  return png;
}

std::string Components(const formats::Rgb& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// 8-bit PNG colours as 6-bit ones, the way the program's loader scales them.
formats::Rgb To6(const formats::Rgb& c) { return {uint8_t(c[0] >> 2), uint8_t(c[1] >> 2), uint8_t(c[2] >> 2)}; }

// Colours are compared after the cut to 6 bits, so 8-bit values that differ only in their low two
// bits count as equal: 252 and 255 both become 63. Palette entries that no pixel uses are not
// compared, and the first wrong colour met in pixel order ends the check.
void CheckProgramColours(const std::string& path, const formats::PngImage& png) {
  const formats::Palette& program = formats::MazeProgramPalette();
  // One flag per colour number, so a large picture costs at most 256 comparisons.
  std::vector<bool> checked(256, false);
  for (uint8_t index : png.indices) {
    if (checked[index]) continue;
    checked[index] = true;
    const formats::Rgb own = To6(png.palette[index]);
    if (own != program[index]) {
      throw std::invalid_argument(path + ": colour " + std::to_string(index) + " is " + Components(own) +
                                  " (6-bit), but " + Components(program[index]) + " in the maze program's palette");
    }
  }
}

// The constructor sets the size and the PNG's numbers then replace the pixels whole; both run row
// after row.
sprite_record::PixelGrid Pixels(const formats::PngImage& png) {
  sprite_record::PixelGrid grid(png.width, png.height);
  grid.pixels = png.indices;
  return grid;
}

int ToPcx(const Args& args) {
  const std::string path = OnePath(args, "topcx");
  const formats::PngImage png = ReadIndexedPng(path);
  formats::Palette palette;
  if (WantsProgramPalette(args)) {
    CheckProgramColours(path, png);
    // The whole program palette goes into the file, so numbers the picture doesn't use also get
    // the program's colours, whatever the PNG had there.
    palette = formats::MazeProgramPalette();
  } else {
    for (const formats::Rgb& c : png.palette) palette.push_back(To6(c));
  }
  formats::WriteBinaryFile(args.Need("out"), formats::EncodePcx(Pixels(png), palette));
  return 0;
}

// Puts the path before a decoder's complaint and turns it into the std::invalid_argument the other
// checks here throw. Failures to read the file itself are not PcxError and pass unchanged.
formats::PcxImage ReadPcxFile(const std::string& path) {
  try {
    return formats::DecodePcx(formats::ReadBinaryFile(path));
  } catch (const formats::PcxError& e) {
    throw std::invalid_argument(path + ": " + e.what());
  }
}

int ToPng(const Args& args) {
  const formats::PcxImage pcx = ReadPcxFile(OnePath(args, "topng"));
  std::vector<formats::Rgb> palette;
  // 6-bit components are spread to 8 bits by a factor of 4, so 63 becomes 252 and not 255. To6()
  // undoes this exactly (252 >> 2 is 63), so a picture taken through topng and topcx keeps its
  // colours.
  for (const formats::Rgb& c : pcx.palette) palette.push_back({uint8_t(c[0] * 4), uint8_t(c[1] * 4), uint8_t(c[2] * 4)});
  formats::WriteIndexedPng(args.Need("out"), pcx.pixels, palette);
  return 0;
}

int Raw(const Args& args) {
  const std::string path = OnePath(args, "raw");
  const formats::PngImage png = ReadIndexedPng(path);
  if (png.width != kRawSide || png.height != kRawSide) {
    throw std::invalid_argument(path + ": a raw texture is 128 x 128, not " + std::to_string(png.width) + " x " +
                                std::to_string(png.height));
  }
  // The palette is not stored in a raw texture, so this check is the last point where the PNG's
  // colours matter.
  if (WantsProgramPalette(args)) CheckProgramColours(path, png);
  formats::WriteBinaryFile(args.Need("out"), png.indices);
  return 0;
}

// "1, 5..9, 20": the colour numbers used, consecutive ones as ranges.
std::string UsedColours(const std::vector<bool>& used) {
  std::string text;
  for (int i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    // Finds the end of the run that starts at i. The bound is tested first, so a run reaching 255
    // never reads used[256].
    int last = i;
    while (last + 1 < 256 && used[last + 1]) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(i) + (last > i ? ".." + std::to_string(last) : "");
    // The loop's own ++i then moves past the run. With 5 to 9 used, i is 5 and last is 9, "5..9"
    // is added, and the search goes on at 10. Two neighbours also make a range, such as "3..4".
    i = last;
  }
  return text;
}

int Inspect(const Args& args) {
  const std::string path = OnePath(args, "inspect");
  const formats::PcxImage pcx = ReadPcxFile(path);
  const formats::PcxHeader& h = pcx.header;
  std::vector<bool> used(256, false);
  for (uint8_t p : pcx.pixels.pixels) used[p] = true;
  const int count = int(std::count(used.begin(), used.end(), true));
  // The palettes are compared whole, so a file with one differing entry is reported as having its
  // own palette even if no pixel uses that entry.
  std::cout << path << ": " << pcx.pixels.width << " x " << pcx.pixels.height << " pixels\n"
            << "  version " << int(h.version) << ", encoding " << int(h.encoding) << ", " << int(h.bits_per_pixel)
            << " bits per pixel, " << int(h.planes) << " plane, " << h.bytes_per_line << " bytes per line\n"
            << "  window " << h.x_min << "," << h.y_min << " .. " << h.x_max << "," << h.y_max << "\n"
            << "  palette: " << (pcx.palette == formats::MazeProgramPalette() ? "the maze program's" : "its own")
            << "\n  " << count << " colours used: " << UsedColours(used) << "\n";
  return 0;
}

int Main(int argc, char** argv) {
  // topcx and raw share the --palette option and its check; no sub-command here has a flag without
  // a value.
  return formats::RunSubCommand(argc, argv, kUsage,
                                {{"topcx", {"out", "palette"}, {}, ToPcx},
                                 {"topng", {"out"}, {}, ToPng},
                                 {"raw", {"out", "palette"}, {}, Raw},
                                 {"inspect", {}, {}, Inspect}});
}

}  // namespace

int main(int argc, char** argv) { return formats::RunTool("pcxtool", Main, argc, argv); }
