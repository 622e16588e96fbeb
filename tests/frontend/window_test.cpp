// The window front end in a virtual X display: the picture a program draws
// must be on the screen, scaled to the window at 4:3, and SIGTERM must end
// the program through its exit steps.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos/program_end.h"
#include "tests/frontend/host_run.h"

namespace pc::testing {
namespace {

namespace fs = std::filesystem;

bool Have(const char* tool) {
  std::string command = std::string("command -v ") + tool + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(WindowTest, ProgramPictureAppearsScaledInTheWindow) {
  if (!Have("xvfb-run") || !Have("import")) GTEST_SKIP() << "xvfb-run or import is missing";
  fs::path dir = TempDir("window");
  fs::path script = dir / "run.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                        // The display and sound libraries keep allocations
                        // to the end of the process; only our exit code counts.
                        << "ASAN_OPTIONS=detect_leaks=0 '" DOSPC_BIN_DIR
                           "/dospc' --frontend=window TPICTURE.EXE > '"
                        << (dir / "output.txt").string() << "' 2>&1 &\n"
                        << "pid=$!\n"
                        << "sleep 3\n"
                        << "import -window root '" << (dir / "screen.png").string() << "'\n"
                        << "kill -TERM $pid\n"
                        << "wait $pid\n"
                        << "echo $? > '" << (dir / "exit.txt").string() << "'\n";
  std::string command = "xvfb-run -a -s '-screen 0 1024x768x24' sh '" + script.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  Image screen = ReadPng(dir / "screen.png");
  ASSERT_EQ(screen.width, 1024);
  // Each quadrant colour covers a quarter of the 960x720 window, and they
  // sit in the program's order: red, green above blue, white.
  struct Area {
    long count = 0, sum_x = 0, sum_y = 0;
  };
  Area red, green, blue, white;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      uint32_t p = screen.At(x, y);
      Area* a = p == 0xFF0000 ? &red : p == 0x00FF00 ? &green : p == 0x0000FF ? &blue
                                     : p == 0xFFFFFF ? &white : nullptr;
      if (a) {
        ++a->count;
        a->sum_x += x;
        a->sum_y += y;
      }
    }
  }
  for (const Area* a : {&red, &green, &blue, &white}) {
    EXPECT_NEAR(double(a->count), 480.0 * 360, 480.0 * 360 * 0.03);
  }
  ASSERT_TRUE(red.count > 0 && green.count > 0 && blue.count > 0 && white.count > 0);
  EXPECT_LT(red.sum_x / red.count, green.sum_x / green.count);
  EXPECT_LT(red.sum_y / red.count, blue.sum_y / blue.count);
  EXPECT_LT(blue.sum_x / blue.count, white.sum_x / white.count);

  // SIGTERM became a stop request: the waiting program was unwound through
  // its exit steps and ended with the code of a stopped program.
  int exit_code = std::atoi(ReadFile(dir / "exit.txt").c_str());
  EXPECT_EQ(exit_code, kStoppedExitCode) << ReadFile(dir / "output.txt");
}

}  // namespace
}  // namespace pc::testing
