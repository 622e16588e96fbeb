#include "engine/collide.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/sprite_layout.h"
#include "platform/runtime/runtime.h"

namespace engine {
namespace {

namespace field = sprite_layout::field;
using sprite_layout::kHeaderSize;
using sprite_layout::kNoFirst;
using sprite_layout::BoundAt;

// A slot's sprite as the test sees it: its virtual box and the four bound
// tables of its record.
struct Outline {
  int x, y, width, height;
  const uint8_t* row_first;  // `height` words
  const uint8_t* row_last;
  const uint8_t* column_first;  // `width` words
  const uint8_t* column_last;

  int RowFirst(int r) const { return BoundAt(row_first, r); }
  int RowLast(int r) const { return BoundAt(row_last, r); }
  int ColumnFirst(int c) const { return BoundAt(column_first, c); }
  int ColumnLast(int c) const { return BoundAt(column_last, c); }
};

// The table whose offset is the header field `table_field`, with `count`
// words, or null when it does not lie inside the record.
const uint8_t* Table(const uint8_t* record, uint32_t table_field, uint32_t count,
                     uint32_t record_size) {
  uint32_t at = sprite_layout::ReadWord(record, table_field);
  return at + 2 * count <= record_size ? record + at : nullptr;
}

// False for a slot number outside 0..499, an empty slot, a sprite number
// without a record, and a record whose tables would lead outside it.
bool OutlineOf(int slot, Outline& out) {
  if (slot < 0 || slot >= kSlotCount) return false;
  int s = SlotShape[slot];
  if (s <= 0 || s > kMaxSprite || SpriteSeg[s] == 0) return false;
  pc::FarPtr at{0, SpriteSeg[s]};
  if (!rt::Mem().IsPlainRam(at.Linear(), kHeaderSize)) return false;
  const uint8_t* bytes = rt::HostPtr(at);
  const sprite_layout::RecordView record(bytes);
  uint32_t size = record.RecordSize();
  if (size < kHeaderSize || !rt::Mem().IsPlainRam(at.Linear(), size))
    return false;
  out.x = SlotX[slot];
  out.y = SlotY[slot];
  out.width = 4 * record.RowBytes();
  out.height = record.Height();
  out.row_first = Table(bytes, field::kRowFirst, out.height, size);
  out.row_last = Table(bytes, field::kRowLast, out.height, size);
  out.column_first = Table(bytes, field::kColumnFirst, out.width, size);
  out.column_last = Table(bytes, field::kColumnLast, out.width, size);
  return out.row_first && out.row_last && out.column_first && out.column_last;
}

// Length of the overlap of [a, a + la) and [b, b + lb); 0 or less: none.
int Overlap(int a, int la, int b, int lb) {
  return la + lb - (std::max(a + la - 1, b + lb - 1) - std::min(a, b) + 1);
}

// From the last overlapping row upwards: some row whose horizontal spans
// (in virtual x) overlap.
bool RowsMeet(const Outline& a, const Outline& b, int rows, int ra, int rb) {
  for (int k = rows - 1; k >= 0; --k) {
    int left = std::max(a.RowFirst(ra + k) + a.x, b.RowFirst(rb + k) + b.x);
    int right = std::min(a.RowLast(ra + k) + a.x, b.RowLast(rb + k) + b.x);
    if (right >= left) return true;
  }
  return false;
}

// From the last overlapping column leftwards: some column, empty in
// neither sprite, whose vertical spans overlap.
bool ColumnsMeet(const Outline& a, const Outline& b, int columns, int ca,
                 int cb) {
  for (int k = columns - 1; k >= 0; --k) {
    int first_a = a.ColumnFirst(ca + k), first_b = b.ColumnFirst(cb + k);
    if (first_a == kNoFirst || first_b == kNoFirst) continue;
    int top = std::max(first_a + a.y, first_b + b.y);
    int bottom = std::min(a.ColumnLast(ca + k) + a.y, b.ColumnLast(cb + k) + b.y);
    if (bottom >= top) return true;
  }
  return false;
}

}  // namespace

bool SpritesCollide(int16_t slot_a, int16_t slot_b) {
  Outline a, b;
  if (slot_a == slot_b || !OutlineOf(slot_a, a) || !OutlineOf(slot_b, b))
    return false;
  int columns = Overlap(a.x, a.width, b.x, b.width);
  int rows = Overlap(a.y, a.height, b.y, b.height);
  if (columns <= 0 || rows <= 0) return false;
  // Where the overlap starts inside each sprite.
  int ca = std::max(b.x - a.x, 0), cb = std::max(a.x - b.x, 0);
  int ra = std::max(b.y - a.y, 0), rb = std::max(a.y - b.y, 0);
  return RowsMeet(a, b, rows, ra, rb) && ColumnsMeet(a, b, columns, ca, cb);
}

}  // namespace engine
