// Decoder core of the data-file reader: the record's decoding state and the
// operations on it, independent of where the blocks come from. The engine
// reads blocks through the run time's untyped files (engine/datafile.h); the
// host tools and the benchmarks read them from memory. Both run this code.
//
// A block source provides:
//   bool HasMoreBytes()                  the file position is before its end
//   uint16_t ReadBlock(uint8_t*, uint16_t count)   bytes actually delivered
//   int32_t Position(), int32_t Length(), void SeekTo(int32_t)
//
// Damaged members never make the decoder leave its buffer or its node pool:
// - bits beyond the buffer's 512 bytes when the file has no further block
//   read as 1 (so a code tree running past the end closes with token 3);
//   bits between the last delivered byte and byte 512 are whatever the
//   buffer still holds;
// - a bit that leads to a missing child ends the symbol with value 0 (the
//   bit is consumed); a tree with no nodes thus yields 0 for every bit;
// - at most kMaxTreeNodes nodes below the root are created; a step that
//   would need one more stays on the node it is on;
// - counters wrap as 32-bit numbers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace datafile {

inline constexpr uint8_t EscapeByte = 0x1B;
inline constexpr uint16_t kBufferSize = 512;
inline constexpr uint16_t kHeaderBytes = 11;
// Enough for any complete code over 256 byte values (255 inner nodes and
// 256 leaves besides the root).
inline constexpr uint16_t kMaxTreeNodes = 511;
// Codes up to this many bits are decoded with one table look-up. A member
// gets tables no wider than its longest code and its data size call for
// (TableBitsFor), so small members do not pay for building large tables.
inline constexpr int kFastBits = 12;

// Child links are node indices; 0 (the root) never is a child, so it means
// "none".
struct CodeNode {
  uint8_t value = 0;
  uint16_t left = 0;
  uint16_t right = 0;
  bool IsLeaf() const { return left == 0 && right == 0; }
};

struct DataFileCore {
  bool OpenForReading = false;
  bool Compressed = false;
  int32_t DataSize = 0;
  int32_t EndBit = 0;
  int32_t BitsRead = 0;
  int32_t FileSizeAtOpen = 0;
  uint8_t BitsLeft = 8;
  uint16_t BufferPos = 0;
  uint16_t BufferCount = 0;
  int16_t RunCount = 0;
  uint8_t RunByte = 0;
  // The block most recently read; the slack behind it lets the table
  // decoder load a few bytes past the block's end in one go.
  uint8_t Buffer[kBufferSize + 16] = {};
  // Nodes[0] is Root; NodeCount counts it.
  CodeNode Nodes[kMaxTreeNodes + 1];
  uint16_t NodeCount = 1;
  // Bits of the table prefixes for the current tree, 1..kFastBits.
  uint8_t TableBits = 1;
  // Per TableBits-bit prefix: value << 8 | code length, or 0 when the code
  // is longer.
  uint16_t FastTable[1 << kFastBits] = {};
  // The same prefixes read as up to three ordinary symbols: GroupEntry.
  uint32_t GroupTable[1 << kFastBits] = {};
  // For a prefix whose code is longer: the node the prefix leads to.
  uint16_t PrefixNode[1 << kFastBits] = {};

  CodeNode& Root() { return Nodes[0]; }
};

// ---- Counters and byte stepping --------------------------------------------------

inline void AddBits(int32_t& counter, uint32_t bits) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + bits);
}

// The byte the reader is in; past the buffer's end it reads as FFh.
inline uint8_t CurrentByte(const DataFileCore& df) {
  return df.BufferPos < kBufferSize ? df.Buffer[df.BufferPos] : 0xFF;
}

template <class Source>
void ReadBlock(DataFileCore& df, Source& src) {
  df.BufferCount = src.ReadBlock(df.Buffer, kBufferSize);
  df.BufferPos = 0;
}

// Moves to the next byte; when that leaves the block and the file has more
// bytes, the next block is read.
template <class Source>
void NextByte(DataFileCore& df, Source& src) {
  if (df.BufferPos < kBufferSize && ++df.BufferPos == kBufferSize && src.HasMoreBytes())
    ReadBlock(df, src);
}

// File position of the byte the reader is in.
template <class Source>
int32_t CurrentFilePos(const DataFileCore& df, Source& src) {
  return src.Position() - df.BufferCount + df.BufferPos;
}

// ---- Bits, one call at a time -----------------------------------------------------

// n from 1 to 8 bits, first bit highest. A record that is not open only
// counts the bits and yields 0.
template <class Source>
uint8_t ReadBits(DataFileCore& df, Source& src, int n) {
  AddBits(df.BitsRead, n);
  if (!df.OpenForReading) return 0;
  const unsigned mask = (1u << n) - 1;
  if (df.BitsLeft >= n) {
    unsigned result = (CurrentByte(df) >> (df.BitsLeft - n)) & mask;
    df.BitsLeft -= n;
    if (df.BitsLeft == 0) {
      df.BitsLeft = 8;
      NextByte(df, src);
    }
    return static_cast<uint8_t>(result);
  }
  const int k = n - df.BitsLeft;
  unsigned high = (CurrentByte(df) & ((1u << df.BitsLeft) - 1)) << k;
  NextByte(df, src);
  df.BitsLeft = static_cast<uint8_t>(8 - k);
  return static_cast<uint8_t>((high | (CurrentByte(df) >> df.BitsLeft)) & mask);
}

// ---- Code tree -----------------------------------------------------------------------

inline uint16_t StepTo(DataFileCore& df, uint16_t node, bool right) {
  uint16_t& child = right ? df.Nodes[node].right : df.Nodes[node].left;
  if (child == 0) {
    if (df.NodeCount > kMaxTreeNodes) return node;
    child = df.NodeCount++;
    df.Nodes[child] = CodeNode{};
  }
  return child;
}

// Releases every node below the root; the root stays in the record.
inline void FreeCodeTree(DataFileCore& df) {
  df.Root().left = df.Root().right = 0;
  df.NodeCount = 1;
}

// The depth at which every path from `node` has ended in a leaf or a
// missing child, but no more than kFastBits.
inline int TreeDepth(const DataFileCore& df, uint16_t node, int depth) {
  if (depth == kFastBits) return depth;
  int deepest = depth + 1;
  for (uint16_t child : {df.Nodes[node].left, df.Nodes[node].right})
    if (child != 0 && !df.Nodes[child].IsLeaf()) deepest = std::max(deepest, TreeDepth(df, child, depth + 1));
  return deepest;
}

// Fills the look-up table below `node` (reached with `prefix` of `depth`
// bits): every prefix that ends in a leaf or a missing child maps to its
// value and length, prefixes still inside the tree after TableBits map to 0.
inline void FillFastTable(DataFileCore& df, uint16_t node, int depth, unsigned prefix) {
  for (unsigned bit = 0; bit < 2; ++bit) {
    const uint16_t child = bit ? df.Nodes[node].right : df.Nodes[node].left;
    const int d = depth + 1;
    const unsigned code = prefix << 1 | bit;
    if (child != 0 && !df.Nodes[child].IsLeaf()) {
      if (d == df.TableBits) {
        df.FastTable[code] = 0;
        df.PrefixNode[code] = child;
      } else {
        FillFastTable(df, child, d, code);
      }
      continue;
    }
    const uint8_t value = child ? df.Nodes[child].value : 0;
    const uint16_t entry = static_cast<uint16_t>(value << 8 | d);
    const unsigned first = code << (df.TableBits - d), count = 1u << (df.TableBits - d);
    for (unsigned i = 0; i < count; ++i) df.FastTable[first + i] = entry;
  }
}

// A GroupTable entry: up to three ordinary symbols (none of them the
// escape byte) whose codes together fit in the prefix. Bits 0..5 hold
// their total code length, bits 6..7 their number (0: an escape or a
// longer code, look further; the length is then 0 too), bits 8..31 the
// symbols, first symbol lowest. The length sits lowest because the decoder
// shifts its bits by it right after the look-up, the step every next
// look-up waits for.
struct GroupEntry {
  static unsigned Length(uint32_t entry) { return entry & 0x3F; }
  static unsigned Count(uint32_t entry) { return (entry >> 6) & 3; }
  static uint32_t Symbols(uint32_t entry) { return entry >> 8; }
};
static_assert(kFastBits <= 0x3F, "a group's length is kept in 6 bits");

// Every prefix read as up to three codes. Each code is known when it ends
// within the prefix's own bits; the three look-ups are made for every prefix
// and masked, without branches, since this runs once per member.
inline void FillGroupTable(DataFileCore& df) {
  const unsigned bits = df.TableBits, mask = (1u << bits) - 1;
  auto ordinary = [](uint16_t single) {
    return (single & 0xFF) != 0 && (single >> 8) != EscapeByte;
  };
  for (unsigned i = 0; i <= mask; ++i) {
    const uint16_t e1 = df.FastTable[i];
    const unsigned l1 = e1 & 0xFF;
    const uint16_t e2 = df.FastTable[(i << l1) & mask];
    const unsigned l2 = e2 & 0xFF;
    const uint16_t e3 = df.FastTable[(i << (l1 + l2)) & mask];
    const unsigned l3 = e3 & 0xFF;
    const unsigned ok1 = ordinary(e1);
    const unsigned ok2 = ok1 & ordinary(e2) & (l1 + l2 <= bits);
    const unsigned ok3 = ok2 & ordinary(e3) & (l1 + l2 + l3 <= bits);
    const unsigned count = ok1 + ok2 + ok3;
    const unsigned length = ok1 * l1 + ok2 * l2 + ok3 * l3;
    df.GroupTable[i] = length | count << 6 | (e1 >> 8) * ok1 << 8 | (e2 >> 8) * ok2 << 16 |
                       (e3 >> 8) * ok3 << 24;
  }
}

// Tables much larger than the member's data cost more to build than they
// save: at most one entry per two decoded bytes, but at least 2^8 entries.
inline int TableBitsFor(int32_t data_size) {
  int bits = 8;
  while (bits < kFastBits && (int64_t{1} << (bits + 1)) <= data_size / 2) ++bits;
  return bits;
}

// Reads the code tree of a compressed member: 2-bit tokens spelling the code
// of each byte value in ascending order.
template <class Source>
void ReadCodeTree(DataFileCore& df, Source& src) {
  FreeCodeTree(df);
  uint16_t node = 0;
  unsigned value = 0;
  for (;;) {
    unsigned token = ReadBits(df, src, 2);
    while (token < 2) {
      node = StepTo(df, node, token == 1);
      token = ReadBits(df, src, 2);
    }
    if (token == 3) break;
    df.Nodes[node].value = static_cast<uint8_t>(value);
    node = 0;
    if (value == 255) break;
    ++value;
  }
  df.TableBits = static_cast<uint8_t>(std::min(TreeDepth(df, 0, 0), TableBitsFor(df.DataSize)));
  FillFastTable(df, 0, 0, 0);
  FillGroupTable(df);
}

// ---- Members -------------------------------------------------------------------------

inline int32_t Little32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Reads the header of the member at the current file position.
template <class Source>
void ReadMemberHeader(DataFileCore& df, Source& src) {
  std::memset(df.Buffer, 0, 3);
  if (src.HasMoreBytes()) {
    ReadBlock(df, src);
  } else {
    df.BufferCount = 0;
  }
  df.Compressed = df.BufferCount >= kHeaderBytes && std::memcmp(df.Buffer, "HUC", 3) == 0;
  if (df.Compressed) {
    df.DataSize = Little32(df.Buffer + 3);
    df.EndBit = Little32(df.Buffer + 7);
    df.BufferPos = kHeaderBytes;
  } else {
    df.DataSize = src.Length();
    df.EndBit = static_cast<int32_t>(8u * static_cast<uint32_t>(df.DataSize));
    df.BufferPos = 0;
  }
  df.BitsLeft = 8;
  df.BitsRead = 8 * df.BufferPos;
  df.RunCount = 0;
  if (df.Compressed) ReadCodeTree(df, src);
}

// The source is open: takes its length and reads the first member header.
template <class Source>
void StartReading(DataFileCore& df, Source& src) {
  df.OpenForReading = true;
  df.FileSizeAtOpen = src.Length();
  ReadMemberHeader(df, src);
}

inline bool EndOfMemberData(const DataFileCore& df) {
  if (df.Compressed) return df.BitsRead >= df.EndBit && df.RunCount == 0;
  return static_cast<int64_t>(df.BitsRead) >= 8 * static_cast<int64_t>(df.DataSize);
}

template <class Source>
bool EndOfDataFile(const DataFileCore& df, Source& src) {
  const int64_t pos = CurrentFilePos(df, src);
  if (df.Compressed) return pos + 1 >= df.FileSizeAtOpen && EndOfMemberData(df);
  return pos >= df.FileSizeAtOpen;
}

// Where the next member begins: the byte after a partly consumed one.
template <class Source>
int32_t NextMemberPos(const DataFileCore& df, Source& src) {
  return CurrentFilePos(df, src) + (df.BitsLeft != 8 ? 1 : 0);
}

// Continues at the next byte boundary and reads the header found there.
template <class Source>
void StartNextMember(DataFileCore& df, Source& src) {
  src.SeekTo(NextMemberPos(df, src));
  if (df.Compressed) FreeCodeTree(df);
  ReadMemberHeader(df, src);
}

// ---- Decoding --------------------------------------------------------------------------

// Follows the code tree one bit at a time from the root to a leaf.
template <class Source>
uint8_t DecodeSymbolBitwise(DataFileCore& df, Source& src) {
  uint16_t node = 0;
  do {
    const bool right = ReadBits(df, src, 1) != 0;
    node = right ? df.Nodes[node].right : df.Nodes[node].left;
    if (node == 0) return 0;
  } while (!df.Nodes[node].IsLeaf());
  return df.Nodes[node].value;
}

// The run expansion on top of a symbol decoder.
template <class Source, class Decode>
uint8_t ExpandSymbol(DataFileCore& df, Source& src, Decode decode) {
  if (df.RunCount > 0) {
    --df.RunCount;
    return df.RunByte;
  }
  const uint8_t s = decode(df, src);
  if (s != EscapeByte) return s;
  const uint8_t n = decode(df, src);
  if (n == 0) return EscapeByte;
  if (n == 1) {
    df.RunCount = 1;
    df.RunByte = EscapeByte;
    return EscapeByte;
  }
  const uint8_t c = decode(df, src);
  df.RunCount = n;
  df.RunByte = c;
  return c;
}

// One decoded byte, the whole way bit by bit: the reference every faster
// path must agree with.
template <class Source>
uint8_t ReadDataByteBitwise(DataFileCore& df, Source& src) {
  if (!df.Compressed) return ReadBits(df, src, 8);
  return ExpandSymbol(df, src, [](DataFileCore& d, Source& s) { return DecodeSymbolBitwise(d, s); });
}

// ---- Table decoder ------------------------------------------------------------------------

// Bit cursor over the block, kept in locals while a run of symbols is
// decoded and written back before anything else looks at the record.
struct BitCursor {
  uint32_t bit;  // bits consumed of the block, 0 .. 8 * kBufferSize

  static BitCursor Load(const DataFileCore& df) {
    return {df.BufferPos * 8u + 8u - df.BitsLeft};
  }
  void Store(DataFileCore& df) const {
    df.BufferPos = static_cast<uint16_t>(bit >> 3);
    df.BitsLeft = static_cast<uint8_t>(8 - (bit & 7));
  }
  // The next 32 bits of the block (with the slack behind it).
  uint32_t Peek32(const DataFileCore& df) const {
    return static_cast<uint32_t>(Window(df) >> 32);
  }
  // The next 57 bits or more, first bit highest.
  uint64_t Window(const DataFileCore& df) const {
    uint64_t word;
    std::memcpy(&word, df.Buffer + (bit >> 3), sizeof word);
    return FromBigEndian(word) << (bit & 7);
  }
  static uint64_t FromBigEndian(uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
    return word;
  }
};

// One symbol through the look-up table when its code lies inside the block;
// otherwise (long code, block end, past the file's end) bit by bit. The
// record's counters come out as the bitwise walk leaves them.
template <class Source>
uint8_t DecodeSymbol(DataFileCore& df, Source& src) {
  BitCursor cur = BitCursor::Load(df);
  if (cur.bit < 8u * kBufferSize) {
    const uint16_t entry = df.FastTable[cur.Peek32(df) >> (32 - df.TableBits)];
    const unsigned length = entry & 0xFF;
    if (length != 0 && cur.bit + length <= 8u * kBufferSize) {
      AddBits(df.BitsRead, length);
      cur.bit += length;
      if (cur.bit == 8u * kBufferSize) {
        // The code ends with the block's last bit: step into the next block
        // as the bitwise walk does.
        df.BufferPos = kBufferSize - 1;
        df.BitsLeft = 8;
        NextByte(df, src);
      } else {
        cur.Store(df);
      }
      return static_cast<uint8_t>(entry >> 8);
    }
  }
  return DecodeSymbolBitwise(df, src);
}

// Plain data: whole bytes straight out of the block.
template <class Source>
void ReadPlainBytes(DataFileCore& df, Source& src, uint8_t* dest, uint32_t count) {
  if (!df.OpenForReading || df.BitsLeft != 8) {
    for (uint32_t i = 0; i < count; ++i) dest[i] = ReadBits(df, src, 8);
    return;
  }
  while (count > 0) {
    if (df.BufferPos >= kBufferSize) {
      // Past the end of the file's last block.
      std::memset(dest, 0xFF, count);
      AddBits(df.BitsRead, 8 * count);
      return;
    }
    const uint32_t room = kBufferSize - df.BufferPos;
    const uint32_t n = count < room ? count : room;
    std::memcpy(dest, df.Buffer + df.BufferPos, n);
    AddBits(df.BitsRead, 8 * n);
    dest += n;
    count -= n;
    df.BufferPos = static_cast<uint16_t>(df.BufferPos + n - 1);
    NextByte(df, src);
  }
}

// The tables of the current tree, copied into locals for the hot loop: the
// decoder's byte stores could otherwise alias the record's fields, and the
// compiler would load them again after every store.
struct CodeTables {
  const uint16_t* fast;
  const uint32_t* group;
  unsigned shift;  // 64 - TableBits
  const uint16_t* prefix_node;
  const CodeNode* nodes;

  explicit CodeTables(const DataFileCore& df)
      : fast(df.FastTable),
        group(df.GroupTable),
        shift(64u - df.TableBits),
        prefix_node(df.PrefixNode),
        nodes(df.Nodes) {}
  // The entry for the code at the top of `window`: its value and length
  // (0: longer than the table reaches).
  uint16_t Single(uint64_t window) const { return fast[window >> shift]; }
  // The code at the top of `window` as value << 8 | length, a code longer
  // than the table reaches walked down the tree from the node its prefix
  // leads to (a missing child ends it with value 0, as in the bitwise
  // walk); 0 when it is longer than the `available` bits.
  uint16_t Code(uint64_t window, unsigned available) const {
    const uint16_t entry = Single(window);
    if (entry != 0) return (entry & 0xFF) <= available ? entry : 0;
    uint16_t node = prefix_node[window >> shift];
    window <<= 64 - shift;
    for (unsigned length = 64 - shift + 1; length <= available; ++length, window <<= 1) {
      node = (window >> 63) ? nodes[node].right : nodes[node].left;
      if (node == 0) return static_cast<uint16_t>(length);
      if (nodes[node].IsLeaf()) return static_cast<uint16_t>(nodes[node].value << 8 | length);
    }
    return 0;
  }
  uint32_t Group(uint64_t window) const { return group[window >> shift]; }
};

// The symbols of a group entry, first symbol first, and a fourth byte.
inline void StoreGroup(uint8_t* out, uint32_t group) {
  uint32_t symbols = GroupEntry::Symbols(group);
  if constexpr (std::endian::native == std::endian::big) symbols = __builtin_bswap32(symbols);
  std::memcpy(out, &symbols, 4);
}

// `count` bytes of `value` at `out`, at most `end - out`: a short run, as
// most are, takes whole 16-byte stores when the buffer has room for them
// (the bytes past the run are overwritten later).
inline void FillRun(uint8_t* out, const uint8_t* end, uint8_t value, uint32_t count) {
  if (count > 64 || static_cast<uint32_t>(end - out) < count + 15) {
    std::memset(out, value, count);
    return;
  }
  uint8_t pattern[16];
  std::memset(pattern, value, sizeof pattern);
  for (uint32_t i = 0; i < count; i += 16) std::memcpy(out + i, pattern, 16);
}

// The bits of the block ahead of the decoder, first bit highest: `count`
// of them known at the top of `bits`, and below them the bits that follow
// or zeros. A refill ORs in the next eight bytes at once and keeps the
// whole bytes that fit; its load waits only for the count of bits the
// codes left, not for the bits themselves. The decoder never consumes the
// block's last bit, so `next` stays within 8 bytes of the block's end and
// every load within the buffer's slack.
struct BlockBits {
  const uint8_t* block;
  const uint8_t* next;  // the first byte not yet wholly in `bits`
  uint64_t bits;
  unsigned count;  // 0..63

  BlockBits(const uint8_t* buffer, uint32_t bit)
      : block(buffer),
        next(buffer + (bit >> 3) + 7),
        bits(Load(buffer + (bit >> 3)) << (bit & 7)),
        count(56 - (bit & 7)) {}
  static uint64_t Load(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return BitCursor::FromBigEndian(word);
  }
  // At least 56 bits known afterwards.
  void Refill() {
    bits |= Load(next) >> count;
    next += (63 - count) >> 3;
    count |= 56;
  }
  void Consume(unsigned n) {
    bits <<= n;
    count -= n;
  }
  // Bits consumed of the block.
  uint32_t Position() const { return static_cast<uint32_t>(next - block) * 8 - count; }
};

// A code at the top of a window, or an escape sequence of two or three
// codes: the byte it decodes to, the repeats of that byte that follow, and
// the bits it takes (0: it needs more bits than were available).
struct Sequence {
  unsigned length = 0;
  uint8_t value = 0;
  uint8_t repeats = 0;
};

inline Sequence ReadSequence(const CodeTables& tables, uint64_t window, unsigned available) {
  const uint16_t first = tables.Code(window, available);
  Sequence s{first & 0xFFu, static_cast<uint8_t>(first >> 8), 0};
  if (s.length == 0 || s.value != EscapeByte) return s;
  const uint16_t second = tables.Code(window << s.length, available - s.length);
  if ((second & 0xFF) == 0) return {};
  s.length += second & 0xFF;
  s.repeats = static_cast<uint8_t>(second >> 8);
  if (s.repeats < 2) return s;
  const uint16_t third = tables.Code(window << s.length, available - s.length);
  if ((third & 0xFF) == 0) return {};
  s.length += third & 0xFF;
  s.value = static_cast<uint8_t>(third >> 8);
  return s;
}

// Stores a group entry's symbols (four bytes; those past its symbols are
// overwritten later) and takes their codes. An entry without symbols
// stores nothing that stays and takes no bits.
inline uint8_t* TakeGroup(uint8_t* out, BlockBits& in, uint32_t group) {
  StoreGroup(out, group);
  in.Consume(GroupEntry::Length(group));
  return out + GroupEntry::Count(group);
}

// Decodes from the block while every code ends before the block's last
// bit: ordinary symbols three group entries (up to nine symbols) at a
// time, anything else one code or escape sequence at a time; stops before
// a code that needs the bitwise walk or a block read. Leaves the record as
// the bitwise walk would.
inline uint8_t* DecodeInsideBlock(DataFileCore& df, uint8_t* out, uint8_t* const end) {
  // The last bit a code may end on here: one ending on the block's last
  // bit reads the next block.
  constexpr uint32_t kLastBit = 8u * kBufferSize - 2;
  // Three group entries taken from here still end by kLastBit, so the fast
  // steps check the block's end once per step, not once per code.
  constexpr uint32_t kLastFastStart = kLastBit + 1 - 3 * kFastBits;
  const uint32_t start = BitCursor::Load(df).bit;
  if (start > kLastBit) return out;
  const CodeTables tables(df);
  BlockBits in(df.Buffer, start);
  int run = 0;
  bool run_started = false;
  uint8_t run_byte = 0;
  while (out < end) {
    in.Refill();
    uint32_t group = tables.Group(in.bits);
    while (GroupEntry::Count(group) != 0 && end - out >= 16 && in.Position() <= kLastFastStart) {
      out = TakeGroup(out, in, group);
      group = tables.Group(in.bits);
      out = TakeGroup(out, in, group);
      group = tables.Group(in.bits);
      out = TakeGroup(out, in, group);
      // The entry for the next step comes from the bits known before the
      // refill (56 after the last refill, at most 36 of them taken), so the
      // look-up and the refill's load overlap instead of waiting for each
      // other.
      group = tables.Group(in.bits);
      in.Refill();
    }
    // Near the block's or the output's end, an escape or a code longer
    // than a group entry: one step with exact bounds.
    const unsigned available = std::min(in.count, kLastBit + 1 - in.Position());
    if (GroupEntry::Count(group) != 0 && GroupEntry::Length(group) <= available && end - out >= 4) {
      out = TakeGroup(out, in, group);
    } else {
      const Sequence s = ReadSequence(tables, in.bits, available);
      if (s.length == 0) break;
      in.Consume(s.length);
      *out++ = s.value;
      if (s.repeats != 0) {
        run_started = true;
        run_byte = s.value;
        const uint32_t room = static_cast<uint32_t>(end - out);
        if (s.repeats > room) {
          std::memset(out, s.value, room);
          out = end;
          run = s.repeats - room;
          break;
        }
        FillRun(out, end, s.value, s.repeats);
        out += s.repeats;
      }
    }
  }
  const uint32_t stop = in.Position();
  BitCursor{stop}.Store(df);
  AddBits(df.BitsRead, stop - start);
  df.RunCount = static_cast<int16_t>(run);
  if (run_started) df.RunByte = run_byte;
  return out;
}

// `count` decoded bytes, equal byte for byte and counter for counter to
// `count` calls of ReadDataByteBitwise.
template <class Source>
void ReadDataBytes(DataFileCore& df, Source& src, uint8_t* dest, uint32_t count) {
  if (!df.Compressed) {
    ReadPlainBytes(df, src, dest, count);
    return;
  }
  uint8_t* const end = dest + count;
  while (dest < end) {
    if (df.RunCount > 0) {
      const uint32_t n = static_cast<uint32_t>(end - dest) < static_cast<uint32_t>(df.RunCount)
                             ? static_cast<uint32_t>(end - dest)
                             : static_cast<uint32_t>(df.RunCount);
      std::memset(dest, df.RunByte, n);
      dest += n;
      df.RunCount = static_cast<int16_t>(df.RunCount - n);
      continue;
    }
    dest = DecodeInsideBlock(df, dest, end);
    if (dest < end && df.RunCount == 0)
      *dest++ = ExpandSymbol(df, src, [](DataFileCore& d, Source& s) { return DecodeSymbol(d, s); });
  }
}

// ---- Memory source --------------------------------------------------------------------------

// A whole file held in memory, read in blocks like a disk file: what the
// host tools, the tests of the decoder and the benchmarks read from.
struct MemorySource {
  const uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t pos = 0;

  MemorySource(const uint8_t* bytes, size_t length)
      : data(bytes), size(static_cast<int32_t>(length)) {}
  bool HasMoreBytes() const { return pos < size; }
  uint16_t ReadBlock(uint8_t* dest, uint16_t count) {
    if (pos >= size) return 0;
    const int32_t n = size - pos < count ? size - pos : count;
    std::memcpy(dest, data + pos, static_cast<size_t>(n));
    pos += n;
    return static_cast<uint16_t>(n);
  }
  int32_t Position() const { return pos; }
  int32_t Length() const { return size; }
  void SeekTo(int32_t p) { pos = p < 0 ? 0 : p; }
};

}  // namespace datafile
