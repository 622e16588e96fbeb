// Seed inputs for the fuzzers, made by our own packer and record builder:
// make_seeds DIR writes DIR/datafile, DIR/sprites, DIR/tiles, DIR/maze_map
// and DIR/maze_pcx.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/maze/foundations_files.h"
#include "tools/common/sprite_record.h"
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
  MazeMapSeeds(root / "maze_map");
  MazePcxSeeds(root / "maze_pcx");
  return 0;
}
