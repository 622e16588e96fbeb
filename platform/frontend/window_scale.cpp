#include "platform/frontend/window_scale.h"

#include <algorithm>
#include <array>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pc {

namespace {

// a + (b - a)·weight/256, rounded, for each of the four bytes, two at a
// time. Each byte's sum stays below 65536, so the two never carry into
// each other: the same per byte as the four-pixel form below.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  if (weight == 0 || a == b) return a;
  uint32_t a_rb = a & 0x00FF00FF, a_ag = (a >> 8) & 0x00FF00FF;
  uint32_t b_rb = b & 0x00FF00FF, b_ag = (b >> 8) & 0x00FF00FF;
  uint32_t rb = (a_rb * (256 - weight) + b_rb * weight + 0x00800080) >> 8;
  uint32_t ag = a_ag * (256 - weight) + b_ag * weight + 0x00800080;
  return (rb & 0x00FF00FF) | (ag & 0xFF00FF00);
}

#if defined(__SSE2__)
// Blend for four pixels, each byte widened to a 16-bit lane; the weights
// are lanes too, four a pixel: `take_low` for the first two pixels,
// `take_high` for the last two. a·(256 - w) + b·w + 128 is at most 65408,
// so the lanes' unsigned arithmetic is exact.
__m128i Blend4(__m128i a, __m128i b, __m128i take_low, __m128i take_high) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i whole = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
  auto blend_lanes = [&](__m128i a16, __m128i b16, __m128i take) {
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a16, _mm_sub_epi16(whole, take)),
                                _mm_mullo_epi16(b16, take));
    return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
  };
  __m128i low = blend_lanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), take_low);
  __m128i high = blend_lanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), take_high);
  return _mm_packus_epi16(low, high);
}

__m128i Load4(const uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
__m128i LoadLanes(const uint16_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
void Store4(uint32_t* at, __m128i pixels) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), pixels); }
// Source pixels `first` and `first + 1` in the two low lanes.
__m128i LoadPair(const uint32_t* first) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)); }

// Lanes {0, 2} of `low` and of `high` (evens) or {1, 3} (odds).
template <int Lanes>
__m128i PickLanes(__m128i low, __m128i high) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(low), _mm_castsi128_ps(high), Lanes));
}
#endif

// Two source rows blended with one weight, pixel by pixel.
void BlendRows(const uint32_t* upper, const uint32_t* lower, uint32_t weight, uint32_t* out,
               int count) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i take = _mm_set1_epi16(int16_t(weight));
  for (; x + 4 <= count; x += 4) {
    Store4(out + x, Blend4(Load4(upper + x), Load4(lower + x), take, take));
  }
#endif
  for (; x < count; ++x) out[x] = Blend(upper[x], lower[x], weight);
}

#if defined(__SSE2__)
// The lanes of the j-th store when four source pixels are each repeated
// k times: lane l shows source pixel (4j + l) / k of the four.
template <int K, int J>
constexpr int RepeatLanes() {
  return (4 * J) / K | ((4 * J + 1) / K) << 2 | ((4 * J + 2) / K) << 4 | ((4 * J + 3) / K) << 6;
}

// Source pixels four at a time, each repeated K times: K stores of four
// pixels shuffled from the four. Returns how many source pixels it did.
template <int K>
int RepeatFourAtATime(const uint32_t* source, int count, uint32_t* out) {
  int x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i four = Load4(source + x);
    uint32_t* group = out + size_t(x) * K;
    [&]<int... J>(std::integer_sequence<int, J...>) {
      (Store4(group + 4 * J, _mm_shuffle_epi32(four, (RepeatLanes<K, J>()))), ...);
    }(std::make_integer_sequence<int, K>{});
  }
  return x;
}

// Up to eight times: a 4:3 picture up to 2560 pixels wide.
using RepeatGroups = int (*)(const uint32_t*, int, uint32_t*);
constexpr auto kRepeatGroups = []<int... K>(std::integer_sequence<int, K...>) {
  return std::array<RepeatGroups, sizeof...(K)>{&RepeatFourAtATime<K + 1>...};
}(std::make_integer_sequence<int, 8>{});
#endif

// Each source pixel `times` times in a row.
void RepeatEach(const uint32_t* source, int count, int times, uint32_t* out) {
  int x = 0;
#if defined(__SSE2__)
  if (size_t(times) <= kRepeatGroups.size()) x = kRepeatGroups[size_t(times) - 1](source, count, out);
#endif
  for (; x < count; ++x) std::fill_n(out + size_t(x) * times, times, source[x]);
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

bool WindowScaler::PlannedFor(const Frame& frame, int w, int h) const {
  return frame.width == source_w_ && frame.height == source_h_ && w == w_ && h == h_;
}

void WindowScaler::Plan(const Frame& frame, int w, int h) {
  if (PlannedFor(frame, w, h)) return;
  source_w_ = frame.width;
  source_h_ = frame.height;
  w_ = w;
  h_ = h;
  PlanTaps(source_w_, w_, columns_);
  PlanTaps(source_h_, h_, rows_);
  // A whole multiple samples every enlarged pixel at its centre: no column
  // blends, and each source pixel covers exactly w / source_w columns.
  column_repeat_ = w_ % source_w_ == 0 ? w_ / source_w_ : 0;
  PlanColumnRuns();
  blended_row_.resize(size_t(source_w_));
  widened_row_.resize(size_t(w_));
}

// A column that blends nothing (no weight, or both pixels the same source
// pixel) shows its source pixel as it is; such columns come in runs, one
// a source pixel, between which the others blend two neighbours (the
// enlargement puts only neighbours side by side).
void WindowScaler::PlanColumnRuns() {
  column_runs_.clear();
  blended_columns_.clear();
  blended_lanes_.clear();
  int longest_run = 0;
  for (int x = 0; x < w_; ++x) {
    const Tap& column = columns_[size_t(x)];
    if (column.weight != 0 && column.first != column.second) {
      blended_columns_.push_back({x, column.first, column.weight});
      blended_lanes_.insert(blended_lanes_.end(), 4, uint16_t(column.weight));
    } else if (!column_runs_.empty() && column_runs_.back().source == column.first &&
               column_runs_.back().first_column + column_runs_.back().count == x) {
      longest_run = std::max(longest_run, ++column_runs_.back().count);
    } else {
      column_runs_.push_back({x, 1, column.first});
      longest_run = std::max(longest_run, 1);
    }
  }
  run_stores_ = (longest_run + 3) / 4;
}

void WindowScaler::Scale(const Frame& frame, int w, int h, uint32_t* out, int pitch) {
  spans_.clear();
  if (w <= 0 || h <= 0 || frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() < size_t(frame.width) * size_t(frame.height))
    return;
  Plan(frame, w, h);
  ScaleRows(frame, out, pitch, nullptr);
}

const std::vector<WindowScaler::RowSpan>& WindowScaler::ScaleChangedRows(
    const Frame& frame, int w, int h, uint32_t* out, int pitch, const std::vector<bool>& changed_rows) {
  if (!PlannedFor(frame, w, h) || changed_rows.size() != size_t(frame.height)) {
    Scale(frame, w, h, out, pitch);
  } else {
    ScaleRows(frame, out, pitch, &changed_rows);
  }
  return spans_;
}

// An output row shows its upper source row, and the lower one where that
// has weight.
void WindowScaler::ScaleRows(const Frame& frame, uint32_t* out, int pitch,
                             const std::vector<bool>* changed_rows) {
  spans_.clear();
  for (int y = 0; y < h_; ++y) {
    const Tap& row = rows_[size_t(y)];
    bool shows_change = !changed_rows || (*changed_rows)[size_t(row.first)] ||
                        (row.weight != 0 && (*changed_rows)[size_t(row.second)]);
    if (!shows_change) continue;
    ScaleRow(frame.pixels.data(), row, out + size_t(y) * size_t(pitch));
    if (!spans_.empty() && spans_.back().first + spans_.back().count == y) {
      ++spans_.back().count;
    } else {
      spans_.push_back({y, 1});
    }
  }
}

// The two source rows are blended at the source's width first: the
// widening after it then blends (or repeats) each column once.
void WindowScaler::ScaleRow(const uint32_t* pixels, const Tap& row, uint32_t* out) {
  const uint32_t* source = pixels + size_t(row.first) * size_t(source_w_);
  if (row.weight != 0 && row.first != row.second) {
    const uint32_t* lower = pixels + size_t(row.second) * size_t(source_w_);
    BlendRows(source, lower, row.weight, blended_row_.data(), source_w_);
    source = blended_row_.data();
  }
  Widen(source, out);
}

void WindowScaler::Widen(const uint32_t* source, uint32_t* out) {
  if (column_repeat_ != 0) {
    RepeatEach(source, source_w_, column_repeat_, out);
    return;
  }
  // The runs' overlapping stores and the scattered blends go to a row that
  // stays in the cache; the picture (the window's surface, which the
  // display reads) gets it in one plain copy.
  FillRuns(source, widened_row_.data());
  BlendColumns(source, widened_row_.data());
  std::copy_n(widened_row_.data(), w_, out);
}

// Every run takes as many stores of four copies as the longest, so that
// the count does not vary from run to run: the stores reach past a short
// run into the next run, written after it, or into blended columns,
// written after all runs. Only the runs near the row's end are filled to
// their length.
void WindowScaler::FillRuns(const uint32_t* source, uint32_t* out) const {
  // Locals: the stores through `out` could otherwise be members.
  const ColumnRun* run = column_runs_.data();
  const ColumnRun* const end = run + column_runs_.size();
#if defined(__SSE2__)
  const int stores = run_stores_, reach = w_ - 4 * stores;
  for (; run != end && run->first_column <= reach; ++run) {
    const __m128i copies = _mm_set1_epi32(int(source[run->source]));
    uint32_t* at = out + run->first_column;
    for (int s = 0; s < stores; ++s) Store4(at + 4 * s, copies);
  }
#endif
  for (; run != end; ++run) std::fill_n(out + run->first_column, run->count, source[run->source]);
}

// Blended columns four at a time: each pair of neighbours loaded as one,
// the four left pixels and the four right ones picked out of the pairs.
void WindowScaler::BlendColumns(const uint32_t* source, uint32_t* out) const {
  const BlendedColumn* c = blended_columns_.data();
  const BlendedColumn* const end = c + blended_columns_.size();
#if defined(__SSE2__)
  for (const uint16_t* lanes = blended_lanes_.data(); end - c >= 4; c += 4, lanes += 16) {
    __m128i low = _mm_unpacklo_epi64(LoadPair(source + c[0].first), LoadPair(source + c[1].first));
    __m128i high = _mm_unpacklo_epi64(LoadPair(source + c[2].first), LoadPair(source + c[3].first));
    __m128i blended = Blend4(PickLanes<_MM_SHUFFLE(2, 0, 2, 0)>(low, high),
                             PickLanes<_MM_SHUFFLE(3, 1, 3, 1)>(low, high), LoadLanes(lanes),
                             LoadLanes(lanes + 8));
    for (int k = 0; k < 4; ++k) {
      out[c[k].x] = uint32_t(_mm_cvtsi128_si32(blended));
      blended = _mm_srli_si128(blended, 4);
    }
  }
#endif
  for (; c != end; ++c) out[c->x] = Blend(source[c->first], source[c->first + 1], c->weight);
}

}  // namespace pc
