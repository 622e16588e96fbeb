// The sprite and tile library loaders on the test machine: numbers filled
// and counted, records kept aligned in their blocks, every way a library
// can stop, and tiles cut into the tile page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/datafile.h"
#include "engine/engine_state.h"
#include "engine/sprite_layout.h"
#include "engine/sprites.h"
#include "engine/startup.h"
#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"
#include "tools/common/sprite_record.h"
#include "tools/huc/huc_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using sprite_record::PixelGrid;

// A grid whose every pixel tells where it is: colour 1 + (x + 3y) mod 250.
PixelGrid Pattern(uint32_t w, uint32_t h, uint8_t salt = 0) {
  PixelGrid g(w, h);
  // The remainder runs from 0 to 249, so colours run from 1 to 250 and no pixel is 0. The salt
  // shifts the whole pattern: pixel (0, 0) is 1 with salt 0 and 10 with salt 9, so two records of
  // the same size can be told apart.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) g.At(x, y) = static_cast<uint8_t>(1 + (x + 3 * y + salt) % 250);
  return g;
}

Bytes Record(uint32_t w, uint32_t h, uint8_t salt = 0) { return sprite_record::BuildRecord(Pattern(w, h, salt)); }

namespace field = sprite_layout::field;

void PutWord(Bytes& record, uint32_t at, uint16_t value) { sprite_layout::WriteWord(record.data(), at, value); }

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// How the records of a library are stored.
enum class Storage { kPlain, kMemberPerRecord, kOneCompressedMember };

// Gives the records in their order as the bytes of one file. With one member per record the packed
// pieces are simply joined; with one compressed member the records are joined first, so a record
// boundary falls inside the member and the loader has to find it in the unpacked data.
std::string Library(const std::vector<Bytes>& records, Storage storage) {
  Bytes all, members;
  for (const Bytes& r : records) {
    all.insert(all.end(), r.begin(), r.end());
    Bytes m = huc::PackMember(r);
    members.insert(members.end(), m.begin(), m.end());
  }
  switch (storage) {
    case Storage::kPlain: return AsText(all);
    case Storage::kMemberPerRecord: return AsText(members);
    case Storage::kOneCompressedMember: return AsText(huc::PackCompressedMember(all));
  }
  return {};
}

// The machine is a member, so it exists and the run time is bound to it before SetUp opens the
// graphics, and each test starts on a new one.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::OpenGraphics();
    ASSERT_EQ(engine::EngineError, 0);
  }
  // Goes over numbers that hold nothing as well, which FreeSprite accepts without an error.
  // EngineError is cleared last so that the next load is judged on its own result.
  static void FreeAll() {
    for (uint16_t n = 1; n <= engine::kMaxSprite; ++n) engine::FreeSprite(n);
    engine::EngineError = 0;
  }
  Bytes RecordOf(int n) const {
    // The record begins at offset 0 of its segment. Its length comes from its own size field, so
    // number n must hold a loaded record.
    const uint8_t* p = rt::HostPtr(pc::FarPtr{0, engine::SpriteSeg[n]});
    return Bytes(p, p + sprite_layout::RecordView(p).RecordSize());
  }
  pctest::TestPc machine;
};

TEST_F(LoaderTest, SpritesFillConsecutiveNumbersInEveryStorage) {
  const std::vector<Bytes> records = {Record(20, 10, 1), Record(8, 30, 2), Record(64, 64, 3)};
  for (Storage storage : {Storage::kPlain, Storage::kMemberPerRecord, Storage::kOneCompressedMember}) {
    SCOPED_TRACE(static_cast<int>(storage));
    machine.WriteFile("LIB.DAT", Library(records, storage));
    // The file was written in capitals and is asked for in small letters: the name has to match
    // regardless of case.
    EXPECT_EQ(engine::LoadSprites("lib.dat", 10), 3);
    EXPECT_EQ(engine::EngineError, 0);
    // The numbers on both sides of 10 to 12 must stay empty.
    EXPECT_EQ(engine::SpriteSeg[9], 0);
    EXPECT_EQ(engine::SpriteSeg[13], 0);
    for (int i = 0; i < 3; ++i) {
      const int n = 10 + i;
      EXPECT_EQ(RecordOf(n), records[i]);
      EXPECT_EQ(engine::SpriteMemSize[n], records[i].size() + 15);
      // The record starts at the block's first paragraph boundary.
      const uint32_t block = engine::SpriteMem[n].Linear();
      // The 15 spare bytes make room for this rounding up. A block at 0x12345 puts its record at
      // 0x12350, 11 bytes in, and the record still ends inside the block.
      EXPECT_EQ(engine::SpriteSeg[n] * 16u, (block + 15) & ~15u);
    }
  }
}

// Both libraries go to numbers 1 and 2, so each later load replaces records. Once A.LIB is back,
// free memory can equal the first figure only if the replaced blocks were given back.
TEST_F(LoaderTest, ReloadReplacesRecordsWithoutLeaks) {
  machine.WriteFile("A.LIB", Library({Record(16, 16), Record(32, 8)}, Storage::kPlain));
  machine.WriteFile("B.LIB", Library({Record(40, 40, 5), Record(4, 4, 6)}, Storage::kMemberPerRecord));
  ASSERT_EQ(engine::LoadSprites("A.LIB", 1), 2);
  const uint32_t after_first = rt::MemAvail();
  ASSERT_EQ(engine::LoadSprites("B.LIB", 1), 2);
  ASSERT_EQ(engine::LoadSprites("A.LIB", 1), 2);
  EXPECT_EQ(rt::MemAvail(), after_first);
  EXPECT_EQ(RecordOf(1), Record(16, 16));
  engine::FreeSprite(1);
  engine::FreeSprite(2);
  engine::FreeSprite(2);  // empty by now: nothing happens
  EXPECT_EQ(engine::EngineError, 0);
  EXPECT_EQ(engine::SpriteSeg[1], 0);
  EXPECT_TRUE(engine::SpriteMem[2].IsNull());
}

TEST_F(LoaderTest, SpriteLoadingStops) {
  Bytes unsigned_record = Record(8, 8);
  unsigned_record[field::kSignature] = 'X';
  Bytes too_small = Record(8, 8);
  // One byte less than the smallest size accepted, 50.
  PutWord(too_small, field::kRecordSize, 49);
  Bytes plane_outside = Record(8, 8);
  // The fourth plane now starts 10 bytes before the end. A plane of an 8x8 record takes 2 bytes
  // for each of 8 rows, 16 in all, so it would run 6 bytes over.
  PutWord(plane_outside, field::kPlaneOffset + 2 * 3, static_cast<uint16_t>(plane_outside.size() - 10));
  Bytes table_outside = Record(8, 8);
  // Only one word of the table fits before the end of the record, while an 8 pixel wide sprite has
  // eight columns.
  PutWord(table_outside, field::kColumnLast, static_cast<uint16_t>(table_outside.size() - 2));
  // The count is the number of records loaded before the stop. They stay loaded: from 999, three
  // records fill 999 and 1000, and the third is refused because 1001 is no sprite number.
  struct Case {
    const char* name;
    std::vector<Bytes> records;
    uint16_t first;
    uint16_t count;
    uint8_t error;
  };
  const Case cases[] = {
      {"second record without signature", {Record(8, 8), unsigned_record}, 5, 1, 4},
      {"record size below 50", {Record(8, 8), too_small}, 5, 1, 4},
      {"plane block past the end", {plane_outside}, 5, 0, 4},
      {"table past the end", {table_outside}, 5, 0, 4},
      {"first number 0", {Record(8, 8)}, 0, 0, 3},
      {"first number 1001", {Record(8, 8)}, 1001, 0, 3},
      {"more records than numbers", {Record(8, 8), Record(8, 8), Record(8, 8)}, 999, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, sprites left by the case before would break the sweep over the whole table
    // below.
    FreeAll();
    machine.WriteFile("S.LIB", Library(c.records, Storage::kPlain));
    EXPECT_EQ(engine::LoadSprites("S.LIB", c.first), c.count);
    EXPECT_EQ(engine::EngineError, c.error);
    EXPECT_EQ(engine::DataFileStatus, 0);
    for (int n = 1; n <= engine::kMaxSprite; ++n)
      EXPECT_EQ(engine::SpriteSeg[n] != 0, n >= c.first && n < c.first + c.count) << n;
  }
}

TEST_F(LoaderTest, MissingFileIsAnIoError) {
  EXPECT_EQ(engine::LoadSprites("NONE.LIB", 1), 0);
  EXPECT_EQ(engine::EngineError, 2);
  EXPECT_EQ(engine::DataFileStatus, 0);
  // Cleared so that the 2 expected from LoadTiles cannot be the one LoadSprites left behind.
  engine::EngineError = 0;
  EXPECT_EQ(engine::LoadTiles("NONE.LIB", 0), 0);
  EXPECT_EQ(engine::EngineError, 2);
}

TEST_F(LoaderTest, NotEnoughHeapStopsBeforeAllocating) {
  machine.WriteFile("BIG.LIB", Library({Record(200, 60)}, Storage::kPlain));
  std::vector<pc::FarPtr> eaten;
  while (rt::MaxAvail() >= 2000) eaten.push_back(rt::GetMem(1000));
  // No free block of 2000 bytes is left here, while a 200x60 record needs 13090: 50 + 4 * 60 + 16
  // * 50 + 4 * 50 * 60.
  const uint32_t free_before = rt::MemAvail();
  EXPECT_EQ(engine::LoadSprites("BIG.LIB", 1), 0);
  EXPECT_EQ(engine::EngineError, 1);
  EXPECT_EQ(rt::MemAvail(), free_before);
  engine::EngineError = 0;
  EXPECT_EQ(engine::LoadTiles("BIG.LIB", 0), 0);
  EXPECT_EQ(engine::EngineError, 9);  // 200 pixels wide: not tiles at all
}

TEST_F(LoaderTest, FreeSpriteRejectsNumbersOutsideTheTables) {
  for (uint16_t n : {0, 1001}) {
    engine::EngineError = 0;
    engine::FreeSprite(n);
    EXPECT_EQ(engine::EngineError, 14) << n;
  }
}

class TileTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    engine::EnterGraphicsMode();
  }
  // Pixel (u, v) of tile t in the tile page.
  static uint8_t TilePixel(int t, int u, int v) {
    // The four planes lie 0x10000 bytes apart and hold every fourth pixel. A tile takes 4 bytes a
    // row and 64 bytes in each plane: pixel (5, 3) of tile 2 is in plane 1 at 2 * 64 + 4 * 3 + 1 =
    // 141 from the start of the page.
    const uint8_t* planes = rt::Machine().VideoPlanes();
    return planes[(u % 4) * 0x10000 + engine::PageOffset[3] + t * 64 + 4 * v + u / 4];
  }
  // Tile t shows the 16x16 square of the pattern at (x0, y0).
  void ExpectTile(int t, int x0, int y0, uint8_t salt = 0) {
    // A colour depends on the position and the salt but not on the grid's size, so a grid that
    // just reaches the square's far corner matches the larger record.
    const PixelGrid g = Pattern(x0 + 16, y0 + 16, salt);
    for (int v = 0; v < 16; ++v)
      for (int u = 0; u < 16; ++u) ASSERT_EQ(TilePixel(t, u, v), g.At(x0 + u, y0 + v)) << t << " " << u << "," << v;
  }
};

TEST_F(TileTest, RecordsAreCutRowByRowFromTheTopLeft) {
  machine.WriteFile("T.LIB", Library({Record(32, 32), Record(16, 16, 9)}, Storage::kMemberPerRecord));
  const uint32_t free_before = rt::MemAvail();
  EXPECT_EQ(engine::LoadTiles("T.LIB", 0), 5);
  EXPECT_EQ(engine::EngineError, 0);
  // Tiles end up in video memory, so nothing may stay behind on the heap.
  EXPECT_EQ(rt::MemAvail(), free_before);
  ExpectTile(0, 0, 0);
  ExpectTile(1, 16, 0);
  ExpectTile(2, 0, 16);
  ExpectTile(3, 16, 16);
  ExpectTile(4, 0, 0, 9);
}

TEST_F(TileTest, TileLoadingStops) {
  Bytes unsigned_record = Record(16, 16);
  // The second byte of the signature this time; the sprite test damages the first.
  unsigned_record[field::kSignature + 1] = 0;
  struct Case {
    const char* name;
    std::vector<Bytes> records;
    uint8_t first;
    uint16_t count;
    uint8_t error;
  };
  // A 64x16 record holds four tiles: from 254, two are stored and the third would be number 256.
  // In the last case the two tiles of the good first record count before the stop.
  const Case cases[] = {
      {"tile number passes 255", {Record(64, 16)}, 254, 2, 10},
      {"width not a multiple of 16", {Record(40, 16)}, 0, 0, 9},
      {"height not a multiple of 16", {Record(16, 20)}, 0, 0, 9},
      {"second record without signature", {Record(32, 16), unsigned_record}, 0, 2, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::EngineError = 0;
    machine.WriteFile("T.LIB", Library(c.records, Storage::kPlain));
    const uint32_t free_before = rt::MemAvail();
    EXPECT_EQ(engine::LoadTiles("T.LIB", c.first), c.count);
    EXPECT_EQ(engine::EngineError, c.error);
    EXPECT_EQ(rt::MemAvail(), free_before);
  }
  // The later cases start at tile 0, so they leave these two alone.
  ExpectTile(254, 0, 0);  // from the first case, before the stop
  ExpectTile(255, 16, 0);
}

}  // namespace
