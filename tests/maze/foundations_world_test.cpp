// The world tables and the map file: what a sound file fills in, the wall
// table's overflow rule, the placement of objects, the occupancy bits, the
// angle tables, and the refusal of damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "maze/program_state.h"
#include "maze/textures.h"
#include "maze/world.h"
#include "tests/maze/foundations_files.h"
#include "tests/support/test_pc.h"

namespace {

using namespace maze;
using mazefiles::MapFile;

// Writes map files built in memory, loads them with LoadMap and checks the points, objects, walls,
// occupancy bits and bounds that result. Several tests start from the sound map of
// mazefiles::SmallRoom, and the damaged maps change or shorten it. The grid and texture set-up
// comes before the load, because LoadMap checks texture numbers against what is loaded. A refused
// file ends the program with exit code 1 and a message that is compared in full. The angle tables
// are checked without a program.
constexpr char kMapName[] = "VAULTRUN.MAP";
constexpr char kDamaged[] =
    "Map file VAULTRUN.MAP is damaged!  -->\r\nProgram cannot be continued, exiting to DOS...\r\n";

// The textures the map may name: 0..11 walls and 12 the sprite, as the
// start-up loads them before the map.
void PretendStartUpTextures() {
  // Makes 13 the first number that is not loaded. Entries from 13 up still get the wall kind, so a
  // wall with texture 13 can be refused only for its number.
  NumOfTxts = 13;
  for (int n = 0; n < kMaxTextures; ++n) SkinKinds[n] = n == 12 ? kSpriteTexture : kWallTexture;
}

class WorldTest : public ::testing::Test {
 protected:
  // Runs `body` after the unit set-up with `map` written as the map file;
  // gives the exit code.
  int Run(const MapFile& map, const std::function<void()>& body) {
    pc_.WriteFile(kMapName, map.Bytes());
    return pc_.RunAsProgram([&] {
      MapGridSetUp();
      PretendStartUpTextures();
      body();
    });
  }
  pctest::TestPc pc_;
};

TEST_F(WorldTest, SoundMapFillsTheTables) {
  const MapFile map = mazefiles::SmallRoom();
  ASSERT_EQ(Run(map, [&] {
              ASSERT_TRUE(LoadMap(kMapName));
              ASSERT_EQ(NumOfPoints, 4);
              EXPECT_EQ(Points[2].x, 4352);
              EXPECT_EQ(Points[2].z, 4352);
              ASSERT_EQ(NumOfTxtObjs, 6);
              EXPECT_EQ(Obj[1]->PointA, 1);
              EXPECT_EQ(Obj[1]->PointB, 2);
              EXPECT_EQ(Obj[1]->TextureId, 1);
              EXPECT_EQ(Obj[4]->Kind, kSprite);
              EXPECT_EQ(Obj[5]->Kind, kBall);
              // 191 is far above the 13 loaded textures and the map is still accepted, so a ball's
              // TextureId is not checked as a texture number.
              EXPECT_EQ(Obj[5]->TextureId, 191);
              EXPECT_EQ(Obj[5]->Phase, 45);
              ASSERT_EQ(NumOfWalls, 2);
              EXPECT_EQ(Walls[1]->PointA, 2);
              EXPECT_EQ(Walls[1]->PointB, 3);
              EXPECT_EQ(MapBounds.MinX, 120);
              EXPECT_EQ(MapBounds.MaxZ, 140);
              EXPECT_TRUE(IsWallCell(128, 128));
              EXPECT_FALSE(IsWallCell(129, 128));
            }),
            0);
}

struct CountCase {
  int in_file;      // records in the file
  int count_field;  // the count the file gives
  int expected_count;
  int last_record;  // the file record the last table entry holds
};

TEST_F(WorldTest, WallsBeyondTheTableOverwriteTheLastAndCountsBelowOneAddNothing) {
  // The table has places 0 to 127. With 129 records, record 128 replaces the entry in place 127
  // and the count stays 128.
  const std::vector<CountCase> cases = {
      {128, 128, 128, 127}, {129, 129, 128, 128}, {0, 0, 0, -1}, {0, -5, 0, -1}};
  for (const CountCase& c : cases) {
    MapFile map;
    // Wall record 128 names points 128 and 129, so 130 points are needed. PointA equals the record
    // number and shows which record survived.
    for (int i = 0; i < 130; ++i) map.points.push_back({i, 2 * i});
    for (int i = 0; i < c.in_file; ++i) map.walls.push_back({i, i + 1});
    map.wall_count = c.count_field;
    map.object_count = c.count_field < 0 ? c.count_field : 0;
    EXPECT_EQ(Run(map, [&] {
                LoadMap(kMapName);
                EXPECT_EQ(NumOfWalls, c.expected_count) << c.count_field;
                EXPECT_EQ(NumOfTxtObjs, 0);
                if (c.last_record >= 0) { EXPECT_EQ(Walls[NumOfWalls - 1]->PointA, c.last_record); }
                EXPECT_EQ(MapBounds.MaxX, 255);  // the rest of the file read in step
              }),
              0);
  }
}

TEST_F(WorldTest, TxtObjsArePlacedInCellsAfterThePointsOfTheFile) {
  ASSERT_EQ(Run(mazefiles::SmallRoom(), [] {
              LoadMap(kMapName);
              // The object gets one new point for both ends, number 4 after the file's 0 to 3. The
              // expected coordinates are 4096 plus 64 per cell: 4096 + 22 * 64 = 5504 and 4096 +
              // 28 * 64 = 5888.
              const int16_t n = AddTxtObj(22, 28, kSprite, 12, 90);
              EXPECT_EQ(n, 6);
              const TxtObj& o = *Obj[n];
              EXPECT_EQ(o.PointA, 4);
              EXPECT_EQ(o.PointB, 4);
              EXPECT_EQ(Points[4].x, 5504);
              EXPECT_EQ(Points[4].z, 5888);
              EXPECT_EQ(o.Kind, kSprite);
              EXPECT_EQ(o.TextureId, 12);
              EXPECT_EQ(o.Phase, 90);
            }),
            0);
}

// Cells outside the grid need their own check, as the index alone would mislead: column 13, row
// 256 gives 1 * 256 + 256 = 512, which is row 0 of the next group.
TEST_F(WorldTest, WallCellsAreBitsOfColumnGroups) {
  ASSERT_EQ(Run(mazefiles::SmallRoom(), [] {
              std::fill_n(WallBits, kWallBitsSize, 0);
              // The index is column / 8 * 256 + row and the bit is column % 8, so column 13, row 5
              // gives byte 261, bit 5. Cell 5, 5 has the same bit in group 0 and must stay free.
              WallBits[261] = 1 << 5;  // group 1 (columns 8..15), row 5
              EXPECT_TRUE(IsWallCell(13, 5));
              for (auto [cx, cz] : std::vector<std::pair<int16_t, int16_t>>{
                       {12, 5}, {14, 5}, {13, 4}, {13, 6}, {5, 13}, {5, 5}})
                EXPECT_FALSE(IsWallCell(cx, cz)) << cx << "," << cz;
              // Sets each bit of the byte but that of column 13, so testing the byte as a whole
              // would wrongly report a wall.
              WallBits[261] = uint8_t(~(1 << 5));
              EXPECT_FALSE(IsWallCell(13, 5));
              // Outside the grid is blocked: nothing walks off the map.
              for (auto [cx, cz] : std::vector<std::pair<int16_t, int16_t>>{
                       {-1, 5}, {256, 5}, {13, -1}, {13, 256}, {-8, -8}})
                EXPECT_TRUE(IsWallCell(cx, cz)) << cx << "," << cz;
            }),
            0);
}

TEST(AngleTableTest, EntriesAreRoundedTimes256) {
  EXPECT_EQ(CosTable[0], 256);
  EXPECT_EQ(SinTable[0], 0);
  EXPECT_EQ(CosTable[90], 0);
  EXPECT_EQ(SinTable[90], 256);
  // 256 times the sine of 1 degree is 4.47 and of 2 degrees 8.93, so rounding gives 4 and 9 where
  // cutting off would give 8.
  EXPECT_EQ(SinTable[1], 4);
  EXPECT_EQ(SinTable[2], 9);
  for (int d = 0; d < 360; ++d) {
    const double radians = d * M_PI / 180;
    EXPECT_EQ(CosTable[size_t(d)], std::lround(std::cos(radians) * 256)) << d;
    EXPECT_EQ(SinTable[size_t(d)], std::lround(std::sin(radians) * 256)) << d;
  }
}

// Either map has a wrong field, or cut shortens a sound map.
struct DamagedCase {
  const char* what;
  MapFile map;
  size_t cut = 0;  // bytes cut off the end
};

std::vector<DamagedCase> DamagedMaps() {
  std::vector<DamagedCase> cases;
  auto room = [](auto change) {
    MapFile map = mazefiles::SmallRoom();
    change(map);
    return map;
  };
  cases.push_back({"negative point count", room([](MapFile& m) { m.point_count = -2; })});
  // The added points lie inside the grid, so only the count is wrong; 1024 points still load, as
  // the test of full tables shows.
  cases.push_back({"1025 points", room([](MapFile& m) { m.points.resize(1025, {0, 0}); })});
  cases.push_back({"point left of the grid", room([](MapFile& m) { m.points[1].first = -1; })});
  cases.push_back({"point past the grid", room([](MapFile& m) { m.points[3].second = 8192; })});
  cases.push_back({"object point a", room([](MapFile& m) { m.objects[2].point_a = 4; })});
  // As a signed 16-bit number this would be -1 and pass a check of the upper limit alone.
  cases.push_back({"object point b", room([](MapFile& m) { m.objects[0].point_b = 0xFFFF; })});
  cases.push_back({"object kind 3", room([](MapFile& m) { m.objects[4].kind = 3; })});
  // Texture 12 is loaded but is of the wrong kind; the next case has the right kind but an
  // unloaded number.
  cases.push_back({"wall textured with the sprite", room([](MapFile& m) { m.objects[0].texture = 12; })});
  cases.push_back({"wall texture not loaded", room([](MapFile& m) { m.objects[1].texture = 13; })});
  cases.push_back({"sprite with a wall texture", room([](MapFile& m) { m.objects[4].texture = 3; })});
  cases.push_back({"wall record point", room([](MapFile& m) { m.walls[1].point_b = 4; })});
  cases.push_back({"bounds past the grid", room([](MapFile& m) { m.bounds[2] = 256; })});
  cases.push_back({"bounds below the grid", room([](MapFile& m) { m.bounds[1] = -1; })});
  cases.push_back({"bounds min above max", room([](MapFile& m) { m.bounds[0] = 141; })});
  cases.push_back({"more objects than written", room([](MapFile& m) { m.object_count = 7; })});
  const size_t full = mazefiles::SmallRoom().Bytes().size();
  // keep is the length that remains, from an empty file to one that lacks only its last byte.
  for (size_t keep : {size_t(0), size_t(1), size_t(9), size_t(18 + 12 * 3), full - 8200, full - 1})
    cases.push_back({"cut short", mazefiles::SmallRoom(), full - keep});
  return cases;
}

TEST_F(WorldTest, DamagedMapFilesAreRefused) {
  for (const DamagedCase& c : DamagedMaps()) {
    std::string bytes = c.map.Bytes();
    bytes.resize(bytes.size() - c.cut);
    // Run would write the map whole, so these shortened files go to a machine of their own, whose
    // output holds just this case's message.
    pctest::TestPc pc;
    pc.WriteFile(kMapName, bytes);
    const int code = pc.RunAsProgram([] {
      MapGridSetUp();
      PretendStartUpTextures();
      LoadMap(kMapName);
    });
    EXPECT_EQ(code, 1) << c.what << " " << c.cut;
    EXPECT_EQ(pc.output(), kDamaged) << c.what << " " << c.cut;
  }
}

TEST_F(WorldTest, FullTablesAndAMissingFileAreFatal) {
  struct Case {
    const char* message;
    MapFile map;
    std::function<void()> after_load;
  };
  MapFile full_points, full_objects;
  // 1024 points fill the table but still load; it is the point that AddTxtObj needs that finds no
  // place.
  full_points.points.resize(1024, {8, 8});
  full_objects.points = {{8, 8}};
  full_objects.objects.resize(1024, {0, 0, 0, 2, 0});
  // One object too many fails within LoadMap, so this case's after_load has nothing to do. Too
  // many objects are reported as a full table, whereas too many points count as damage and extra
  // walls overwrite the last entry.
  MapFile too_many_objects = full_objects;
  too_many_objects.objects.push_back({0, 0, 0, 2, 0});
  const std::vector<Case> cases = {
      {"\"Points\"-table full!", full_points, [] { AddTxtObj(1, 1, kBall, 95, 0); }},
      {"\"Obj\"-table full!", full_objects, [] { AddObj(); }},
      {"\"Obj\"-table full!", too_many_objects, [] {}},
  };
  for (const Case& c : cases) {
    pctest::TestPc pc;
    pc.WriteFile(kMapName, c.map.Bytes());
    EXPECT_EQ(pc.RunAsProgram([&] {
                MapGridSetUp();
                PretendStartUpTextures();
                LoadMap(kMapName);
                c.after_load();
              }),
              1);
    EXPECT_EQ(pc.output(), std::string(c.message) +
                               "  -->\r\nProgram cannot be continued, exiting to DOS...\r\n");
  }
  // A missing file is fatal too, but has a message of its own, different from that for a damaged
  // map.
  pctest::TestPc pc;
  EXPECT_EQ(pc.RunAsProgram([] {
              MapGridSetUp();
              LoadMap(kMapName);
            }),
            1);
  EXPECT_EQ(pc.output(),
            "Cannot load file VAULTRUN.MAP!  -->\r\nProgram cannot be continued, exiting to DOS...\r\n");
}

}  // namespace
