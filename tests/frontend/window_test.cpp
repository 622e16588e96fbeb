// The window front end in a virtual X display: the picture a program draws
// must be on the screen, scaled to the window at 4:3, also full screen and
// at whole multiples, and SIGTERM must end the program through its exit
// steps. Under SDL's offscreen driver: scripts, --until and shots work in
// the window too, and a stop ends even a program that only reads memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/dos/program_end.h"
#include "tests/frontend/host_run.h"

namespace pc::testing {
namespace {

namespace fs = std::filesystem;

// Where each of the picture program's four colours lies on a screen.
struct Area {
  long count = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

struct Quadrants {
  Area red, green, blue, white;
};

Quadrants FindQuadrants(const Image& screen) {
  Quadrants q;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      uint32_t p = screen.At(x, y);
      Area* a = p == 0xFF0000 ? &q.red : p == 0x00FF00 ? &q.green : p == 0x0000FF ? &q.blue
                                       : p == 0xFFFFFF ? &q.white : nullptr;
      if (!a) continue;
      ++a->count;
      a->left = std::min(a->left, x);
      a->top = std::min(a->top, y);
      a->right = std::max(a->right, x);
      a->bottom = std::max(a->bottom, y);
    }
  }
  return q;
}

// The picture covers the rectangle from (left, top), w x h pixels: its red
// quarter at the top left, the white one at the bottom right.
void ExpectPictureAt(const Image& screen, int left, int top, int w, int h, const char* what) {
  SCOPED_TRACE(what);
  Quadrants q = FindQuadrants(screen);
  const int kEdge = 2;  // the smooth scale blends the colours at their borders
  EXPECT_NEAR(q.red.left, left, kEdge);
  EXPECT_NEAR(q.red.top, top, kEdge);
  EXPECT_NEAR(q.red.right, left + w / 2 - 1, kEdge);
  EXPECT_NEAR(q.red.bottom, top + h / 2 - 1, kEdge);
  EXPECT_NEAR(q.white.left, left + w / 2, kEdge);
  EXPECT_NEAR(q.white.top, top + h / 2, kEdge);
  EXPECT_NEAR(q.white.right, left + w - 1, kEdge);
  EXPECT_NEAR(q.white.bottom, top + h - 1, kEdge);
}

// Runs `script` (shell commands; $DISPLAY is a fresh virtual display of
// 1280x1024 without a window manager) and leaves the screenshots it takes
// in `dir`.
void RunOnVirtualDisplay(const fs::path& dir, const std::string& script) {
  std::ofstream(dir / "run.sh") << script;
  std::string command = "cd '" + dir.string() +
                        "' && xvfb-run -a -s '-screen 0 1280x1024x24' sh run.sh > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// The display and sound libraries keep allocations to the end of the
// process; only our exit code and output count.
constexpr const char* kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// The picture program in a window.
std::string StartInWindow(const std::string& options) {
  return kFindTestPrograms + " " + kNoLeakCheck + " SDL_AUDIODRIVER=dummy '" DOSPC_BIN_DIR
         "/dospc' --frontend=window " + options +
         " TPICTURE.EXE > /dev/null 2>&1 &\npid=$!\nsleep 3\n";
}

TEST(WindowTest, ProgramPictureAppearsScaledInTheWindow) {
  if (!Have("xvfb-run") || !Have("import")) GTEST_SKIP() << "xvfb-run or import is missing";
  TempDir dir;
  fs::path script = dir / "run.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                        // The display and sound libraries keep allocations
                        // to the end of the process; only our exit code counts.
                        << kFindTestPrograms << " ASAN_OPTIONS=detect_leaks=0 '" DOSPC_BIN_DIR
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

// Without a window manager F11 covers the display by the window's own size
// and place; a second F11 gives the window back. With --scale=integer the
// default window shows three times 320x240, at 4:3.
TEST(WindowTest, FullScreenWithoutAWindowManagerAndWholeMultiples) {
  if (!Have("xvfb-run") || !Have("import") || !Have("xdotool")) {
    GTEST_SKIP() << "xvfb-run, import or xdotool is missing";
  }
  TempDir dir;
  const std::string key_f11 = "xdotool key --window $(xdotool search --name dospc | head -1) F11\n"
                              "sleep 1\n";
  RunOnVirtualDisplay(dir, StartInWindow("") + "import -window root windowed.png\n" + key_f11 +
                               "import -window root full.png\n" + key_f11 +
                               "import -window root back.png\n"
                               "kill -TERM $pid\nwait $pid\n" +
                               StartInWindow("--scale=integer") +
                               "import -window root integer.png\nkill -TERM $pid\nwait $pid\n"
                               "exit 0\n");
  // The 960x720 window sits in the middle of the 1280x1024 screen.
  ExpectPictureAt(ReadPng(dir / "windowed.png"), 160, 152, 960, 720, "windowed");
  ExpectPictureAt(ReadPng(dir / "full.png"), 0, 32, 1280, 960, "full screen");
  ExpectPictureAt(ReadPng(dir / "back.png"), 160, 152, 960, 720, "after the second F11");
  Image integer = ReadPng(dir / "integer.png");
  ExpectPictureAt(integer, 160, 152, 960, 720, "integer");
  // Whole pixels, no blending: each quarter is exactly 480x360.
  Quadrants q = FindQuadrants(integer);
  for (const Area* a : {&q.red, &q.green, &q.blue, &q.white}) EXPECT_EQ(a->count, 480 * 360);
}

// Where no display server answers, the window front end says so in one
// line and fails; it does not run the program unseen.
TEST(WindowTest, NoDisplayServerIsSaidInOneLine) {
  int free_display = 90;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(free_display))) ++free_display;
  const std::string display = ":" + std::to_string(free_display);
  const std::string environment = std::string(kNoLeakCheck) +
                                  " env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display;
  TempDir dir;
  for (const char* frontend : {"--frontend=window", ""}) {
    RunOutput r = RunDospcWhile(environment, std::string(frontend) + " TPICTURE.EXE", "", dir);
    EXPECT_EQ(r.exit_code, 2) << frontend << "\n" << r.output;
    EXPECT_EQ(r.output.find("dospc: cannot open a window on display " + display), 0u)
        << frontend << "\n" << r.output;
    EXPECT_NE(r.output.find("use --frontend=headless"), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
}

// SDL's offscreen driver, chosen by the user, is a window front end that
// nobody sees: the machine runs in real time.
const std::string kOffscreen =
    std::string(kNoLeakCheck) + " env -u DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";

TEST(WindowTest, ScriptsUntilAndShotsWorkInTheWindowToo) {
  TempDir dir;
  struct Case {
    const char* keys;
    int exit_code;
  };
  for (Case c : {Case{"1200 type xq", 0}, Case{"1200 type x", int(kStoppedExitCode)}}) {
    fs::remove_all(dir / "shots");
    RunOutput r = RunDospcWhile(kOffscreen,
                                std::string("--frontend=window --until=3000 --keys='") + c.keys +
                                    "' --shot=1000 --shot-dir='" + (dir / "shots").string() +
                                    "' TPICTURE.EXE",
                                "", dir);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.keys << "\n" << r.output;
    EXPECT_EQ(r.output.find("TPICTURE done") != std::string::npos, c.exit_code == 0) << r.output;
    Image shot = ReadPng(dir / "shots" / "shot-000001000.png");
    ASSERT_EQ(shot.width, 320) << c.keys << "\n" << r.output;
    EXPECT_EQ(shot.At(10, 10), 0xFF0000u);
    EXPECT_EQ(shot.At(310, 190), 0xFFFFFFu);
  }
}

TEST(WindowTest, AProgramThatOnlyReadsMemoryEndsAtTheFirstSignal) {
  TempDir dir;
  RunOutput r = RunMemoryPollerUntilSignal(kOffscreen, "--frontend=window", dir);
  EXPECT_EQ(r.exit_code, kStoppedExitCode) << r.output;
  EXPECT_NE(r.output.find("dospc: the program did not stop within a second"), std::string::npos)
      << r.output;
}

}  // namespace
}  // namespace pc::testing
