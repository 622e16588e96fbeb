// Data through our packer and back through the reader: single and several
// members, in reads of random sizes, the table decoder checked against the
// bitwise walk at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "tests/datafile/member_builder.h"
#include "tests/datafile/twin_reader.h"
#include "tools/huc/huc_reader.h"
#include "tools/huc/huc_writer.h"

namespace datafile_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng() % alphabet);
  return out;
}

// Rows of a sprite: transparent runs around strokes of a few colours.
Bytes SpriteLikeBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < n) {
    out.insert(out.end(), rng() % 40, 0);
    const uint8_t colour = static_cast<uint8_t>(16 + rng() % 24);
    for (unsigned i = rng() % 12; i > 0; --i) out.push_back(static_cast<uint8_t>(colour + rng() % 3));
  }
  out.resize(n);
  return out;
}

// Runs of the escape byte of every awkward length, between other bytes.
Bytes EscapeHeavyBytes() {
  Bytes out;
  for (int len : {1, 2, 3, 4, 255, 256, 257, 258, 513, 1, 1, 2}) {
    out.insert(out.end(), len, 0x1B);
    out.push_back(static_cast<uint8_t>(len));
  }
  return out;
}

// Value v occurs about twice as often as v + 1: codes far longer than the
// decoder's tables reach.
Bytes SkewedBytes(uint32_t seed) {
  Bytes out;
  for (int v = 0; v < 18; ++v) out.insert(out.end(), size_t{1} << (17 - v), static_cast<uint8_t>(v * 13));
  std::mt19937 rng(seed);
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

struct Sample {
  const char* name;
  Bytes data;
};

std::vector<Sample> Samples() {
  Bytes huc_text = {'H', 'U', 'C'};
  huc_text.resize(40, 'x');
  return {
      {"empty", {}},
      {"one byte", {0x42}},
      {"one value repeated", Bytes(1000, 7)},
      {"escape byte alone", Bytes(300, 0x1B)},
      {"random over all values", RandomBytes(5000, 1)},
      {"random over four values", RandomBytes(3000, 2, 4)},
      {"sprite-like", SpriteLikeBytes(20000, 3)},
      {"skewed frequencies", SkewedBytes(4)},
      {"escape runs", EscapeHeavyBytes()},
      {"plain data that begins with HUC", huc_text},
  };
}

// Reads `size` bytes in pieces of random length (some crossing blocks).
Bytes ReadInPieces(TwinReader& r, size_t size, std::mt19937& rng) {
  Bytes out;
  while (out.size() < size) {
    const uint32_t piece = std::min<uint32_t>(static_cast<uint32_t>(size - out.size()), rng() % 700);
    Bytes part = r.Read(piece);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

TEST(RoundTrip, SingleMembersComeBackExactly) {
  std::mt19937 rng(7);
  for (const Sample& s : Samples()) {
    for (bool always_compress : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (always_compress ? " compressed" : ""));
      const Bytes file = always_compress ? huc::PackCompressedMember(s.data) : huc::PackMember(s.data);
      TwinReader r(file);
      EXPECT_EQ(r.fast().df->DataSize, static_cast<int32_t>(s.data.size()));
      EXPECT_EQ(ReadInPieces(r, s.data.size(), rng), s.data);
      EXPECT_TRUE(r.fast().EndOfMember());
      EXPECT_TRUE(r.fast().EndOfFile());
      EXPECT_EQ(huc::Unpack(file, huc::Walk::kMembers).data, s.data);
    }
  }
}

TEST(RoundTrip, PackMemberKeepsTheSmallerForm) {
  const Bytes random = RandomBytes(2000, 9);
  EXPECT_EQ(huc::PackMember(random), random);
  const Bytes runs(4000, 0);
  EXPECT_LT(huc::PackMember(runs).size(), 100u);
  EXPECT_EQ(0, std::memcmp(huc::PackMember(runs).data(), "HUC", 3));
}

TEST(RoundTrip, SeveralMembersReadOneAfterAnother) {
  std::mt19937 rng(11);
  const std::vector<Sample> samples = Samples();
  Bytes file, expected;
  for (const Sample& s : samples) {
    const Bytes member = huc::PackMember(s.data);
    file.insert(file.end(), member.begin(), member.end());
    expected.insert(expected.end(), s.data.begin(), s.data.end());
  }
  TwinReader r(file);
  for (size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(samples[i].name);
    EXPECT_EQ(ReadInPieces(r, samples[i].data.size(), rng), samples[i].data);
    if (r.fast().df->Compressed) {
      EXPECT_TRUE(r.fast().EndOfMember());
    }
    EXPECT_EQ(r.fast().EndOfFile(), i + 1 == samples.size());
    if (i + 1 < samples.size()) r.NextMember();
  }
}

// Packed members spoilt after their header: cut short inside a block (the
// stale rest of the buffer, then ones past the file's end), or with noise
// over their data or their code tree (missing children, stray escapes,
// runs past the declared length, codes longer than the tables). Read in
// pieces, the table decoder gives the bitwise walk's bytes and counters.
TEST(RoundTrip, DamagedMembersReadAsTheBitwiseWalkReadsThem) {
  const Bytes sprite = huc::PackCompressedMember(SpriteLikeBytes(20000, 5));
  const Bytes skewed = huc::PackCompressedMember(SkewedBytes(6));
  auto cut = [](Bytes file, size_t size) {
    file.resize(size);
    return file;
  };
  auto noise_from = [](Bytes file, size_t from, uint32_t seed) {
    const Bytes noise = RandomBytes(file.size() - from, seed);
    std::copy(noise.begin(), noise.end(), file.begin() + static_cast<std::ptrdiff_t>(from));
    return file;
  };
  const Sample cases[] = {
      {"cut inside the second block", cut(sprite, 700)},
      {"cut inside the fourth block", cut(sprite, 1537)},
      {"noise over the data", noise_from(sprite, 600, 8)},
      {"noise over the data of long codes", noise_from(skewed, 600, 9)},
      {"noise over the code tree", noise_from(sprite, 40, 10)},
  };
  std::mt19937 rng(11);
  for (const Sample& c : cases) {
    SCOPED_TRACE(c.name);
    TwinReader r(c.data);
    ASSERT_TRUE(r.fast().df->Compressed);
    ReadInPieces(r, static_cast<size_t>(std::min(r.fast().df->DataSize, 100000)), rng);
  }
}

TEST(RoundTrip, HostReaderWalksCompressedMembers) {
  Bytes file, expected;
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    const Bytes part = SpriteLikeBytes(700 * seed, seed);
    const Bytes member = huc::PackCompressedMember(part);
    file.insert(file.end(), member.begin(), member.end());
    expected.insert(expected.end(), part.begin(), part.end());
  }
  const huc::Unpacked out = huc::Unpack(file, huc::Walk::kMembers);
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.members.size(), 5u);
  EXPECT_EQ(out.data, expected);
}

TEST(RoundTrip, HostReaderStopsAtDataPastTheFileEnd) {
  // A member declaring a huge length; and one found by the fuzzer whose
  // runs keep a repeat pending at every slice the reader takes.
  const Bytes runs_past_the_end = {
      0x48, 0x55, 0x43, 0x37, 0x02, 0xF8, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x69, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x69,
      0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x55, 0x25, 0x56,
      0x50, 0x00, 0xB7, 0xAA, 0xAA,
  };
  for (const Bytes& file : {MemberFromBits(1 << 30, "0010 0110 11  0"), runs_past_the_end}) {
    const huc::Unpacked out = huc::Unpack(file, huc::Walk::kMembers);
    EXPECT_NE(out.error, "");
    EXPECT_LT(out.data.size(), 100000u);
  }
}

}  // namespace
}  // namespace datafile_test
