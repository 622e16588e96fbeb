#include "maze/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "maze/program_state.h"
#include "maze/projection.h"
#include "maze/textures.h"
#include "maze/video.h"
#include "maze/work.h"
#include "maze/world.h"

namespace maze {

uint8_t* ViewBuffer = nullptr;
uint16_t ColumnHeights[258];
uint16_t PrevColumnHeights[258];
int16_t GroupTop[8];
int16_t ClearFrom = 0;
int16_t CopyFrom = 0;

ProjectRoutine ProjectSlot = nullptr;
WallRoutine WallSlot = nullptr;
SpriteRoutine SpriteSlot = nullptr;
CopyRoutine CopySlot = nullptr;

namespace {

constexpr int kWidth = kViewWidth;
constexpr int kHeight = kViewHeight;
constexpr int kHorizon = 64;
constexpr int kViewBytes = kWidth * kHeight;
constexpr int kMaxHalf = 64;  // rows above (and below) the horizon
constexpr int kGroups = 8;
constexpr int kGroupWidth = 32;
constexpr int kColumnEntries = 258;
constexpr uint16_t kScreenWidth = 320;

constexpr int kWallTextureSide = 128;
constexpr uint32_t kRowMask = ~uint32_t{kWallTextureSide - 1};
constexpr int kSpriteWidth = 48;
constexpr int kSpriteHeight = 64;
constexpr uint8_t kShadowColour = 107;

// What the frame being drawn has done, for the cost charge.
struct FrameWork {
  uint32_t columns = 0;
  uint32_t pixel_pairs = 0;
  uint32_t figures = 0;
  uint32_t figure_pixels = 0;
  uint32_t cleared_bytes = 0;
  uint32_t screen_bytes = 0;
};
FrameWork work;

uint8_t* ViewRow(int row) { return ViewBuffer + row * kWidth; }

// Whole rows of one colour, 32 bytes an iteration in eight-byte stores (the
// string fill of the C library counts its bytes one by one under an
// instruction counter, and rows are short enough for plain stores to be as
// fast).
void FillRows(int first_row, int rows, uint8_t colour) {
  const uint64_t pattern = 0x0101010101010101ull * colour;
  uint8_t* p = ViewRow(first_row);
  for (uint8_t* const end = p + size_t(rows) * kWidth; p != end; p += 4 * sizeof pattern) {
    std::memcpy(p, &pattern, sizeof pattern);
    std::memcpy(p + 8, &pattern, sizeof pattern);
    std::memcpy(p + 16, &pattern, sizeof pattern);
    std::memcpy(p + 24, &pattern, sizeof pattern);
  }
}

int16_t Angle360(int16_t angle) {
  const int16_t reduced = int16_t(angle % 360);
  return reduced < 0 ? int16_t(reduced + 360) : reduced;
}

// ---- Wall columns ------------------------------------------------------------

// One column of a wall segment, `half` pixel pairs about the horizon: the
// upper half shows texture rows 0..63 from the top down, the lower half
// rows 64..127 from the horizon down. `v` is the texture position in
// texture bytes (one row is 128) and advances by `step` per pair; the
// lower half reads `lower` bytes further on, which puts its first row at
// texture row 64 exactly even when the column's top is cut off.
//
// Every texel index stays inside the texture: v never reaches 64 rows
// (step x pairs < 16384 / n x n / 2), `lower` takes off the rows the cut
// top skipped, and u is at most 127.
struct ColumnTexels {
  const uint8_t* upper;  // texture column u
  const uint8_t* lower;  // the same, `lower` + 1 bytes further on
  uint32_t v, step;
};

// One pixel pair at `up` and `down_from_up` bytes below it.
inline void DrawPair(uint8_t* up, ptrdiff_t down_from_up, ColumnTexels& t) {
  t.v += t.step;
  const uint32_t r = t.v & kRowMask;
  up[0] = t.upper[r];
  up[down_from_up] = t.lower[r];
}

// The pairs that do not fill an eight first, then eight pairs an
// iteration: the loop's count and jump are then a small share of each
// pair's load, mask and two stores.
void DrawColumnPairs(uint8_t* up, uint8_t* down, const uint8_t* texel, uint32_t lower,
                     uint32_t v, uint32_t step, int half) {
  ColumnTexels t{texel, texel + 1 + lower, v, step};
  const ptrdiff_t d = down - up;
  for (int odd = half % 8; odd > 0; --odd, up += kWidth) DrawPair(up, d, t);
  for (int rounds = half / 8; rounds > 0; --rounds, up += 8 * kWidth) {
    DrawPair(up, d, t);
    DrawPair(up + kWidth, d, t);
    DrawPair(up + 2 * kWidth, d, t);
    DrawPair(up + 3 * kWidth, d, t);
    DrawPair(up + 4 * kWidth, d, t);
    DrawPair(up + 5 * kWidth, d, t);
    DrawPair(up + 6 * kWidth, d, t);
    DrawPair(up + 7 * kWidth, d, t);
  }
}

// One column of interpolated height `height` and auxiliary value `aux`
// (both `F` times their value); gives the half-height drawn.
template <int32_t F>
uint16_t DrawWallColumn(int x, int32_t height, int32_t aux, const uint8_t* texture) {
  const int32_t n = (height / F) & ~int32_t{1};
  // Under two pixels the column has no pixel pair to draw, and the step
  // division below would divide by zero (negative heights come from stale
  // heights above 32767 seen as signed): nothing is drawn.
  if (n < 2) return 0;
  // In perspective the column runs 0..128; the far end of a segment seen
  // exactly edge-on reaches 128, which would read past the texture's last
  // row, and stale heights can push it anywhere: kept to 0..127.
  const int64_t u_exact = int64_t{aux - height} * kWallTextureSide / height;
  const uint32_t u = uint32_t(std::clamp<int64_t>(u_exact, 0, kWallTextureSide - 1));
  const uint32_t step = uint32_t(16384 / uint16_t(n));
  int half = n / 2 - 1;
  uint32_t v = 0;
  uint32_t lower = 8191;
  if (half > kMaxHalf) {
    v = step * uint32_t(half - kMaxHalf);
    lower -= v & kRowMask;
    half = kMaxHalf;
  }
  DrawColumnPairs(ViewRow(kHorizon - half) + x, ViewRow(kHorizon) + x, texture + u, lower, v,
                  step, half);
  work.pixel_pairs += uint32_t(half);
  return uint16_t(half);
}

// A segment from column xa to xb whose ends stand ha and hb pixels high,
// drawn by interpolating the height and an auxiliary value linearly along
// the screen; their ratio gives the texture column in perspective. `F` is
// the fixed-point factor of the interpolation.
template <int32_t F>
void DrawWallColumns(int16_t xa, int16_t xb, int16_t ha, int16_t hb, const uint8_t* texture) {
  const int32_t width = int32_t{xb} - xa + 1;
  const int first = std::max<int>(xa, 0);
  const int last = std::min<int>(xb, kWidth - 1);
  // Off screen or empty; from here on the width is at least one column and
  // the skipped columns fewer than the width, so no product can overflow.
  if (first > last) return;
  const int32_t skip = first - xa;
  const int32_t dh = (hb - ha) * F / width;
  const int32_t dv = (2 * hb - ha) * F / width;
  int32_t height = ha * F + dh * skip;
  int32_t aux = ha * F + dv * skip;
  for (int x = first; x <= last; ++x) {
    height += dh;
    aux += dv;
    ColumnHeights[x] = DrawWallColumn<F>(x, height, aux, texture);
  }
  work.columns += uint32_t(last - first + 1);
}

// ---- Sprites ----------------------------------------------------------------------

// The texture column of each drawn view column (8.8 fixed-point steps).
// A sprite scaled by a divisor of 12288 reaches column 48 with its last
// view column; that would read the next texture row (past the end on the
// last one), so it shows column 47.
void SpriteColumns(uint16_t* columns, int count, uint32_t u, uint32_t du) {
  for (int c = 0; c < count; ++c, u += du) {
    columns[c] = uint16_t(std::min<uint32_t>(u >> 8, kSpriteWidth - 1));
  }
}

void DrawSpriteRow(uint8_t* out, const uint8_t* texels, const uint16_t* columns, int count) {
  for (int c = 0; c < count; ++c) {
    const uint8_t p = texels[columns[c]];
    if (p != 0) out[c] = p;
  }
}

void RecordHeights(int left, int count, uint16_t half) {
  std::fill_n(ColumnHeights + left, count, half);
}

// ---- Frame bookkeeping ----------------------------------------------------------------

// The rows of each group that this frame or the last drew into are the
// rows the copy must move and the next clear must repaint.
void UpdateBands() {
  int tallest = 0;
  for (int g = 0; g < kGroups; ++g) {
    int m = 0;
    for (int j = g * kGroupWidth; j < (g + 1) * kGroupWidth; ++j) {
      m = std::max({m, int{PrevColumnHeights[j]}, int{ColumnHeights[j]}});
    }
    GroupTop[g] = int16_t(std::max(kMaxHalf - 1 - m, 0));
    tallest = std::max(tallest, m);
  }
  ClearFrom = int16_t(kMaxHalf - tallest);
}

void DrawTxtObj(const TxtObj& o) {
  const int16_t xa = ScreenX[o.PointA];
  const int16_t ha = int16_t(ScreenH[o.PointA]);
  switch (o.Kind) {
    case kWallSegment:
      WallSlot(xa, ScreenX[o.PointB], ha, int16_t(ScreenH[o.PointB]), Skins[o.TextureId]);
      break;
    case kSprite: SpriteSlot(xa, ha, Skins[o.TextureId]); break;
    case kBall: DrawBall(xa, o.Phase, ha, o.TextureId); break;
    default: break;
  }
}

// Moves view rows [first, last] of the columns from `column` on, `count`
// bytes each, to the screen.
void CopyRows(int first, int last, int column, int count) {
  for (int row = std::max(first, 0); row <= std::min(last, kHeight - 1); ++row) {
    ScreenWrite(uint16_t(kViewScreenOffset + row * kScreenWidth + column),
                ViewRow(row) + column, uint16_t(count));
  }
  if (last >= first) work.screen_bytes += uint32_t((last - first + 1) * count);
}

// ---- The cost charge ------------------------------------------------------------------

uint32_t VisibilityCost(int objects_tested, int occlusion_tests) {
  return uint32_t(NumOfPoints) * cost::kPointTest +
         uint32_t(NumOfProjectedPoints) * cost::kPointProjection +
         uint32_t(objects_tested) * cost::kObjectVisibility +
         uint32_t(occlusion_tests) * cost::kOcclusionTest;
}

uint32_t DrawingCost() {
  return work.columns * cost::kWallColumn + work.pixel_pairs * cost::kWallPixelPair +
         work.figures * cost::kFigure + work.figure_pixels * cost::kFigurePixel;
}

void RunVisibility() {
  ProjectSlot();
  CullTxtObjs();
  KeyTxtObjs();
  FarCullTxtObjs();
  int objects_tested = NumOfTxtObjs;
  int occlusion_tests = 0;
  if (HiddenFaceRemoval) {
    CullWalls();
    KeyWalls();
    FarCullWalls();
    SortWalls();
    objects_tested += NumOfWalls;
    occlusion_tests = NumOfVisTxtObjs * NumOfVisWalls;
    OccludeTxtObjs();
  }
  SortTxtObjs();
  Spend(VisibilityCost(objects_tested, occlusion_tests));
}

}  // namespace

void RendererSetUp() {
  const bool wide_registers = ProcessorClass >= 2;
  ProjectSlot = wide_registers ? ProjectPoints32 : ProjectPoints16;
  WallSlot = wide_registers ? DrawWallColumns32 : DrawWallColumns16;
  SpriteSlot = DrawSprite;
  CopySlot = CopyChangedView;
  ViewBuffer = AllocateBlock(kViewBytes);
  std::fill_n(ColumnHeights, kWidth, uint16_t{kMaxHalf});
}

void RenderView() {
  work = {};
  RunVisibility();
  ClearView();
  Spend(work.cleared_bytes * cost::kClearedByte);
  DrawTxtObjs();
  Spend(DrawingCost());
  CopySlot();
  Spend(work.screen_bytes * cost::kScreenByte);
}

void ClearView() {
  // ClearFrom comes from the height records, so it lies in 0..64; a value
  // outside would make the floor fill leave the buffer, so it is kept there.
  const int from = std::clamp<int>(ClearFrom, 0, kMaxHalf);
  for (int r = from; r < kHorizon; ++r) FillRows(r, 1, uint8_t(CeilingColour + r / 2));
  const int floor_rows = kMaxHalf - from;
  FillRows(kHorizon, floor_rows, FloorColour);
  work.cleared_bytes += uint32_t(2 * floor_rows * kWidth);
}

void DrawTxtObjs() {
  SetTarget(kWidth, kHeight, ViewBuffer);
  if (NumOfVisTxtObjs == 0) return;
  std::copy_n(ColumnHeights, kColumnEntries, PrevColumnHeights);
  std::fill_n(ColumnHeights, kColumnEntries, uint16_t{0});
  for (int i = 0; i < NumOfVisTxtObjs; ++i) DrawTxtObj(*Obj[i]);
  UpdateBands();
}

void DrawWallColumns32(int16_t xa, int16_t xb, int16_t ha, int16_t hb, const uint8_t* texture) {
  DrawWallColumns<128>(xa, xb, ha, hb, texture);
}

// A 286 keeps the interpolation in 16-bit registers: five fractional bits
// leave room for heights up to 1024 pixels.
void DrawWallColumns16(int16_t xa, int16_t xb, int16_t ha, int16_t hb, const uint8_t* texture) {
  DrawWallColumns<32>(xa, xb, ha, hb, texture);
}

void DrawSprite(int16_t x, int16_t h, const uint8_t* texture) {
  const int w = (int{h} * kSpriteWidth) >> 6;
  int left = x - w / 2;
  int right = left + 2 * (w / 2);
  if (right <= left || right < 0 || left >= kWidth) return;
  int top = kHorizon - h / 2;
  int bottom = kHorizon + h / 2;
  const uint32_t du = uint32_t(12288 / w);
  const uint32_t dv = uint32_t(16384 / uint16_t(h));
  uint32_t u0 = 0, v = 0;
  if (left < 0) {
    u0 += uint32_t(-left) * du;
    left = 0;
  }
  right = std::min(right, kWidth - 1);
  if (top < 0) {
    v += uint32_t(-top) * dv;
    top = 0;
  }
  bottom = std::min(bottom, kHeight - 1);
  const int rows = bottom - top;
  const int cols = right - left + 1;
  RecordHeights(left, cols, uint16_t(std::min(rows / 2 + 1, kMaxHalf)));
  uint16_t columns[kWidth];
  SpriteColumns(columns, cols, u0, du);
  // The rows stay inside the texture: v reaches at most (h - 1) steps of
  // 16384 / h, under 64 rows; the clamp only guards the edge of that sum.
  for (int row = 0; row < rows; ++row, v += dv) {
    const uint32_t texture_row = std::min<uint32_t>(v >> 8, kSpriteHeight - 1);
    DrawSpriteRow(ViewRow(top + row) + left, texture + texture_row * kSpriteWidth, columns, cols);
  }
  work.figures += 1;
  work.figure_pixels += uint32_t(rows * cols);
}

void DrawBall(int16_t x, int16_t phase, int16_t h, uint8_t colour) {
  const int h2 = h / 2;
  // Balls nearer than a wall's full height of 256 pixels are culled, so
  // the radius is at most 64 and the bob fits 16 bits; a height above
  // 32767 seen as signed gives no radius. The clamp keeps any caller there.
  const int r = std::clamp(h2 / 2, 0, kMaxHalf);
  // Without a radius nothing shows (and an ellipse of no size has no end
  // to its walk).
  if (r == 0) return;
  const int bob = int16_t(SinTable[size_t(Angle360(phase))] * r) / 256;
  const int y = bob + kHorizon - r;
  FillEllipse(x, int16_t(kHorizon + h2), int16_t(r), int16_t(r / 5), kShadowColour);
  FillCircle(x, int16_t(y), int16_t(r), colour);
  const int left = std::max(x - r, 0);
  const int right = std::min(x + r, int{kWidth});
  if (right > left) RecordHeights(left, right - left, uint16_t(std::min(3 * r, kMaxHalf)));
  work.figures += 1;
  work.figure_pixels += uint32_t(3 * r * r + 3 * r * (r / 5));
}

// Rows each 32-column group may have changed in; adjacent groups that need
// the same row go to the screen in one transfer. A group needs the rows from
// its top to the mirror row below the horizon, so a row and its mirror row
// go to the same groups.
void CopyChangedView() {
  // The groups that need the rows `d` from the view's top or bottom edge: a
  // group joins at its top row and stays for every row nearer the horizon.
  std::array<unsigned, kHeight / 2> groups_at{};
  for (int g = 0; g < kGroups; ++g) {
    if (GroupTop[g] < kHeight / 2) groups_at[size_t(std::max<int>(GroupTop[g], 0))] |= 1u << g;
  }
  for (size_t d = 1; d < groups_at.size(); ++d) groups_at[d] |= groups_at[d - 1];
  for (int row = 0; row < kHeight; ++row) {
    unsigned groups = groups_at[size_t(std::min(row, kHeight - 1 - row))];
    while (groups != 0) {
      const int first = std::countr_zero(groups);
      const int count = std::countr_one(groups >> first);
      CopyRows(row, row, first * kGroupWidth, count * kGroupWidth);
      groups &= ~(((1u << count) - 1) << first);
    }
  }
}

void CopyWholeView() { CopyRows(CopyFrom, kHeight - 1 - CopyFrom, 0, kWidth); }

}  // namespace maze
