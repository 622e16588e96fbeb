// The pictures: framed walls, the clock face, the logo, the creature, the
// start screen's title and the waiting picture.
#include <cmath>
#include <complex>
#include <string>

#include "tools/mazeart/lettering.h"
#include "tools/mazeart/noise.h"
#include "tools/mazeart/painters.h"
#include "tools/mazeart/relief.h"

namespace mazeart {
namespace {

constexpr float kPi = 3.14159265f;

// Colour numbers the program relies on.
constexpr uint8_t kClockFace = 20;
constexpr uint8_t kYellow = 15;
constexpr uint8_t kBlackNumber = 192;
constexpr uint8_t kWhiteNumber = 255;

// A picture's frame: a margin of wall, then a moulding of some width.
std::vector<float> FrameOf(const Recipe& r, std::vector<float> fallback) {
  const std::vector<float> frame = r.Numbers("frame", 2, fallback, 0, 32);
  // MouldingHeight divides by this width, so a zero must not get past this point.
  if (frame[1] < 1) r.Fail("frame", "needs a moulding at least one pixel wide");
  return frame;
}

// A wall painted from the recipe named by `name`, darkened by `dim`.
Canvas Background(const Recipe& r, const std::string& name) {
  const Recipe wall = Recipe::Load(r.FileOf(name));
  const std::string kind = wall.Kind();
  // An empty canvas stands for a kind that cannot serve as a wall, and the next line turns it into
  // an error that names the setting.
  Canvas canvas = kind == "marble" ? PaintMarble(wall) : kind == "wall" ? PaintWall(wall) : Canvas(0, 0);
  if (canvas.width == 0) r.Fail(name, "names a " + kind + " recipe, not a wall or marble");
  // The wall is a recipe of its own, so it gets its own check here; the caller's check covers only
  // the outer recipe.
  wall.CheckAllUsed();
  // The factor comes from the outer recipe, so all backgrounds of one picture share it. Values
  // above 1 brighten, and components that pass 255 are limited only when the colour is dithered.
  const float dim = r.Number("dim", 1, 0, 2);
  for (Colour& c : canvas.colours) c = c * dim;
  return canvas;
}

// How far in from the nearest edge of the rectangle (left, top, right,
// bottom inclusive) a pixel lies: negative outside it.
float InsetFrom(int x, int y, int left, int top, int right, int bottom) {
  // The edge pixels themselves give 0. With a margin of 4 the rectangle runs from 4 to 123, so x =
  // 4 gives 0 and x = 3 gives -1.
  return float(std::min({x - left, right - x, y - top, bottom - y}));
}

// A moulding `width` pixels wide around a picture: heights rise and fall
// in a round profile with a ridge, to be lit.
float MouldingHeight(float inset, float width) {
  // The half pixel samples at the pixel's centre. With a width of 6, inset 1 gives t = 0.25 and a
  // height of about 0.74, while the middle at t = 0.5 drops to 0.55: two rounded ridges with a
  // shallow groove between them.
  const float t = Clamp01((inset + 0.5f) / width);
  return std::sin(kPi * t) * 0.8f + 0.25f * std::sin(3 * kPi * t);
}

// Darkens the wall under an object whose mask is given, offset down and
// to the right (the light comes from the top left).
void CastShadow(Canvas& canvas, const Field& mask, int dx, int dy, float strength) {
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      // Looks back from the wall pixel to the mask pixel that shades it. The area under the object
      // is darkened as well, so callers cast the shadow first and paint the object over it. Only
      // colours change; a pixel with a fixed number keeps that number.
      const int sx = x - dx, sy = y - dy;
      if (!mask.Inside(sx, sy)) continue;
      canvas.At(x, y) = canvas.At(x, y) * (1 - strength * mask.At(sx, sy));
    }
  }
}

// A pixel of the shape that has a neighbour outside it: the outline.
bool IsEdge(const Field& shape, int x, int y) {
  if (shape.At(x, y) < 0.5f) return false;
  // Get repeats the border pixels, so a shape that runs off the picture gets no outline along the
  // picture's edge.
  return shape.Get(x + 1, y, false) < 0.5f || shape.Get(x - 1, y, false) < 0.5f || shape.Get(x, y + 1, false) < 0.5f ||
         shape.Get(x, y - 1, false) < 0.5f;
}

// ---- the Mandelbrot set ----

// The smooth escape count of a point and its distance to the set (in the
// units of the plane); inside the set both are negative.
struct Escape {
  float count = -1;
  double distance = -1;
};

Escape Escaping(std::complex<double> c, int limit) {
  std::complex<double> z = 0, slope = 0;
  for (int n = 0; n < limit; ++n) {
    // The slope is the derivative of z with respect to c and needs the old z, so it must be
    // updated before z is.
    slope = 2.0 * z * slope + 1.0;
    z = z * z + c;
    const double size = std::norm(z);
    // The norm is the squared length, so the loop goes on until |z| exceeds 10000. Such a large
    // bound, far beyond the 2 that already proves escape, makes the smooth count and the distance
    // estimate more accurate.
    if (size <= 1e8) continue;
    const double length = std::sqrt(size);
    // Subtracting the double logarithm removes the jumps between whole counts: leaving at n = 9
    // with |z| = 65536 gives 10 - log2(16) = 6. The second value estimates the distance from |z|
    // and the slope.
    return {float(n + 1 - std::log2(std::log(size) * 0.5 / std::log(2.0))), length * std::log(length) / std::abs(slope)};
  }
  // A point that has not escaped within the limit is taken as part of the set, so a low limit
  // fattens the shape.
  return {};
}

}  // namespace

// Works in three passes over the picture, because lighting needs all heights and the domes need
// the whole set: the first classifies the pixels, the second turns the results into heights, and
// the third colours them by height and light. Pixels outside the frame keep the background.
Canvas PaintMandelbrot(const Recipe& r) {
  Canvas canvas = Background(r, "background");
  const std::vector<float> view = r.Numbers("view", 3, {-0.6f, 0, 2.6f}, -4, 4);  // centre x, y and width
  const int limit = int(r.Number("iterations", 300, 1, 5000));
  const std::vector<float> frame = FrameOf(r, {4, 6});
  if (view[2] <= 0) r.Fail("view", "needs a width above 0");
  const Colour ramp = r.ColourOf("ramp", {0, 0, 255});
  const Colour moulding = r.ColourOf("moulding", {170, 170, 178});
  const int margin = int(frame[0]), inner = int(frame[0] + frame[1]);
  const int last = kWallSide - 1;
  // Plane units per pixel, chosen so that the view's width fills the opening inside the frame. The
  // defaults leave 128 - 2 * 10 = 108 pixels for 2.6 units, about 0.024 each.
  const float span = view[2] / float(kWallSide - 2 * inner);
  // The set stands as a plateau whose bulbs are domes, with round
  // shoulders; the ground around it climbs towards it in terraces, one for
  // each band of escape counts, and its filaments become ridges.
  Field heights(kWallSide, kWallSide), set(kWallSide, kWallSide), ground(kWallSide, kWallSide);
  std::vector<float> closeness(size_t(kWallSide) * kWallSide, 0);
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      const float inset = InsetFrom(x, y, margin, margin, last - margin, last - margin);
      if (inset < 0) continue;
      if (inset < frame[1]) {
        heights.At(x, y) = MouldingHeight(inset, frame[1]) + 0.6f;
        continue;
      }
      // The centre of the picture lies between pixels 63 and 64, hence 63.5. The same span serves
      // both axes, so the shape is not stretched.
      const Escape e = Escaping({view[0] + (x - 63.5) * span, view[1] + (y - 63.5) * span}, limit);
      if (e.count < 0) {
        set.At(x, y) = 1;
        continue;
      }
      // The logarithm spreads the low counts, which cover wide bands, and squeezes the high ones
      // near the set. With a limit of 300, a count of about 17.3 lands halfway, at step 7 of 14.
      const float steps = Clamp01(std::log(std::max(e.count, 1.f)) / std::log(float(limit))) * 14;
      // Each terrace is flat for three quarters of its step and climbs in the last quarter: step
      // 7.5 still gives 7 / 14, while 7.875 gives 7.5 / 14.
      const float terrace = (std::floor(steps) + SmoothStep(0.75f, 1, steps - std::floor(steps))) / 14;
      ground.At(x, y) = terrace;
      // Dividing by the span turns the distance into pixels: 1 at the set, 0.5 one pixel away and
      // 0 from two pixels on. This lets filaments show that are too thin for any pixel's sample
      // point to hit.
      closeness[size_t(y) * kWallSide + x] = 1 - SmoothStep(0, 2, float(e.distance / span));
    }
  }
  const Field dome = InsideDistance(set);
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      if (InsetFrom(x, y, margin, margin, last - margin, last - margin) < frame[1]) continue;
      const float t = Clamp01(dome.At(x, y) / 10);
      // Inside the set the height follows a quarter circle from 0.75 at the rim to 1.1 at a depth
      // of 10 pixels. Filaments reach at most 0.75, so they join the plateau at its rim without a
      // step.
      const float top = set.At(x, y) ? 0.75f + 0.35f * std::sqrt(1 - (1 - t) * (1 - t)) : 0.75f * closeness[size_t(y) * kWallSide + x];
      heights.At(x, y) = std::max(top, 0.6f * ground.At(x, y));
    }
  }
  const Field shade = Light(heights, 6, true);
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      const float inset = InsetFrom(x, y, margin, margin, last - margin, last - margin);
      if (inset < 0) continue;
      if (inset < frame[1]) {
        canvas.At(x, y) = moulding * (0.25f + 0.75f * shade.At(x, y));
        continue;
      }
      // Height and light both scale the brightness, so raised parts stay brighter than the ground
      // even where the light falls alike. The constants keep shaded and low areas from going
      // black.
      const float level = (0.18f + 0.6f * heights.At(x, y)) * (0.25f + 0.75f * shade.At(x, y));
      canvas.At(x, y) = ramp * Clamp01(level);
    }
  }
  return canvas;
}

// Paints from back to front: sky, hills and lake in one pass, then the pines, then the frame and
// its shadow. The scene and the pines stay inside the frame by testing the inset, so the order of
// the last two steps does not let them spill onto the moulding.
Canvas PaintMural(const Recipe& r) {
  Canvas canvas = Background(r, "background");
  const uint32_t seed = uint32_t(r.Number("seed", 1, 0, 1e9f));
  const std::vector<float> frame = FrameOf(r, {5, 7});
  const Colour gold = r.ColourOf("moulding", {215, 165, 60});
  const Colour sky_top = r.ColourOf("sky", {40, 40, 120});
  const Colour horizon_glow = r.ColourOf("glow", {250, 150, 80});
  const Colour far_hills = r.ColourOf("far", {150, 100, 150});
  const Colour near_hills = r.ColourOf("near", {60, 50, 90});
  const Colour trees = r.ColourOf("trees", {20, 45, 30});
  const int margin = int(frame[0]), inner = int(frame[0] + frame[1]);
  const int last = kWallSide - 1;
  const Noise ridge(seed), clouds(seed + 1), ripple(seed + 2);
  const int horizon = 78;
  auto ridge_top = [&](int x, float cells, float base, float amplitude, uint32_t salt) {
    // Rows count downwards, so the hill's height is subtracted from its base. The noise is mapped
    // to 0..1: base 70 with amplitude 26 puts the top between rows 44 and 70. The salt selects
    // another line through the same noise, which gives each range its own outline.
    return base - amplitude * (0.5f + 0.5f * ridge.Fractal(float(x) / kWallSide, float(salt) * 0.25f, int(cells), 4));
  };
  // The scene above the water, also seen mirrored in it.
  auto scene = [&](int x, int y) {
    const float t = Clamp01(float(y - inner) / float(horizon - inner));
    // The exponent holds the glow near the horizon: halfway down, at t = 0.5, only about a third
    // of it is mixed in.
    Colour c = Mix(sky_top, horizon_glow, std::pow(t, 1.6f));
    const float cloud = clouds.Fractal(float(x) / kWallSide, float(y) / 32.f, 4, 4);
    c = Mix(c, Colour{250, 170, 170}, Clamp01((cloud - 0.1f) * 2.5f) * 0.45f * (1 - t));
    const float sun = std::hypot(float(x) - 86, float(y) - 42);
    // The halo keeps its full strength up to 5.6 pixels from the sun's centre and fades out at
    // 19.6; the disc drawn next covers the inner 8.5.
    c = Mix(c, Colour{255, 235, 150}, Clamp01(1.4f - sun / 14) * 0.6f);
    if (sun < 8.5f) c = Colour{255, 245, 190};
    // The hills come after the sun and clouds so that they hide them, and the near range replaces
    // the far one. The far hills take on more glow lower down, from none at row 44 to a quarter at
    // row 78, like haze.
    if (float(y) > ridge_top(x, 3, 70, 26, 1)) c = Mix(far_hills, horizon_glow, 0.25f * (float(y) - 44) / 34);
    if (float(y) > ridge_top(x, 5, 80, 16, 2)) c = near_hills;
    return c;
  };
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      const float inset = InsetFrom(x, y, margin, margin, last - margin, last - margin);
      if (inset < frame[1]) continue;
      if (y <= horizon) {
        canvas.At(x, y) = scene(x, y);
        continue;
      }
      // The lake: the scene mirrored, darker, broken by ripples.
      const float wave = ripple.Fractal(float(x) / kWallSide * 0.25f, float(y) / 16.f, 4, 3);
      // Row 88 shows row 2 * 78 - 88 = 68, shifted by up to 3 rows by the ripple. The clamp keeps
      // the lookup between the frame and the horizon, where the scene is defined.
      const int mirrored = std::clamp(2 * horizon - y + int(std::lround(wave * 3)), inner, horizon);
      Colour c = scene(x, mirrored) * 0.62f;
      // Lightens about every fifth row as a glint; the noise added to the row number bends these
      // lines and breaks them up.
      if ((y + int(std::lround(wave * 4))) % 5 == 0) c = c * 1.25f;
      canvas.At(x, y) = c;
    }
  }
  // Pines on the near shore: dark cones standing in the water's edge.
  const float pines[][3] = {{22, 104, 30}, {33, 110, 22}, {100, 106, 26}, {111, 112, 34}, {92, 112, 14}};
  // Each entry holds the column of the trunk, the row of the foot and the height. The six extra
  // rows below the foot leave room for the trunk.
  for (const auto& p : pines) {
    for (int y = int(p[1] - p[2]); y <= int(p[1]) + 6; ++y) {
      for (int x = int(p[0]) - 9; x <= int(p[0]) + 9; ++x) {
        if (!canvas.Inside(x, y) || InsetFrom(x, y, margin, margin, last - margin, last - margin) < frame[1]) continue;
        const float down = (float(y) - (p[1] - p[2])) / p[2];
        // The cone widens to 0.3 of its height on either side, 9 pixels for a pine 30 high, and
        // the sine varies that by up to 0.8 from row to row for a ragged edge.
        const float half = down * p[2] * 0.3f + 0.8f * std::sin(float(y) * 1.7f);
        const bool trunk = y > int(p[1]) && std::abs(float(x) - p[0]) < 1.2f;
        // The factor falls from 1.2 at the left edge to about 0.8 at the right, matching light
        // from the left.
        if (down <= 1 && std::abs(float(x) - p[0]) <= half) canvas.At(x, y) = trees * (1.2f - 0.4f * (float(x) - p[0] + half) / (2 * half + 1));
        if (trunk) canvas.At(x, y) = Colour{40, 28, 20};
      }
    }
  }
  Field heights(kWallSide, kWallSide);
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      const float inset = InsetFrom(x, y, margin, margin, last - margin, last - margin);
      // Everything but the moulding stays at height 0, so its outer and inner edges are lit as
      // steps.
      if (inset >= 0 && inset < frame[1]) heights.At(x, y) = MouldingHeight(inset, frame[1]) + 0.5f;
    }
  }
  const Field shade = Light(heights, 1.4f, true);
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      const float inset = InsetFrom(x, y, margin, margin, last - margin, last - margin);
      if (inset >= 0 && inset < frame[1]) canvas.At(x, y) = gold * (0.2f + 0.8f * shade.At(x, y));
      // The frame's shadow on the wall, below and right of it.
      if (inset < 0 && InsetFrom(x - 2, y - 2, margin, margin, last - margin, last - margin) >= 0) {
        // Reached by wall pixels whose neighbour two up and two left lies within the frame. With a
        // margin of 5 the frame ends at 122, so columns 123 and 124 fall in the shadow.
        canvas.At(x, y) = canvas.At(x, y) * 0.55f;
      }
    }
  }
  return canvas;
}

namespace {

// The hour marks between the hands' reach (44 pixels) and the rim: bars
// at the quarters (two at twelve), dots between them.
bool OnHourMark(float dx, float dy) {
  for (int hour = 0; hour < 12; ++hour) {
    const float angle = float(hour) * kPi / 6;
    // Rows count downwards, so the negated cosine points hour 0 to the top; hour 3 gives (1, 0),
    // to the right.
    const float out_x = std::sin(angle), out_y = -std::cos(angle);
    // Splits the offset into a part along the hour's direction and a part across it. On the
    // opposite side of the dial "along" is negative, so a mark is not repeated there.
    const float along = dx * out_x + dy * out_y, across = dx * out_y - dy * out_x;
    if (hour % 3 != 0) {
      if (std::hypot(along - 49.5f, across) <= 1.8f) return true;
      continue;
    }
    const float centre = hour == 0 ? 2.2f : 0;
    // At twelve the bars are centred 2.2 to either side with a half width of 1, leaving a gap 2.4
    // wide between them. The other quarters have a single bar with a half width of 1.6.
    const bool bar = along >= 45.5f && along <= 52 && std::abs(std::abs(across) - centre) <= (hour == 0 ? 1 : 1.6f);
    if (bar) return true;
  }
  return false;
}

}  // namespace

Canvas PaintClock(const Recipe& r) {
  Canvas canvas = Background(r, "background");
  const Colour rim = r.ColourOf("rim", {200, 160, 70});
  // The hands reach 42 pixels from the centre and the pen one more: all
  // within the face radius stays colour 20, which erases the hands.
  const float face = r.Number("face", 53, 45, 64);
  const float rim_width = r.Number("rim-width", 8, 1, 16);
  Field heights(kWallSide, kWallSide), ring(kWallSide, kWallSide);
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      const float d = std::hypot(float(x - 64), float(y - 64));
      if (d > face && d <= face + rim_width) {
        ring.At(x, y) = 1;
        heights.At(x, y) = MouldingHeight(d - face, rim_width) + 0.6f;
      }
      // The face is a low plateau, below the rim but above the wall, so it also counts as part of
      // the disc that casts the shadow.
      if (d <= face) heights.At(x, y) = 0.3f;
    }
  }
  Field disc(kWallSide, kWallSide);
  for (size_t i = 0; i < disc.values.size(); ++i) disc.values[i] = heights.values[i] > 0 ? 1.f : 0.f;
  CastShadow(canvas, disc, 3, 3, 0.5f);
  const Field shade = Light(heights, 1.5f, true);
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      const float dx = float(x - 64), dy = float(y - 64), d = std::hypot(dx, dy);
      if (ring.At(x, y)) canvas.At(x, y) = rim * (0.2f + 0.8f * shade.At(x, y));
      if (d > face) continue;
      // A fixed number bypasses dithering, so the face is one even colour whatever the wall,
      // shadow or light left in the pixel. The marks must be fixed after it because the last
      // number set wins.
      canvas.Fix(x, y, kClockFace);
      if (OnHourMark(dx, dy)) canvas.Fix(x, y, kYellow);
    }
  }
  return canvas;
}

Canvas PaintLogo(const Recipe& r) {
  Canvas canvas = Background(r, "background");
  const Lettering font(Recipe::Load(r.FileOf("font")), "big");
  const float scale = r.Number("scale", 6, 0.5f, 16);
  const float depth = r.Number("depth", 7, 0, 24);
  const Colour top = r.ColourOf("top", {255, 235, 100});
  const Colour bottom = r.ColourOf("bottom", {235, 80, 20});
  const Colour side = r.ColourOf("side", {120, 35, 20});
  const Field text = font.Render("3D", scale, r.Number("weight", 1, 0.5f, 4));
  // The depth is counted in, so the letters are centred together with their sides and not by their
  // faces alone.
  const int left = (kWallSide - text.width - int(depth)) / 2, up = (kWallSide - text.height - int(depth)) / 2;
  const Field face = Placed(text, kWallSide, kWallSide, left, up);
  // The letters stand out of the wall towards the bottom right; the body
  // behind the face is the face moved along that diagonal.
  Field body(kWallSide, kWallSide);
  // Depth 7 lays seven copies of the face, each one pixel further down and right; a fraction in
  // the depth is dropped. The maximum merges them without adding up coverage.
  for (int k = 1; k <= int(depth); ++k) {
    for (int y = 0; y < kWallSide; ++y) {
      for (int x = 0; x < kWallSide; ++x) {
        if (face.Inside(x - k, y - k)) body.At(x, y) = std::max(body.At(x, y), face.At(x - k, y - k));
      }
    }
  }
  Field solid(kWallSide, kWallSide);
  for (size_t i = 0; i < solid.values.size(); ++i) solid.values[i] = std::max(face.values[i], body.values[i]);
  CastShadow(canvas, solid, 5, 5, 0.55f);
  const Field bevel = InsideDistance(face);
  Field heights(kWallSide, kWallSide);
  // The face rises over the first 3.5 pixels from its edge and is flat further in, so only a bevel
  // along the strokes catches the light differently.
  for (size_t i = 0; i < heights.values.size(); ++i) heights.values[i] = SmoothStep(0, 3.5f, bevel.values[i]);
  const Field shade = Light(heights, 2.5f, true);
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      const float along = Clamp01(float(y - up) / float(text.height));
      const Colour front = Mix(top, bottom, along) * (0.3f + 0.7f * shade.At(x, y));
      // The side darkens away from the light; its edges get a dark line.
      const Colour flank = side * (0.65f + 0.35f * (1 - along));
      // The order gives the depth: sides over the wall, then the face over the sides. Partial
      // coverage blends with what lies beneath, which keeps the edges smooth.
      Colour c = Mix(canvas.At(x, y), flank, body.At(x, y));
      c = Mix(c, front, face.At(x, y));
      canvas.At(x, y) = IsEdge(solid, x, y) ? Colour{25, 10, 10} : c;
    }
  }
  return canvas;
}

Canvas PaintGhost(const Recipe& r) {
  constexpr int kWidth = 48, kHeight = 64;
  const Colour body = r.ColourOf("body", {240, 244, 255});
  const Colour shadow = r.ColourOf("shadow", {90, 110, 190});
  const Colour cheeks = r.ColourOf("cheeks", {255, 140, 170});
  const Colour outline = r.ColourOf("outline", {20, 30, 90});
  Canvas canvas(kWidth, kHeight);
  Field mask(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
      const bool head = std::hypot(cx - 24, cy - 23) <= 19;
      // The sheet widens a little towards its hem of three round tongues.
      const float spread = 19 + (cy - 23) * 0.08f;
      // The cosine repeats every 13.3 pixels, so the hem hangs down to 61 at the middle and 13.3
      // pixels to either side of it, and rises to 53 halfway between.
      const float hem = 57 + 4 * std::cos((cx - 24) * 2 * kPi / 13.3f);
      const bool sheet = cy >= 23 && std::abs(cx - 24) <= spread && cy <= hem;
      const bool arms = std::hypot((cx - 4.5f) / 4.5f, (cy - 34) / 5.5f) <= 1 || std::hypot((cx - 43.5f) / 4.5f, (cy - 34) / 5.5f) <= 1;
      mask.At(x, y) = head || sheet || arms ? 1.f : 0.f;
    }
  }
  const Field distance = InsideDistance(mask);
  Field heights(kWidth, kHeight);
  for (size_t i = 0; i < heights.values.size(); ++i) {
    const float t = Clamp01(distance.values[i] / 9);
    // A quarter-circle profile over the outer 9 pixels makes the body look round; further in it is
    // level.
    heights.values[i] = std::sqrt(1 - (1 - t) * (1 - t));
  }
  const Field shade = Light(heights, 7, false);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (mask.At(x, y) < 0.5f) {
        // The outline is drawn on pixels just outside the mask, so it does not eat into the body.
        // All other outside pixels are fixed to colour 0.
        const bool touches = mask.Get(x + 1, y, false) > 0.5f || mask.Get(x - 1, y, false) > 0.5f ||
                             mask.Get(x, y + 1, false) > 0.5f || mask.Get(x, y - 1, false) > 0.5f;
        if (touches && mask.Inside(x, y)) {
          canvas.At(x, y) = outline;
        } else {
          canvas.Fix(x, y, 0);
        }
        continue;
      }
      const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
      Colour c = Mix(shadow, body, Clamp01(0.15f + 0.75f * shade.At(x, y)));
      // The smaller of the two scaled distances is that to the nearer cheek; 1 or less lies inside
      // an ellipse with half axes 3.5 and 2.
      const float blush = std::min(std::hypot((cx - 13) / 3.5f, (cy - 33) / 2.f), std::hypot((cx - 35) / 3.5f, (cy - 33) / 2.f));
      if (blush <= 1) c = Mix(c, cheeks, 0.8f);
      canvas.At(x, y) = c;
      // Big dark eyes with a glint, and a small round "oo" of a mouth.
      const bool eye = std::hypot((cx - 17) / 3.6f, (cy - 25) / 5.2f) <= 1 || std::hypot((cx - 31) / 3.6f, (cy - 25) / 5.2f) <= 1;
      const bool mouth = std::hypot((cx - 24) / 3.f, (cy - 36.5f) / 3.8f) <= 1;
      if (eye || mouth) canvas.Fix(x, y, kBlackNumber);
      // The glints must follow the eyes, since they replace the black number fixed just above.
      // Together with the next line this whitens three pixels in each eye, for the left one (15,
      // 22), (15, 23) and (16, 22).
      if ((x == 15 || x == 29) && (y == 22 || y == 23)) canvas.Fix(x, y, kWhiteNumber);
      if ((x == 16 || x == 30) && y == 22) canvas.Fix(x, y, kWhiteNumber);
    }
  }
  return canvas;
}

namespace {

// ---- the title: a maze corridor seen by a ray caster ----

struct Corridor {
  std::vector<std::string> map;  // '.' open, a digit the wall picture of that number
  std::vector<Canvas> walls;
};

// Where a ray from (px, py) along (dx, dy) meets a wall: false if it meets
// none.
bool CastRay(const Corridor& c, float px, float py, float dx, float dy, float& distance, int& column_side, float& wall_u,
             int& wall) {
  int mx = int(px), my = int(py);
  // How far the ray travels to cross one whole cell in each direction. A component of 0 gives
  // infinity, so the comparison below never steps along that axis.
  const float step_x = std::abs(1 / dx), step_y = std::abs(1 / dy);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  float next_x = dx < 0 ? (px - float(mx)) * step_x : (float(mx) + 1 - px) * step_x;
  float next_y = dy < 0 ? (py - float(my)) * step_y : (float(my) + 1 - py) * step_y;
  // Goes from cell to cell, crossing whichever grid line comes first. The bound ends the search in
  // a map with very long open stretches.
  for (int steps = 0; steps < 64; ++steps) {
    if (next_x < next_y) {
      next_x += step_x;
      mx += sx;
      column_side = 0;
    } else {
      next_y += step_y;
      my += sy;
      column_side = 1;
    }
    if (my < 0 || mx < 0 || my >= int(c.map.size()) || mx >= int(c.map[size_t(my)].size())) return false;
    const char cell = c.map[size_t(my)][size_t(mx)];
    if (cell == '.') continue;
    wall = cell - '0';
    // The step past the hit cell was already added, so it is taken back. From x = 1.5 along (1, 0)
    // into a wall at cell 2, next_x goes from 0.5 to 1.5, and the distance is 0.5. It is measured
    // in lengths of (dx, dy).
    distance = column_side == 0 ? next_x - step_x : next_y - step_y;
    const float hit = column_side == 0 ? py + distance * dy : px + distance * dx;
    // The fraction of a cell along the wall's face selects the texture column.
    wall_u = hit - std::floor(hit);
    return true;
  }
  return false;
}

}  // namespace

Canvas PaintTitle(const Recipe& r) {
  constexpr int kWidth = 256, kHeight = 128;
  Corridor corridor;
  for (const formats::ArtPicture& p : r.Pictures()) {
    if (!p.labels.empty() && p.labels[0] == "maze") {
      for (uint32_t y = 0; y < p.grid.height; ++y) {
        std::string row;
        // Colour number 0 is open floor and number n becomes the digit n - 1, the index into the
        // walls: number 1 shows the first wall loaded.
        for (uint32_t x = 0; x < p.grid.width; ++x) row += p.grid.At(x, y) ? char('0' + p.grid.At(x, y) - 1) : '.';
        corridor.map.push_back(row);
      }
    }
  }
  if (corridor.map.empty()) throw std::invalid_argument(r.path() + ": no \"begin maze\" picture");
  for (const char* name : {"wall1", "wall2", "wall3"}) {
    // Names that are not given are skipped and the rest close up, so without "wall2" the picture
    // of "wall3" gets index 1.
    if (r.Has(name)) corridor.walls.push_back(Background(r, name));
  }
  for (const std::string& row : corridor.map) {
    for (char cell : row) {
      // Has to come before the casting, which uses the digit as an index without a further check.
      if (cell != '.' && size_t(cell - '0') >= corridor.walls.size()) r.Fail("wall1", "and the others are too few for the maze");
    }
  }
  const std::vector<float> eye = r.Numbers("eye", 3, {1.5f, 1.5f, 0}, -720, 720);  // x, y, heading in degrees
  const Colour ceiling = r.ColourOf("ceiling", {0, 0, 150});
  const Colour floor = r.ColourOf("floor", {0, 140, 0});
  const float fog = r.Number("fog", 0.16f, 0, 4);
  const float heading = eye[2] * kPi / 180;
  const float fx = std::cos(heading), fy = std::sin(heading);
  const float plane = 0.75f;  // a little over 70 degrees across
  Canvas canvas(kWidth, kHeight);
  const float horizon = kHeight / 2.f;
  for (int x = 0; x < kWidth; ++x) {
    const float across = 2 * (float(x) + 0.5f) / kWidth - 1;
    // The forward part of every ray has length 1, so the distance CastRay returns is measured
    // along the view and not along the ray. This keeps straight walls from bulging.
    const float dx = fx - fy * plane * across, dy = fy + fx * plane * across;
    float distance = 0, wall_u = 0;
    int side = 0, wall = 0;
    const bool hit = CastRay(corridor, eye[0], eye[1], dx, dy, distance, side, wall_u, wall);
    // At distance 1 a wall just fills the height, and at distance 2 it covers the middle 64 rows.
    // The lower bound avoids a division by zero when the eye touches a wall; without a hit the
    // column is all ceiling and floor.
    const float wall_half = hit ? kHeight * 0.5f / std::max(distance, 0.05f) : 0;
    for (int y = 0; y < kHeight; ++y) {
      const float dy_screen = float(y) + 0.5f - horizon;
      if (hit && std::abs(dy_screen) < wall_half) {
        const Canvas& texture = corridor.walls[size_t(wall)];
        const int tu = std::clamp(int(wall_u * kWallSide), 0, kWallSide - 1);
        const int tv = std::clamp(int((dy_screen + wall_half) / (2 * wall_half) * kWallSide), 0, kWallSide - 1);
        // Light fades exponentially, with the default fog to about 45 percent at distance 5. Walls
        // met across a row boundary are a fifth darker, so corners stay visible.
        const float light = std::exp(-distance * fog) * (side ? 0.8f : 1.f);
        canvas.At(x, y) = texture.At(tu, tv) * light;
        continue;
      }
      // Floor and ceiling in slabs of one map cell, a checker of two shades.
      const float ground = kHeight * 0.5f / std::max(std::abs(dy_screen), 0.5f);
      const float light = std::exp(-ground * fog);
      // The eye plus the ray at this distance is the spot on the map that the pixel shows. The
      // lowest bit of the summed cell numbers alternates between neighbouring cells, also for
      // negative ones.
      const int slab = int(std::floor(eye[0] + dx * ground) + std::floor(eye[1] + dy * ground)) & 1;
      canvas.At(x, y) = (dy_screen < 0 ? ceiling : floor) * ((0.15f + 0.85f * light) * (slab ? 0.82f : 1.f));
    }
  }
  // The program's name in chrome letters over the corridor.
  const Lettering font(Recipe::Load(r.FileOf("font")), "big");
  const Field text = font.Render("VAULTRUN", r.Number("scale", 3.2f, 0.5f, 16), r.Number("weight", 1, 0.5f, 4));
  const int left = (kWidth - text.width) / 2, up = int(r.Number("top", 8, -64, 128));
  const Field face = Placed(text, kWidth, kHeight, left, up);
  Field solid(kWidth, kHeight);
  // Starts at 0, so the solid contains the face as well as the three copies behind it, and serves
  // for the shadow, the sides and the outline.
  for (int k = 0; k <= 3; ++k) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (face.Inside(x - k, y - k)) solid.At(x, y) = std::max(solid.At(x, y), face.At(x - k, y - k));
      }
    }
  }
  CastShadow(canvas, solid, 3, 3, 0.7f);
  const Field bevel = InsideDistance(face);
  Field heights(kWidth, kHeight);
  for (size_t i = 0; i < heights.values.size(); ++i) heights.values[i] = SmoothStep(0, 2.5f, bevel.values[i]);
  const Field shade = Light(heights, 2, false);
  const Colour sky_light = {235, 245, 255}, sky_dark = {40, 90, 200}, earth_dark = {90, 50, 20}, earth_light = {250, 210, 120};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (solid.At(x, y) < 0.02f) continue;
      // Chrome: a bright sky fading down to a hard horizon, then earth.
      const float t = Clamp01((float(y - up) + 0.5f) / float(text.height));
      // The two ramps meet without blending at t = 0.52, and that jump from dark blue to dark
      // brown is the hard horizon.
      const Colour chrome = t < 0.52f ? Mix(sky_light, sky_dark, t / 0.52f) : Mix(earth_dark, earth_light, (t - 0.52f) / 0.48f);
      const Colour front = chrome * (0.35f + 0.65f * shade.At(x, y));
      const Colour flank = Colour{30, 40, 90} * (1 - 0.4f * t);
      Colour c = Mix(canvas.At(x, y), flank, solid.At(x, y));
      canvas.At(x, y) = Mix(c, front, face.At(x, y));
      if (IsEdge(solid, x, y)) canvas.At(x, y) = Colour{10, 10, 30};
    }
  }
  return canvas;
}

Canvas PaintWait(const Recipe& r, formats::Palette& palette) {
  constexpr int kWidth = 128, kHeight = 32;
  // The picture's own colours: black, a gold ramp, a blue ramp, greys.
  auto ramp = [&](int first, int count, std::vector<Colour> keys) {
    for (int i = 0; i < count; ++i) {
      const float t = float(i) / float(count - 1) * float(keys.size() - 1);
      // Finds the two keys around an entry. With 31 entries and 4 keys, entry 15 gives t = 1.5,
      // halfway between keys 1 and 2. The minimum lets the last entry, t = 3, use the last pair
      // with a fraction of 1.
      const size_t k = std::min(size_t(t), keys.size() - 2);
      const Colour c = Mix(keys[k], keys[k + 1], t - float(k));
      palette[size_t(first + i)] = {uint8_t(std::lround(c.r * 63 / 255)), uint8_t(std::lround(c.g * 63 / 255)),
                                    uint8_t(std::lround(c.b * 63 / 255))};
    }
  };
  // The palette must have its size before the ramps write into it by index. They fill 1 to 31, 32
  // to 63 and 64 to 95, and colour 0 stays black.
  palette.assign(96, formats::Rgb{0, 0, 0});
  ramp(1, 31, {{50, 20, 0}, {200, 90, 10}, {250, 200, 40}, {255, 250, 210}});
  ramp(32, 32, {{0, 0, 20}, {20, 40, 110}, {90, 140, 230}, {200, 225, 255}});
  ramp(64, 32, {{0, 0, 0}, {255, 255, 255}});
  const Lettering font(Recipe::Load(r.FileOf("font")), "small");
  const Field text = font.Render("Please wait...", r.Number("scale", 2, 0.5f, 16));
  const int left = (kWidth - text.width) / 2, up = (kHeight - text.height) / 2;
  const Field face = Placed(text, kWidth, kHeight, left, up);
  Canvas canvas(kWidth, kHeight);
  constexpr float kCorner = 6, kBevel = 3;
  Field heights(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float dx = std::min(float(x) + 0.5f, kWidth - float(x) - 0.5f), dy = std::min(float(y) + 0.5f, kHeight - float(y) - 0.5f);
      // In the corners the inset is measured from a circle of radius 6, elsewhere from the nearest
      // side. Pixel (0, 0) gives 6 - 7.78, below 0 and so outside, while (2, 2) gives about 1.05.
      const float inset = dx < kCorner && dy < kCorner ? kCorner - std::hypot(kCorner - dx, kCorner - dy) : std::min(dx, dy);
      if (inset <= 0) {
        // The later passes still change this pixel's colour, but the fixed number decides what is
        // written.
        canvas.Fix(x, y, 0);
        continue;
      }
      // The rim climbs to nearly 1.5 and then drops to 1.2, so the panel lies slightly sunk within
      // it.
      heights.At(x, y) = inset < kBevel ? 1.5f * SmoothStep(0, kBevel, inset) : 1.2f;
      const float t = float(y) / kHeight;
      canvas.At(x, y) = inset < kBevel ? Colour{90, 140, 230} : Mix(Colour{15, 30, 90}, Colour{40, 70, 150}, t);
    }
  }
  const Field shade = Light(heights, 1.2f, false);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      canvas.At(x, y) = canvas.At(x, y) * (0.3f + 0.7f * shade.At(x, y));
      // The letters' shadow, one pixel down and right, is set after the shading so that it is not
      // lit. It is finished for the whole picture before the letters go on top.
      if (face.Inside(x - 1, y - 1) && face.At(x - 1, y - 1) > 0.5f) canvas.At(x, y) = Colour{5, 5, 25};
    }
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float t = Clamp01(float(y - up) / float(text.height));
      const Colour gold = Mix(Colour{255, 245, 170}, Colour{230, 110, 15}, t);
      // Blending by coverage keeps the letters' edges smooth over both panel and shadow.
      canvas.At(x, y) = Mix(canvas.At(x, y), gold, face.At(x, y));
    }
  }
  return canvas;
}

}  // namespace mazeart
