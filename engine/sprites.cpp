#include "engine/sprites.h"

#include <array>
#include <cstring>

#include "engine/datafile.h"
#include "engine/engine_state.h"
#include "engine/resource_files.h"
#include "engine/sprite_facts.h"
#include "engine/sprite_layout.h"
#include "engine/video.h"
#include "platform/runtime/runtime.h"

namespace engine {
namespace {

constexpr uint8_t kErrorMemory = 1, kErrorIo = 2, kErrorSpriteNumber = 3, kErrorSpriteFile = 4,
                  kErrorTileFile = 9, kErrorTileNumber = 10, kErrorSpriteLoadNumber = 14;

using sprite_layout::kHeaderSize;
constexpr int kTileSize = 16;
constexpr int kLastTile = 255;
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint8_t kMapMask = 2;

using Header = std::array<uint8_t, kHeaderSize>;

// The header fields the loaders use.
struct RecordLayout {
  std::array<uint16_t, 4> plane_offset;
  uint16_t row_bytes, height, size;
  uint16_t row_first, row_last, column_first, column_last;
  bool has_signature;

  explicit RecordLayout(const Header& h) : RecordLayout(sprite_layout::RecordView(h.data())) {}
  explicit RecordLayout(const sprite_layout::RecordView& r)
      : plane_offset{r.PlaneOffset(0), r.PlaneOffset(1), r.PlaneOffset(2), r.PlaneOffset(3)},
        row_bytes(r.RowBytes()),
        height(r.Height()),
        size(r.RecordSize()),
        row_first(r.RowFirstAt()),
        row_last(r.RowLastAt()),
        column_first(r.ColumnFirstAt()),
        column_last(r.ColumnLastAt()),
        has_signature(r.HasSignature()) {}

  // Every table and plane block lies inside the record, so nothing that
  // reads the record by its offsets can pass its end.
  bool FitsInside() const {
    if (size < kHeaderSize || size > sprite_layout::kMaxRecordSize) return false;
    auto inside = [&](uint32_t offset, uint32_t length) { return offset + length <= size; };
    const uint32_t plane = uint32_t{row_bytes} * height;
    for (uint16_t offset : plane_offset)
      if (!inside(offset, plane)) return false;
    return inside(row_first, 2u * height) && inside(row_last, 2u * height) &&
           inside(column_first, 8u * row_bytes) && inside(column_last, 8u * row_bytes);
  }
};

// One load: the file record and the error reporting every loader shares.
class LibraryReader {
 public:
  explicit LibraryReader(std::string_view name) {
    OpenResolved(df_, name);
    opened_ = !Failed();
  }
  ~LibraryReader() {
    if (opened_) CloseDataFile(df_);
  }
  bool opened() const { return opened_; }
  bool AtEnd() { return EndOfDataFile(df_); }

  // Reads `count` bytes; false (with error 2) when the read failed.
  bool Read(void* dest, uint16_t count) {
    ReadDataBytes(df_, dest, count);
    return !Failed();
  }
  // After each record: a plain member hands over at every record, a
  // compressed one when its data is used up.
  void NextRecord() {
    if (!EndOfDataFile(df_) && (!df_.Compressed || EndOfMemberData(df_))) StartNextMember(df_);
  }

 private:
  bool Failed() {
    if (!ReadFailed()) return false;
    EngineError = kErrorIo;
    DataFileStatus = 0;
    return true;
  }

  DataFile df_;
  bool opened_ = false;
};

// Reads one record under sprite number n; false when loading must stop.
bool LoadSpriteRecord(LibraryReader& lib, uint16_t n) {
  Header header;
  if (!lib.Read(header.data(), kHeaderSize)) return false;
  const RecordLayout layout(header);
  if (!layout.has_signature || !layout.FitsInside()) {
    EngineError = kErrorSpriteFile;
    return false;
  }
  if (n > kMaxSprite) {
    EngineError = kErrorSpriteNumber;
    return false;
  }
  const uint16_t segment = HoldRecordBlock(n, layout.size);
  if (segment == 0) return false;
  uint8_t* record = rt::HostPtr(pc::FarPtr{0, segment});
  std::memcpy(record, header.data(), kHeaderSize);
  if (!lib.Read(record + kHeaderSize, layout.size - kHeaderSize)) return false;
  SpriteSeg[n] = segment;
  return true;
}

// Writes one 16x16 tile of the record (its tile column tx, row ty) as tile
// t: per plane one map-mask write, then 16 lines of 4 bytes.
void StoreTile(const uint8_t* record, const RecordLayout& layout, int tx, int ty, int t) {
  const bool planes = PlanesAvailable();
  for (int p = 0; p < 4; ++p) {
    rt::OutPortW(kSequencerIndex, static_cast<uint16_t>((1u << p) << 8 | kMapMask));
    for (int line = 0; line < kTileSize; ++line) {
      const uint8_t* from =
          record + layout.plane_offset[p] + (kTileSize * ty + line) * layout.row_bytes + 4 * tx;
      const uint16_t to = static_cast<uint16_t>(t * 64 + 4 * line);
      if (planes) {
        std::memcpy(PagePlane(3, p) + to, from, 4);
      } else {
        for (int i = 0; i < 4; ++i) rt::PokeB(TileSeg, static_cast<uint16_t>(to + i), from[i]);
      }
    }
  }
}

// A heap block that is given back on every way out.
class TempBlock {
 public:
  explicit TempBlock(uint32_t size) : size_(size), block_(rt::GetMem(size)) {}
  ~TempBlock() {
    if (!block_.IsNull()) rt::FreeMem(block_, size_);
  }
  uint8_t* data() const { return block_.IsNull() ? nullptr : rt::HostPtr(block_); }

 private:
  uint32_t size_;
  pc::FarPtr block_;
};

// Cuts one record into tiles from first_tile + count on; false when
// loading must stop.
bool LoadTileRecord(LibraryReader& lib, uint8_t first_tile, uint16_t& count) {
  Header header;
  if (!lib.Read(header.data(), kHeaderSize)) return false;
  const RecordLayout layout(header);
  if (!layout.has_signature || layout.row_bytes % 4 != 0 || layout.height % kTileSize != 0 ||
      !layout.FitsInside()) {
    EngineError = kErrorTileFile;
    return false;
  }
  if (rt::MaxAvail() < layout.size) {
    EngineError = kErrorMemory;
    return false;
  }
  TempBlock record(layout.size);
  if (record.data() == nullptr) {
    EngineError = kErrorMemory;
    return false;
  }
  std::memcpy(record.data(), header.data(), kHeaderSize);
  if (!lib.Read(record.data() + kHeaderSize, layout.size - kHeaderSize)) return false;
  const int across = layout.row_bytes / 4, down = layout.height / kTileSize;
  for (int ty = 0; ty < down; ++ty) {
    for (int tx = 0; tx < across; ++tx) {
      const int t = first_tile + count;
      if (t > kLastTile) {
        EngineError = kErrorTileNumber;
        return false;
      }
      StoreTile(record.data(), layout, tx, ty, t);
      ++count;
    }
  }
  return true;
}

}  // namespace

uint16_t LoadSprites(std::string_view name, uint16_t first) {
  LibraryReader lib(name);
  if (!lib.opened()) return 0;
  if (first == 0 || first > kMaxSprite) {
    EngineError = kErrorSpriteNumber;
    return 0;
  }
  uint16_t count = 0;
  while (!lib.AtEnd()) {
    if (!LoadSpriteRecord(lib, static_cast<uint16_t>(first + count))) break;
    ++count;
    lib.NextRecord();
  }
  return count;
}

uint16_t LoadTiles(std::string_view name, uint8_t first_tile) {
  LibraryReader lib(name);
  if (!lib.opened()) return 0;
  uint16_t count = 0;
  while (!lib.AtEnd()) {
    if (!LoadTileRecord(lib, first_tile, count)) break;
    lib.NextRecord();
  }
  return count;
}

uint16_t HoldRecordBlock(uint16_t n, uint32_t size) {
  const uint32_t block_size = size + sprite_layout::kBlockSlack;
  if (rt::MaxAvail() + SpriteMemSize[n] < block_size) {
    EngineError = kErrorMemory;
    return 0;
  }
  FreeSprite(n);
  const pc::FarPtr block = rt::GetMem(block_size);
  if (block.IsNull()) {  // the freed block did not join the largest one
    EngineError = kErrorMemory;
    return 0;
  }
  SpriteMem[n] = block;
  SpriteMemSize[n] = static_cast<uint16_t>(block_size);
  return static_cast<uint16_t>(block.segment + (block.offset + sprite_layout::kBlockSlack) / 16);
}

void FreeSprite(uint16_t n) {
  if (n == 0 || n > kMaxSprite) {
    EngineError = kErrorSpriteLoadNumber;
    return;
  }
  if (SpriteMem[n].IsNull()) return;
  rt::FreeMem(SpriteMem[n], SpriteMemSize[n]);
  ForgetFacts(n);
  SpriteMem[n] = {};
  SpriteMemSize[n] = 0;
  SpriteSeg[n] = 0;
}

}  // namespace engine
