#include "engine/sprite_facts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/engine_state.h"
#include "engine/sprite_layout.h"
#include "platform/runtime/runtime.h"

namespace engine {
namespace {

using sprite_layout::BoundAt;
using sprite_layout::RecordView;

// Bytes behind the copy and the masks, so that 8-byte loads from any byte
// of a plane block stay inside the host buffers.
constexpr uint32_t kReadSlack = 8;

struct CachedRecord {
  uint32_t checked_pass = 0;  // 0: never compared
  uint16_t segment = 0;
  bool drawable = false;
  std::vector<uint8_t> copy;   // the record's bytes, then kReadSlack zeros
  std::vector<uint8_t> masks;  // four mask blocks, then kReadSlack zeros
  SpriteFacts facts{};
};

std::array<CachedRecord, kSpriteNumbers> Records;
uint32_t CurrentPass = 0;

bool FitsIn(uint32_t offset, uint32_t length, uint32_t size) {
  return offset <= size && length <= size - offset;
}

bool DrawsZeroPixels(int style) {
  return style == sprite_layout::kOpaque || style == sprite_layout::kShadowBox;
}

// Marks the drawn pixels of plane block p and finds the rows and bytes
// that hold any.
void MarkPlane(const uint8_t* row_first, const uint8_t* row_last, int p, SpriteFacts& f,
               uint8_t* mask) {
  PlaneFacts& plane = f.planes[p];
  plane.first_row = plane.first_byte = INT32_MAX;
  plane.last_row = plane.last_byte = -1;
  const int width = 4 * f.row_bytes;
  for (int r = 0; r < f.height; ++r) {
    const int left = std::max(BoundAt(row_first, r), int16_t{0});
    const int right = std::min<int>(BoundAt(row_last, r), width - 1);
    const uint8_t* pixels = plane.pixels + r * f.row_bytes;
    uint8_t* marks = mask + r * f.row_bytes;
    for (int b = 0; b < f.row_bytes; ++b) {
      const int c = 4 * b + p;
      const bool drawn = c >= left && c <= right && (DrawsZeroPixels(f.style) || pixels[b] != 0);
      if (!drawn) continue;
      marks[b] = 0xFF;
      plane.first_row = std::min(plane.first_row, r);
      plane.last_row = r;
      plane.first_byte = std::min(plane.first_byte, b);
      plane.last_byte = std::max(plane.last_byte, b);
    }
  }
}

// Checks the copy's fields as the frame cycle needs them and works out its
// facts; false when the record cannot be drawn safely.
bool WorkOutFacts(CachedRecord& cached, uint32_t size) {
  const uint8_t* bytes = cached.copy.data();
  const RecordView record(bytes);
  SpriteFacts& f = cached.facts;
  f.row_bytes = record.RowBytes();
  f.height = record.Height();
  f.style = record.Style();
  if (f.style > sprite_layout::kLastDrawStyle) return false;
  const uint32_t plane_bytes = uint32_t(f.row_bytes) * f.height;
  const uint32_t table_bytes = 2u * f.height;
  const uint16_t first_at = record.RowFirstAt(), last_at = record.RowLastAt();
  if (!FitsIn(first_at, table_bytes, size) || !FitsIn(last_at, table_bytes, size)) return false;
  for (uint32_t p = 0; p < sprite_layout::kPlanes; ++p) {
    const uint16_t plane_at = record.PlaneOffset(p);
    if (!FitsIn(plane_at, plane_bytes, size)) return false;
    f.planes[p].pixels = bytes + plane_at;
  }
  cached.masks.assign(sprite_layout::kPlanes * plane_bytes + kReadSlack, 0);
  for (uint32_t p = 0; p < sprite_layout::kPlanes; ++p) {
    uint8_t* mask = cached.masks.data() + p * plane_bytes;
    f.planes[p].mask = mask;
    MarkPlane(bytes + first_at, bytes + last_at, int(p), f, mask);
  }
  return true;
}

bool CopyMatches(const CachedRecord& cached, const uint8_t* record, uint32_t size) {
  return cached.copy.size() == size + kReadSlack && std::memcmp(cached.copy.data(), record, size) == 0;
}

void TakeCopy(CachedRecord& cached, const uint8_t* record, uint32_t size) {
  cached.copy.assign(record, record + size);
  cached.copy.resize(size + kReadSlack, 0);
  cached.masks.clear();
  cached.drawable = WorkOutFacts(cached, size);
}

}  // namespace

void BeginDrawingPass() {
  // Pass 0 never is current, so a wrapped counter skips it.
  if (++CurrentPass == 0) CurrentPass = 1;
}

const SpriteFacts* FactsOf(int s) {
  if (s <= 0 || s > kMaxSprite || SpriteSeg[s] == 0) return nullptr;
  CachedRecord& cached = Records[s];
  // Checked in this pass: neither the record nor its place has changed.
  if (cached.checked_pass == CurrentPass && cached.segment == SpriteSeg[s])
    return cached.drawable ? &cached.facts : nullptr;
  const pc::FarPtr at{0, SpriteSeg[s]};
  if (!rt::Mem().IsPlainRam(at.Linear(), sprite_layout::kHeaderSize)) return nullptr;
  const uint8_t* bytes = rt::HostPtr(at);
  const uint32_t size = RecordView(bytes).RecordSize();
  if (size < sprite_layout::kHeaderSize || !rt::Mem().IsPlainRam(at.Linear(), size)) return nullptr;
  if (!CopyMatches(cached, bytes, size)) TakeCopy(cached, bytes, size);
  cached.segment = SpriteSeg[s];
  cached.checked_pass = CurrentPass;
  return cached.drawable ? &cached.facts : nullptr;
}

void ForgetFacts(int s) {
  if (s <= 0 || s > kMaxSprite) return;
  Records[s] = CachedRecord{};
}

}  // namespace engine
