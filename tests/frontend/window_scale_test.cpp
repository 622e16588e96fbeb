// The window's own scaler: crisp by whole multiples, smooth only where the
// final size is not one, the same bytes as one blend per output pixel
// whatever the sizes, and a picture made again from its changed rows equal
// to one made whole.
#include "platform/frontend/window_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace pc::testing {
namespace {

Frame Checkerboard(int w, int h) {
  Frame frame{w, h, std::vector<uint32_t>(size_t(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) frame.pixels[size_t(y) * w + x] = (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000;
  return frame;
}

// Every byte of every pixel random, the alpha byte too.
Frame Noise(int w, int h, uint32_t seed) {
  std::mt19937 random(seed);
  Frame frame{w, h, std::vector<uint32_t>(size_t(w) * h)};
  for (uint32_t& p : frame.pixels) p = uint32_t(random());
  return frame;
}

// The scaler's definition, one output pixel at a time: the two source rows
// at the row's centre blended, then the two columns at the column's centre
// of that, both at the centres of the crisp whole-multiple enlargement.
struct Tap {
  int first, second;
  uint32_t weight;
};

Tap TapAt(int i, int source, int target) {
  const int k = std::max(1, (target + source - 1) / source);
  const int64_t enlarged = int64_t(source) * k;
  int64_t at = std::clamp<int64_t>(((2 * i + 1) * enlarged * 256 / target - 256) / 2, 0,
                                   (enlarged - 1) * 256);
  int64_t left = at / 256, right = std::min<int64_t>(left + 1, enlarged - 1);
  return {int(left / k), int(right / k), uint32_t(at % 256)};
}

uint32_t BlendBytes(uint32_t a, uint32_t b, uint32_t weight) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    result |= ((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
  }
  return result;
}

std::vector<uint32_t> ReferenceScale(const Frame& frame, int w, int h) {
  std::vector<uint32_t> out(size_t(w) * h);
  auto at = [&](int x, int y) { return frame.pixels[size_t(y) * frame.width + x]; };
  for (int y = 0; y < h; ++y) {
    Tap row = TapAt(y, frame.height, h);
    for (int x = 0; x < w; ++x) {
      Tap column = TapAt(x, frame.width, w);
      uint32_t left = BlendBytes(at(column.first, row.first), at(column.first, row.second), row.weight);
      uint32_t right = BlendBytes(at(column.second, row.first), at(column.second, row.second), row.weight);
      out[size_t(y) * w + x] = BlendBytes(left, right, column.weight);
    }
  }
  return out;
}

TEST(WindowScalerTest, WholeMultiplesRepeatEachPixelExactly) {
  Frame frame = Checkerboard(320, 200);
  for (auto [w, h] : {std::pair{320, 200}, {960, 600}, {640, 800}}) {
    std::vector<uint32_t> out(size_t(w) * h);
    WindowScaler().Scale(frame, w, h, out.data(), w);
    int kx = w / 320, ky = h / 200;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(out[size_t(y) * w + x], frame.pixels[size_t(y / ky) * 320 + x / kx])
            << w << "x" << h << " at " << x << "," << y;
  }
}

// 200 rows to 720: enlarged four times to 800, then scaled down. A row of
// the result is a source row or a blend of two neighbouring ones, and each
// source row shows unblended on at least two rows (its crisp middle).
TEST(WindowScalerTest, AFractionalScaleBlendsOnlyNeighbouringRows) {
  Frame frame{1, 200, std::vector<uint32_t>(200)};
  for (int y = 0; y < 200; ++y) frame.pixels[size_t(y)] = y % 2 ? 0xFF00FF00 : 0xFF0000FF;
  std::vector<uint32_t> out(720 * 3);
  WindowScaler scaler;
  scaler.Scale(frame, 3, 720, out.data(), 3);
  int pure = 0;
  for (int y = 0; y < 720; ++y) {
    uint32_t p = out[size_t(y) * 3];
    EXPECT_EQ(p, out[size_t(y) * 3 + 2]);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_EQ((p >> 16) & 0xFF, 0u);
    EXPECT_NEAR(double(((p >> 8) & 0xFF) + (p & 0xFF)), 255, 1) << "row " << y << " blends others";
    pure += p == 0xFF00FF00 || p == 0xFF0000FF;
  }
  EXPECT_GE(pure, 2 * 200);
  EXPECT_EQ(out[0], 0xFF0000FF);
  EXPECT_EQ(out[719 * 3], 0xFF00FF00);
}

// Whole multiples across or not (from one to ten times), larger or smaller
// than the frame, the text screen's size too; and nothing written beyond
// each row's width.
TEST(WindowScalerTest, EverySizeGivesTheBytesOfOneBlendPerPixel) {
  struct Case {
    int source_w, source_h, w, h;
  };
  for (Case c : {Case{320, 200, 960, 720}, {320, 200, 1440, 1080}, {320, 200, 1280, 960},
                 {320, 200, 320, 200}, {320, 200, 961, 721}, {320, 200, 200, 150},
                 {320, 200, 7, 5}, {64, 40, 320, 240}, {80, 50, 640, 480}, {64, 40, 640, 480},
                 {7, 5, 21, 15}, {640, 400, 960, 720}, {640, 400, 1920, 1440}}) {
    SCOPED_TRACE(std::to_string(c.source_w) + "x" + std::to_string(c.source_h) + " to " +
                 std::to_string(c.w) + "x" + std::to_string(c.h));
    Frame frame = Noise(c.source_w, c.source_h, uint32_t(c.w * 7 + c.h));
    const int pitch = c.w + 3;
    constexpr uint32_t kUntouched = 0x12345678;
    std::vector<uint32_t> out(size_t(pitch) * c.h, kUntouched);
    WindowScaler().Scale(frame, c.w, c.h, out.data(), pitch);
    std::vector<uint32_t> expected = ReferenceScale(frame, c.w, c.h);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < pitch; ++x) {
        uint32_t want = x < c.w ? expected[size_t(y) * c.w + x] : kUntouched;
        ASSERT_EQ(out[size_t(y) * pitch + x], want) << "at " << x << "," << y;
      }
    }
  }
}

// A picture kept up to date from the changed rows of each new frame stays
// the one made whole from the newest frame, while each single changed row
// is made again only where it shows.
TEST(WindowScalerTest, ChangedRowsKeepThePictureOfTheWholeFrame) {
  for (auto [w, h] : {std::pair{960, 720}, {1440, 1080}, {200, 150}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Frame frame = Noise(320, 200, 1);
    std::vector<uint32_t> kept(size_t(w) * h);
    WindowScaler scaler;
    scaler.Scale(frame, w, h, kept.data(), w);
    std::mt19937 random{uint32_t(w)};
    for (int step = 0; step < 30; ++step) {
      std::vector<bool> changed(200);
      int first = int(random() % 200), count = step % 3 == 0 ? 1 : int(random() % 40);
      for (int y = first; y < std::min(200, first + count); ++y) {
        changed[size_t(y)] = true;
        frame.pixels[size_t(y) * 320 + random() % 320] = uint32_t(random());
      }
      const auto& spans = scaler.ScaleChangedRows(frame, w, h, kept.data(), w, changed);
      std::vector<uint32_t> whole(size_t(w) * h);
      WindowScaler().Scale(frame, w, h, whole.data(), w);
      ASSERT_EQ(kept, whole) << "step " << step;
      int written = 0;
      for (auto span : spans) written += span.count;
      if (count == 1) {
        EXPECT_LE(written, h / 200 + 3) << "step " << step;
      }
    }
  }
}

// After a change of size the old picture cannot be kept: every row is new.
TEST(WindowScalerTest, ANewSizeWritesEveryRow) {
  Frame frame = Noise(320, 200, 2);
  WindowScaler scaler;
  std::vector<uint32_t> out(1440 * 1080);
  std::vector<bool> nothing(200);
  scaler.Scale(frame, 960, 720, out.data(), 960);
  EXPECT_TRUE(scaler.ScaleChangedRows(frame, 960, 720, out.data(), 960, nothing).empty());
  const auto& spans = scaler.ScaleChangedRows(frame, 1440, 1080, out.data(), 1440, nothing);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].first, 0);
  EXPECT_EQ(spans[0].count, 1080);
}

}  // namespace
}  // namespace pc::testing
