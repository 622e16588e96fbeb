// Writer of "HUC" members: the data is first turned into symbols with the
// run escape (1Bh), then an optimal prefix code (Huffman) is built over the
// symbol counts and written as the reader's token sequence, followed by the
// data codes. Bits are packed most significant bit first.
#include "tools/huc/huc_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>
#include <stdexcept>

namespace huc {
namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr size_t kHeaderBytes = 11;
constexpr int kSymbols = 256;
constexpr int kLongestRun = 256;  // 1Bh, FFh, c

using CodeLengths = std::array<int, kSymbols>;  // 0 = the value has no code
using Counts = std::array<uint64_t, kSymbols>;

// ---- Run escaping --------------------------------------------------------------

// Cost in bits of each symbol under a code; symbols without a code cost more
// than any coded one, so a first guess avoids them.
struct SymbolCosts {
  std::array<int, kSymbols> bits;
  explicit SymbolCosts(const CodeLengths& lengths) {
    int longest = *std::max_element(lengths.begin(), lengths.end());
    for (int s = 0; s < kSymbols; ++s) bits[s] = lengths[s] ? lengths[s] : longest + 2;
  }
  int Run(int length, uint8_t value) const {
    return bits[kEscape] + bits[length - 1] + bits[value];
  }
};

void AppendRun(std::vector<uint8_t>& symbols, int length, uint8_t value) {
  symbols.insert(symbols.end(), {kEscape, static_cast<uint8_t>(length - 1), value});
}

// The escaped form of `length` copies of the escape byte itself: runs of up
// to 256 where they pay, then the pair form (1Bh 01h) and the single form
// (1Bh 00h).
void AppendEscapeBytes(std::vector<uint8_t>& symbols, size_t length, const SymbolCosts& costs) {
  while (length > 0) {
    if (length >= 3) {
      int chunk = static_cast<int>(std::min<size_t>(length, kLongestRun));
      int as_pairs = (chunk / 2) * (costs.bits[kEscape] + costs.bits[1]) +
                     (chunk % 2) * (costs.bits[kEscape] + costs.bits[0]);
      if (costs.Run(chunk, kEscape) < as_pairs) {
        AppendRun(symbols, chunk, kEscape);
        length -= chunk;
        continue;
      }
    }
    if (length >= 2) {
      symbols.insert(symbols.end(), {kEscape, 1});
      length -= 2;
    } else {
      symbols.insert(symbols.end(), {kEscape, 0});
      length -= 1;
    }
  }
}

void AppendOrdinaryBytes(std::vector<uint8_t>& symbols, size_t length, uint8_t value,
                         const SymbolCosts& costs) {
  while (length > 0) {
    int chunk = static_cast<int>(std::min<size_t>(length, kLongestRun));
    if (chunk >= 3 && costs.Run(chunk, value) < chunk * costs.bits[value]) {
      AppendRun(symbols, chunk, value);
    } else {
      symbols.insert(symbols.end(), static_cast<size_t>(chunk), value);
    }
    length -= chunk;
  }
}

// Turns the data into the symbol sequence the reader's run expansion gives
// back, choosing per run whether the escape form is cheaper under `costs`.
std::vector<uint8_t> EscapeRuns(std::span<const uint8_t> data, const SymbolCosts& costs) {
  std::vector<uint8_t> symbols;
  symbols.reserve(data.size() / 2 + 16);
  for (size_t i = 0; i < data.size();) {
    size_t end = i + 1;
    while (end < data.size() && data[end] == data[i]) ++end;
    if (data[i] == kEscape) {
      AppendEscapeBytes(symbols, end - i, costs);
    } else {
      AppendOrdinaryBytes(symbols, end - i, data[i], costs);
    }
    i = end;
  }
  return symbols;
}

// ---- Prefix code -----------------------------------------------------------------

Counts CountSymbols(const std::vector<uint8_t>& symbols) {
  Counts counts{};
  for (uint8_t s : symbols) ++counts[s];
  return counts;
}

// Huffman code lengths; a lone symbol gets a one-bit code, since the reader
// reads at least one bit for every symbol.
CodeLengths HuffmanLengths(const Counts& counts) {
  struct Node {
    uint64_t weight;
    int left, right;  // -1 for a leaf
  };
  std::vector<Node> nodes;
  using Entry = std::pair<uint64_t, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  std::array<int, kSymbols> leaf_of{};
  for (int s = 0; s < kSymbols; ++s) {
    if (counts[s] == 0) continue;
    leaf_of[s] = static_cast<int>(nodes.size());
    queue.push({counts[s], leaf_of[s]});
    nodes.push_back({counts[s], -1, -1});
  }
  CodeLengths lengths{};
  if (nodes.size() == 1) {
    for (int s = 0; s < kSymbols; ++s) lengths[s] = counts[s] ? 1 : 0;
    return lengths;
  }
  while (queue.size() > 1) {
    auto [wa, a] = queue.top();
    queue.pop();
    auto [wb, b] = queue.top();
    queue.pop();
    queue.push({wa + wb, static_cast<int>(nodes.size())});
    nodes.push_back({wa + wb, a, b});
  }
  // Depths from the root down (parents always come after their children).
  std::vector<int> depth(nodes.size(), 0);
  for (int n = static_cast<int>(nodes.size()) - 1; n >= 0; --n) {
    if (nodes[n].left < 0) continue;
    depth[nodes[n].left] = depth[nodes[n].right] = depth[n] + 1;
  }
  for (int s = 0; s < kSymbols; ++s) lengths[s] = counts[s] ? depth[leaf_of[s]] : 0;
  return lengths;
}

struct Code {
  uint64_t bits = 0;  // right-aligned, first bit highest
  int length = 0;
};
using CodeTable = std::array<Code, kSymbols>;

// Canonical codes for the lengths: shorter codes first, equal lengths in
// value order.
CodeTable CanonicalCodes(const CodeLengths& lengths) {
  std::vector<int> order;
  for (int s = 0; s < kSymbols; ++s)
    if (lengths[s]) order.push_back(s);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return lengths[a] < lengths[b]; });
  CodeTable codes{};
  uint64_t next = 0;
  int length = order.empty() ? 0 : lengths[order.front()];
  for (int s : order) {
    next <<= (lengths[s] - length);
    length = lengths[s];
    codes[s] = {next, length};
    ++next;
  }
  return codes;
}

// ---- Bit output ---------------------------------------------------------------------

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(uint64_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) PutBit((bits >> i) & 1);
  }
  uint64_t bits_written() const { return bits_; }

 private:
  void PutBit(unsigned bit) {
    if (bits_ % 8 == 0) out_.push_back(0);
    if (bit) out_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
    ++bits_;
  }
  std::vector<uint8_t>& out_;
  uint64_t bits_ = 0;
};

constexpr unsigned kStepLeft = 0, kStepRight = 1, kEndOfCode = 2, kEndOfTree = 3;

// The code of each byte value in ascending order as 2-bit tokens; values
// without a code get a lone end-of-code token, and once no coded value is
// left the tree is closed (unless value 255 has just ended it).
void WriteCodeTree(BitWriter& out, const CodeTable& codes) {
  int last_coded = -1;
  for (int s = 0; s < kSymbols; ++s)
    if (codes[s].length) last_coded = s;
  for (int s = 0; s <= last_coded; ++s) {
    for (int i = codes[s].length - 1; i >= 0; --i)
      out.Put((codes[s].bits >> i) & 1 ? kStepRight : kStepLeft, 2);
    out.Put(kEndOfCode, 2);
  }
  if (last_coded < kSymbols - 1) out.Put(kEndOfTree, 2);
}

uint64_t EncodedBits(const std::vector<uint8_t>& symbols, const CodeLengths& lengths) {
  uint64_t bits = 0;
  for (uint8_t s : symbols) bits += lengths[s];
  return bits;
}

void PutLittle32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct Plan {
  std::vector<uint8_t> symbols;
  CodeLengths lengths;
  uint64_t bits;
};

Plan MakePlan(std::span<const uint8_t> data, const CodeLengths& guess) {
  Plan plan;
  plan.symbols = EscapeRuns(data, SymbolCosts(guess));
  plan.lengths = HuffmanLengths(CountSymbols(plan.symbols));
  plan.bits = EncodedBits(plan.symbols, plan.lengths);
  return plan;
}

// Run decisions depend on the code and the code on the runs: start from a
// flat guess and refine with the code found, keeping the better plan.
Plan BestPlan(std::span<const uint8_t> data) {
  CodeLengths flat;
  flat.fill(8);
  Plan best = MakePlan(data, flat);
  for (int round = 0; round < 2; ++round) {
    Plan next = MakePlan(data, best.lengths);
    if (next.bits >= best.bits) break;
    best = std::move(next);
  }
  return best;
}

}  // namespace

std::vector<uint8_t> PackCompressedMember(std::span<const uint8_t> data) {
  if (data.size() > 0x7FFFFFFF) throw std::length_error("member larger than 2 GiB");
  Plan plan = BestPlan(data);
  CodeTable codes = CanonicalCodes(plan.lengths);

  std::vector<uint8_t> out(kHeaderBytes, 0);
  std::memcpy(out.data(), "HUC", 3);
  // The bit stream starts right behind the header, at bit 88.
  BitWriter stream(out);
  WriteCodeTree(stream, codes);
  for (uint8_t s : plan.symbols) stream.Put(codes[s].bits, codes[s].length);
  uint64_t end_bit = 8 * kHeaderBytes + stream.bits_written();
  if (end_bit > 0x7FFFFFFF) throw std::length_error("member larger than 2 GiB");
  PutLittle32(out, 3, static_cast<uint32_t>(data.size()));
  PutLittle32(out, 7, static_cast<uint32_t>(end_bit));
  return out;
}

std::vector<uint8_t> PackMember(std::span<const uint8_t> data) {
  std::vector<uint8_t> compressed = PackCompressedMember(data);
  bool looks_compressed = data.size() >= 3 && std::memcmp(data.data(), "HUC", 3) == 0;
  if (looks_compressed || compressed.size() < data.size()) return compressed;
  return {data.begin(), data.end()};
}

}  // namespace huc
