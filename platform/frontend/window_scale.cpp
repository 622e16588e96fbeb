#include "platform/frontend/window_scale.h"

#include <algorithm>

namespace pc {

namespace {

// a + (b - a)·weight/256, rounded, for each of the four bytes, two at a
// time.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  if (weight == 0 || a == b) return a;
  uint32_t a_rb = a & 0x00FF00FF, a_ag = (a >> 8) & 0x00FF00FF;
  uint32_t b_rb = b & 0x00FF00FF, b_ag = (b >> 8) & 0x00FF00FF;
  uint32_t rb = (a_rb * (256 - weight) + b_rb * weight + 0x00800080) >> 8;
  uint32_t ag = a_ag * (256 - weight) + b_ag * weight + 0x00800080;
  return (rb & 0x00FF00FF) | (ag & 0xFF00FF00);
}

}  // namespace

// The enlargement repeats each source pixel k = ceil(target/source) times;
// a linear scale of that to `target` samples it at the centres of the
// target's pixels, between two enlarged pixels, which belong to at most two
// neighbouring source pixels.
void WindowScaler::PlanTaps(int source, int target, std::vector<Tap>& taps) {
  const int k = std::max(1, (target + source - 1) / source);
  const int64_t enlarged = int64_t(source) * k;
  taps.resize(size_t(target));
  for (int i = 0; i < target; ++i) {
    // Centre of target pixel i in enlarged pixels, in 1/256: (i + ½)·E/T − ½.
    int64_t at = ((2 * i + 1) * enlarged * 256 / target - 256) / 2;
    at = std::clamp<int64_t>(at, 0, (enlarged - 1) * 256);
    int64_t left = at / 256, right = std::min<int64_t>(left + 1, enlarged - 1);
    taps[size_t(i)] = {int(left / k), int(right / k), uint32_t(at % 256)};
  }
}

void WindowScaler::Scale(const Frame& frame, int w, int h, uint32_t* out, int pitch) {
  if (frame.width != source_w_ || frame.height != source_h_ || w != w_ || h != h_) {
    source_w_ = frame.width;
    source_h_ = frame.height;
    w_ = w;
    h_ = h;
    PlanTaps(source_w_, w_, columns_);
    PlanTaps(source_h_, h_, rows_);
    blended_row_.resize(size_t(source_w_));
  }
  const uint32_t* pixels = frame.pixels.data();
  for (int y = 0; y < h; ++y, out += pitch) {
    const Tap& row = rows_[size_t(y)];
    const uint32_t* upper = pixels + size_t(row.first) * source_w_;
    const uint32_t* source = upper;
    if (row.weight != 0 && row.first != row.second) {
      const uint32_t* lower = pixels + size_t(row.second) * source_w_;
      for (int x = 0; x < source_w_; ++x) blended_row_[size_t(x)] = Blend(upper[x], lower[x], row.weight);
      source = blended_row_.data();
    }
    for (int x = 0; x < w; ++x) {
      const Tap& column = columns_[size_t(x)];
      out[x] = Blend(source[column.first], source[column.second], column.weight);
    }
  }
}

}  // namespace pc
