// The maze world: the tables of points, textured objects and occluding
// walls that the renderer walks every frame, the occupancy bitmap that
// blocks movement, the sine and cosine tables, and the map file that fills
// the tables at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/runtime/runtime.h"

namespace maze {

constexpr int16_t kMaxPoints = 1024;
constexpr int16_t kMaxTxtObjs = 1024;
constexpr int16_t kMaxWalls = 128;
constexpr uint16_t kWallBitsSize = 8192;

enum TxtObjKind : uint8_t { kWallSegment = 0, kSprite = 1, kBall = 2 };

struct WorldPoint {
  int16_t x, z;
};

// A textured object, 12 bytes as in the map file.
struct TxtObj {
  int32_t DepthKey;
  uint16_t PointA;
  uint16_t PointB;
  uint8_t TextureId;  // kinds 0 and 1: texture number; kind 2: ball colour
  uint8_t Kind;
  int16_t Phase;
};
static_assert(sizeof(TxtObj) == 12);

// An occluder, 8 bytes as in the map file; never drawn.
struct Wall {
  int32_t DepthKey;
  uint16_t PointA;
  uint16_t PointB;
};
static_assert(sizeof(Wall) == 8);

struct Bounds {
  int16_t MinX, MinZ, MaxX, MaxZ;  // map cells
};

extern WorldPoint Points[kMaxPoints];
extern int16_t NumOfPoints;
extern TxtObj* Obj[kMaxTxtObjs];
extern int16_t NumOfTxtObjs;
extern Wall* Walls[kMaxWalls];
extern int16_t NumOfWalls;
extern Bounds MapBounds;
extern uint8_t* WallBits;  // 8192 bytes: 32 groups of 8 columns x 256 rows
extern int16_t GridSizeX, GridSizeZ;
extern int16_t NumOfTxts;  // owned by the textures unit

// Entry d: the nearest integer to cos(d) x 256 and sin(d) x 256.
extern const std::array<int16_t, 360> CosTable;
extern const std::array<int16_t, 360> SinTable;

// Unit set-up: the grid sizes and a zeroed occupancy bitmap.
void MapGridSetUp();

// Placement cell (64 x 64 units, offset by half the grid) to world units.
void CellToWorld(int16_t& x, int16_t& z);
int16_t AddPoint(int16_t x, int16_t z);
int16_t AddObj();
// With 128 walls present, returns 127 and allocates nothing.
int16_t AddWall();
int16_t AddTxtObj(int16_t cell_x, int16_t cell_z, uint8_t kind,
                  uint8_t texture, int16_t phase);
// Cells outside the 256 x 256 grid are blocked, so nothing leaves the map.
bool IsWallCell(int16_t cx, int16_t cz);
// Fatal "Cannot load file NAME!" when the file cannot be opened, and "Map
// file NAME is damaged!" when it ends early or names points, kinds,
// textures or cells the renderer cannot take.
bool LoadMap(std::string_view file_name);

// Binds and opens an existing data file for reading; true on I/O result 0.
bool OpenDataFile(rt::File& file, std::string_view file_name);

}  // namespace maze
