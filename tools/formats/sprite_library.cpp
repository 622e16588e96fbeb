/*
 * Joins sprite records into a library, packed or plain, and reads one back into pixels. Reading
 * unpacks the file and walks the records end to end, each giving the distance to the next. Within
 * a record the pixels are gathered from four planes, and the stored bound tables are then compared
 * with them. A table that disagrees is only noted in the result, while a broken structure throws,
 * with the record number and the path added to the message on the way out.
 */
#include "tools/formats/sprite_library.h"

#include <stdexcept>

#include "tools/formats/tool_support.h"
#include "tools/huc/huc_writer.h"

namespace formats {
namespace {

namespace field = sprite_record::field;

// A word of a record read from a file, checked against the record's end.
uint16_t Word(std::span<const uint8_t> record, uint32_t at) {
  if (at + 2 > record.size()) throw std::invalid_argument("field at " + std::to_string(at) + " past the record end");
  return sprite_layout::ReadWord(record.data(), at);
}

int16_t SignedWord(std::span<const uint8_t> record, uint32_t at) { return int16_t(Word(record, at)); }

void CheckInside(std::span<const uint8_t> record, uint32_t offset, uint32_t bytes, const char* what) {
  // Added in 64 bits, so a large offset cannot wrap round and pass.
  if (uint64_t{offset} + bytes > record.size()) throw std::invalid_argument(std::string(what) + " past the record end");
}

void ReadPlanes(std::span<const uint8_t> record, SpriteInfo& info) {
  info.pixels = PixelGrid(4 * info.row_bytes, info.height);
  for (uint32_t p = 0; p < 4; ++p) {
    const uint32_t plane = Word(record, field::kPlaneOffset + 2 * p);
    CheckInside(record, plane, info.row_bytes * info.height, "plane block");
    for (uint32_t y = 0; y < info.height; ++y) {
      for (uint32_t b = 0; b < info.row_bytes; ++b) {
        // Each plane holds every fourth column: pixel x is in plane x % 4 at byte x / 4 of the
        // row. Plane 2, byte 1 is x = 6.
        info.pixels.At(4 * b + p, y) = record[plane + y * info.row_bytes + b];
      }
    }
  }
}

// Compares one bound table pair with the extent the pixels give.
template <typename PixelAt>
void CheckBounds(std::span<const uint8_t> record, uint32_t first_table, uint32_t last_table, uint32_t lines,
                 uint32_t length, PixelAt pixel_at, const char* kind, SpriteInfo& info) {
  // Each table has one word per line; checking both whole here covers the reads in the loop.
  CheckInside(record, first_table, 2 * lines, "bound table");
  CheckInside(record, last_table, 2 * lines, "bound table");
  for (uint32_t i = 0; i < lines; ++i) {
    // A line of nothing but colour 0 keeps these two markers, and the tables must hold them too.
    // For 0 0 7 0 9 0 the bounds are 2 and 4.
    int16_t first = sprite_record::kNoFirst, last = sprite_record::kNoLast;
    for (uint32_t j = 0; j < length; ++j) {
      if (pixel_at(i, j) == 0) continue;
      if (first == sprite_record::kNoFirst) first = int16_t(j);
      last = int16_t(j);
    }
    if (SignedWord(record, first_table + 2 * i) != first || SignedWord(record, last_table + 2 * i) != last) {
      info.table_mismatches.push_back(std::string(kind) + " " + std::to_string(i));
    }
  }
}

// Expects at least a full header, which ParseLibrary checks, since the signature and draw style
// are read directly.
SpriteInfo ParseRecord(std::span<const uint8_t> record) {
  if (record[field::kSignature] != 'Q' || record[field::kSignature + 1] != 'Z') {
    throw std::invalid_argument("no record signature \"QZ\"");
  }
  SpriteInfo info;
  info.record_size = Word(record, field::kRecordSize);
  info.row_bytes = Word(record, field::kRowBytes);
  info.height = Word(record, field::kHeight);
  info.draw_style = record[field::kDrawStyle];
  // The lower limit also guarantees that ParseLibrary moves forward with every record.
  if (info.record_size < sprite_record::kHeaderSize || info.record_size > sprite_record::kMaxRecordSize) {
    throw std::invalid_argument("record size " + std::to_string(info.record_size) + " outside 50..65506");
  }
  if (info.record_size > record.size()) throw std::invalid_argument("record cut short");
  // From here on, offsets are checked against this record's own end and cannot reach into the next
  // one.
  record = record.first(info.record_size);
  ReadPlanes(record, info);
  const PixelGrid& px = info.pixels;
  CheckBounds(record, Word(record, field::kRowFirst), Word(record, field::kRowLast), info.height, px.width,
              [&](uint32_t y, uint32_t x) { return px.At(x, y); }, "row", info);
  // The same check with the axes exchanged: here a line is a column and its length is the height.
  CheckBounds(record, Word(record, field::kColumnFirst), Word(record, field::kColumnLast), px.width, info.height,
              [&](uint32_t x, uint32_t y) { return px.At(x, y); }, "column", info);
  return info;
}

}  // namespace

void CheckTileSize(const PixelGrid& grid, const std::string& name) {
  // Zero needs its own test, because 0 is a multiple of 16.
  if (grid.width == 0 || grid.height == 0 || grid.width % kTileSize != 0 || grid.height % kTileSize != 0) {
    throw std::invalid_argument(name + ": a tile picture must be a non-empty multiple of 16x16, not " +
                                std::to_string(grid.width) + "x" + std::to_string(grid.height));
  }
}

std::vector<uint8_t> BuildLibrary(std::span<const std::vector<uint8_t>> records, bool compress) {
  std::vector<uint8_t> file;
  // Nothing is written between records or ahead of them; in plain form a reader finds the next one
  // only through the size field.
  for (const std::vector<uint8_t>& record : records) {
    if (compress) {
      const std::vector<uint8_t> member = huc::PackMember(record);
      file.insert(file.end(), member.begin(), member.end());
    } else {
      file.insert(file.end(), record.begin(), record.end());
    }
  }
  return file;
}

std::vector<SpriteInfo> ParseLibrary(std::span<const uint8_t> data) {
  std::vector<SpriteInfo> sprites;
  for (size_t at = 0; at < data.size();) {
    const std::string name = "record " + std::to_string(sprites.size());
    if (data.size() - at < sprite_record::kHeaderSize) throw std::invalid_argument(name + ": header cut short");
    try {
      sprites.push_back(ParseRecord(data.subspan(at)));
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(name + ": " + e.what());
    }
    // Steps by the size the record states, which ParseRecord has checked against the remaining
    // data.
    at += sprites.back().record_size;
  }
  return sprites;
}

LibraryFile ReadLibraryFile(const std::string& path) {
  LibraryFile library;
  const std::vector<uint8_t> file = ReadBinaryFile(path);
  library.file_size = file.size();
  huc::Unpacked unpacked = huc::Unpack(file, huc::Walk::kSpriteRecords);
  if (!unpacked.error.empty()) throw std::invalid_argument(path + ": " + unpacked.error);
  // The reader delivers whatever its buffer holds past the end of a plain
  // member; a record that reaches there is cut short.
  for (const huc::MemberInfo& m : unpacked.members) {
    // A plain member at 100 with 60 bytes ends at 160 and is refused in a file of 150. Packed
    // members are left out, as their decoded size says nothing about the space they take in the
    // file.
    if (!m.compressed && m.offset + m.decoded_bytes > int64_t(file.size())) {
      throw std::invalid_argument(path + ": record at " + std::to_string(m.offset) + " cut short by the end of the file");
    }
  }
  try {
    library.sprites = ParseLibrary(unpacked.data);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(path + ": " + e.what());
  }
  library.members = std::move(unpacked.members);
  return library;
}

}  // namespace formats
