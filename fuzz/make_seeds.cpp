// Seed inputs for the fuzzers, made by our own packer and record builder:
// make_seeds DIR writes DIR/datafile, DIR/sprites and DIR/tiles.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
  return 0;
}
