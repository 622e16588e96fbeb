// Hand-made members for the reader's tests: bit strings packed most
// significant bit first, and members whose symbols use a plain 8-bit code so
// that a test can spell out any symbol sequence (escapes included).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace datafile_test {

// "0010 0110 11" -> bytes, spaces ignored, the last byte filled with 0 bits.
// Returns the bytes and, through `bit_count`, the number of bits.
inline std::vector<uint8_t> PackBits(std::string_view bits, uint32_t* bit_count = nullptr) {
  std::vector<uint8_t> out;
  uint32_t n = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  if (bit_count) *bit_count = n;
  return out;
}

inline void PutLittle32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A compressed member from its bit stream (code tree and data codes).
inline std::vector<uint8_t> MemberFromBits(int32_t data_size, std::string_view bits) {
  uint32_t n = 0;
  std::vector<uint8_t> stream = PackBits(bits, &n);
  std::vector<uint8_t> out = {'H', 'U', 'C'};
  PutLittle32(out, static_cast<uint32_t>(data_size));
  PutLittle32(out, 88 + n);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

// A compressed member whose code gives every byte value its own 8 bits, so
// the data codes are the symbols themselves.
inline std::vector<uint8_t> MemberWithByteCode(int32_t data_size, const std::vector<uint8_t>& symbols) {
  std::string bits;
  for (int v = 0; v < 256; ++v) {
    for (int i = 7; i >= 0; --i) bits += (v >> i) & 1 ? "01" : "00";
    bits += "10";
  }
  for (uint8_t s : symbols)
    for (int i = 7; i >= 0; --i) bits += (s >> i) & 1 ? '1' : '0';
  return MemberFromBits(data_size, bits);
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace datafile_test
