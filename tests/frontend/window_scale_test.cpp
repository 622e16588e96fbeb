// The window's own scaler: crisp by whole multiples, smooth only where the
// final size is not one, and never reading outside the frame.
#include "platform/frontend/window_scale.h"

#include <gtest/gtest.h>

namespace pc::testing {
namespace {

Frame Checkerboard(int w, int h) {
  Frame frame{w, h, std::vector<uint32_t>(size_t(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) frame.pixels[size_t(y) * w + x] = (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000;
  return frame;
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

}  // namespace
}  // namespace pc::testing
