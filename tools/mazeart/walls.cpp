// Walls that tile: bricks, stone blocks and tiles, and marble.
#include <cmath>

#include "tools/mazeart/noise.h"
#include "tools/mazeart/painters.h"
#include "tools/mazeart/relief.h"

namespace mazeart {
namespace {

constexpr float kPi = 3.14159265f;

// One horizontal row of blocks: where it lies and where its joints are.
struct Course {
  int top = 0, height = 0;
  float offset = 0;            // where the first block starts
  std::vector<float> starts;   // block starts from `offset`, the last one ends at kWallSide
};

// Reads the layout settings and returns the courses from top to bottom, the order Locate searches
// in. Each course gets its blocks' starts in rising order, beginning at 0.
std::vector<Course> LayCourses(const Recipe& r, uint32_t seed) {
  const int courses = int(r.Number("courses", 8, 1, 32));
  const int blocks = int(r.Number("blocks", 4, 1, 32));
  const float stagger = r.Number("stagger", 0.5f, 0, 1);
  const bool irregular = r.Number("irregular", 0, 0, 1) != 0;
  std::vector<Course> laid(static_cast<size_t>(courses));
  const float length = float(kWallSide) / float(blocks);
  for (int c = 0; c < courses; ++c) {
    Course& course = laid[size_t(c)];
    // Both edges come from the same integer formula, so courses meet without gaps and fill the
    // side exactly. On a side of 128, three courses would start at 0, 42 and 85 and be 42, 43 and
    // 43 high.
    course.top = c * kWallSide / courses;
    course.height = (c + 1) * kWallSide / courses - course.top;
    if (!irregular) {
      course.offset = (c % 2) * stagger * length;
      for (int b = 0; b < blocks; ++b) course.starts.push_back(float(b) * length);
      continue;
    }
    // Blocks of lengths between 0.6 and 1.4 of the mean, in whole pixels.
    std::vector<float> weights;
    float total = 0;
    for (int b = 0; b < blocks; ++b) {
      weights.push_back(0.6f + 0.8f * Hash01(seed, 11, uint32_t(c), uint32_t(b)));
      total += weights.back();
    }
    float at = 0;
    for (float w : weights) {
      // Only the stored start is rounded; the running sum stays exact, so errors don't build up.
      // Weights 0.6, 1.4, 1, 1 on a side of 128 would give starts 0, 19, 64 and 96.
      course.starts.push_back(std::round(at));
      at += w / total * kWallSide;
    }
    course.offset = std::round(Hash01(seed, 12, uint32_t(c)) * kWallSide);
  }
  return laid;
}

// Where a pixel lies in its block.
struct Place {
  uint32_t block = 0;
  float u = 0, v = 0;            // from the block's top left corner
  float length = 0, height = 0;  // of the block
};

// Finds the course by its top, then the block by scanning back from the last start. Painting
// depends on it for both the shape and the colour of a block.
Place Locate(const std::vector<Course>& courses, int x, int y) {
  size_t c = 0;
  while (c + 1 < courses.size() && y >= courses[c + 1].top) ++c;
  const Course& course = courses[c];
  // Samples the pixel's centre and wraps, so a block cut by the right edge goes on at the left.
  // Adding two sides keeps std::fmod's argument positive. With side 128, offset 16 and x = 3,
  // 243.5 wraps to 115.5; among blocks of 32 that is block 3, 19.5 pixels in.
  const float along = std::fmod(float(x) + 0.5f - course.offset + 2 * kWallSide, float(kWallSide));
  size_t b = course.starts.size() - 1;
  while (b > 0 && along < course.starts[b]) --b;
  const float end = b + 1 < course.starts.size() ? course.starts[b + 1] : float(kWallSide);
  // At most 32 blocks fit a course, so a factor of 64 gives each block its own number. Both parts
  // of a wrapped block share it and so match in colour.
  return {uint32_t(c * 64 + b), along - course.starts[b], float(y - course.top) + 0.5f, end - course.starts[b],
          float(course.height)};
}

// Distance from the edge of a block with rounded corners.
float EdgeDistance(const Place& p, float corner) {
  const float dx = std::min(p.u, p.length - p.u), dy = std::min(p.v, p.height - p.v);
  if (dx >= corner || dy >= corner) return std::min(dx, dy);
  // Within the corner square, distance is measured from the arc. With corner 4 and dx = dy = 1 it
  // is 4 - 4.24 = -0.24, outside the rounded block.
  return corner - std::hypot(corner - dx, corner - dy);
}

}  // namespace

// Paints in two passes: the first fills colour, height and joint for the whole wall, the second
// lights it. They can't be merged, because Light needs the heights of neighbouring pixels.
// Settings are read up front, even those whose effect is switched off, so that CheckAllUsed
// accepts them.
Canvas PaintWall(const Recipe& r) {
  const uint32_t seed = uint32_t(r.Number("seed", 1, 0, 1e9f));
  const std::vector<Course> courses = LayCourses(r, seed);
  const std::vector<float> mortar_setting = r.Numbers("mortar", 4, {2, 150, 145, 135}, 0, 255);
  const float mortar_width = mortar_setting[0];
  const Colour mortar = {mortar_setting[1], mortar_setting[2], mortar_setting[3]};
  const Colour face = r.ColourOf("face", {150, 70, 50});
  const Colour face2 = r.ColourOf("face2", face);
  const float tint = r.Number("tint", 0.12f, 0, 1);
  const std::vector<float> grain = r.Numbers("grain", 2, {0.12f, 16}, 0, 64);
  // Numbers applies one range to both values, and the noise strength may be 0, so the cell count
  // needs its own lower limit.
  if (grain[1] < 1) r.Fail("grain", "needs at least one noise cell across");
  const float speckle = r.Number("speckle", 0.05f, 0, 1);
  const float bevel = r.Number("bevel", 2, 0.1f, 32);
  const float corner = r.Number("corner", 2, 0, 32);
  const float chips = r.Number("chips", 1, 0, 16);
  const float relief = r.Number("relief", 2, 0, 16);
  const float glaze = r.Number("glaze", 0, 0, 2);
  const std::vector<float> moss_setting = r.Numbers("moss", 4, {0, 60, 100, 40}, 0, 255);
  const Colour moss = {moss_setting[1], moss_setting[2], moss_setting[3]};
  const float light = r.Number("light", 1, 0, 4);

  const Noise grain_noise(seed), edge_noise(seed + 1), moss_noise(seed + 2), cloud_noise(seed + 3);
  Canvas canvas(kWallSide, kWallSide);
  Field heights(kWallSide, kWallSide), joint(kWallSide, kWallSide), moss_cover(kWallSide, kWallSide);
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      const float u = float(x) / kWallSide, v = float(y) / kWallSide;
      const Place p = Locate(courses, x, y);
      const float rough = chips * (0.5f + 0.5f * edge_noise.Fractal(u, v, 16, 3));
      // Positive inside the block, zero or less in the joint. Each block gives up half the mortar
      // width, so two neighbours make one full joint: with mortar 2 and no chips, a straight edge
      // loses one pixel on either side.
      const float inside = EdgeDistance(p, corner) - rough - mortar_width / 2;
      const float g = grain_noise.Fractal(u, v, int(grain[1]), 4);
      const float lumps = cloud_noise.Fractal(u, v, 8, 3);
      // A larger setting lowers the noise level at which moss appears: 0.4 makes it grow in
      // between 0.6 and 0.8. The last term favours the joints and fades out 4 pixels into the
      // block.
      const float cover = Clamp01(SmoothStep(1 - moss_setting[0], 1.2f - moss_setting[0],
                                             0.5f + 0.5f * moss_noise.Fractal(u, v, 4, 4) +
                                                 0.35f * (1 - SmoothStep(-1, 4, inside))));
      // The joint bonus could lift the noise past the threshold even at setting 0, so no moss is
      // forced here.
      moss_cover.At(x, y) = moss_setting[0] > 0 ? cover : 0;
      Colour albedo;
      if (inside <= 0) {
        joint.At(x, y) = 1;
        heights.At(x, y) = 0.1f * g;
        albedo = mortar * (0.9f + 0.15f * g);
      } else {
        // Hashing the block number gives the whole block one shade; a tint of 0.12 spans 0.88 to
        // 1.12. The extra argument in the next line makes the face mix a separate draw.
        const float shade = 1 + tint * (2 * Hash01(seed, p.block) - 1);
        albedo = Mix(face, face2, Hash01(seed, p.block, 1)) * shade * (1 + grain[0] * g + 0.05f * lumps);
        if (Hash01(seed, uint32_t(x), uint32_t(y), 7) < speckle) albedo = albedo * 0.72f;
        heights.At(x, y) = SmoothStep(0, bevel, inside) + 0.12f * lumps + 0.05f * g;
      }
      heights.At(x, y) += 0.25f * moss_cover.At(x, y);
      canvas.At(x, y) = Mix(albedo, moss * (0.8f + 0.4f * g), moss_cover.At(x, y));
    }
  }
  const Field shade = Light(heights, relief, true);
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      const float s = shade.At(x, y);
      const float occlusion = joint.At(x, y) ? 0.8f : 1.f;
      // Flat ground has s = 1 and keeps its colour, while a slope turned fully away still gets 0.3
      // of it.
      Colour c = canvas.At(x, y) * ((0.3f + 0.7f * s) * occlusion * light);
      // The reflection is added after shading rather than multiplied in, so it shows on dark tiles
      // too.
      if (glaze > 0 && !joint.At(x, y)) {
        const Place p = Locate(courses, x, y);
        // A window's reflection across the top left of each glazed tile,
        // and glints on the edges that face the light.
        const float across = p.u / p.length + p.v / p.height;
        const float sheen = SmoothStep(0.25f, 0.5f, across) * (1 - SmoothStep(0.55f, 0.8f, across));
        // Only slopes brighter than 1.05 glint, which leaves flat faces out: s = 1.45 gives about
        // 0.63.
        const float glint = std::pow(std::max(0.f, s - 1.05f), 1.5f) * 2.5f;
        c = c + Colour{255, 255, 255} * (glaze * (0.16f * sheen + glint));
      }
      canvas.At(x, y) = c;
    }
  }
  return canvas;
}

// Draws veins as thin lines where a noise-bent wave crosses zero, then cuts and lights the slab
// joints in a second pass.
Canvas PaintMarble(const Recipe& r) {
  const uint32_t seed = uint32_t(r.Number("seed", 1, 0, 1e9f));
  const Colour base = r.ColourOf("base", {215, 212, 205});
  const Colour base2 = r.ColourOf("base2", base);
  const Colour vein = r.ColourOf("vein", {80, 80, 90});
  const std::vector<float> direction = r.Numbers("direction", 2, {1, 2}, -8, 8);
  // Whole turns across the texture, or the veins would break at its edges.
  if (direction[0] != std::round(direction[0])) r.Fail("direction", "takes whole numbers of turns");
  const float turbulence = r.Number("turbulence", 1.2f, 0, 8);
  const float sharpness = r.Number("sharpness", 7, 0.1f, 64);
  const float strength = r.Number("strength", 0.8f, 0, 2);
  const int slabs = int(r.Number("slabs", 2, 1, 8));
  const float light = r.Number("light", 1, 0, 4);
  const Noise flow(seed), fine(seed + 1), cloud(seed + 2);
  Canvas canvas(kWallSide, kWallSide);
  Field heights(kWallSide, kWallSide, 1);
  const int slab_height = kWallSide / slabs;
  for (int y = 0; y < kWallSide; ++y) {
    const int slab = y / slab_height;
    // One random phase per slab breaks the main veins at the joints, as if the slabs were cut from
    // different places.
    const float phase = Hash01(seed, 5, uint32_t(slab)) * 2 * kPi;
    for (int x = 0; x < kWallSide; ++x) {
      const float u = float(x) / kWallSide, v = float(y) / kWallSide;
      const float t = 2 * kPi * (direction[0] * u + direction[1] * v) + phase + turbulence * 2 * kPi * flow.Fractal(u, v, 3, 5);
      // Peaks at 1 where t is a multiple of a full turn, giving one vein per turn; abs makes both
      // halves of the sine alike. At sharpness 7 a sine of 0.5 already drops to 0.03.
      const float main = std::exp(-std::abs(std::sin(t * 0.5f)) * sharpness);
      // Finer veins lean the other way and ignore the phase, so they run on across slabs. The
      // whole factor 3 makes them meet at the left and right edges.
      const float t2 = 2 * kPi * (3 * u - direction[1] * v) + 2.5f * 2 * kPi * fine.Fractal(u, v, 4, 5);
      const float thin = std::exp(-std::abs(std::sin(t2 * 0.5f)) * sharpness * 2.2f) * 0.45f;
      const float c = cloud.Fractal(u, v, 4, 4);
      const Colour body = Mix(base, base2, Clamp01(0.5f + c)) * (1 + 0.06f * c);
      canvas.At(x, y) = Mix(body, vein, Clamp01((main + thin) * strength));
      if (y % slab_height == 0) heights.At(x, y) = 0;
    }
  }
  // The zero-height row at each slab's top becomes a groove. Between rows of height 1, the row
  // above it falls to about 0.05 and the row below rises to about 1.55.
  const Field shade = Light(heights, 1.5f, true);
  for (int y = 0; y < kWallSide; ++y) {
    for (int x = 0; x < kWallSide; ++x) {
      // The groove's own row sees equal heights above and below and would be lit as flat, so it is
      // darkened here.
      const float joint = y % slab_height == 0 ? 0.55f : 1.f;
      canvas.At(x, y) = canvas.At(x, y) * ((0.25f + 0.75f * shade.At(x, y)) * joint * light);
    }
  }
  return canvas;
}

}  // namespace mazeart
