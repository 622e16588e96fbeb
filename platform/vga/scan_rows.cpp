#include "platform/vga/scan_rows.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SCAN_ROWS_AVX512 1
// The byte permutes (VBMI) on 512-bit vectors, and the byte and word
// operations (BW) around them.
#define AVX512_BYTE_PERMUTES __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#endif

namespace pc::scan_rows {

void Palette::Set(uint8_t index, uint32_t colour) {
  colours_[index] = colour;
  for (int byte = 0; byte < 3; ++byte) bytes_[byte][index] = uint8_t(colour >> (8 * byte));
}

namespace {

// ---- Portable: one pixel at a time ----------------------------------------

// The four pixels of a clock are stored at once.
template <int kStep>
void PortableRow(const uint8_t* at, const Palette& palette, uint32_t* out) {
  const uint32_t* colours = palette.colours();
  for (int c = 0; c < kClocks; ++c, at += kStep, out += 4) {
#ifdef __SSE2__
    __m128i p0 = _mm_cvtsi32_si128(int(colours[at[0]]));
    __m128i p1 = _mm_cvtsi32_si128(int(colours[at[kPlaneSize]]));
    __m128i p2 = _mm_cvtsi32_si128(int(colours[at[2 * kPlaneSize]]));
    __m128i p3 = _mm_cvtsi32_si128(int(colours[at[3 * kPlaneSize]]));
    __m128i four = _mm_unpacklo_epi64(_mm_unpacklo_epi32(p0, p1), _mm_unpacklo_epi32(p2, p3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
#else
    for (int k = 0; k < 4; ++k) out[k] = colours[at[k * kPlaneSize]];
#endif
  }
}

constexpr Loops kPortable{"portable", PortableRow<1>, PortableRow<4>};

#ifdef SCAN_ROWS_AVX512

// ---- AVX-512: 64 pixels at a time -----------------------------------------
//
// A block is 16 clocks, 64 pixels. Its 64 colour indices are gathered into
// one vector, each colour byte of the 64 pixels is looked up in its
// 256-byte table with two permutes and a blend, and the blue, green, red
// and alpha bytes are interleaved into the 64 pixels by unpacks.
//
// The unpacks work within 128-bit lanes: unpacking the four byte vectors
// yields, in output vector m, lane L, the four pixels whose indices sat at
// positions 16L + 4m .. 16L + 4m + 3. So the indices are gathered in that
// order: position 16L + 4m + i holds pixel 16m + 4L + i, and output vector
// m comes out as pixels 16m .. 16m + 15 in order.

constexpr int kBlockClocks = 16;

constexpr int PixelAtPosition(int position) {
  int lane = position / 16, vector = position / 4 % 4, i = position % 4;
  return 16 * vector + 4 * lane + i;
}

struct Permutation {
  alignas(64) uint8_t index[64];
};

template <typename SourceOf>
constexpr Permutation MakePermutation(SourceOf source_of) {
  Permutation p{};
  for (int position = 0; position < 64; ++position) p.index[position] = uint8_t(source_of(position));
  return p;
}

// Both addressings first bring the block's 16 clocks of planes 0 and 1 to
// positions 0..15 and 16..31 of one vector, and those of planes 2 and 3 to
// another; one permute of the two then puts pixel n (clock n / 4 of plane
// n % 4) in place.
constexpr Permutation kPixelOrder = MakePermutation([](int position) {
  int n = PixelAtPosition(position);
  int plane = n % 4, clock = n / 4;
  return 64 * (plane / 2) + 16 * (plane % 2) + clock;
});

// Doubleword addressing: clock c is byte 4c of each plane's 64 bytes
// (positions 32..63 of the pairs go unused).
constexpr Permutation kDoublewordClocks = MakePermutation([](int position) {
  int plane = position / 16 % 2, clock = position % 16;
  return 64 * plane + 4 * clock;
});

// The 256 entries of one colour byte, 64 to a vector.
struct ByteTable {
  __m512i lower[2], upper[2];
};

AVX512_BYTE_PERMUTES inline ByteTable LoadTable(const uint8_t* bytes) {
  return {{_mm512_load_si512(bytes), _mm512_load_si512(bytes + 64)},
          {_mm512_load_si512(bytes + 128), _mm512_load_si512(bytes + 192)}};
}

// A two-table permute looks up 128 entries by an index's bits 0..6; bit 7
// (in `upper`) chooses which half's result a pixel takes.
AVX512_BYTE_PERMUTES inline __m512i LookUp(const ByteTable& table, __m512i indices,
                                           __mmask64 upper) {
  __m512i low = _mm512_permutex2var_epi8(table.lower[0], indices, table.lower[1]);
  __m512i high = _mm512_permutex2var_epi8(table.upper[0], indices, table.upper[1]);
  return _mm512_mask_blend_epi8(upper, low, high);
}

struct ColourTables {
  ByteTable blue, green, red;
};

AVX512_BYTE_PERMUTES inline ColourTables LoadTables(const Palette& palette) {
  return {LoadTable(palette.bytes(0)), LoadTable(palette.bytes(1)), LoadTable(palette.bytes(2))};
}

// Writes the 64 pixels whose indices `indices` holds in the order above.
AVX512_BYTE_PERMUTES inline void WriteBlock(const ColourTables& tables, __m512i indices,
                                            uint32_t* out) {
  __mmask64 upper = _mm512_movepi8_mask(indices);
  __m512i blue = LookUp(tables.blue, indices, upper);
  __m512i green = LookUp(tables.green, indices, upper);
  __m512i red = LookUp(tables.red, indices, upper);
  __m512i alpha = _mm512_set1_epi8(-1);
  __m512i blue_green_low = _mm512_unpacklo_epi8(blue, green);
  __m512i blue_green_high = _mm512_unpackhi_epi8(blue, green);
  __m512i red_alpha_low = _mm512_unpacklo_epi8(red, alpha);
  __m512i red_alpha_high = _mm512_unpackhi_epi8(red, alpha);
  _mm512_storeu_si512(out, _mm512_unpacklo_epi16(blue_green_low, red_alpha_low));
  _mm512_storeu_si512(out + 16, _mm512_unpackhi_epi16(blue_green_low, red_alpha_low));
  _mm512_storeu_si512(out + 32, _mm512_unpacklo_epi16(blue_green_high, red_alpha_high));
  _mm512_storeu_si512(out + 48, _mm512_unpackhi_epi16(blue_green_high, red_alpha_high));
}

AVX512_BYTE_PERMUTES inline __m128i Load16(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The 16 bytes at `at` in plane p and in plane p + 1, one after the other.
AVX512_BYTE_PERMUTES inline __m512i LoadPlanePair(const uint8_t* at) {
  return _mm512_inserti32x4(_mm512_castsi128_si512(Load16(at)), Load16(at + kPlaneSize), 1);
}

AVX512_BYTE_PERMUTES void Avx512ByteRow(const uint8_t* at, const Palette& palette,
                                        uint32_t* out) {
  const ColourTables tables = LoadTables(palette);
  const __m512i order = _mm512_load_si512(kPixelOrder.index);
  for (int c = 0; c < kClocks; c += kBlockClocks, at += kBlockClocks, out += 4 * kBlockClocks) {
    __m512i planes01 = LoadPlanePair(at), planes23 = LoadPlanePair(at + 2 * kPlaneSize);
    WriteBlock(tables, _mm512_permutex2var_epi8(planes01, order, planes23), out);
  }
}

AVX512_BYTE_PERMUTES void Avx512DoublewordRow(const uint8_t* at, const Palette& palette,
                                              uint32_t* out) {
  const ColourTables tables = LoadTables(palette);
  const __m512i clocks = _mm512_load_si512(kDoublewordClocks.index);
  const __m512i order = _mm512_load_si512(kPixelOrder.index);
  for (int c = 0; c < kClocks; c += kBlockClocks, at += 4 * kBlockClocks, out += 4 * kBlockClocks) {
    __m512i plane0 = _mm512_loadu_si512(at), plane1 = _mm512_loadu_si512(at + kPlaneSize);
    __m512i plane2 = _mm512_loadu_si512(at + 2 * kPlaneSize);
    __m512i plane3 = _mm512_loadu_si512(at + 3 * kPlaneSize);
    __m512i planes01 = _mm512_permutex2var_epi8(plane0, clocks, plane1);
    __m512i planes23 = _mm512_permutex2var_epi8(plane2, clocks, plane3);
    WriteBlock(tables, _mm512_permutex2var_epi8(planes01, order, planes23), out);
  }
}

constexpr Loops kAvx512{"avx512", Avx512ByteRow, Avx512DoublewordRow};

bool RunsAvx512BytePermutes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}

#endif  // SCAN_ROWS_AVX512

}  // namespace

std::span<const Loops> Supported() {
#ifdef SCAN_ROWS_AVX512
  static const Loops both[] = {kPortable, kAvx512};
  static const bool avx512 = RunsAvx512BytePermutes();
  if (avx512) return both;
#endif
  static const Loops portable[] = {kPortable};
  return portable;
}

const Loops& Fastest() { return Supported().back(); }

}  // namespace pc::scan_rows
