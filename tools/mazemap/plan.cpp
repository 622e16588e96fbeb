/*
 * Paints a map into a canvas in layers, each over the ones before: blocked cells, start-up
 * placements, occluders, objects, then the legend in a column to the east. RenderPlan checks the
 * scale and builds a Plan, whose constructor sizes the canvas from the map bounds plus a margin.
 * World coordinates become pixels through Px and Py, and lines are drawn as rows of small squares.
 * Draw moves the canvas out, so a Plan can draw once.
 */
#include "tools/mazemap/plan.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/builtin_font.h"
#include "tools/mazemap/program_table.h"

namespace mazemap {

namespace {

using formats::Rgb;
using formats::RgbCanvas;

constexpr int kMargin = 2;  // map cells around the bounds
constexpr Rgb kFloor = {222, 214, 196};
constexpr Rgb kBlocked = {70, 74, 86};
constexpr Rgb kOccluder = {214, 0, 214};
constexpr Rgb kCreature = {255, 136, 0};
constexpr Rgb kWorm = {0, 170, 60};
constexpr Rgb kEye = {255, 255, 255};
constexpr Rgb kSprite = {240, 240, 255};
constexpr Rgb kInk = {20, 20, 24};

// A colour that recalls each texture, in texture-number order.
constexpr std::array<Rgb, 12> kTextureColours = {{
    {178, 60, 40},    // BRICK0
    {214, 112, 40},   // BRICK1
    {250, 250, 250},  // MARBLE0
    {140, 170, 210},  // MARBLE1
    {255, 60, 170},   // plasma
    {120, 30, 150},   // dark plasma
    {0, 200, 190},    // 3DMANDEL
    {240, 210, 0},    // MURAL
    {0, 120, 255},    // CLOCK
    {130, 80, 40},    // BRICK2
    {110, 20, 30},    // BRICK3
    {40, 230, 40},    // 3D
}};

Rgb TextureColour(uint8_t id) { return id < kTextureColours.size() ? kTextureColours[id] : Rgb{255, 0, 0}; }

// Takes 0..63 to 0..255, rounding down: 16 gives 64 and 48 gives 194. A larger input would not fit
// the byte.
uint8_t From6Bit(int v) { return uint8_t(v * 255 / 63); }

// The program's own palette, for the colour of a ball.
Rgb ProgramColour(uint8_t n) {
  // The first 64 colours are base-4 digits, red lowest, then green, then blue: 27 is 1*16 + 2*4 +
  // 3, so its 6-bit levels are 48, 32 and 16.
  if (n < 64) return {From6Bit(16 * (n % 4)), From6Bit(16 * (n / 4 % 4)), From6Bit(16 * (n / 16))};
  if (n < 96) return {From6Bit(2 * (n - 64)), 0, 0};
  if (n < 128) return {0, From6Bit(2 * (n - 96)), 0};
  if (n < 192) return {0, 0, From6Bit(n - 128)};
  return {From6Bit(n - 192), From6Bit(n - 192), From6Bit(n - 192)};
}

class Plan {
 public:
  Plan(const MapFile& map, int scale)
      : map_(map),
        scale_(scale),
        cells_x_(map.bounds.max_x - map.bounds.min_x + 1 + 2 * kMargin),
        cells_z_(map.bounds.max_z - map.bounds.min_z + 1 + 2 * kMargin),
        canvas_(uint32_t(cells_x_ * scale + kLegendWidth), uint32_t(std::max(cells_z_ * scale, kLegendHeight)), kFloor) {}

  RgbCanvas Draw() {
    DrawCells();
    for (const Placement& p : kPlacements) DrawPlacement(p);
    for (const Occluder& w : map_.walls) DrawOccluder(w);
    for (const TxtObj& o : map_.objects) DrawObject(o);
    DrawLegend();
    return std::move(canvas_);
  }

 private:
  static constexpr int kFontPixel = 2;
  static constexpr int kLegendRow = 8 * kFontPixel;
  // The longest labels have 12 characters of 12 pixels. Text starts 26 pixels into the column, so
  // 26 + 144 = 170 of the 192 pixels are used.
  static constexpr int kLegendWidth = 12 * 6 * kFontPixel + 3 * kLegendRow;
  static constexpr int kLegendHeight = 20 * kLegendRow;

  // World units to picture pixels (y grows southward).
  double Px(double x) const { return (x / kMapCell - (map_.bounds.min_x - kMargin)) * scale_; }
  // The extra 1 puts the north edge of cell row max_z, not its south edge, kMargin cells below the
  // top of the picture.
  double Py(double z) const { return (map_.bounds.max_z + 1 + kMargin - z / kMapCell) * scale_; }

  // Centres the square on the point: x = 10 with size 3 covers pixels 9..11. Using floor keeps the
  // rounding even for negative coordinates too.
  void Dot(double x, double y, int size, Rgb colour) {
    canvas_.Fill(int(std::floor(x - size / 2.0 + 0.5)), int(std::floor(y - size / 2.0 + 0.5)), size, size, colour);
  }

  // A line in picture pixels, clipped to the picture first so that far-off
  // points cost nothing.
  void Line(double x0, double y0, double x1, double y1, int width, Rgb colour) {
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0, pad = width;
    // Each p, q pair is one picture edge (left, right, top, bottom), moved out by the stroke width
    // so a thick line just outside still shows its rim. A negative p means the line enters across
    // that edge and raises t0; a positive one means it leaves and lowers t1.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + pad, canvas_.width + pad - x0, y0 + pad, canvas_.height + pad - y0};
    for (int i = 0; i < 4; ++i) {
      // Parallel to this edge: there is no crossing to divide for, and a negative q puts the whole
      // line outside.
      if (p[i] == 0) {
        if (q[i] < 0) return;
        continue;
      }
      const double t = q[i] / p[i];
      if (p[i] < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
    }
    if (t0 > t1) return;
    // At least one dot per pixel along the longer axis leaves no gaps. The added 1 keeps the
    // divisor above zero for a line of no length.
    const int steps = int(std::ceil(std::max(std::abs(dx), std::abs(dy)) * (t1 - t0))) + 1;
    for (int i = 0; i <= steps; ++i) {
      const double t = t0 + (t1 - t0) * i / steps;
      Dot(x0 + dx * t, y0 + dy * t, width, colour);
    }
  }

  // Shifts the line by offset world units to the right of a -> b: for a segment going north (dx 0,
  // dz > 0) the shift is due east. Equal points have no direction and get no shift.
  void WorldLine(const Point& a, const Point& b, double offset, int width, Rgb colour) {
    const double dx = b.x - a.x, dz = b.z - a.z, length = std::hypot(dx, dz);
    // The side a segment is seen from is to the right of A -> B.
    const double nx = length > 0 ? dz / length * offset : 0, nz = length > 0 ? -dx / length * offset : 0;
    Line(Px(a.x + nx), Py(a.z + nz), Px(b.x + nx), Py(b.z + nz), width, colour);
  }

  void DrawCells() {
    const Bounds& b = map_.bounds;
    for (int cz = b.min_z - kMargin; cz <= b.max_z + kMargin; ++cz) {
      for (int cx = b.min_x - kMargin; cx <= b.max_x + kMargin; ++cx) {
        if (map_.Blocked(cx, cz)) canvas_.Fill(int(Px(cx * kMapCell)), int(Py((cz + 1) * kMapCell)), scale_, scale_, kBlocked);
      }
    }
  }

  void DrawPlacement(const Placement& p) {
    const int x = PlacementToWorld(p.x), z = PlacementToWorld(p.z), s = kPlacementCell;
    const Rgb colour = p.what == Placed::kEye ? kEye : p.what == Placed::kCreature ? kCreature : kWorm;
    const Point corners[4] = {{int16_t(x), int16_t(z)}, {int16_t(x + s), int16_t(z)}, {int16_t(x + s), int16_t(z + s)},
                              {int16_t(x), int16_t(z + s)}};
    for (int i = 0; i < 4; ++i) WorldLine(corners[i], corners[(i + 1) % 4], 0, 1, colour);
    // The program puts the thing on the cell's south-west corner.
    Dot(Px(x), Py(z), scale_, colour);
    if (p.what == Placed::kEye) {
      // The arrow shaft is two placement cells long. At scale 2 the division gives 0, so the width
      // is held at 1 or more.
      Line(Px(x), Py(z), Px(x), Py(z + 2 * kPlacementCell), std::max(1, scale_ / 3), kEye);
      Line(Px(x), Py(z + 2 * kPlacementCell), Px(x - 20), Py(z + 2 * kPlacementCell - 30), std::max(1, scale_ / 3), kEye);
      Line(Px(x), Py(z + 2 * kPlacementCell), Px(x + 20), Py(z + 2 * kPlacementCell - 30), std::max(1, scale_ / 3), kEye);
    }
  }

  void DrawOccluder(const Occluder& w) {
    const Point& a = map_.points[w.a];
    const Point& b = map_.points[w.b];
    // Moved off the wall so that the segment, drawn later at offset 0, does not cover it.
    WorldLine(a, b, 0.4 * kMapCell, 1, kOccluder);
  }

  void DrawObject(const TxtObj& o) {
    const Point& a = map_.points[o.a];
    switch (o.kind) {
      case Kind::kWallSegment: {
        const Point& b = map_.points[o.b];
        const Rgb colour = TextureColour(o.texture);
        WorldLine(a, b, 0, std::max(1, scale_ / 3), colour);
        const Point mid = {int16_t((a.x + b.x) / 2), int16_t((a.z + b.z) / 2)};
        const double dx = b.x - a.x, dz = b.z - a.z, length = std::hypot(dx, dz);
        if (length > 0) {
          const double reach = 0.5 * kMapCell;
          Line(Px(mid.x), Py(mid.z), Px(mid.x + dz / length * reach), Py(mid.z - dx / length * reach),
               std::max(1, scale_ / 4), colour);
        }
        break;
      }
      case Kind::kSprite:
        Dot(Px(a.x), Py(a.z), scale_ + 2, kInk);
        Dot(Px(a.x), Py(a.z), scale_, kSprite);
        break;
      case Kind::kBall:
        Dot(Px(a.x), Py(a.z), scale_ + 2, kInk);
        // For a ball the texture field holds a palette colour, not a texture number.
        Dot(Px(a.x), Py(a.z), scale_, ProgramColour(o.texture));
        break;
    }
  }

  void Text(int x, int y, const std::string& text, Rgb colour) {
    for (size_t i = 0; i < text.size(); ++i) {
      // Six bytes a glyph, one per row, with bit 5 the leftmost pixel. The cast keeps a char above
      // 127 from becoming a negative index.
      const uint8_t* glyph = &kBuiltinFont[uint8_t(text[i]) * 6];
      for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 6; ++col) {
          if (glyph[row] >> (5 - col) & 1) {
            canvas_.Fill(x + (int(i) * 6 + col) * kFontPixel, y + row * kFontPixel, kFontPixel, kFontPixel, colour);
          }
        }
      }
    }
  }

  void LegendEntry(int row, Rgb swatch, const std::string& label) {
    const int x = cells_x_ * scale_ + kLegendRow / 2, y = row * kLegendRow + kLegendRow / 2;
    canvas_.Fill(x, y, kLegendRow - 4, kLegendRow - 4, kInk);
    canvas_.Fill(x + 1, y + 1, kLegendRow - 6, kLegendRow - 6, swatch);
    Text(x + kLegendRow + 2, y + 1, label, kInk);
  }

  void DrawLegend() {
    int row = 0;
    for (const TextureName& t : kTextures) {
      if (t.id <= kLastWallTexture) LegendEntry(row++, TextureColour(t.id), std::to_string(t.id) + " " + std::string(t.name));
    }
    LegendEntry(row++, kSprite, "GHOST SPRITE");
    LegendEntry(row++, kOccluder, "OCCLUDER");
    LegendEntry(row++, kCreature, "CREATURE");
    LegendEntry(row++, kWorm, "WORM");
    LegendEntry(row++, kEye, "EYE");
  }

  const MapFile& map_;
  const int scale_;
  // Must stay declared before canvas_: members are initialised in this order, and the canvas size
  // is computed from these.
  const int cells_x_, cells_z_;
  RgbCanvas canvas_;
};

}  // namespace

RgbCanvas RenderPlan(const MapFile& map, int scale) {
  if (scale < kMinPlanScale || scale > kMaxPlanScale) {
    throw std::invalid_argument("the plan scale must be " + std::to_string(kMinPlanScale) + ".." +
                                std::to_string(kMaxPlanScale) + " pixels per map cell");
  }
  return Plan(map, scale).Draw();
}

}  // namespace mazemap
