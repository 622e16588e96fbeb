// The menus, boxes, questions and the map screen, and the frame loop's key
// checks that open them, driven in process on a headless PC: keys come from
// an input script through the program's own keyboard handler, and the
// screen is read at chosen moments while a screen waits for its key.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "maze/keyboard.h"
#include "maze/menus.h"
#include "maze/motion.h"
#include "maze/program_state.h"
#include "maze/projection.h"
#include "maze/text_windows.h"
#include "maze/vaultrun.h"
#include "maze/video.h"
#include "maze/world.h"
#include "platform/frontend/input_script.h"
#include "platform/runtime/runtime.h"
#include "tests/maze/screen_probe.h"
#include "tests/support/test_pc.h"

namespace {

using namespace maze;
using mazetest::IndexedScreen;
using mazetest::Ms;
using mazetest::ReadText;

// One run of program code on a fresh headless PC, in mode 13h with the
// program's keyboard handler installed and a patterned screen.
class ScreenRun {
 public:
  ScreenRun() : calls_(pc_.machine()) {}

  // Runs `body` while `script` plays; the run must end by itself (a wait
  // for a key that never comes is stopped a minute on and fails the run).
  void Run(const std::string& script, const std::function<void()>& body) {
    calls_.At(Ms(60'000), [this] { pc_.machine().RequestStop(); });
    pc::ParsedScript parsed = pc::ParseInputScript(script);
    // A script that does not parse leaves only Run: `body` is never called, and the calling test
    // goes on to its own checks with the values it started from.
    ASSERT_EQ(parsed.error, "");
    pc::InputScript input(pc_.machine(), pc_.pc().bios().keyboard(), &pc_.pc().mouse(),
                          parsed.events);
    int exit_code = pc_.RunAsProgram([&] {
      // The set-ups come before `body`, so whatever a test writes to the program's globals inside
      // `body` is written after them. Values that a test needs at the start of a screen therefore
      // belong in `body`, not before Run.
      ProgramStateSetUp();
      MapGridSetUp();
      TextWindowSetUp();
      KeyboardSetUp();
      SetGraphicsMode();
      InstallKeyboard();
      MousePresent = false;
      FillPattern();
      // Taken after the pattern is drawn and before `body` draws, so that comparing it with after_
      // shows whether the code under test gave back every pixel it covered.
      before_ = Screen();
      body();
      after_ = Screen();
      RestoreKeyboard();
    });
    EXPECT_EQ(exit_code, 0) << "the run did not end by itself";
  }

  // Calls `check` with the screen when machine time reaches `ms`.
  void At(int ms, std::function<void(const IndexedScreen&)> check) {
    // The check runs later, while Run plays, so it is copied into the callback. Whatever it
    // captures by reference must still exist then, which is why the tests declare their results
    // outside Run.
    calls_.At(Ms(ms), [this, check] { check(Screen()); });
  }
  // The interior size of the current window at `ms` (0 x 0 when none).
  void WindowSizeAt(int ms, int& width, int& height) {
    // The caller's two variables are written when the machine reaches `ms`, long after this method
    // has returned, so they must outlive the run. Right and Bottom are inclusive: a window from
    // column 2 to column 2 is 1 wide. With no window open, `w` names entry 0, whose fields are
    // then not read.
    calls_.At(Ms(ms), [&] {
      const TextWindow& w = Windows[WindowCount];
      width = WindowCount ? w.Right - w.Left + 1 : 0;
      height = WindowCount ? w.Bottom - w.Top + 1 : 0;
    });
  }

  IndexedScreen Screen() { return mazetest::ReadScreen(pc_.pc().vga()); }
  pc::Nanos Now() { return pc_.machine().Now(); }
  const IndexedScreen& before() const { return before_; }
  const IndexedScreen& after() const { return after_; }

 private:
  static void FillPattern() {
    std::vector<uint8_t> pattern(64000);
    // Neighbouring pixels differ by 7 and a pixel differs from the one below it by 193 (320 * 7 +
    // 1, modulo 256). A restore that is shifted by a column or a row therefore changes the
    // picture, which a plain background would hide.
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 7 + i / 320);
    ScreenWrite(0, pattern.data(), uint16_t(pattern.size()));
  }

  // The order of these members matters: calls_ is built from the machine inside pc_, so pc_ has to
  // be constructed first and destroyed last.
  pctest::TestPc pc_;
  mazetest::TimedCalls calls_;
  IndexedScreen before_, after_;
};

// The stack of windows counts from 1, so the top one is at index WindowCount. The result means
// something only while a window is open.
const TextWindow& Current() { return Windows[WindowCount]; }

// Text of the current window's interior, from `column` of row `row`.
std::string WindowText(const IndexedScreen& screen, int column, int row, uint8_t colour,
                       size_t length) {
  return ReadText(screen, Current().Left + column, Current().Top + row, colour, int(length));
}

// Nine small windows: the stack is full.
void OpenNineWindows() {
  // The windows are one cell in size and start at columns 2, 5, 8 and so on up to 26. A failed
  // assertion leaves only this helper, not the `body` that called it.
  for (int16_t i = 0; i < 9; ++i) ASSERT_TRUE(OpenWindow(2 + 3 * i, 2, 2 + 3 * i, 2, 1, 2, 0));
}
// Ends only because CloseWindow lowers WindowCount.
void CloseAllWindows() {
  while (WindowCount > 0) CloseWindow();
}

// The ticks are first cut down to whole seconds at about 18.2 ticks each, and the frames times ten
// are then divided by those seconds. For 182 ticks that gives 9 seconds and 10000 / 9 = 1111
// tenths, shown as 111.1.
TEST(SpeedText, TenthsOfFramesPerWholeSecondMeasured) {
  struct Case {
    uint32_t frames, ticks;
    std::string text;
  };
  // The pairs straddle the points where the whole seconds change: 182 and 183 ticks give 9 and 10
  // seconds, 18 and 19 give none and one. The four thousand million frames would no longer fit in
  // 32 bits once multiplied by ten.
  const Case cases[] = {
      {1000, 183, "100.0 frames / second!"},  // 10 whole seconds
      {1000, 182, "111.1 frames / second!"},  // 9.996 s: 9 whole seconds
      {1, 37, ".5 frames / second!"},         // fewer than 10 tenths
      {0, 19, ".0 frames / second!"},
      {4'000'000'000u, 19, "4000000000.0 frames / second!"},  // no overflow
      {1000, 18, "-- frames / second!"},       // not yet one whole second
      {1000, 0, "-- frames / second!"},
  };
  for (const Case& c : cases) EXPECT_EQ(SpeedText(c.frames, c.ticks), c.text) << c.ticks;
}

TEST(MenuScreens, NestedScreensGiveTheScreenBackByteForByte) {
  ScreenRun run;
  std::vector<uint16_t> depth;
  // The moments lie between the script's events, so each one sees a settled stack and not a window
  // that is just opening or closing.
  for (int ms : {50, 200, 400, 590, 680, 800, 960, 1060})
    run.At(ms, [&](const IndexedScreen&) { depth.push_back(WindowCount); });
  pc::Nanos returned = 0;
  // F2 held opens the map; Esc closes it and, F2 still down, it opens
  // again. D opens the debug menu, its F1 the debug information.
  run.Run("100 down F2; 300 tap ESC; 450 up F2; 500 tap ESC;"
          "600 down D; 650 up D; 700 down F1; 750 up F1; 900 tap ESC;"
          "1000 tap ESC; 1100 tap ESC",
          [&] {
            MainMenu();
            returned = run.Now();
          });
  // One window is the main menu; the map makes it two at 200 and, reopened by the held F2, at 400.
  // It is one again at 590, two with the debug menu at 680, three with the debug information at
  // 800, and then Esc takes off one at a time.
  EXPECT_EQ(depth, (std::vector<uint16_t>{1, 2, 2, 1, 2, 3, 2, 1}));
  EXPECT_EQ(WindowCount, 0);
  EXPECT_TRUE(run.after() == run.before()) << "the screen under the menus";
  // The last tap presses Esc at 1100, so a menu that closed on the press would return too early
  // for this bound.
  EXPECT_GE(returned, Ms(1150)) << "the menu closes when Esc is released";
}

TEST(MenuScreens, EachScreenShowsItsTextsInItsWindow) {
  struct Row {
    int16_t row;
    int16_t column;
    uint8_t colour;
    std::string text;  // a trailing blank: nothing more on the row
  };
  struct Case {
    const char* name;
    void (*screen)();
    const char* close;
    int width, height;
    std::vector<Row> rows;
  };
  // C4h is the horizontal line of the PC character set. The rules start at column 1 and leave one
  // blank cell at either side: 23 in a window 25 wide, 31 in one 33 wide.
  const std::string rule23(23, '\xC4'), rule31(31, '\xC4');
  // The texts are matched letter for letter and in the given colour, so a change of wording in a
  // screen has to be repeated here. The codes 18h, 19h, 1Bh and 1Ah are the up, down, left and
  // right arrows. "Version 1.10" fills its window of 12 cells, which leaves no room for a trailing
  // blank.
  const Case cases[] = {
      {"start menu", StartMenu, "100 tap SPACE", 25, 5,
       {{1, 1, 127, rule23 + " "},
        {3, 1, 255, "F1      - Instructions "},
        {4, 1, 255, "SPACE   - Start "}}},
      {"main menu", MainMenu, "100 tap ESC", 25, 8,
       {{1, 1, 127, rule23 + " "},
        {3, 1, 255, "F1 - Instructions "},
        {4, 1, 255, "F2 - Map "},
        {5, 1, 255, "F9 - Version "},
        {7, 1, 255, "D  - Debug "}}},
      {"instructions", InstructionsMenu, "100 tap ESC", 16, 5,
       {{0, 1, 127, "Instructions... "},
        {2, 1, 255, "F1 - Controls "},
        {3, 1, 255, "F2 - Something "},
        {4, 1, 255, "F3 - About "}}},
      {"controls", ControlsHelp, "100 tap ESC", 26, 16,
       {{0, 1, 15, "\x18       : Move forwards "},
        {1, 1, 15, "\x19       : Move backwards "},
        {2, 1, 15, "\x1B       : Turnt to left "},
        {3, 1, 15, "\x1A       : Turn to right "},
        {4, 1, 15, "\x1B & ALT : Move to left "},
        {5, 1, 15, "\x1A & ALT : Move to right "},
        {9, 1, 15, "- & ALT : Turn slower "},
        {12, 1, 15, "ESC     : Exit to DOS "},
        {13, 1, 15, "  "},
        {15, 1, 15, "instead of the arrows. "}}},
      {"orientation", OrientationText, "100 tap ESC", 33, 7,
       {{1, 1, 15, "you can move by using the arrow "},
        {3, 1, 15, "If you get lost, you may check "},
        {6, 1, 15, "press F1. "}}},
      {"about", AboutBox, "100 tap ESC", 33, 7, {{4, 1, 15, rule31 + " "}, {6, 1, 15, rule31}}},
      {"version", VersionBox, "100 tap ESC", 12, 1, {{0, 0, 127, "Version 1.10"}}},
      {"debug menu", DebugMenu, "100 tap ESC", 25, 8,
       {{1, 1, 127, rule23 + " "},
        {3, 1, 255, "F1 - Debug Information "},
        {4, 1, 255, "F2 - Throught walls... "},
        {5, 1, 255, "F3 - Wait VRT "},
        {6, 1, 255, "F4 - Hidden Face Remove "},
        {7, 1, 255, "F5 - Report Speed "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenRun run;
    // The text checks sit in a callback and would pass unnoticed if it never ran. The size is set
    // at the same moment, so -1 left here makes the width and height checks fail in that case.
    int width = -1, height = -1;
    run.WindowSizeAt(50, width, height);
    run.At(50, [&](const IndexedScreen& screen) {
      for (const Row& r : c.rows)
        EXPECT_EQ(WindowText(screen, r.column, r.row, r.colour, r.text.size()), r.text)
            << "row " << r.row;
    });
    run.Run(c.close, c.screen);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_TRUE(run.after() == run.before());
  }
}

TEST(MenuScreens, TheMenuTitleIsOneLineOf23Characters) {
  ScreenRun run;
  std::string title;
  // Reads one cell more than the title's 23, so that a longer title shows up as a character where
  // a blank is expected. The wording itself is left open.
  run.At(50, [&](const IndexedScreen& screen) { title = WindowText(screen, 1, 0, 127, 24); });
  run.Run("100 tap ESC", MainMenu);
  EXPECT_EQ(title.size(), 24u);
  EXPECT_NE(title[0], ' ');
  EXPECT_NE(title[22], ' ');
  EXPECT_EQ(title[23], ' ');
  EXPECT_EQ(title.find('?'), std::string::npos) << title;
}

TEST(MenuScreens, DebugInformationShowsEachCounterAfterItsLabel) {
  ScreenRun run;
  struct Shown {
    std::string label;
    long value;
  };
  std::vector<Shown> expected;
  std::vector<std::string> rows;
  int width = 0, height = 0;
  run.WindowSizeAt(100, width, height);
  // The table is filled inside the callback because the two memory figures have to be read while
  // the window is showing them. The other values are those that `body` sets before it calls
  // DebugInfo.
  run.At(100, [&](const IndexedScreen& screen) {
    expected = {
        {"MemAvail:       ", long(rt::MemAvail())},
        {"MaxAvail:       ", long(rt::MaxAvail())},
        {"NumOfTxtObjs:   ", 321},
        {"NumOfPoints:    ", 654},
        {"NumOfTxts:      ", 13},
        {"NumOfWalls:     ", 87},
        {"NumOfVisTxtObjs:", 45},
        {"NumOfVisWalls   ", 6},
        {"NumOfCreats:    ", 3},
        {"NumOfWorms:     ", 2},
        {"EyeX:           ", 5504},
        {"EyeZ:           ", -77},
        {"EyeAngle:       ", 359},
        {"MoveSpeed       ", 17},
        {"TurnSpeed       ", 3},
    };
    for (const Shown& s : expected) {
      // The blank after the number makes extra digits fail: with 6 expected, a 65 on the screen
      // does not match.
      std::string text = s.label + " " + std::to_string(s.value) + " ";
      rows.push_back(WindowText(screen, 1, int(rows.size()), 127, text.size()));
    }
  });
  run.Run("200 tap ESC", [] {
    // Apart from the 3 shared by NumOfCreats and TurnSpeed the values all differ, so a counter
    // printed on the wrong row is noticed. The negative EyeZ covers the sign.
    NumOfTxtObjs = 321, NumOfPoints = 654, NumOfTxts = 13, NumOfWalls = 87;
    NumOfVisTxtObjs = 45, NumOfVisWalls = 6, NumOfCreats = 3, NumOfWorms = 2;
    EyeX = 5504, EyeZ = -77, EyeAngle = 359, MoveSpeed = 17, TurnSpeed = 3;
    DebugInfo();
    // No creatures or worms were built for these counts, so they must not remain for code that
    // would walk the arrays.
    NumOfCreats = NumOfWorms = 0;
  });
  // Guards the indexing below. If the callback never ran, both lists are empty and this passes,
  // but the width is then still 0 and fails its check.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(expected[r].label.size(), 16u);
    EXPECT_EQ(rows[r], expected[r].label + " " + std::to_string(expected[r].value) + " ");
  }
  EXPECT_EQ(width, 25);
  EXPECT_EQ(height, 15);
  EXPECT_TRUE(run.after() == run.before());
}

TEST(MenuScreens, TheSpeedReportStaysWhileF5IsDown) {
  ScreenRun run;
  std::string shown;
  uint16_t open_while_held = 0;
  run.At(200, [&](const IndexedScreen& screen) {
    shown = WindowText(screen, 0, 0, 127, 22);
    open_while_held = WindowCount;
  });
  pc::Nanos returned = 0;
  run.Run("100 down F5; 400 up F5", [&] {
    while (!KeyDown[kF5]) rt::Idle();
    // Set only once F5 is seen down: the report lasts as long as the key, so a call before the
    // press would return before the probe at 200. With 183 ticks, 10 whole seconds, the result is
    // 100.0.
    FramesDrawn = 1000;
    TicksMeasured = 183;
    SpeedReport();
    returned = run.Now();
  });
  EXPECT_EQ(shown, "100.0 frames / second!");
  EXPECT_EQ(open_while_held, 1);
  EXPECT_GE(returned, Ms(400));
  EXPECT_TRUE(run.after() == run.before());
}

TEST(MenuScreens, TheDebugMenuQuestionsSetTheOptions) {
  struct Case {
    const char* item;
    const char* answer;
    std::string question;
    bool* option;
    bool expected;
  };
  // F2 works the other way round from the rest: its question is about going through walls, so Y
  // turns WallCollision off, while Y turns the other two options on.
  const Case cases[] = {
      {"F2", "Y", "Go throught the walls (Y/N)?", &WallCollision, false},
      {"F2", "N", "Go throught the walls (Y/N)?", &WallCollision, true},
      {"F3", "Y", "Wait Vertical Retrace (Y/N)?", &WaitVRT, true},
      {"F3", "N", "Wait Vertical Retrace (Y/N)?", &WaitVRT, false},
      {"F4", "Y", "Hidden face removal (Y/N)?", &HiddenFaceRemoval, true},
      {"F4", "N", "Hidden face removal (Y/N)?", &HiddenFaceRemoval, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.answer);
    ScreenRun run;
    std::string asked;
    uint16_t open_while_answer_held = 0;
    run.At(150, [&](const IndexedScreen& screen) {
      asked = WindowText(screen, 0, 0, 95, c.question.size());
    });
    // The answer is held: the question stays until every key is up.
    run.At(250, [&](const IndexedScreen&) { open_while_answer_held = WindowCount; });
    run.Run(std::string("100 tap ") + c.item + "; 200 down " + c.answer + "; 300 up " +
                c.answer + "; 400 tap ESC",
            [&] {
              *c.option = !c.expected;
              // The option has just been set to the opposite of the expected value, so the answer
              // has to change it for the case to pass.
              DebugMenu();
            });
    EXPECT_EQ(asked, c.question);
    // The debug menu and, on top of it, the question.
    EXPECT_EQ(open_while_answer_held, 2);
    EXPECT_EQ(*c.option, c.expected);
    EXPECT_TRUE(run.after() == run.before());
  }
  // The options are globals that outlive the runs, and the last case leaves HiddenFaceRemoval
  // false, so later tests get fixed values again.
  WallCollision = true, WaitVRT = false, HiddenFaceRemoval = true;
}

TEST(MenuScreens, WithNineWindowsOpenEveryScreenReturnsAtOnce) {
  struct Case {
    const char* name;
    void (*screen)();
  };
  // MapScreen takes the key that closes it, so it is wrapped in a lambda without captures, which
  // still converts to the plain function pointer of the table.
  const Case cases[] = {
      {"start menu", StartMenu},    {"main menu", MainMenu},
      {"instructions", InstructionsMenu}, {"controls", ControlsHelp},
      {"orientation", OrientationText},   {"about", AboutBox},
      {"map", [] { MapScreen(kEsc); }},   {"version", VersionBox},
      {"debug menu", DebugMenu},          {"debug information", DebugInfo},
      {"speed report", SpeedReport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenRun run;
    uint16_t open = 0;
    IndexedScreen under, left;
    // The script is empty, so a screen that waited for a key in spite of the refused window would
    // hang until the time limit and fail the run.
    run.Run("", [&] {
      OpenNineWindows();
      // Read after the nine windows are drawn: the picture to keep here includes them, which
      // before() does not.
      under = run.Screen();
      c.screen();
      open = WindowCount;
      left = run.Screen();
      CloseAllWindows();
    });
    // A screen that closed a window although it had opened none would leave eight.
    EXPECT_EQ(open, 9);
    EXPECT_TRUE(left == under);
  }
}

TEST(MenuScreens, QuestionsRefusedAWindowStillTakeTheAnswer) {
  struct Case {
    bool wait_for_release;
    const char* answer;
    bool yes;
  };
  for (const Case& c : {Case{true, "Y", true}, Case{true, "N", false}, Case{false, "Y", true}}) {
    ScreenRun run;
    // Starts as the wrong answer, so a question that never returned one cannot pass.
    bool yes = !c.yes;
    uint16_t open = 0;
    run.Run(std::string("100 tap ") + c.answer, [&] {
      OpenNineWindows();
      yes = c.wait_for_release ? AskYesNo("Sure (Y/N)?") : AskYesNoNoWait("Sure (Y/N)?");
      open = WindowCount;
      CloseAllWindows();
    });
    EXPECT_EQ(yes, c.yes);
    EXPECT_EQ(open, 9) << "closes nothing";
  }
}

// A world for the map: 128 x 128 map cells from (0, 0), so that map cell
// (cx, cz) is the screen pixel (96 + cx, 164 - cz).
struct MapWorld {
  // Creatures and Worms are given pointers into this object, so it has to live as long as the run
  // that uses it. The tests declare it outside `body` for that reason.
  TxtObj objects[4] = {};
  Creature creature = {};
  Worm worm = {};

  // A map cell is 32 world units wide, so cell (20, 30) is the point (640, 960).
  static WorldPoint AtCell(int cx, int cz) { return {int16_t(cx * 32), int16_t(cz * 32)}; }

  void Build() {
    MapBounds = {0, 0, 128, 128};
    FillBytes(WallBits, kWallBitsSize, 0);
    // A byte holds eight neighbouring cells in x, and 256 bytes in z follow one another before the
    // next eight. Cell (10, 20) is thus bit 2 of byte 1 * 256 + 20 = 276.
    WallBits[(10 / 8) * 256 + 20] = 1 << (10 % 8);  // map cell (10, 20)
    // Both ends of an object are the same point, so each object lies in a single map cell
    // whichever end is used.
    for (uint16_t i = 0; i < 4; ++i) objects[i].PointA = objects[i].PointB = i;
    Points[0] = AtCell(20, 30);  // the creature
    Points[1] = AtCell(30, 40);  // the worm's two segments in use
    Points[2] = AtCell(31, 40);
    Points[3] = AtCell(60, 60);  // a segment beyond the worm's length
    creature.TxtObjRef = &objects[0];
    Creatures[0] = &creature;
    NumOfCreats = 1;
    worm.Length = 2;
    // Three segments are filled in although Length is 2. The third is a valid object at its own
    // cell, so drawing past the length would show as a pixel and not as a crash.
    for (int k = 0; k < 3; ++k) worm.Segments[k] = &objects[1 + k];
    Worms[0] = &worm;
    NumOfWorms = 1;
    EyeX = 40 * 32, EyeZ = 50 * 32;
  }
  // The pointers left in the arrays no longer lead anywhere after this, so the counts go to zero
  // with them.
  ~MapWorld() { NumOfCreats = NumOfWorms = 0; }
};

TEST(MapScreen, ShowsWallsCreaturesWormBallsAndTheEye) {
  ScreenRun run;
  MapWorld world;
  struct Pixel {
    const char* what;
    int x, y;
    uint8_t colour;
  };
  // The positions follow from the cells: the wall at (10, 20) is at x 96 + 10 = 106 and y 164 - 20
  // = 144. The floor pixel beside it shows that the wall is one pixel wide, and the cell of the
  // third segment must have the floor's colour.
  const Pixel pixels[] = {
      {"wall", 106, 144, 127},    {"floor", 107, 144, 112},      {"creature", 116, 134, 95},
      {"head", 126, 124, 191},    {"segment", 127, 124, 191},    {"past the length", 156, 104, 112},
      {"eye", 136, 114, 255},
  };
  IndexedScreen map;
  int width = 0, height = 0;
  run.At(50, [&](const IndexedScreen& screen) { map = screen; });
  run.WindowSizeAt(50, width, height);
  run.Run("100 tap ESC", [&] {
    world.Build();
    MapScreen(kEsc);
  });
  EXPECT_EQ(width, 17);
  EXPECT_EQ(height, 16);
  for (const Pixel& p : pixels) EXPECT_EQ(map.At(p.x, p.y), p.colour) << p.what;
  EXPECT_TRUE(run.after() == run.before());
}

TEST(MapScreen, AnyBoundsGiveAWindowOnTheScreenAndPixelsInsideIt) {
  struct Case {
    Bounds bounds;
    int width, height;
  };
  // In the cases that are not cut to the screen, the width is the extent in x divided by 8 plus 1,
  // and the height the extent in z divided by 8, at least 1. From -300 to -200 that is 100 / 8 =
  // 12, so 13 by 12. The full range is held to 37 by 21.
  const Case cases[] = {
      {{0, 0, 128, 128}, 17, 16},
      {{10, 20, 17, 25}, 1, 1},    // smaller than a cell
      {{100, 100, 0, 0}, 1, 1},    // upside down
      {{-32768, -32768, 32767, 32767}, 37, 21},
      {{-300, -300, -200, -200}, 13, 12},  // only cells outside the bitmap
      {{200, 0, 400, 100}, 26, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bounds.MinX << "," << c.bounds.MinZ << " .. "
                                    << c.bounds.MaxX << "," << c.bounds.MaxZ);
    ScreenRun run;
    int width = 0, height = 0;
    bool on_screen = false;
    run.WindowSizeAt(50, width, height);
    run.At(50, [&](const IndexedScreen&) {
      const TextWindow& w = Current();
      // The screen has 40 by 25 character cells, counted from 0. One cell stays free at the left
      // and top and two at the right and bottom, so the widest window, 37, fits only from column 1
      // to column 37.
      on_screen = w.Left >= 1 && w.Top >= 1 && w.Right + 2 <= 39 && w.Bottom + 2 <= 24;
    });
    run.Run("100 tap ESC", [&] {
      MapBounds = c.bounds;
      FillBytes(WallBits, kWallBitsSize, 0xFF);  // every cell a wall
      // The eye is more than 900 cells from the origin, far outside most of the bounds. Together
      // with a wall in every cell it gives the map plenty to draw where it must not.
      EyeX = -30000, EyeZ = 30000;
      MapScreen(kEsc);
    });
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_TRUE(on_screen);
    EXPECT_TRUE(run.after() == run.before()) << "no pixel outside the window";
  }
}

TEST(MapScreen, OpenedWithSpaceItStaysWhileSpaceIsDown) {
  ScreenRun run;
  MapWorld world;
  uint16_t open = 0;
  run.At(300, [&](const IndexedScreen&) { open = WindowCount; });
  pc::Nanos returned = 0;
  run.Run("100 down SPACE; 500 up SPACE", [&] {
    world.Build();
    while (!KeyDown[kSpace]) rt::Idle();
    // Space is already down here, and the map goes by its release. The upper limit of 600 below
    // shows that no further press is needed.
    MapScreen(kSpace);
    returned = run.Now();
  });
  EXPECT_EQ(open, 1);
  EXPECT_GE(returned, Ms(500));
  EXPECT_LT(returned, Ms(600));
}

TEST(FrameChecks, TimeInTheScreensIsNotMeasured) {
  ScreenRun run;
  uint32_t measured = 0, last = 0, now = 0;
  run.Run("100 down F1; 300 up F1; 2300 tap ESC", [&] {
    while (!KeyDown[kF1]) rt::Idle();
    TicksMeasured = 0;
    // Makes it look as if the frame began five ticks ago. Those five must be counted, but the
    // roughly 40 ticks of the 2.2 seconds in the menu must not.
    LastTick = TickCount() - 5;
    FrameChecks();
    measured = TicksMeasured, last = LastTick, now = TickCount();
  });
  EXPECT_EQ(measured, 5u);
  EXPECT_EQ(last, now) << "the accounting starts again after the menu";
}

TEST(FrameChecks, EachKeyOpensItsScreen) {
  struct Case {
    const char* key;
    uint8_t scan;
    const char* close;
    int width, height;
  };
  // The size is read at 200, with the key still held. For F1 it must be the main menu's 25 by 8
  // and not the 16 by 5 of the instructions, which F1 opens from inside that menu. The speed
  // report is as wide as its text, 19 cells when nothing has been measured.
  const Case cases[] = {
      {"F1", kF1, "400 tap ESC", 25, 8},                        // the main menu
      {"SPACE", kSpace, "", 17, 16},                            // the map, until Space is up
      {"D", kKeyD, "400 tap ESC", 25, 15},                      // debug information, directly
      {"F5", kF5, "", int(SpeedText(0, 0).size()), 1},          // speed report, until F5 is up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ScreenRun run;
    MapWorld world;
    int width = 0, height = 0;
    run.WindowSizeAt(200, width, height);
    run.Run(std::string("100 down ") + c.key + "; 300 up " + c.key + "; " + c.close, [&] {
      world.Build();
      FramesDrawn = TicksMeasured = 0;
      while (!KeyDown[c.scan]) rt::Idle();
      FrameChecks();
    });
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_TRUE(run.after() == run.before());
  }
}

TEST(FrameChecks, PauseEndsWithTheNextKeyAndLeavesItDown) {
  ScreenRun run;
  pc::Nanos returned = 0;
  uint8_t right = 0;
  run.Run("100 down P; 200 up P; 600 down RIGHT; 900 up RIGHT", [&] {
    while (!KeyDown[kKeyP]) rt::Idle();
    FrameChecks();
    returned = run.Now();
    // Read right after the return, while the script still holds the key until 900. A pause that
    // waited for the release would find 0 here.
    right = KeyDown[kRight];
  });
  EXPECT_GE(returned, Ms(600));
  EXPECT_LT(returned, Ms(900));
  EXPECT_EQ(right, 0x80) << "the key that ends the pause is still down for the next frame";
}

TEST(FrameChecks, TheExitQuestionSetsTheExitRequest) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Y" : "N");
    ScreenRun run;
    std::string asked;
    run.At(300, [&](const IndexedScreen& screen) {
      asked = WindowText(screen, 0, 0, 95, 18);
    });
    pc::Nanos returned = 0;
    run.Run(std::string("100 down ESC; 200 up ESC; 400 down ") + (yes ? "Y" : "N") +
                "; 600 up " + (yes ? "Y" : "N"),
            [&] {
              while (!KeyDown[kEsc]) rt::Idle();
              // Set to the opposite of the answer, so both Y and N have to write the flag: N must
              // clear a request as surely as Y sets one.
              ExitRequested = !yes;
              FrameChecks();
              returned = run.Now();
            });
    EXPECT_EQ(asked, "Exit to DOS (Y/N)?");
    EXPECT_EQ(ExitRequested, yes);
    EXPECT_LT(returned, Ms(600)) << "the answer is taken without waiting for its release";
    EXPECT_TRUE(run.after() == run.before());
  }
  // The last round answers Y and leaves the request set in a global that later tests share.
  ExitRequested = false;
}

}  // namespace
