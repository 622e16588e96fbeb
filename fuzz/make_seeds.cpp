// Seed inputs for the fuzzers, made by our own packer, record, font and
// palette builders (the fonts and palettes from the sources in assets/, as
// the asset build makes them): make_seeds DIR writes DIR/datafile,
// DIR/sprites, DIR/tiles, DIR/font, DIR/palette, DIR/maze_map, DIR/maze_pcx,
// DIR/input_script and DIR/options.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/maze/foundations_files.h"
#include "tools/common/sprite_record.h"
#include "tools/fonttool/font_source.h"
#include "tools/formats/font_file.h"
#include "tools/formats/palette.h"
#include "tools/formats/pixel_art.h"
#include "tools/formats/tool_support.h"
#include "tools/huc/huc_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes Append(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Record(uint32_t w, uint32_t h) {
  sprite_record::PixelGrid g(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) g.At(x, y) = static_cast<uint8_t>((x * x + y) % 7 == 0 ? 0 : 16 + (x + y) % 20);
  return sprite_record::BuildRecord(g);
}

// A library in the three ways the loaders meet one.
std::vector<Bytes> Libraries(const std::vector<Bytes>& records) {
  Bytes plain, members;
  for (const Bytes& r : records) {
    plain = Append(plain, r);
    members = Append(members, huc::PackMember(r));
  }
  return {plain, members, huc::PackCompressedMember(plain)};
}

void Write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
}

void DataFileSeeds(const fs::path& dir) {
  const Bytes worked = {0x48, 0x55, 0x43, 0x04, 0, 0, 0, 0x66, 0, 0, 0, 0x26, 0xD8};
  Bytes escapes;
  for (int len : {1, 2, 3, 256, 300}) escapes.insert(escapes.end(), len, 0x1B), escapes.push_back(7);
  Bytes text(700);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("sprite engine "[i % 14]);
  Write(dir, "worked", worked);
  Write(dir, "escapes", huc::PackCompressedMember(escapes));
  Write(dir, "members", Append(Append(huc::PackCompressedMember(text), worked), huc::PackMember(Record(8, 8))));
  Write(dir, "empty-member", huc::PackCompressedMember({}));
}

void LoaderSeeds(const fs::path& dir, uint8_t first, const std::vector<std::vector<Bytes>>& sets) {
  int i = 0;
  for (const auto& records : sets)
    for (const Bytes& lib : Libraries(records)) Write(dir, "lib" + std::to_string(i++), Append({first}, lib));
}

void Write(const fs::path& dir, const std::string& name, const std::string& bytes) {
  Write(dir, name, Bytes(bytes.begin(), bytes.end()));
}

std::string SourceText(const std::string& relative_path) {
  return formats::ReadTextFile(std::string(DOSPC_SOURCE_DIR) + "/" + relative_path);
}

// Three bytes pick the direction, paper and page, and the position of the
// text drawn; the font file follows.
Bytes FontSeed(uint8_t how, int8_t x, int8_t y, const formats::Font& font, bool compress) {
  return Append({how, uint8_t(x), uint8_t(y)}, formats::AsDataFile(formats::EncodeFont(font), compress));
}

// The built-in font, the fire font's strokes (with a width table) and the
// fire font itself as the asset build makes it, besides the built-in font
// set alight (a colour font without a width table).
void FontSeeds(const fs::path& dir) {
  const std::vector<uint8_t> ramp = {16, 17, 18, 19, 20, 21, 22, 23};
  const formats::Font builtin = formats::BuiltinFont();
  const formats::Font strokes = fonttool::FontFromArt(SourceText("assets/novapeek/fire_font.txt"));
  Write(dir, "builtin", FontSeed(0, 10, 20, builtin, false));
  Write(dir, "strokes-vertical-paper", FontSeed(1 | 2 | 1 << 2, 100, -5, strokes, false));
  Write(dir, "fire", FontSeed(2 << 2, -3, 90, fonttool::FireFont(strokes, ramp), true));
  Write(dir, "builtin-fire", FontSeed(2 | 3 << 2, 60, 40, fonttool::FireFont(builtin, ramp), false));
}

// The first byte is the first colour; the palette file follows.
Bytes PaletteSeed(uint8_t start, const formats::Palette& palette, bool compress) {
  return Append({start}, formats::AsDataFile(formats::EncodePalette(palette), compress));
}

void PaletteSeeds(const fs::path& dir) {
  const formats::Palette fire = formats::ParsePaletteText(SourceText("assets/novapeek/fire_pal.txt"), 6);
  const formats::Palette standard = formats::ParsePaletteText(SourceText("assets/ghostjump/standard_pal.txt"), 6);
  Write(dir, "fire", PaletteSeed(0, fire, false));
  Write(dir, "standard-packed", PaletteSeed(0, standard, true));
  Write(dir, "ramp-at-16", PaletteSeed(16, formats::ParsePaletteText("ramp 8 63 63 63 40 0 0", 6), false));
  Write(dir, "last-colour", PaletteSeed(255, {{63, 0, 0}}, false));
}

// Every kind of event, comments, blank lines and ';' between events.
void InputScriptSeeds(const fs::path& dir) {
  Write(dir, "keys", std::string("# start, then walk\n\n500 tap ENTER\n1200 down UP\n1800.5 up UP\n"
                                 "2000 down LSHIFT; 2000 tap KP5; 2100 up LSHIFT\n3000 quit\n"));
  Write(dir, "type", std::string("100 type Hello, World! ~ 42\n4000 tap F10\n"));
  Write(dir, "mouse", std::string("10 mouse 5 -3\n20 button left down\n30.000001 button left up\n"
                                  "40 mouse -32767 32767\n50 button right down\n60 button right up\n"));
}

// The arguments of a command, NUL between them; the first byte picks dospc,
// whose first argument after the options is the program file.
std::string OptionsSeed(bool dospc, const std::vector<std::string>& args) {
  std::string seed(1, char(dospc));
  for (size_t i = 0; i < args.size(); ++i) seed += (i ? std::string(1, '\0') : "") + args[i];
  return seed;
}

void OptionsSeeds(const fs::path& dir) {
  Write(dir, "dospc", OptionsSeed(true, {"--frontend=headless", "--shot=100,2500", "--shot-scale=3",
                                         "--until=5000", "--ems=none", "TESTPAT.EXE", "ARG"}));
  Write(dir, "vaultrun", OptionsSeed(false, {"--frontend=headless", "--keys=500 tap ENTER; 900 quit",
                                             "--cpu=386", "--cpu-mhz=4.77", "--memory=512", "--", "--level"}));
  Write(dir, "novapeek", OptionsSeed(false, {"--shots=all", "--shot-dir=out", "--sound-log=s.txt", "--wav=s.wav",
                                             "--ems=fail-alloc", "--no-mouse", "--dir=data", "--scale=integer"}));
  Write(dir, "help", OptionsSeed(true, {"-h", "--input=script.txt", "--ems=2048"}));
}

void MazeMapSeeds(const fs::path& dir) {
  mazefiles::MapFile room = mazefiles::SmallRoom();
  Write(dir, "room", room.Bytes());
  mazefiles::MapFile corridor;  // 129 walls: the last record overwrites wall 127
  for (int i = 0; i < 130; ++i) corridor.points.push_back({32 * i, 4096});
  for (int i = 0; i < 129; ++i) corridor.walls.push_back({i, i + 1});
  Write(dir, "corridor", corridor.Bytes());
  Write(dir, "empty", mazefiles::MapFile{}.Bytes());
}

// The first three bytes pick the target and the position.
std::string PcxSeed(uint8_t target, int8_t x, int8_t y, const std::string& picture) {
  return std::string{char(target), char(x), char(y)} + picture;
}

void MazePcxSeeds(const fs::path& dir) {
  std::vector<uint8_t> pixels(48 * 64), palette(768);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i / 48 % 3 == 0 ? 0xC7 : i % 48 / 5);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i);
  const std::string ghost = mazefiles::Pcx(48, 64, mazefiles::PcxEncode(pixels), palette);
  Write(dir, "ghost", PcxSeed(1, 0, 0, ghost));
  Write(dir, "wall-offset", PcxSeed(0, 112, -8, ghost));
  Write(dir, "screen", PcxSeed(2, 96, 42, ghost));
  Write(dir, "runs", PcxSeed(0, 0, 0, mazefiles::Pcx(130, 2, "\xC0\x05\xFF\x01\xFF\x02\xFF\x03")));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  DataFileSeeds(root / "datafile");
  LoaderSeeds(root / "sprites", 10, {{Record(8, 8)}, {Record(20, 10), Record(3, 30), Record(64, 64)}});
  LoaderSeeds(root / "tiles", 250, {{Record(32, 32)}, {Record(64, 16), Record(16, 16)}});
  FontSeeds(root / "font");
  PaletteSeeds(root / "palette");
  MazeMapSeeds(root / "maze_map");
  MazePcxSeeds(root / "maze_pcx");
  InputScriptSeeds(root / "input_script");
  OptionsSeeds(root / "options");
  return 0;
}
