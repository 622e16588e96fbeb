/*
 * Converts a MapFile to and from its byte layout. EncodeMap and DecodeMap walk the same sequence
 * of points, objects, occluders, bounds and bitmap, so a change to one must be mirrored in the
 * other and in the record sizes. Decoding checks as it goes: a count is validated, the bytes for
 * its table are confirmed present, and only then are records read. Points come first, which lets
 * every later reference be tested against their number.
 */
#include "tools/mazemap/map_file.h"

#include <string>

namespace mazemap {

namespace {

constexpr size_t kPointBytes = 4;
// Four skipped bytes, two point numbers of 2 bytes, texture and kind of 1 byte each, and a 2-byte
// phase.
constexpr size_t kObjectBytes = 12;
constexpr size_t kWallBytes = 8;
constexpr size_t kBoundsBytes = 8;

// The read methods do no bounds checks of their own. Callers ask Need for a whole block first and
// then read no more than that.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Makes sure `n` more bytes are there for `what`.
  void Need(size_t n, const std::string& what) const {
    // Comparing with what is left avoids the overflow that at_ + n could have. The subtraction
    // cannot wrap as long as each read is covered by an earlier Need.
    if (bytes_.size() - at_ < n) {
      throw MapFileError("the file ends in " + what + " (" + std::to_string(n) + " bytes needed at offset " +
                         std::to_string(at_) + ", " + std::to_string(bytes_.size() - at_) + " left)");
    }
  }
  uint8_t U8() { return bytes_[at_++]; }
  uint16_t U16() {
    // Low byte first: 0x34 then 0x12 gives 0x1234.
    const uint16_t v = uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return v;
  }
  int16_t S16() { return int16_t(U16()); }
  void Skip(size_t n) { at_ += n; }
  size_t Left() const { return bytes_.size() - at_; }
  size_t Offset() const { return at_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

class Writer {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  void S16(int16_t v) { U16(uint16_t(v)); }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  std::vector<uint8_t> bytes;
};

// Counts are signed, so the bytes FF FF read as -1 and are refused before any table is resized.
int ReadCount(Reader& in, const std::string& table, int capacity) {
  in.Need(2, "the count of " + table);
  const int count = in.S16();
  if (count < 0 || count > capacity) {
    throw MapFileError("the count of " + table + " is " + std::to_string(count) + ", not 0.." +
                       std::to_string(capacity));
  }
  return count;
}

void CheckPoint(const std::string& owner, uint16_t point, size_t num_points) {
  if (point >= num_points) {
    throw MapFileError(owner + " refers to point " + std::to_string(point) + ", but there are only " +
                       std::to_string(num_points) + " points");
  }
}

void CheckBounds(const Bounds& b) {
  auto in_grid = [](int v) { return v >= 0 && v < kMapCells; };
  // Equal minimum and maximum are accepted, since the bounds are inclusive and then describe a
  // single row or column.
  if (!in_grid(b.min_x) || !in_grid(b.min_z) || !in_grid(b.max_x) || !in_grid(b.max_z) || b.min_x > b.max_x ||
      b.min_z > b.max_z) {
    throw MapFileError("the map bounds (" + std::to_string(b.min_x) + ", " + std::to_string(b.min_z) + ")-(" +
                       std::to_string(b.max_x) + ", " + std::to_string(b.max_z) +
                       ") are not an ordered rectangle of map cells 0..255");
  }
}

}  // namespace

// Map cell (10, 5) is bit 2 of byte 1 * 256 + 5 = 261, so the mask is 4. The coordinates must be
// within 0..255; Blocked tests this first, while Block leaves it to its caller.
WallBit WallBitOf(int cx, int cz) {
  return {size_t(cx / 8) * kMapCells + size_t(cz), uint8_t(1u << (cx % 8))};
}

bool MapFile::Blocked(int cx, int cz) const {
  if (cx < 0 || cz < 0 || cx >= kMapCells || cz >= kMapCells) return false;
  const WallBit bit = WallBitOf(cx, cz);
  return (wall_bits[bit.byte] & bit.mask) != 0;
}

void MapFile::Block(int cx, int cz) {
  const WallBit bit = WallBitOf(cx, cz);
  wall_bits[bit.byte] |= bit.mask;
}

// Does no checking. Counts are stored in 16 signed bits, and DecodeMap refuses tables beyond the
// program's capacities, so the caller has to keep within them.
std::vector<uint8_t> EncodeMap(const MapFile& map) {
  Writer out;
  out.S16(int16_t(map.points.size()));
  for (const Point& p : map.points) {
    out.S16(p.x);
    out.S16(p.z);
  }
  out.S16(int16_t(map.objects.size()));
  for (const TxtObj& o : map.objects) {
    out.Zeros(4);
    out.U16(o.a);
    out.U16(o.b);
    out.U8(o.texture);
    out.U8(uint8_t(o.kind));
    out.S16(o.phase);
  }
  out.S16(int16_t(map.walls.size()));
  for (const Occluder& w : map.walls) {
    out.Zeros(4);
    out.U16(w.a);
    out.U16(w.b);
  }
  for (int16_t v : {map.bounds.min_x, map.bounds.min_z, map.bounds.max_x, map.bounds.max_z}) out.S16(v);
  out.bytes.insert(out.bytes.end(), map.wall_bits.begin(), map.wall_bits.end());
  return std::move(out.bytes);
}

MapFile DecodeMap(std::span<const uint8_t> bytes) {
  Reader in(bytes);
  MapFile map;
  map.points.resize(size_t(ReadCount(in, "points", kTableCapacity)));
  in.Need(map.points.size() * kPointBytes, "the points");
  for (Point& p : map.points) {
    p.x = in.S16();
    p.z = in.S16();
  }
  map.objects.resize(size_t(ReadCount(in, "objects", kTableCapacity)));
  in.Need(map.objects.size() * kObjectBytes, "the objects");
  for (size_t i = 0; i < map.objects.size(); ++i) {
    TxtObj& o = map.objects[i];
    in.Skip(4);
    o.a = in.U16();
    o.b = in.U16();
    o.texture = in.U8();
    const uint8_t kind = in.U8();
    o.phase = in.S16();
    const std::string name = "object " + std::to_string(i);
    // The raw byte is tested before the cast, so a Kind never holds a value without a name.
    if (kind > uint8_t(Kind::kBall)) throw MapFileError(name + " has kind " + std::to_string(kind) + ", not 0..2");
    o.kind = Kind(kind);
    CheckPoint(name, o.a, map.points.size());
    CheckPoint(name, o.b, map.points.size());
  }
  map.walls.resize(size_t(ReadCount(in, "occluders", kWallCapacity)));
  in.Need(map.walls.size() * kWallBytes, "the occluders");
  for (size_t i = 0; i < map.walls.size(); ++i) {
    in.Skip(4);
    map.walls[i].a = in.U16();
    map.walls[i].b = in.U16();
    const std::string name = "occluder " + std::to_string(i);
    CheckPoint(name, map.walls[i].a, map.points.size());
    CheckPoint(name, map.walls[i].b, map.points.size());
  }
  in.Need(kBoundsBytes, "the map bounds");
  // A braced list is evaluated left to right, so the four reads land in file order. As arguments
  // of an ordinary function call their order would not be fixed.
  map.bounds = {in.S16(), in.S16(), in.S16(), in.S16()};
  CheckBounds(map.bounds);
  in.Need(kWallBitsSize, "the occupancy bitmap");
  for (uint8_t& b : map.wall_bits) b = in.U8();
  // With no header to identify the format, leftover bytes are a sign that the counts do not fit
  // the file.
  if (in.Left() != 0) {
    throw MapFileError("the file goes on for " + std::to_string(in.Left()) + " bytes after its occupancy bitmap");
  }
  return map;
}

}  // namespace mazemap
