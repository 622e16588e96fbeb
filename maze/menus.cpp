#include "maze/menus.h"

#include <algorithm>
#include <initializer_list>
#include <span>

#include "maze/keyboard.h"
#include "maze/motion.h"
#include "maze/program_state.h"
#include "maze/projection.h"
#include "maze/text_windows.h"
#include "maze/video.h"
#include "maze/world.h"
#include "platform/runtime/runtime.h"

namespace maze {
namespace {

// The looks of the program's window kinds.
struct WindowLook {
  uint8_t fill, frame, style, text;
};
constexpr WindowLook kMenuLook{176, 191, 1, 255};
constexpr WindowLook kHelpLook{144, 160, 0, 15};
constexpr WindowLook kInfoLook{112, 120, 0, 127};
constexpr WindowLook kQuestionLook{80, 88, 1, 95};
constexpr WindowLook kMapLook{112, 112, 1, 0};
constexpr uint8_t kHeadingColour = 127;
constexpr uint8_t kWallColour = 127, kCreatureColour = 95, kWormColour = 191,
                  kEyeColour = 255;

// A line of a window's interior, drawn from column 1.
struct Line {
  int16_t row;
  std::string_view text;
};

// A rule of box-drawing characters C4h.
template <size_t N>
struct Rule {
  char text[N];
  constexpr Rule() {
    for (char& c : text) c = '\xC4';
  }
  constexpr std::string_view view() const { return {text, N}; }
};
constexpr Rule<23> kMenuRule;
constexpr Rule<31> kAboutRule;

constexpr std::string_view kTitle = "VAULTRUN 3-D MAZE  M.I.";
static_assert(kTitle.size() == 23);
constexpr Line kTitleRows[] = {{0, kTitle}, {1, kMenuRule.view()}};
constexpr Line kInstructionsHeading[] = {{0, "Instructions..."}};

// A menu item: while its key is down, its action runs.
struct MenuItem {
  uint8_t key;
  void (*action)();
};

// Scan code 0 as a menu's opening key: wait until no key at all is down.
constexpr uint8_t kAllKeysUp = 0;

struct Menu {
  int16_t width, height;
  std::span<const Line> headings;  // in the heading colour
  std::initializer_list<Line> lines;
  std::initializer_list<MenuItem> items;
  uint8_t opening_key;
  uint8_t closing_key;
};

void WaitWhileDown(uint8_t scan) {
  while (scan == kAllKeysUp ? AnyKeyDown != 0 : KeyDown[scan] != 0) rt::Idle();
}

void DrawLines(std::span<const Line> lines, uint8_t colour) {
  for (const Line& line : lines) DrawText(1, line.row, colour, line.text);
}

bool OpenLooked(int16_t width, int16_t height, const WindowLook& look) {
  return OpenCentredWindow(width, height, look.fill, look.frame, look.style);
}

// A one-line box with its text; false when the window was refused.
bool OpenTextBox(std::string_view text, uint8_t text_colour, uint8_t fill,
                 uint8_t frame, uint8_t style) {
  if (!OpenCentredWindow(int16_t(text.size()), 1, fill, frame, style)) return false;
  DrawText(0, 0, text_colour, text);
  return true;
}

void RunMenu(const Menu& menu) {
  if (!OpenLooked(menu.width, menu.height, kMenuLook)) return;
  DrawLines(menu.headings, kHeadingColour);
  DrawLines(menu.lines, kMenuLook.text);
  WaitWhileDown(menu.opening_key);
  do {
    for (const MenuItem& item : menu.items)
      if (KeyDown[item.key]) item.action();
    rt::Idle();
  } while (!KeyDown[menu.closing_key]);
  WaitWhileDown(menu.closing_key);
  CloseWindow();
}

// A help text: its lines, until Esc has been pressed and released.
void ShowHelp(int16_t width, int16_t height, std::initializer_list<Line> lines) {
  if (!OpenLooked(width, height, kHelpLook)) return;
  DrawLines(lines, kHelpLook.text);
  WaitKeyPress(kEsc);
  CloseWindow();
}

bool AskQuestion(std::string_view question, bool wait_for_release) {
  bool opened = OpenTextBox(question, kQuestionLook.text, kQuestionLook.fill,
                            kQuestionLook.frame, kQuestionLook.style);
  while (!KeyDown[kKeyY] && !KeyDown[kKeyN]) rt::Idle();
  bool yes = KeyDown[kKeyY] != 0;
  if (wait_for_release) WaitWhileDown(kAllKeysUp);
  if (opened) CloseWindow();
  return yes;
}

// The map window of a bounds rectangle: one cell per eight map cells, kept
// to what fits on the screen with its frame and shadow, so that a damaged
// map still gets a window the screen can hold.
constexpr int16_t kMaxMapWidth = 37, kMaxMapHeight = 21;

int16_t MapCells(int32_t extent, int32_t extra, int16_t most) {
  return int16_t(std::clamp<int32_t>(extent / 8 + extra, 1, most));
}

// The map cell of a world coordinate, computed in 16 bits.
int16_t MapCell(int16_t world) { return int16_t(int16_t(world * 2) / 64); }

// Where the map's pixels go. A pixel is dropped when it falls off the
// screen or outside the area the map window saved (frame and shadow
// included), so that closing the window gives the screen back whole even
// for a damaged map.
struct MapCanvas {
  int32_t x, y;  // screen pixel of map cell (0, 0); z grows upward
  int32_t left, top, right, bottom;  // the pixels that may be drawn, exclusive ends
  void Plot(int32_t cell_x, int32_t cell_z, uint8_t colour) const {
    int32_t px = x + cell_x, py = y - cell_z;
    if (px >= left && px < right && py >= top && py < bottom)
      PlotPixel(int16_t(px), int16_t(py), colour);
  }
  void PlotWorld(const WorldPoint& point, uint8_t colour) const {
    Plot(MapCell(point.x), MapCell(point.z), colour);
  }
};

void DrawMapWalls(const MapCanvas& canvas) {
  const Bounds& b = MapBounds;
  // The occupancy bitmap holds map cells 0..255 only.
  for (int32_t cz = std::max<int32_t>(b.MinZ, 0); cz <= std::min<int32_t>(b.MaxZ, 255); ++cz)
    for (int32_t cx = std::max<int32_t>(b.MinX, 0); cx <= std::min<int32_t>(b.MaxX, 255); ++cx)
      if (IsWallCell(int16_t(cx), int16_t(cz))) canvas.Plot(cx, cz, kWallColour);
}

void DrawMapMovers(const MapCanvas& canvas) {
  for (int16_t i = 0; i < NumOfCreats; ++i)
    canvas.PlotWorld(Points[Creatures[i]->TxtObjRef->PointA], kCreatureColour);
  for (int16_t i = 0; i < NumOfWorms; ++i) {
    const Worm& worm = *Worms[i];
    for (int16_t k = 0; k < worm.Length; ++k)
      canvas.PlotWorld(Points[worm.Segments[k]->PointA], kWormColour);
  }
  canvas.PlotWorld({EyeX, EyeZ}, kEyeColour);
}

}  // namespace

std::string SpeedText(uint32_t frames, uint32_t ticks) {
  uint64_t seconds = uint64_t(ticks) * 65536 / 1193180;
  if (seconds == 0) return "-- frames / second!";
  std::string tenths = std::to_string(uint64_t(frames) * 10 / seconds);
  tenths.insert(tenths.size() - 1, ".");
  return tenths + " frames / second!";
}

void MessageBox(std::string_view text, uint8_t text_colour, uint8_t fill,
                uint8_t frame, uint8_t style, uint8_t close_key) {
  if (!OpenTextBox(text, text_colour, fill, frame, style) || close_key == 0) return;
  WaitKeyPress(close_key);
  CloseWindow();
}

bool AskYesNo(std::string_view question) { return AskQuestion(question, true); }

bool AskYesNoNoWait(std::string_view question) { return AskQuestion(question, false); }

void StartMenu() {
  RunMenu({25, 5, kTitleRows,
           {{3, "F1      - Instructions"}, {4, "SPACE   - Start"}},
           {{kF1, InstructionsMenu}},
           kAllKeysUp, kSpace});
}

void MainMenu() {
  RunMenu({25, 8, kTitleRows,
           {{3, "F1 - Instructions"}, {4, "F2 - Map"}, {5, "F9 - Version"}, {7, "D  - Debug"}},
           {{kF1, InstructionsMenu},
            {kF2, [] { MapScreen(kEsc); }},
            {kF9, VersionBox},
            {kKeyD, DebugMenu}},
           kF1, kEsc});
}

void InstructionsMenu() {
  RunMenu({16, 5, kInstructionsHeading,
           {{2, "F1 - Controls"}, {3, "F2 - Something"}, {4, "F3 - About"}},
           {{kF1, ControlsHelp}, {kF2, OrientationText}, {kF3, AboutBox}},
           kF1, kEsc});
}

void ControlsHelp() {
  ShowHelp(26, 16,
           {{0, "\x18       : Move forwards"},
            {1, "\x19       : Move backwards"},
            {2, "\x1B       : Turnt to left"},
            {3, "\x1A       : Turn to right"},
            {4, "\x1B & ALT : Move to left"},
            {5, "\x1A & ALT : Move to right"},
            {6, "+       : Move faster"},
            {7, "-       : Move slower"},
            {8, "+ & ALT : Turn faster"},
            {9, "- & ALT : Turn slower"},
            {10, "SPACE   : Show map"},
            {11, "P       : Pause"},
            {12, "ESC     : Exit to DOS"},
            {14, "You may use the mouse"},
            {15, "instead of the arrows."}});
}

void OrientationText() {
  ShowHelp(33, 7,
           {{0, "You are inside a 3-D maze where"},
            {1, "you can move by using the arrow"},
            {2, "keys or mouse."},
            {3, "If you get lost, you may check"},
            {4, "your position in the map."},
            {5, "If you need help at any time"},
            {6, "press F1."}});
}

void AboutBox() {
  ShowHelp(33, 7,
           {{0, "I built this maze to learn how"},
            {1, "texture mapping works on a"},
            {2, "plain VGA. Enjoy the walk!"},
            {4, kAboutRule.view()},
            {5, "  1994  Marek Ilves"},
            {6, kAboutRule.view()}});
}

void MapScreen(uint8_t close_key) {
  SetTarget(320, 200, kScreen);
  const Bounds& b = MapBounds;
  int32_t w = int32_t(b.MaxX) - b.MinX, d = int32_t(b.MaxZ) - b.MinZ;
  if (!OpenLooked(MapCells(w, 1, kMaxMapWidth), MapCells(d, 0, kMaxMapHeight), kMapLook))
    return;
  const TextWindow& window = Windows[WindowCount];
  MapCanvas canvas{160 - w / 2 - b.MinX,
                   b.MinZ + d / 2 + 100,
                   std::max(window.LeftPx - 8, 0),
                   std::max(window.TopPx - 8, 0),
                   std::min(window.RightPx + 24, 320),
                   std::min(window.BottomPx + 24, 200)};
  DrawMapWalls(canvas);
  DrawMapMovers(canvas);
  if (close_key == kSpace) {
    while (KeyDown[kSpace] || (MousePresent && MouseRightButton())) rt::Idle();
  } else {
    WaitKeyPress(close_key);
  }
  CloseWindow();
}

void VersionBox() {
  MessageBox("Version 1.10", kInfoLook.text, kInfoLook.fill, kInfoLook.frame,
             kInfoLook.style, kEsc);
}

void DebugMenu() {
  RunMenu({25, 8, kTitleRows,
           {{3, "F1 - Debug Information"},
            {4, "F2 - Throught walls..."},
            {5, "F3 - Wait VRT"},
            {6, "F4 - Hidden Face Remove"},
            {7, "F5 - Report Speed"}},
           {{kF1, DebugInfo},
            {kF2, [] { WallCollision = !AskYesNo("Go throught the walls (Y/N)?"); }},
            {kF3, [] { WaitVRT = AskYesNo("Wait Vertical Retrace (Y/N)?"); }},
            {kF4, [] { HiddenFaceRemoval = AskYesNo("Hidden face removal (Y/N)?"); }},
            {kF5, SpeedReport}},
           kF1, kEsc});
}

void DebugInfo() {
  if (!OpenLooked(25, 15, kInfoLook)) return;
  struct Row {
    std::string_view label;  // 16 characters
    int64_t value;
  };
  // Read with the window open: the free memory shown is what is left
  // beside it.
  const Row rows[] = {
      {"MemAvail:       ", rt::MemAvail()},    {"MaxAvail:       ", rt::MaxAvail()},
      {"NumOfTxtObjs:   ", NumOfTxtObjs},      {"NumOfPoints:    ", NumOfPoints},
      {"NumOfTxts:      ", NumOfTxts},         {"NumOfWalls:     ", NumOfWalls},
      {"NumOfVisTxtObjs:", NumOfVisTxtObjs},   {"NumOfVisWalls   ", NumOfVisWalls},
      {"NumOfCreats:    ", NumOfCreats},       {"NumOfWorms:     ", NumOfWorms},
      {"EyeX:           ", EyeX},              {"EyeZ:           ", EyeZ},
      {"EyeAngle:       ", EyeAngle},          {"MoveSpeed       ", MoveSpeed},
      {"TurnSpeed       ", TurnSpeed},
  };
  int16_t row = 0;
  for (const Row& r : rows)
    DrawText(1, row++, kInfoLook.text, std::string(r.label) + " " + std::to_string(r.value));
  WaitKeyPress(kEsc);
  CloseWindow();
}

void SpeedReport() {
  const std::string text = SpeedText(FramesDrawn, TicksMeasured);
  if (!OpenTextBox(text, kInfoLook.text, kInfoLook.fill, kInfoLook.frame, kInfoLook.style))
    return;
  WaitWhileDown(kF5);
  CloseWindow();
}

}  // namespace maze
