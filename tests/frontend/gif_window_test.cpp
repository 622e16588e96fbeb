// The window's capture keys in a virtual X display: F10 writes the picture
// on view as a PNG, Shift+F10 starts and stops a GIF recording of it, and
// standard output says where each went.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/frontend/gif_decode.h"
#include "tests/frontend/host_run.h"

namespace pc::testing {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesEndingIn(const fs::path& dir, const std::string& ending) {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) {
    std::string name = entry.path().filename().string();
    if (name.size() >= ending.size() && name.ends_with(ending)) files.push_back(entry.path());
  }
  return files;
}

TEST(GifWindowTest, CaptureKeysWriteAScreenshotAndARecording) {
  if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is missing";
  TempDir dir;
  const fs::path captures = dir / "captures";
  const std::string key = "xdotool key --window $(xdotool search --name dospc | head -1) ";
  std::ofstream(dir / "run.sh")
      << "PATH='" DOSPC_PROGRAM_DIR "':$PATH ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy '"
         DOSPC_BIN_DIR "/dospc' --frontend=window --gif-scale=1 --shot-dir='"
      << captures.string() << "' '" DOSPC_PROGRAM_DIR "/TPICTURE.EXE' > output.txt 2>&1 &\n"
      << "pid=$!\nsleep 3\n"
      << key << "F10\nsleep 0.5\n"
      << key << "shift+F10\nsleep 1\n"
      << key << "shift+F10\nsleep 1\n"
      << "kill -TERM $pid\nwait $pid\nexit 0\n";
  std::string command = "cd '" + dir.string() +
                        "' && xvfb-run -a -s '-screen 0 1280x1024x24' sh run.sh > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string output = ReadFile(dir / "output.txt");

  std::vector<fs::path> shots = FilesEndingIn(captures, ".png");
  ASSERT_EQ(shots.size(), 1u) << output;
  EXPECT_NE(output.find("dospc: screenshot written to " + shots[0].string()), std::string::npos)
      << output;
  Image shot = ReadPng(shots[0]);
  ASSERT_EQ(shot.width, 320);
  EXPECT_EQ(shot.At(10, 10), 0xFF0000u);
  EXPECT_EQ(shot.At(310, 190), 0xFFFFFFu);

  std::vector<fs::path> recordings = FilesEndingIn(captures, ".gif");
  ASSERT_EQ(recordings.size(), 2u) << output;  // as shown and the 4:3 copy
  // The copy sorts first: "recording-<ms>-x1.gif".
  std::sort(recordings.begin(), recordings.end());
  std::swap(recordings[0], recordings[1]);
  EXPECT_EQ(recordings[1].stem().string(), recordings[0].stem().string() + "-x1");
  EXPECT_NE(output.find("dospc: recording written to " + recordings[0].string()),
            std::string::npos) << output;
  DecodedGif gif = DecodeGif(recordings[0]);
  ASSERT_EQ(gif.width, 320);
  ASSERT_FALSE(gif.frames.empty());
  // The still picture, shown for the second between the two presses.
  EXPECT_EQ(gif.Region(0, 320, 200), gif.frames.back().canvas);
  EXPECT_EQ(gif.frames[0].canvas[10 * 320 + 10], 0xFFFF0000u);
  EXPECT_NEAR(gif.TotalDelay(), 100, 30);
  EXPECT_EQ(DecodeGif(recordings[1]).height, 240);
}

}  // namespace
}  // namespace pc::testing
