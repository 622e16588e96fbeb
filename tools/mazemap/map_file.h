// The maze map file of vaultrun: the world points, the textured objects, the
// occluding walls, the map-screen bounds and the occupancy bitmap, back to
// back and little-endian, with no header.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace mazemap {

// World units per map cell (the occupancy grid) and per placement cell (the
// cells the program puts things in, and the cells of our drawings).
constexpr int kMapCell = 32;
constexpr int kPlacementCell = 64;
constexpr int kMapCells = 256;  // map cells in x and in z
constexpr int kWorldSize = kMapCells * kMapCell;
constexpr size_t kWallBitsSize = 8192;

// Sizes of the table capacities the program loads the file into.
constexpr int kTableCapacity = 1024;  // points, and objects
constexpr int kWallCapacity = 128;

enum class Kind : uint8_t { kWallSegment = 0, kSprite = 1, kBall = 2 };

struct Point {
  int16_t x = 0, z = 0;
  bool operator==(const Point&) const = default;
};

// A textured object. The file's depth key is recomputed by the program every
// frame, so it is not kept here (and written as 0).
struct TxtObj {
  uint16_t a = 0, b = 0;  // point numbers; b == a for sprites and balls
  uint8_t texture = 0;    // texture number, or the palette colour of a ball
  Kind kind = Kind::kWallSegment;
  int16_t phase = 0;  // bobbing angle of a ball
};

// An occluder: objects farther than both its ends and seen inside its span
// are not drawn. It works from the side on which `a` is seen on the left.
struct Occluder {
  uint16_t a = 0, b = 0;
};

struct Bounds {
  int16_t min_x = 0, min_z = 0, max_x = 0, max_z = 0;  // map cells
};

struct MapFile {
  std::vector<Point> points;
  std::vector<TxtObj> objects;
  std::vector<Occluder> walls;
  Bounds bounds;
  // Map cell (cx, cz) is bit (cx mod 8) of byte (cx div 8) x 256 + cz.
  std::array<uint8_t, kWallBitsSize> wall_bits{};

  bool Blocked(int cx, int cz) const;  // false outside the grid
  void Block(int cx, int cz);          // cx, cz in 0..255
};

// Where the bit of a map cell lives in the occupancy bitmap.
struct WallBit {
  size_t byte;
  uint8_t mask;
};
WallBit WallBitOf(int cx, int cz);

// Placement cell c starts at world coordinate (64 + c) x 64, in x and in z:
// the program offsets placement cells by half its grid size of 128.
constexpr int kPlacementOffset = 64;
constexpr int PlacementToWorld(int c) { return (kPlacementOffset + c) * kPlacementCell; }
constexpr int PlacementToMapCell(int c) { return PlacementToWorld(c) / kMapCell; }

class MapFileError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

std::vector<uint8_t> EncodeMap(const MapFile& map);

// Reads a whole map file. Throws MapFileError naming what is wrong when the
// file is short or longer than its tables, a count is negative or beyond the
// program's tables, an object or occluder names a point beyond the points
// table, a kind is not 0..2, or the bounds leave the grid or are reversed.
MapFile DecodeMap(std::span<const uint8_t> bytes);

}  // namespace mazemap
