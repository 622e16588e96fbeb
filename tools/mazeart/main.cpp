// mazeart: paints the maze program's textures and pictures from recipes and
// writes them as PCX files or raw textures, and draws contact sheets of them.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tools/formats/pcx.h"
#include "tools/formats/tool_support.h"
#include "tools/mazeart/dither.h"
#include "tools/mazeart/painters.h"
#include "tools/mazeart/sheet.h"

namespace {

using formats::Args;
using mazeart::Canvas;
using mazeart::Recipe;

constexpr const char* kUsage = R"(usage:
  mazeart make RECIPE --out FILE
      Paints the picture the recipe describes ("make wall", "marble",
      "mandelbrot", "mural", "clock", "logo", "ghost", "title" or "wait") and
      writes it: FILE ending in .DAT as a raw texture (128 x 128 colour
      numbers), any other as a 256-colour PCX.
  mazeart sheet FILE... --out PNG [--scale N]
      A contact sheet of PCX files and raw textures, each N times (2) its size.
)";

struct Painter {
  const char* kind;
  Canvas (*paint)(const Recipe&);
  int first_colour;  // the sprite keeps colour 0 for its transparent pixels
};

// The "wait" kind is not in this table because its painter also fills a palette and so has another
// signature; Paint handles it first.
constexpr Painter kPainters[] = {
    {"wall", mazeart::PaintWall, 0},         {"marble", mazeart::PaintMarble, 0},
    {"mandelbrot", mazeart::PaintMandelbrot, 0}, {"mural", mazeart::PaintMural, 0},
    {"clock", mazeart::PaintClock, 0},       {"logo", mazeart::PaintLogo, 0},
    {"ghost", mazeart::PaintGhost, 1},       {"title", mazeart::PaintTitle, 0},
};

// The comparison ignores case, so "wall.dat" counts as raw too. The lambda takes an unsigned char
// because toupper is undefined for negative values.
bool IsRaw(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::toupper(c); });
  return extension == ".DAT";
}

// The picture's colour numbers and the palette they are drawn in.
std::pair<sprite_record::PixelGrid, formats::Palette> Paint(const Recipe& recipe) {
  const std::string kind = recipe.Kind();
  if (kind == "wait") {
    formats::Palette own;
    const Canvas canvas = mazeart::PaintWait(recipe, own);
    // The check follows the painting because the painter is what reads the recipe's settings.
    recipe.CheckAllUsed();
    // PaintWait must have filled the palette by now, since the Ditherer copies its colours when
    // constructed. Colour 0 is left out of the mixes and appears only where the painter fixed it.
    mazeart::Ditherer ditherer(own, 1, int(own.size()) - 1);
    return {mazeart::Dither(canvas, ditherer), own};
  }
  for (const Painter& p : kPainters) {
    if (kind != p.kind) continue;
    const Canvas canvas = p.paint(recipe);
    recipe.CheckAllUsed();
    // For the ghost the mixes start at colour 1, so no dithered pixel of the body or outline can
    // turn into the transparent colour 0.
    mazeart::Ditherer ditherer(formats::MazeProgramPalette(), p.first_colour, 255);
    return {mazeart::Dither(canvas, ditherer), formats::MazeProgramPalette()};
  }
  throw std::invalid_argument(recipe.path() + ": no painter makes \"" + kind + "\"");
}

int Make(const Args& args) {
  if (args.Positional().size() != 1) throw std::invalid_argument("make takes one recipe");
  const std::string out = args.Need("out");
  // Painting finishes before anything is written, so a recipe that throws leaves the output file
  // as it was.
  const auto [pixels, palette] = Paint(Recipe::Load(args.Positional()[0]));
  if (!IsRaw(out)) {
    formats::WriteBinaryFile(out, formats::EncodePcx(pixels, palette));
    return 0;
  }
  // A raw texture holds nothing but its pixel bytes, with no width or height, so other sizes have
  // to be refused here.
  if (pixels.width != mazeart::kWallSide || pixels.height != mazeart::kWallSide) {
    throw std::invalid_argument(out + ": a raw texture is 128 x 128, the recipe paints " + std::to_string(pixels.width) +
                                " x " + std::to_string(pixels.height));
  }
  formats::WriteBinaryFile(out, pixels.pixels);
  return 0;
}

int Sheet(const Args& args) {
  if (args.Positional().empty()) throw std::invalid_argument("sheet takes one or more pictures");
  // The scale defaults to 2 and ranges from 1 to 8.
  const int scale = args.Number("scale", 2, 1, 8);
  formats::WritePng(args.Need("out"), mazeart::ContactSheet(args.Positional(), scale));
  return 0;
}

int Main(int argc, char** argv) {
  // Ties each sub-command's name and options to the function that runs it; a new sub-command also
  // needs its lines in kUsage.
  return formats::RunSubCommand(argc, argv, kUsage,
                                {{"make", {"out"}, {}, Make}, {"sheet", {"out", "scale"}, {}, Sheet}});
}

}  // namespace

int main(int argc, char** argv) { return formats::RunTool("mazeart", Main, argc, argv); }
