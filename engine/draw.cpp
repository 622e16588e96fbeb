#include "engine/draw.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/ems.h"
#include "engine/video.h"
#include "engine/window.h"
#include "platform/runtime/runtime.h"

namespace engine {

uint8_t ClipToWindow = 0;
uint8_t GrabClipped = 0;
uint16_t GrabCutLeft = 0, GrabCutRight = 0, GrabCutTop = 0, GrabCutBottom = 0;

namespace {

constexpr uint16_t kBackgroundPage = 2;
constexpr uint32_t kImageHeader = 4;  // width and height words

struct Point {
  int x, y;
};

// The four planes of a page as host memory. The background buffer's planes
// are its four blocks; the video pages are reached through the adapter's
// planes.
struct PagePlanes {
  std::array<uint8_t*, 4> plane{};
  uint8_t& At(int x, int y) const { return plane[x & 3][PlaneByte(x, y)]; }
};

// False when the page cannot be reached (a video page on an adapter that
// does not offer its planes): nothing is drawn then.
bool ReachPage(uint16_t page, PagePlanes& out) {
  if (page == kBackgroundPage) {
    for (int p = 0; p < 4; ++p) out.plane[p] = BackgroundPlane(p);
    return true;
  }
  if (!PlanesAvailable()) return false;
  for (int p = 0; p < 4; ++p) out.plane[p] = PagePlane(page, p);
  return true;
}

// Virtual to screen coordinates, wrapping as 16-bit values.
Point ToScreen(int16_t x, int16_t y) {
  return {int16_t(x - ScrollX), int16_t(y - ScrollY)};
}

ScreenRect PixelClip() {
  return ClipToWindow == 1 ? ClippedWindow() : ScreenRect{0, 0, 319, 199};
}

bool Inside(const ScreenRect& r, Point p) {
  return p.x >= r.x1 && p.x <= r.x2 && p.y >= r.y1 && p.y <= r.y2;
}

void PutPagePixel(int16_t x, int16_t y, uint8_t colour, uint16_t page) {
  Point s = ToScreen(x, y);
  if (!Inside(PixelClip(), s)) return;
  PagePlanes planes;
  if (ReachPage(page, planes)) planes.At(s.x, s.y) = colour;
}

// ---- Lines ------------------------------------------------------------------------

enum Region : int { kLeft = 8, kRight = 4, kAbove = 2, kBelow = 1 };

int RegionCode(const ScreenRect& r, Point p) {
  return (p.x < r.x1 ? kLeft : 0) | (p.x > r.x2 ? kRight : 0) |
         (p.y < r.y1 ? kAbove : 0) | (p.y > r.y2 ? kBelow : 0);
}

// `from` moved along the line towards `to` until its coordinate on one axis
// is `edge`. The product is formed in 64 bits, so the moved point always
// lies between the two end points and stays in the 16-bit range, however
// far outside the screen they are.
int MoveAlong(int from_a, int from_b, int to_a, int to_b, int edge) {
  int64_t da = to_a - from_a, db = to_b - from_b;
  return int(from_b + int64_t{edge - from_a} * db / da);
}

// Region-code clipping of the segment p..q to `r`; false when nothing of
// it is inside.
bool ClipLine(const ScreenRect& r, Point& p, Point& q) {
  int cp = RegionCode(r, p), cq = RegionCode(r, q);
  while (true) {
    if (cp & cq) return false;
    if (cp == 0 && cq == 0) return true;
    if (cp == 0) {
      std::swap(p, q);
      std::swap(cp, cq);
    }
    if (cp & kLeft) {
      p = {r.x1, MoveAlong(p.x, p.y, q.x, q.y, r.x1)};
    } else if (cp & kRight) {
      p = {r.x2, MoveAlong(p.x, p.y, q.x, q.y, r.x2)};
    } else if (cp & kAbove) {
      p = {MoveAlong(p.y, p.x, q.y, q.x, r.y1), r.y1};
    } else {
      p = {MoveAlong(p.y, p.x, q.y, q.x, r.y2), r.y2};
    }
    cp = RegionCode(r, p);
  }
}

// Bresenham from p to q, both inside the page: every plotted point lies in
// the box of the two end points. The major axis is x unless |dy| > |dx|.
// An x-major line runs in increasing x; a y-major line in increasing x
// when `y_major_by_x`, else in increasing y.
void Bresenham(Point p, Point q, bool y_major_by_x, const PagePlanes& planes,
               uint8_t colour) {
  bool y_major = std::abs(q.y - p.y) > std::abs(q.x - p.x);
  bool ordered = (y_major && !y_major_by_x) ? p.y <= q.y : p.x <= q.x;
  if (!ordered) std::swap(p, q);
  int step_x = q.x >= p.x ? 1 : -1, step_y = q.y >= p.y ? 1 : -1;
  int major = y_major ? std::abs(q.y - p.y) : std::abs(q.x - p.x);
  int minor = y_major ? std::abs(q.x - p.x) : std::abs(q.y - p.y);
  int inc1 = 2 * minor, inc2 = 2 * minor - 2 * major;
  int error = 2 * minor - major;
  int& major_coord = y_major ? p.y : p.x;
  int& minor_coord = y_major ? p.x : p.y;
  const int major_step = y_major ? step_y : step_x;
  const int minor_step = y_major ? step_x : step_y;
  for (int i = 0; i <= major; ++i) {
    planes.At(p.x, p.y) = colour;
    major_coord += major_step;
    if (error < 0) {
      error += inc1;
    } else {
      error += inc2;
      minor_coord += minor_step;
    }
  }
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page) {
  Point p = ToScreen(x1, y1), q = ToScreen(x2, y2);
  if (!ClipLine(PixelClip(), p, q)) return;
  PagePlanes planes;
  if (!ReachPage(page, planes)) return;
  Bresenham(p, q, page != kBackgroundPage, planes, BackgroundColour);
}

// ---- Image blocks -------------------------------------------------------------------

uint16_t Word(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }
void PutWord(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

// Bytes per row of run k of a block `width` pixels wide.
int RunLength(int width, int k) { return (width + 3 - k) / 4; }

// Offset of run k in a block of width x height pixels.
uint32_t RunStart(int width, int height, int k) {
  uint32_t at = kImageHeader;
  for (int j = 0; j < k; ++j) at += uint32_t(RunLength(width, j)) * height;
  return at;
}

// Cuts the rectangle (of 16-bit screen coordinates) to the screen and
// records how far it reached beyond each edge.
ScreenRect CutToScreen(ScreenRect r) {
  GrabCutLeft = uint16_t(std::max(-r.x1, 0));
  GrabCutTop = uint16_t(std::max(-r.y1, 0));
  GrabCutRight = uint16_t(std::max(r.x2 - 319, 0));
  GrabCutBottom = uint16_t(std::max(r.y2 - 199, 0));
  GrabClipped = (GrabCutLeft | GrabCutTop | GrabCutRight | GrabCutBottom) != 0;
  return {std::max(r.x1, 0), std::max(r.y1, 0), std::min(r.x2, 319),
          std::min(r.y2, 199)};
}

void CopyPageToRuns(const ScreenRect& r, const PagePlanes& planes,
                    uint8_t* block) {
  int width = r.x2 - r.x1 + 1, height = r.y2 - r.y1 + 1;
  uint8_t* run = block + kImageHeader;
  for (int k = 0; k < 4; ++k) {
    int n = RunLength(width, k);
    const uint8_t* from = &planes.At(r.x1 + k, r.y1);
    for (int y = 0; y < height; ++y, run += n) std::memcpy(run, from + kPageRowBytes * y, n);
  }
}

}  // namespace

void PutBackgroundPixel(int16_t x, int16_t y, uint8_t colour) {
  PutPagePixel(x, y, colour, kBackgroundPage);
}

void PutPixel(int16_t x, int16_t y, uint8_t colour, uint16_t page) {
  if (page > 3) return;
  PutPagePixel(x, y, colour, page);
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page) {
  if (page > 3) {
    EngineError = 5;
    return;
  }
  if (page == kBackgroundPage) return DrawBackgroundLine(x1, y1, x2, y2);
  Line(x1, y1, x2, y2, page);
}

void DrawBackgroundLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  MapBackground();
  Line(x1, y1, x2, y2, kBackgroundPage);
}

pc::FarPtr GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                    uint16_t page) {
  GrabClipped = 0;
  GrabCutLeft = GrabCutRight = GrabCutTop = GrabCutBottom = 0;
  Point a = ToScreen(x1, y1), b = ToScreen(x2, y2);
  if (a.x > 319 || a.y > 199 || b.x < 0 || b.y < 0 || a.x > b.x || a.y > b.y)
    return {};
  ScreenRect r = CutToScreen({a.x, a.y, b.x, b.y});
  uint32_t width = r.x2 - r.x1 + 1, height = r.y2 - r.y1 + 1;
  uint32_t size = kImageHeader + width * height;
  if (rt::MaxAvail() < size) {
    EngineError = 1;
    return {};
  }
  if (page > 3) {
    EngineError = 5;
    return {};
  }
  if (page == kBackgroundPage) MapBackground();
  pc::FarPtr image = rt::GetMem(size);
  uint8_t* block = rt::HostPtr(image);
  PutWord(block, uint16_t(width));
  PutWord(block + 2, uint16_t(height));
  PagePlanes planes;
  if (ReachPage(page, planes))
    CopyPageToRuns(r, planes, block);
  else
    std::memset(block + kImageHeader, 0, size - kImageHeader);
  return image;
}

void PutImage(int16_t x, int16_t y, pc::FarPtr image, uint16_t page) {
  if (image.IsNull()) return;
  const uint8_t* block = rt::HostPtr(image);
  const int width = Word(block), height = Word(block + 2);
  Point s = ToScreen(x, y);
  if (s.x > 319 || s.y > 199) return;
  if (page > 3) {
    EngineError = 5;
    return;
  }
  if (s.x + width <= 0 || s.y + height <= 0) return;
  const int cut_left = s.x < 0 ? -s.x : 0, cut_top = s.y < 0 ? -s.y : 0;
  s.x += cut_left;
  s.y += cut_top;
  const int visible_w = std::min(width - cut_left, 320 - s.x);
  const int visible_h = std::min(height - cut_top, 200 - s.y);
  if (page == kBackgroundPage) MapBackground();
  PagePlanes planes;
  if (!ReachPage(page, planes)) return;
  // Screen column s.x + j shows block column cut_left + j: run
  // (cut_left + j) mod 4, byte (cut_left + j) div 4 of each row.
  for (int j = 0; j < 4; ++j) {
    int column = cut_left + j, k = column & 3, n = RunLength(width, k);
    int count = (visible_w + 3 - j) / 4;
    if (count <= 0) continue;
    const uint8_t* from = block + RunStart(width, height, k) +
                          uint32_t(cut_top) * n + column / 4;
    uint8_t* to = &planes.At(s.x + j, s.y);
    for (int row = 0; row < visible_h; ++row)
      std::memcpy(to + kPageRowBytes * row, from + n * row, count);
  }
}

void FreeImage(pc::FarPtr image) {
  if (image.IsNull()) return;
  const uint8_t* block = rt::HostPtr(image);
  rt::FreeMem(image, kImageHeader + uint32_t(Word(block)) * Word(block + 2));
}

}  // namespace engine
