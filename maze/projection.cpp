#include "maze/projection.h"

#include <cstdlib>

#include "maze/motion.h"

namespace maze {

int16_t ViewX[kMaxPoints];
int16_t ViewZ[kMaxPoints];
int16_t ScreenX[kMaxPoints];
uint16_t ScreenH[kMaxPoints];
int16_t NumOfVisTxtObjs = 0;
int16_t NumOfVisWalls = 0;
int16_t NumOfProjectedPoints = 0;

namespace {

constexpr int32_t kFocalLength = 192;
constexpr int32_t kCentreColumn = 128;
constexpr int32_t kHeightConstant = 12800;
constexpr int32_t kFixedOne = 256;  // the sine and cosine tables' 1.0
constexpr int kSortedRangeMinimum = 30;
constexpr int kViewColumns = 256;

struct Heading {
  int32_t c, s;
};

// Puts the eye's heading back into 0..359 (as every table index must be)
// and gives its cosine and sine.
Heading EyeHeading() {
  EyeAngle = int16_t(EyeAngle % 360);
  if (EyeAngle < 0) EyeAngle = int16_t(EyeAngle + 360);
  return {CosTable[size_t(EyeAngle)], SinTable[size_t(EyeAngle)]};
}

bool OutsideBox(int16_t d) { return std::abs(int32_t{d}) > kProjectionBox; }

// The screen values of a point `lateral`, `depth` (both 256 times the
// true offsets); the projector has already ruled out points behind the eye.
void StoreProjection32(int i, int32_t lateral, int32_t depth) {
  ScreenX[i] = int16_t(lateral * kFocalLength / depth + kCentreColumn);
  ScreenH[i] = uint16_t(kHeightConstant * kFixedOne / depth);
}

// A 286 divides a register pair by a 16-bit word: both operands lose their
// low byte first, so that the divisor fits one register.
void StoreProjection16(int i, int32_t lateral, int32_t depth) {
  const int32_t divisor = depth >> 8;
  ScreenX[i] = int16_t(((lateral * kFocalLength) >> 8) / divisor + kCentreColumn);
  ScreenH[i] = uint16_t(kHeightConstant / divisor);
}

void MarkBehindEye(int i) {
  ScreenX[i] = BehindEye;
  ScreenH[i] = BehindEye;
}

// Removal keeps the table a permutation: the last visible entry moves into
// the gap and is the next one tested.
template <typename Record>
void RemoveBySwap(Record** table, int i, int16_t& visible) {
  --visible;
  Record* moved = table[visible];
  table[visible] = table[i];
  table[i] = moved;
}

// The remove-by-swap walk over the first `visible` entries, keeping those
// for which `keep` holds.
template <typename Record, typename Keep>
void Partition(Record** table, int16_t& visible, Keep keep) {
  int i = 0;
  while (i < visible) {
    if (keep(*table[i])) {
      ++i;
    } else {
      RemoveBySwap(table, i, visible);
    }
  }
}

// Both ends in front of the eye and nearer than this height gives (25
// units): a wall the eye stands right before. The wall test lets the eye
// come to 42.5 units of a wall it walks toward on the -x or -z side, where
// a wall face spans the whole view and stands taller than 256 pixels; the
// general rule would drop it and show the room behind through it. Down to
// this height the projected columns stay well inside 16 bits.
constexpr unsigned kNearWallHeight = 512;

bool NearWallBeforeEye(const TxtObj& o) {
  return ScreenH[o.PointA] <= kNearWallHeight && ScreenH[o.PointB] <= kNearWallHeight;
}

bool SegmentFacesEye(const TxtObj& o) {
  const int xa = ScreenX[o.PointA], xb = ScreenX[o.PointB];
  if (!(xb >= 0 && xa < kViewColumns && xb > xa)) return false;
  return (!(xa < 0 && xb >= kViewColumns) &&
          (ScreenH[o.PointA] <= 256 || ScreenH[o.PointB] <= 256)) ||
         NearWallBeforeEye(o);
}

// A figure standing at point A whose half width on screen is `half`.
bool FigureOnScreen(const TxtObj& o, int half) {
  const int x = ScreenX[o.PointA];
  return x + half >= 0 && x - half < kViewColumns && ScreenH[o.PointA] <= 256;
}

// Wall segments first: nearly every object is one.
bool TxtObjOnScreen(const TxtObj& o) {
  if (o.Kind == kWallSegment) return SegmentFacesEye(o);
  if (o.Kind == kSprite) return FigureOnScreen(o, ScreenH[o.PointA]);
  if (o.Kind == kBall) return FigureOnScreen(o, ScreenH[o.PointA] / 4);
  return false;
}

bool WallOnScreen(const Wall& w) {
  const int xa = ScreenX[w.PointA], xb = ScreenX[w.PointB];
  return xb > xa && xb >= 0 && xa < kViewColumns &&
         ScreenH[w.PointA] <= kProjectionBox && ScreenH[w.PointB] <= kProjectionBox;
}

// The squared distance of a point from the eye, as a 32-bit register holds
// it (two squares of 16-bit values can pass 2^31 only for points far
// outside the projection box, and then wrap as the register does).
int32_t SquaredDistance(int32_t x, int32_t z) {
  return int32_t(uint32_t(x * x) + uint32_t(z * z));
}

// Half the sum of two 16-bit values, the sum kept to 16 bits.
int32_t Midpoint(int16_t a, int16_t b) { return int16_t(a + b) / 2; }

struct Span {
  int left, right;
};

Span ScreenSpan(const TxtObj& o) {
  const int x = ScreenX[o.PointA];
  const int h = ScreenH[o.PointA];
  switch (o.Kind) {
    case kWallSegment: return {x, ScreenX[o.PointB]};
    case kSprite: {
      const int half = (h * 48 / 64) >> 1;
      return {x - half, x + half};
    }
    default: return {x - h / 4, x + h / 4};
  }
}

bool Occludable(const TxtObj& o) { return o.Kind <= kBall; }

// Farther than the wall's farther end and strictly inside its span.
bool HiddenBehind(const TxtObj& o, const Span& span, const Wall& w) {
  return o.DepthKey > w.DepthKey && span.left > ScreenX[w.PointA] &&
         span.right < ScreenX[w.PointB];
}

bool HiddenByAnyWall(const TxtObj& o) {
  if (!Occludable(o)) return false;
  const Span span = ScreenSpan(o);
  for (int n = NumOfVisWalls - 1; n >= 0; --n) {
    if (HiddenBehind(o, span, *Walls[n])) return true;
  }
  return false;
}

// Farthest first. The quicksort leaves ranges shorter than 31 entries as
// they are; one insertion sort over everything finishes the job (cheap on
// the nearly sorted tables that consecutive frames give).
template <typename Record>
void QuickSortRange(Record** table, int first, int last) {
  if (last - first < kSortedRangeMinimum) return;
  const int32_t pivot = table[(first + last) >> 1]->DepthKey;
  int i = first, j = last;
  do {
    while (table[i]->DepthKey > pivot) ++i;
    while (table[j]->DepthKey < pivot) --j;
    if (i <= j) {
      Record* swapped = table[i];
      table[i] = table[j];
      table[j] = swapped;
      ++i;
      --j;
    }
  } while (i <= j);
  QuickSortRange(table, first, j);
  QuickSortRange(table, i, last);
}

// Stops at an equal key, so equal keys keep the quicksort's order.
template <typename Record>
void InsertionSort(Record** table, int count) {
  for (int k = 1; k < count; ++k) {
    Record* moving = table[k];
    int j = k;
    while (j > 0 && table[j - 1]->DepthKey < moving->DepthKey) {
      table[j] = table[j - 1];
      --j;
    }
    table[j] = moving;
  }
}

template <typename Record>
void SortFarthestFirst(Record** table, int count) {
  QuickSortRange(table, 0, count - 1);
  InsertionSort(table, count);
}

}  // namespace

void ProjectPoints32() {
  const Heading h = EyeHeading();
  NumOfProjectedPoints = 0;
  for (int i = NumOfPoints - 1; i >= 0; --i) {
    const int16_t dx = int16_t(Points[i].x - EyeX);
    const int16_t dz = int16_t(Points[i].z - EyeZ);
    ViewX[i] = dx;
    if (OutsideBox(dx)) continue;
    ViewZ[i] = dz;
    if (OutsideBox(dz)) continue;
    ++NumOfProjectedPoints;
    const int32_t lateral = h.c * dx - h.s * dz;
    const int32_t depth = h.s * dx + h.c * dz;
    if (depth < 1) {
      MarkBehindEye(i);
    } else {
      StoreProjection32(i, lateral, depth);
    }
  }
}

void ProjectPoints16() {
  const Heading h = EyeHeading();
  NumOfProjectedPoints = 0;
  for (int i = 0; i < NumOfPoints; ++i) {
    const int16_t dx = int16_t(Points[i].x - EyeX);
    const int16_t dz = int16_t(Points[i].z - EyeZ);
    ViewX[i] = dx;
    ViewZ[i] = dz;
    if (OutsideBox(dx) || OutsideBox(dz)) continue;
    ++NumOfProjectedPoints;
    const int32_t lateral = h.c * dx - h.s * dz;
    const int32_t depth = h.s * dx + h.c * dz;
    // The divisor keeps only the whole units of the depth: below one unit
    // it would be zero.
    if (depth < kFixedOne) {
      MarkBehindEye(i);
    } else {
      StoreProjection16(i, lateral, depth);
    }
  }
}

void CullTxtObjs() {
  NumOfVisTxtObjs = NumOfTxtObjs;
  Partition(Obj, NumOfVisTxtObjs, TxtObjOnScreen);
}

void KeyTxtObjs() {
  for (int i = 0; i < NumOfVisTxtObjs; ++i) {
    TxtObj& o = *Obj[i];
    const int32_t mx = Midpoint(ViewX[o.PointA], ViewX[o.PointB]);
    const int32_t mz = Midpoint(ViewZ[o.PointA], ViewZ[o.PointB]);
    o.DepthKey = mz * mz + mx * mx;
  }
}

void FarCullTxtObjs() {
  Partition(Obj, NumOfVisTxtObjs,
            [](const TxtObj& o) { return o.DepthKey <= kFarLimitSquared; });
}

void CullWalls() {
  NumOfVisWalls = NumOfWalls;
  Partition(Walls, NumOfVisWalls, WallOnScreen);
}

void KeyWalls() {
  for (int i = 0; i < NumOfVisWalls; ++i) {
    Wall& w = *Walls[i];
    const int32_t a = SquaredDistance(ViewX[w.PointA], ViewZ[w.PointA]);
    const int32_t b = SquaredDistance(ViewX[w.PointB], ViewZ[w.PointB]);
    w.DepthKey = a > b ? a : b;
  }
}

void FarCullWalls() {
  Partition(Walls, NumOfVisWalls,
            [](const Wall& w) { return w.DepthKey <= kFarLimitSquared; });
}

void SortWalls() { SortFarthestFirst(Walls, NumOfVisWalls); }

void SortTxtObjs() { SortFarthestFirst(Obj, NumOfVisTxtObjs); }

void OccludeTxtObjs() {
  Partition(Obj, NumOfVisTxtObjs, [](const TxtObj& o) { return !HiddenByAnyWall(o); });
}

}  // namespace maze
