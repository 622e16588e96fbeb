// The world tables, the occupancy bitmap, the sine and cosine tables and the
// map file loader. The loader checks everything the renderer and the
// movement code take on trust (point numbers, kinds, textures, coordinates),
// so that a damaged file ends the program with a message instead of
// reaching outside a table.
#include "maze/world.h"

#include <cstring>
#include <new>
#include <string>

#include "maze/program_state.h"
#include "maze/textures.h"

namespace maze {

// Objects and walls name their points by index into Points. Obj and Walls hold pointers to
// separately allocated records, and only the slots below the matching count are filled.
WorldPoint Points[kMaxPoints];
int16_t NumOfPoints = 0;
TxtObj* Obj[kMaxTxtObjs];
int16_t NumOfTxtObjs = 0;
Wall* Walls[kMaxWalls];
int16_t NumOfWalls = 0;
Bounds MapBounds = {};
uint8_t* WallBits = nullptr;
int16_t GridSizeX = 0, GridSizeZ = 0;

namespace {

// Round(sin(d) x 256) for d = 0..90; the rest of the circle follows by
// symmetry.
constexpr int16_t kQuarterSine[91] = {
    0,   4,   9,   13,  18,  22,  27,  31,  36,  40,  44,  49,  53,  58,  62,  66,  71,  75,  79,
    83,  88,  92,  96,  100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 139, 143, 147, 150, 154,
    158, 161, 165, 168, 171, 175, 178, 181, 184, 187, 190, 193, 196, 199, 202, 204, 207, 210, 212,
    215, 217, 219, 222, 224, 226, 228, 230, 232, 234, 236, 237, 239, 241, 242, 243, 245, 246, 247,
    248, 249, 250, 251, 252, 253, 254, 254, 255, 255, 255, 256, 256, 256, 256};

// Takes d from 0 up: a negative d stays negative after the remainder and would index before the
// table. Sine(200) takes the third branch and gives -kQuarterSine[20] = -88.
constexpr int16_t Sine(int d) {
  d %= 360;
  if (d <= 90) return kQuarterSine[d];
  if (d <= 180) return kQuarterSine[180 - d];
  if (d <= 270) return int16_t(-kQuarterSine[d - 180]);
  return int16_t(-kQuarterSine[360 - d]);
}

// Since cos(d) = sin(d + 90), a phase of 90 yields the cosine table. Its last entry asks for
// Sine(449), which wraps to 89 degrees and gives 256.
constexpr std::array<int16_t, 360> BuildTable(int phase) {
  std::array<int16_t, 360> table{};
  for (int d = 0; d < 360; ++d) table[d] = Sine(d + phase);
  return table;
}

// One placement cell spans two map cells each way, so 128 placement cells and 256 map cells cover
// the same 8192 units.
constexpr int16_t kPlacementCellSize = 64;
constexpr int16_t kMapCells = 256;
constexpr int16_t kMapCellSize = 32;
constexpr int16_t kWorldLimit = kMapCells * kMapCellSize;  // 8192

}  // namespace

const std::array<int16_t, 360> CosTable = BuildTable(90);
const std::array<int16_t, 360> SinTable = BuildTable(0);

// Has to run before LoadMap and IsWallCell, which both use WallBits without testing it for null.
// Until a map is loaded, every cell inside the grid is open.
void MapGridSetUp() {
  GridSizeX = GridSizeZ = 128;
  NumOfPoints = NumOfTxtObjs = NumOfWalls = 0;
  MapBounds = {};
  WallBits = AllocateBlock(kWallBitsSize);
  std::memset(WallBits, 0, kWallBitsSize);
}

void CellToWorld(int16_t& x, int16_t& z) {
  // Cell 0 lands at (64 + 0) x 64 = 4096, the middle of the world. Cells -64..63 give 0..8128;
  // cell 64 would already be at the limit of 8192.
  x = int16_t((GridSizeX / 2 + x) * kPlacementCellSize);
  z = int16_t((GridSizeZ / 2 + z) * kPlacementCellSize);
}

int16_t AddPoint(int16_t x, int16_t z) {
  if (NumOfPoints >= kMaxPoints) FatalError("\"Points\"-table full!");
  Points[NumOfPoints] = {x, z};
  return NumOfPoints++;
}

int16_t AddObj() {
  if (NumOfTxtObjs >= kMaxTxtObjs) FatalError("\"Obj\"-table full!");
  // The record starts zeroed, which makes it a wall segment between point 0 and point 0 until the
  // caller fills it.
  Obj[NumOfTxtObjs] = new (AllocateBlock(sizeof(TxtObj))) TxtObj{};
  return NumOfTxtObjs++;
}

int16_t AddWall() {
  if (NumOfWalls < kMaxWalls) Walls[NumOfWalls++] = new (AllocateBlock(sizeof(Wall))) Wall{};
  return int16_t(NumOfWalls - 1);
}

int16_t AddTxtObj(int16_t cell_x, int16_t cell_z, uint8_t kind, uint8_t texture, int16_t phase) {
  CellToWorld(cell_x, cell_z);
  TxtObj& object = *Obj[AddObj()];
  const uint16_t point = uint16_t(AddPoint(cell_x, cell_z));
  // An object placed by cell has a single position, so both ends share one new point.
  object.PointA = object.PointB = point;
  object.TextureId = texture;
  object.Kind = kind;
  object.Phase = phase;
  return int16_t(NumOfTxtObjs - 1);
}

// Cells outside the 256 x 256 grid count as walls: nothing may leave the map.
bool IsWallCell(int16_t cx, int16_t cz) {
  if (cx < 0 || cz < 0 || cx >= kMapCells || cz >= kMapCells) return true;
  const uint8_t mask = uint8_t(1u << (cx % 8));
  // Each group of 8 columns takes 256 bytes, one per row. Cell (10, 5) is bit 2 of byte 1 x 256 +
  // 5 = 261; the last cell uses byte 8191. The range test above keeps the index inside the block.
  return (WallBits[(cx / 8) * 256 + cz] & mask) != 0;
}

bool OpenDataFile(rt::File& file, std::string_view file_name) {
  rt::Assign(file, file_name);
  rt::Reset(file);
  return rt::IOResult() == 0;
}

namespace {

// One map file being read: every read must deliver in full and every record
// must make sense, or the file is refused.
class MapReader {
 public:
  MapReader(rt::File& file, std::string_view name) : file_(file), name_(name) {}

  void Read(void* destination, uint16_t count) {
    // Starts at 0, so a read that delivers nothing fails the comparison below unless count is 0
    // too.
    uint16_t delivered = 0;
    rt::BlockRead(file_, destination, count, &delivered);
    Require(delivered == count);
  }
  int16_t ReadInt() {
    int16_t value = 0;
    Read(&value, sizeof value);
    return value;
  }
  // Closes the file before ending the program, so the checks that call this need no clean-up of
  // their own.
  void Require(bool sound) {
    if (sound) return;
    rt::IOResult();
    rt::Close(file_);
    FatalError("Map file " + name_ + " is damaged!");
  }

 private:
  rt::File& file_;
  std::string name_;
};

bool InsideWorld(const WorldPoint& p) {
  return p.x >= 0 && p.x < kWorldLimit && p.z >= 0 && p.z < kWorldLimit;
}

// With file_points never negative, the unsigned comparison also refuses numbers of 32768 and up,
// and refuses every point when the file has none.
bool IsPointOfFile(uint16_t point, int16_t file_points) { return point < uint16_t(file_points); }

// Kinds 0 and 1 draw a texture of their own size; a ball's byte is a colour.
bool TextureFitsKind(uint8_t kind, uint8_t texture) {
  if (kind == kBall) return true;
  const uint8_t wanted = kind == kWallSegment ? kWallTexture : kSpriteTexture;
  // The number is tested before it indexes SkinKinds. The textures must be loaded before the map:
  // with NumOfTxts at 0, every wall segment and sprite is refused.
  return texture < NumOfTxts && SkinKinds[texture] == wanted;
}

bool SoundObject(const TxtObj& object, int16_t file_points) {
  // Kind is tested first because TextureFitsKind treats any kind other than ball and wall segment
  // as a sprite.
  return object.Kind <= kBall && IsPointOfFile(object.PointA, file_points) &&
         IsPointOfFile(object.PointB, file_points) && TextureFitsKind(object.Kind, object.TextureId);
}

bool InsideMapGrid(int16_t cell) { return cell >= 0 && cell < kMapCells; }

bool SoundBounds(const Bounds& b) {
  return InsideMapGrid(b.MinX) && InsideMapGrid(b.MinZ) && InsideMapGrid(b.MaxX) &&
         InsideMapGrid(b.MaxZ) && b.MinX <= b.MaxX && b.MinZ <= b.MaxZ;
}

void ReadPoints(MapReader& map) {
  NumOfPoints = map.ReadInt();
  // The count must be checked before the read, which fills Points directly. At most 1024 x 4 =
  // 4096 bytes are asked for, so the 16-bit size cannot overflow.
  map.Require(NumOfPoints >= 0 && NumOfPoints <= kMaxPoints);
  map.Read(Points, uint16_t(NumOfPoints * sizeof(WorldPoint)));
  for (int16_t i = 0; i < NumOfPoints; ++i) map.Require(InsideWorld(Points[i]));
}

// Runs after ReadPoints, as each record is checked against NumOfPoints. A count of zero or less
// reads no records.
void ReadObjects(MapReader& map) {
  const int16_t count = map.ReadInt();
  for (int16_t i = 0; i < count; ++i) {
    TxtObj& object = *Obj[AddObj()];
    map.Read(&object, sizeof object);
    map.Require(SoundObject(object, NumOfPoints));
  }
}

void ReadWalls(MapReader& map) {
  const int16_t count = map.ReadInt();
  for (int16_t i = 0; i < count; ++i) {
    // Past 128 walls AddWall keeps returning 127, so further records overwrite the last wall, yet
    // each is still read and the bounds that follow stay in step.
    Wall& wall = *Walls[AddWall()];
    map.Read(&wall, sizeof wall);
    map.Require(IsPointOfFile(wall.PointA, NumOfPoints) && IsPointOfFile(wall.PointB, NumOfPoints));
  }
}

void ReadBoundsAndBits(MapReader& map) {
  MapBounds.MinX = map.ReadInt();
  MapBounds.MinZ = map.ReadInt();
  MapBounds.MaxX = map.ReadInt();
  MapBounds.MaxZ = map.ReadInt();
  map.Require(SoundBounds(MapBounds));
  // Any bit pattern is a valid occupancy map, so only the length is checked.
  map.Read(WallBits, kWallBitsSize);
}

}  // namespace

// The four sections are read in file order with no seeking. Failures end the program, so a return
// is always true.
bool LoadMap(std::string_view file_name) {
  rt::File file;
  if (!OpenDataFile(file, file_name))
    FatalError("Cannot load file " + std::string(file_name) + "!");
  MapReader map(file, file_name);
  ReadPoints(map);
  ReadObjects(map);
  ReadWalls(map);
  ReadBoundsAndBits(map);
  rt::Close(file);
  return true;
}

}  // namespace maze
