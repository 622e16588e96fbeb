// The hucpack command line: what it packs is read back by the engine's
// walks, and wrong use gives its exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tools/common/sprite_record.h"
#include "tools/huc/huc_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Runs the built program through the shell on files in a scratch directory. The process id in its
// name keeps test processes running side by side apart, and TearDown removes it, so each test
// starts with no files from the one before.
class HucpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("hucpack-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const Bytes& data) const {
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // data is on disk before a command reads it.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  // A file that cannot be opened reads as empty, so a missing output shows up as a mismatch with
  // the expected bytes.
  Bytes Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // The shell splits `args` at blanks. Returns the exit code, or -1 if the shell itself did not
  // exit normally.
  int Run(const std::string& args) const {
    const std::string command = std::string(HUCPACK_PATH) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

// Repeatable noise from a 32-bit generator that wraps around, taking bits 16 to 23 of each state.
// Seed 1 becomes 1103527590, whose byte there is 198.
Bytes Noise(size_t n, uint32_t seed) {
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  return out;
}

TEST_F(HucpackTest, PackedFilesUnpackToTheirConcatenation) {
  const Bytes noise = Noise(3000, 1), runs(5000, 0), text(700, 'a');
  Write("noise", noise);
  Write("runs", runs);
  Write("text", text);
  for (const char* split : {"", "--chunk 1000", "--compress"}) {
    SCOPED_TRACE(split);
    // All rounds write to the same name, so a failed pack has to end the test here; the checks
    // below would otherwise read the previous round's output.
    ASSERT_EQ(Run(std::string("pack ") + split + " " + Path("out") + " " + Path("noise") + " " + Path("runs") +
                  " " + Path("text")),
              0);
    Bytes expected = noise;
    expected.insert(expected.end(), runs.begin(), runs.end());
    expected.insert(expected.end(), text.begin(), text.end());
    // The packed file is decoded twice, by huc::Unpack in this process and by the program's own
    // unpack command. Whatever members the option leads to, both must give the 8700 input bytes in
    // argument order.
    const huc::Unpacked walk = huc::Unpack(Read("out"), huc::Walk::kMembers);
    EXPECT_EQ(walk.error, "");
    EXPECT_EQ(walk.data, expected);
    ASSERT_EQ(Run("unpack " + Path("out") + " " + Path("back")), 0);
    EXPECT_EQ(Read("back"), expected);
  }
}

TEST_F(HucpackTest, LibraryPackedPerRecordReadsAsTheLoadersWalkIt) {
  Bytes library;
  for (uint32_t size : {8u, 24u, 40u}) {
    sprite_record::PixelGrid grid(size, size);
    // One pixel in five is set, to a value from 1 to 196, and the rest are 0: pixel 5 gets 6,
    // pixels 6 to 9 get 0. Such records shrink well when packed.
    for (size_t i = 0; i < grid.pixels.size(); ++i) grid.pixels[i] = static_cast<uint8_t>(i % 5 ? 0 : 1 + i % 200);
    const Bytes record = sprite_record::BuildRecord(grid);
    library.insert(library.end(), record.begin(), record.end());
  }
  const Bytes noise_record = [] {
    sprite_record::PixelGrid grid(16, 16);
    // The noise replaces the whole pixel array, so its length must be 16 * 16 = 256.
    grid.pixels = Noise(256, 7);
    return sprite_record::BuildRecord(grid);
  }();
  library.insert(library.end(), noise_record.begin(), noise_record.end());
  Write("lib", library);
  ASSERT_EQ(Run("pack --records " + Path("out") + " " + Path("lib")), 0);
  const huc::Unpacked walk = huc::Unpack(Read("out"), huc::Walk::kSpriteRecords);
  EXPECT_EQ(walk.error, "");
  EXPECT_EQ(walk.data, library);
  // Three sparse records and one of noise make four members, one for each record.
  ASSERT_EQ(walk.members.size(), 4u);
  EXPECT_TRUE(walk.members[0].compressed);
  EXPECT_FALSE(walk.members[3].compressed);  // noise does not compress
}

TEST_F(HucpackTest, WrongUseGivesItsExitCodes) {
  // Code 2 answers a command line that cannot be carried out as written: no command, an unknown
  // one, no input file, or a chunk of 0. Code 1 answers a well-formed command whose input is
  // missing or unsuitable.
  Write("short", Bytes(20, 1));
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(Run("squash x y"), 2);
  EXPECT_EQ(Run("pack " + Path("out")), 2);
  EXPECT_EQ(Run("pack --chunk 0 " + Path("out") + " " + Path("short")), 2);
  EXPECT_EQ(Run("unpack " + Path("missing") + " " + Path("out")), 1);
  EXPECT_EQ(Run("pack --records " + Path("out") + " " + Path("short")), 1);  // not a library
}

}  // namespace
