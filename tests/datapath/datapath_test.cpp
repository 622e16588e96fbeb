// The data path search on a directory tree of the test machine, and the
// DOS name splitting it starts from.
#include <gtest/gtest.h>

#include <string>

#include "engine/datapath.h"
#include "tests/support/test_pc.h"

namespace {

TEST(SplitDataPath, SplitsInTheMannerOfDos) {
  struct Case {
    std::string name, dir, base, ext;
  };
  const Case cases[] = {
      {"FIRE.PAL", "", "FIRE", ".PAL"},
      {"C:\\DATA\\FIRE.PAL", "C:\\DATA\\", "FIRE", ".PAL"},
      {"A:NAME", "A:", "NAME", ""},
      {"LONGFILENAME.PALETTE", "", "LONGFILE", ".PAL"},
      {"DIR.X\\FILE", "DIR.X\\", "FILE", ""},
      {"*.PAL", "", "*", ".PAL"},
      {std::string(70, 'D') + "\\F.X", std::string(67, 'D'), "F", ".X"},
      // Only the first 79 characters take part.
      {std::string(76, 'D') + "\\ABCDEF", std::string(67, 'D'), "AB", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::DataPathParts parts = engine::SplitDataPath(c.name);
    EXPECT_EQ(parts.dir, c.dir);
    EXPECT_EQ(parts.base, c.base);
    EXPECT_EQ(parts.ext, c.ext);
  }
}

class DataPathTest : public ::testing::Test {
 protected:
  void File(const std::string& path) { machine.WriteFile(path, "x"); }
  pctest::TestPc machine;
};

TEST_F(DataPathTest, SearchesDepthFirstAndReturnsTheListingsSpelling) {
  File("A/B/DEEP.PAL");
  File("A/TWICE.PAL");
  File("TWICE.PAL");
  File("Z/only.pal");
  File("DATA/SUB/FIRE.PAL");
  File("FIRE.FNT/FIRE.FNT");
  File("C.PAL");
  File("B.PAL");
  struct Case {
    const char* name;
    const char* found;
  };
  const Case cases[] = {
      {"TWICE.PAL", "TWICE.PAL"},  // this directory before any below it
      {"deep.pal", "A\\B\\DEEP.PAL"},
      {"ONLY.PAL", "Z\\ONLY.PAL"},
      {"DATA\\FIRE.PAL", "DATA\\SUB\\FIRE.PAL"},
      {"*.PAL", "B.PAL"},  // the first match in listing order
      {"FIRE.FNT", "FIRE.FNT\\FIRE.FNT"},  // the directory of that name is searched into
      {"NOWHERE.PAL", ""},
      // The parent directory is never searched ("..").
      {"DATA\\C.PAL", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::ResolveDataPath(c.name), c.found) << c.name;
}

TEST_F(DataPathTest, SearchDepthIsLimited) {
  std::string dir, dos_dir;
  for (int level = 1; level <= engine::kMaxSearchDepth + 1; ++level) {
    dir += "D/";
    dos_dir += "D\\";
    File(dir + "L" + std::to_string(level) + ".PAL");
  }
  const std::string last = std::to_string(engine::kMaxSearchDepth);
  const std::string beyond = std::to_string(engine::kMaxSearchDepth + 1);
  EXPECT_EQ(engine::ResolveDataPath("L" + last + ".PAL"),
            dos_dir.substr(0, 2 * (engine::kMaxSearchDepth)) + "L" + last + ".PAL");
  EXPECT_EQ(engine::ResolveDataPath("L" + beyond + ".PAL"), "");
}

}  // namespace
