// Builders of the maze's data files for tests and fuzz seeds: map files
// and 8-bit PCX pictures, written byte for byte as the loaders read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mazefiles {

inline void PutWord(std::string& out, int value) {
  out += char(value & 0xFF);
  out += char((value >> 8) & 0xFF);
}

struct MapObject {
  int point_a, point_b, texture, kind, phase;
};
struct MapWall {
  int point_a, point_b;
};

// A map file: counts default to the lengths of the lists, and may be set
// apart from them to describe a damaged file.
struct MapFile {
  std::vector<std::pair<int, int>> points;
  std::vector<MapObject> objects;
  std::vector<MapWall> walls;
  int bounds[4] = {0, 0, 255, 255};
  std::vector<uint8_t> wall_bits = std::vector<uint8_t>(8192, 0);
  int point_count = -1, object_count = -1, wall_count = -1;  // -1: the list's length

  std::string Bytes() const {
    std::string out;
    PutWord(out, point_count == -1 ? int(points.size()) : point_count);
    for (auto [x, z] : points) {
      PutWord(out, x);
      PutWord(out, z);
    }
    PutWord(out, object_count == -1 ? int(objects.size()) : object_count);
    for (const MapObject& o : objects) {
      out += std::string(4, '\x55');  // depth key: ignored by the loader
      PutWord(out, o.point_a);
      PutWord(out, o.point_b);
      out += char(o.texture);
      out += char(o.kind);
      PutWord(out, o.phase);
    }
    PutWord(out, wall_count == -1 ? int(walls.size()) : wall_count);
    for (const MapWall& w : walls) {
      out += std::string(4, '\x55');
      PutWord(out, w.point_a);
      PutWord(out, w.point_b);
    }
    for (int b : bounds) PutWord(out, b);
    out.append(wall_bits.begin(), wall_bits.end());
    return out;
  }
};

// A small valid map: a square room of four points, its four walls as wall
// segments of texture 0, a sprite of texture 12 and a ball.
inline MapFile SmallRoom() {
  MapFile map;
  map.points = {{4096, 4096}, {4352, 4096}, {4352, 4352}, {4096, 4352}};
  map.objects = {{0, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {2, 3, 0, 0, 0}, {3, 0, 1, 0, 0},
                 {2, 2, 12, 1, 0}, {1, 1, 191, 2, 45}};
  map.walls = {{0, 1}, {2, 3}};
  map.bounds[0] = 120, map.bounds[1] = 120, map.bounds[2] = 140, map.bounds[3] = 140;
  map.wall_bits[128 / 8 * 256 + 128] = 0x01;
  return map;
}

// An 8-bit PCX: the header fields the loader reads, `encoded` as the
// pixel data, and a 769-byte palette when `palette` is not empty.
inline std::string Pcx(int width, int height, const std::string& encoded,
                       const std::vector<uint8_t>& palette = {}, int bits = 8) {
  std::string out(128, '\0');
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = char(bits);
  auto put = [&](size_t at, int value) {
    out[at] = char(value & 0xFF);
    out[at + 1] = char((value >> 8) & 0xFF);
  };
  put(4, 0);
  put(6, 0);
  put(8, width - 1);
  put(10, height - 1);
  put(66, width);  // bytes per line: not consulted
  out[65] = 1;     // planes: not consulted
  out += encoded;
  if (!palette.empty()) {
    out += char(12);
    out.append(palette.begin(), palette.end());
  }
  return out;
}

// Run-length encodes rows as a PCX writer does: runs of up to 63, and any
// byte with its two top bits set as a run of one.
inline std::string PcxEncode(const std::vector<uint8_t>& pixels) {
  std::string out;
  for (size_t i = 0; i < pixels.size();) {
    size_t run = 1;
    while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 63) ++run;
    if (run > 1 || (pixels[i] & 0xC0) == 0xC0) out += char(0xC0 | run);
    out += char(pixels[i]);
    i += run;
  }
  return out;
}

}  // namespace mazefiles
