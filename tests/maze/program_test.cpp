// VAULTRUN.EXE end to end: the program file run on a headless PC in a
// directory holding its data files, with keys and mouse from an input
// script, standard output captured and the screen read at chosen moments.
// Where a test needs a maze of known shape it writes its own map file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontend/input_script.h"
#include "platform/machine/processor.h"
#include "platform/pc/pc.h"
#include "tests/maze/screen_probe.h"
#include "tests/support/test_pc.h"

namespace {

namespace fs = std::filesystem;
using mazetest::IndexedScreen;
using mazetest::Ms;
using mazetest::ReadText;

const char* const kDataFiles[] = {
    "VAULTRUN.MAP", "BRICK0.PCX", "BRICK1.PCX", "BRICK2.PCX", "BRICK3.PCX",
    "MARBLE0.DAT",  "MARBLE1.DAT", "3DMANDEL.DAT", "MURAL.PCX", "CLOCK.PCX",
    "3D.PCX",       "GHOST.PCX",  "WAIT.PCX",    "INITSCR.PCX"};

constexpr uint32_t kBiosVideoMode = 0x449;

// The debug information box: 25 x 15 cells centred, so its interior starts
// at cell (7, 5) and its text at column 8.
constexpr int kDebugColumn = 8, kDebugRow = 5;
const char* const kDebugLabels[] = {
    "MemAvail:       ", "MaxAvail:       ", "NumOfTxtObjs:   ", "NumOfPoints:    ",
    "NumOfTxts:      ", "NumOfWalls:     ", "NumOfVisTxtObjs:", "NumOfVisWalls   ",
    "NumOfCreats:    ", "NumOfWorms:     ", "EyeX:           ", "EyeZ:           ",
    "EyeAngle:       ", "MoveSpeed       ", "TurnSpeed       "};

// The eye starts in placement cell (22, 28): world (5504, 5888), facing +z.
constexpr long kStartX = 5504, kStartZ = 5888;

using DebugValues = std::map<std::string, long>;

// A map file with no points, objects or walls: open floor except for the
// blocked map cells given.
std::string OpenMap(const std::vector<std::pair<int, int>>& blocked_cells) {
  std::string map;
  auto word = [&](int16_t v) { map += char(v & 0xFF), map += char((v >> 8) & 0xFF); };
  word(0), word(0), word(0);                    // points, objects, walls
  word(120), word(120), word(248), word(248);   // bounds around the start
  std::string bits(8192, '\0');
  for (auto [cx, cz] : blocked_cells) bits[size_t((cx / 8) * 256 + cz)] |= char(1 << (cx % 8));
  return map + bits;
}

class VaultrunPc {
 public:
  explicit VaultrunPc(pc::ProcessorKind cpu = pc::ProcessorKind::k486) {
    for (const char* name : kDataFiles)
      fs::copy_file(fs::path(DOSPC_DATA_DIR) / name, dir_.dir() / name);
    pc::PcConfig config;
    config.processor = {cpu, pc::DefaultClockKhz(cpu)};
    config.dos.start_directory = dir_.dir().string();
    config.dos.output = [this](std::string_view text) { output += text; };
    pc_ = std::make_unique<pc::Pc>(config);
    calls_ = std::make_unique<mazetest::TimedCalls>(pc_->machine());
    keyboard_vector_ = pc_->machine().Vector(0x09);
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_.dir() / name, std::ios::binary) << bytes;
  }
  void RemoveFile(const std::string& name) { fs::remove(dir_.dir() / name); }

  // Runs the program while `script` plays; a stop request late on keeps a
  // run that does not end from hanging.
  int Run(const std::string& script) {
    pc::ParsedScript parsed = pc::ParseInputScript(script + "; 120000 quit");
    EXPECT_EQ(parsed.error, "");
    pc::InputScript input(pc_->machine(), pc_->bios().keyboard(), &pc_->mouse(),
                          parsed.events);
    return pc_->RunProgram(pctest::ProgramFile("VAULTRUN.EXE"), "");
  }

  void At(int ms, std::function<void(const IndexedScreen&)> check) {
    calls_->At(Ms(ms), [this, check] { check(mazetest::ReadScreen(pc_->vga())); });
  }
  // The debug information box as it reads at `ms` (the script opens it).
  std::shared_ptr<DebugValues> DebugAt(int ms) {
    auto values = std::make_shared<DebugValues>();
    At(ms, [values](const IndexedScreen& screen) {
      int row = kDebugRow;
      for (const char* label : kDebugLabels)
        (*values)[label] = mazetest::ReadNumberAfter(screen, kDebugColumn, row++, 127, label);
    });
    return values;
  }
  // The overscan colour at `ms`.
  std::shared_ptr<int> BorderAt(int ms) {
    auto border = std::make_shared<int>(-1);
    calls_->At(Ms(ms), [this, border] {
      *border = pc_->vga().Register(pc::Vga::Unit::kAttribute, 0x11);
    });
    return border;
  }

  uint8_t VideoMode() { return pc_->machine().memory().Read8(kBiosVideoMode); }
  bool KeyboardVectorRestored() { return pc_->machine().Vector(0x09) == keyboard_vector_; }

  std::string output;

 private:
  pctest::TestPc dir_;  // for its temporary directory
  std::unique_ptr<pc::Pc> pc_;
  std::unique_ptr<mazetest::TimedCalls> calls_;
  pc::FarPtr keyboard_vector_;
};

// Past the waiting picture and the start screen: a key opens the start
// menu, Space starts; the maze runs from 3550 ms on.
constexpr const char* kStart = "3000 tap SPACE; 3500 tap SPACE";

// The closing text: blank, two lines, blank, two lines, blank, six lines,
// two blanks; every text line starts with a space.
void ExpectClosingText(const std::string& output) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end; (end = output.find("\r\n", from)) != std::string::npos; from = end + 2)
    lines.push_back(output.substr(from, end - from));
  EXPECT_EQ(from, output.size()) << "every line ends";
  const std::string shape = "-TT-TT-TTTTTT--";
  ASSERT_EQ(lines.size(), shape.size()) << output;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (shape[i] == '-') {
      EXPECT_EQ(lines[i], "") << "line " << i;
    } else {
      ASSERT_GE(lines[i].size(), 2u) << "line " << i;
      EXPECT_EQ(lines[i][0], ' ') << "line " << i;
      EXPECT_LE(lines[i].size(), 79u) << "line " << i;
    }
  }
}

TEST(VaultrunProgram, TheStartMenuIsLeftOnlyWhenSpaceIsReleased) {
  VaultrunPc pc;
  // The start menu: 25 x 5 cells centred, interior from cell (7, 10).
  std::string while_held, after;
  pc.At(3300, [&](const IndexedScreen& s) { while_held = ReadText(s, 8, 14, 255, 15); });
  pc.At(3700, [&](const IndexedScreen& s) { after = ReadText(s, 8, 14, 255, 15); });
  EXPECT_EQ(pc.Run("3000 tap SPACE; 3200 down SPACE; 3600 up SPACE; 6000 tap ESC; 6200 tap Y"), 0);
  EXPECT_EQ(while_held, "SPACE   - Start") << "no map opens while Space is held";
  EXPECT_NE(after, "SPACE   - Start");
}

// How far `to` lies from `from` clockwise, 0..359 degrees.
long Clockwise(long from, long to) { return ((to - from) % 360 + 360) % 360; }

TEST(VaultrunProgram, WalkingTurningAndSidewaysSteps) {
  VaultrunPc pc;
  pc.WriteFile("VAULTRUN.MAP", OpenMap({}));
  auto start = pc.DebugAt(4100);
  auto walked = pc.DebugAt(5100);
  auto sideways = pc.DebugAt(6100);
  auto turned = pc.DebugAt(7100);
  auto left = pc.DebugAt(9100);
  auto right = pc.DebugAt(9600);
  auto by_mouse = pc.DebugAt(10100);
  EXPECT_EQ(pc.Run(std::string(kStart) +
                   "; 4000 tap D; 4200 tap ESC"
                   "; 4500 down UP; 4800 up UP; 5000 tap D; 5200 tap ESC"
                   "; 5400 down ALT; 5500 down RIGHT; 5800 up RIGHT; 5900 up ALT"
                   "; 6000 tap D; 6200 tap ESC"
                   "; 6500 down RIGHT; 6700 up RIGHT; 7000 tap D; 7200 tap ESC"
                   // One degree a frame from here on, so that a short turn
                   // stays within half a circle.
                   "; 7300 down ALT; 7400 down KPMINUS; 8400 up KPMINUS; 8500 up ALT"
                   "; 8600 down LEFT; 8700 up LEFT; 9000 tap D; 9200 tap ESC"
                   "; 9300 down RIGHT; 9400 up RIGHT; 9500 tap D; 9700 tap ESC"
                   "; 9800 mouse 6 0; 10000 tap D; 10200 tap ESC"
                   "; 10500 tap ESC; 10700 tap Y"),
            0);
  const char* const x = "EyeX:           ";
  const char* const z = "EyeZ:           ";
  const char* const angle = "EyeAngle:       ";
  EXPECT_EQ(start->at(x), kStartX);
  EXPECT_EQ(start->at(z), kStartZ);
  EXPECT_EQ(start->at(angle), 0);

  long forward = walked->at(z) - kStartZ;
  EXPECT_GT(forward, 0);
  EXPECT_EQ(forward % 32, 0) << "32 units a frame";
  EXPECT_EQ(walked->at(x), kStartX);

  long to_the_right = sideways->at(x) - kStartX;
  EXPECT_GT(to_the_right, 0) << "Alt and Right step to the right";
  EXPECT_EQ(to_the_right % 32, 0);
  EXPECT_EQ(sideways->at(z), walked->at(z));
  EXPECT_EQ(sideways->at(angle), 0);

  EXPECT_GT(turned->at(angle), 0);
  EXPECT_EQ(turned->at(angle) % 8, 0) << "8 degrees a frame";
  EXPECT_EQ(turned->at(x), sideways->at(x));
  EXPECT_EQ(turned->at(z), sideways->at(z));

  EXPECT_EQ(left->at("TurnSpeed       "), 1);
  long turned_left = Clockwise(left->at(angle), turned->at(angle));
  EXPECT_GT(turned_left, 0);
  EXPECT_LT(turned_left, 180);
  long turned_right = Clockwise(left->at(angle), right->at(angle));
  EXPECT_GT(turned_right, 0);
  EXPECT_LT(turned_right, 180);

  long by_mouse_turn = Clockwise(right->at(angle), by_mouse->at(angle));
  EXPECT_GT(by_mouse_turn, 0) << "the mouse moved right turns right";
  EXPECT_LE(by_mouse_turn, 8);
  EXPECT_EQ(by_mouse->at(x), right->at(x));
  EXPECT_EQ(by_mouse->at(z), right->at(z));
}

TEST(VaultrunProgram, SpaceAndTheRightButtonShowTheMapWhileHeld) {
  VaultrunPc pc;
  pc.WriteFile("VAULTRUN.MAP", OpenMap({}));
  // The map of the 128 x 128 cells from (120, 120): a 17 x 16 window over
  // the screen's pixels 80..239 x 32..183, in the map's colour 112 where the
  // view shows the ceiling; the eye, in map cell (172, 184), is the pixel
  // (148, 100).
  struct Look {
    int ms;
    bool map;
  };
  const Look looks[] = {{4200, true}, {4700, false}, {5200, true}, {5700, false}};
  std::vector<std::pair<uint8_t, uint8_t>> seen;
  for (const Look& look : looks)
    pc.At(look.ms, [&](const IndexedScreen& s) {
      seen.push_back({s.At(100, 50), s.At(148, 100)});
    });
  EXPECT_EQ(pc.Run(std::string(kStart) +
                   "; 4000 down SPACE; 4500 up SPACE"
                   "; 5000 button right down; 5500 button right up"
                   "; 6000 tap ESC; 6200 tap Y"),
            0);
  ASSERT_EQ(seen.size(), std::size(looks));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(looks[i].ms);
    EXPECT_EQ(seen[i].first == 112, looks[i].map);
    EXPECT_EQ(seen[i].second == 255, looks[i].map);
  }
}

TEST(VaultrunProgram, WallsStopTheEyeUntilTheyAreSwitchedOff) {
  VaultrunPc pc;
  std::vector<std::pair<int, int>> wall;
  for (int cx = 120; cx <= 248; ++cx) wall.push_back({cx, 190});  // across the way north
  pc.WriteFile("VAULTRUN.MAP", OpenMap(wall));
  auto blocked = pc.DebugAt(6100);
  auto through = pc.DebugAt(9100);
  EXPECT_EQ(pc.Run(std::string(kStart) +
                   "; 4000 down UP; 6000 up UP; 6000 tap D; 6200 tap ESC"
                   "; 6500 tap F1; 6700 tap D; 6900 tap F2; 7100 tap Y; 7300 tap ESC; 7500 tap ESC"
                   "; 7700 down UP; 8000 up UP; 9000 tap D; 9200 tap ESC"
                   "; 9500 tap ESC; 9700 tap Y"),
            0);
  constexpr long kWallZ = 190 * 32;
  long stopped = blocked->at("EyeZ:           ");
  EXPECT_GT(stopped, kStartZ);
  EXPECT_LT(stopped, kWallZ) << "the wall stops the eye before it";
  EXPECT_GT(through->at("EyeZ:           "), kWallZ + 32) << "with the walls off the eye passes";
}

TEST(VaultrunProgram, PauseFreezesTheMazeAndTheResumingKeyActs) {
  VaultrunPc pc;
  IndexedScreen paused_early, paused_late, resumed;
  pc.At(5300, [&](const IndexedScreen& s) { paused_early = s; });
  pc.At(6800, [&](const IndexedScreen& s) { paused_late = s; });
  pc.At(7500, [&](const IndexedScreen& s) { resumed = s; });
  auto after = pc.DebugAt(8100);
  EXPECT_EQ(pc.Run(std::string(kStart) +
                   "; 5000 tap P; 7000 down RIGHT; 7150 up RIGHT; 8000 tap D; 8200 tap ESC"
                   "; 8500 tap ESC; 8700 tap Y"),
            0);
  EXPECT_TRUE(paused_early == paused_late) << "nothing moves while paused";
  EXPECT_FALSE(resumed == paused_late);
  EXPECT_GT(after->at("EyeAngle:       "), 0) << "the key that ended the pause turned the eye";
}

TEST(VaultrunProgram, ExitQuestionNoGoesOnYesEndsWithTheClosingText) {
  VaultrunPc pc;
  std::string asked;
  IndexedScreen after_no, later;
  // The question box: 18 x 1 cells centred, interior from cell (11, 12).
  pc.At(5200, [&](const IndexedScreen& s) { asked = ReadText(s, 11, 12, 95, 18); });
  pc.At(6000, [&](const IndexedScreen& s) { after_no = s; });
  pc.At(6500, [&](const IndexedScreen& s) { later = s; });
  EXPECT_EQ(pc.Run(std::string(kStart) + "; 5000 tap ESC; 5500 tap N; 7000 tap ESC; 7500 tap Y"), 0);
  EXPECT_EQ(asked, "Exit to DOS (Y/N)?");
  EXPECT_NE(ReadText(after_no, 11, 12, 95, 18), "Exit to DOS (Y/N)?");
  EXPECT_FALSE(after_no == later) << "the maze goes on after N";
  ExpectClosingText(pc.output);
  EXPECT_EQ(pc.VideoMode(), 3);
  EXPECT_TRUE(pc.KeyboardVectorRestored());
}

TEST(VaultrunProgram, SpeedKeysChangeTheSpeedsAndTheBorderShowsThem) {
  struct Case {
    const char* keys;  // held from 4000 to 7000 ms
    bool alt;          // held around them
    const char* label;
    long speed;
    int border;
  };
  const Case cases[] = {
      {"KPMINUS", false, "MoveSpeed       ", 1, 129},
      {"KPPLUS", false, "MoveSpeed       ", 32, 191},
      {"KPMINUS", true, "TurnSpeed       ", 1, 195},
      {"KPPLUS", true, "TurnSpeed       ", 16, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alt ? "ALT " : "") + c.keys);
    VaultrunPc pc;
    pc.WriteFile("VAULTRUN.MAP", OpenMap({}));  // quick frames: every step is taken
    std::string script = std::string(kStart) + "; 4000 down " + c.keys + "; 7000 up " + c.keys;
    if (c.alt) script += "; 3900 down ALT; 7100 up ALT";
    auto border = pc.BorderAt(7200);
    auto values = pc.DebugAt(7600);
    EXPECT_EQ(pc.Run(script + "; 7500 tap D; 7700 tap ESC; 8000 tap ESC; 8200 tap Y"), 0);
    EXPECT_EQ(values->at(c.label), c.speed);
    EXPECT_EQ(*border, c.border);
  }
}

TEST(VaultrunProgram, ABriefSpeedChangeShowsItsStepInTheBorder) {
  VaultrunPc pc;
  pc.WriteFile("VAULTRUN.MAP", OpenMap({}));
  auto start_border = pc.BorderAt(3900);
  auto border = pc.BorderAt(4600);
  auto values = pc.DebugAt(4800);
  EXPECT_EQ(pc.Run(std::string(kStart) +
                   "; 4000 down KPMINUS; 4300 up KPMINUS; 4700 tap D; 4900 tap ESC"
                   "; 5200 tap ESC; 5400 tap Y"),
            0);
  long speed = values->at("MoveSpeed       ");
  EXPECT_EQ(*start_border, 191);
  EXPECT_GT(speed, 1);
  EXPECT_LT(speed, 32);
  EXPECT_EQ(*border, speed * 64 / 32 + 127);
}

// The number before " frames / second!" on the speed report's row.
double ReadSpeed(const IndexedScreen& screen) {
  std::string row = ReadText(screen, 0, 12, 127, 40);
  size_t end = row.find(" frames / second!");
  if (end == std::string::npos) return -1;
  size_t begin = row.rfind(' ', end - 1);
  begin = begin == std::string::npos ? 0 : begin + 1;
  return std::stod("0" + row.substr(begin, end - begin));
}

TEST(VaultrunProgram, TimeInTheMenusDoesNotLowerTheReportedSpeed) {
  double plain = -1, with_menu = -1;
  {
    VaultrunPc pc;
    pc.At(15100, [&](const IndexedScreen& s) { plain = ReadSpeed(s); });
    EXPECT_EQ(pc.Run(std::string(kStart) + "; 15000 down F5; 15300 up F5; 15500 tap ESC; 15700 tap Y"), 0);
  }
  {
    VaultrunPc pc;
    pc.At(35100, [&](const IndexedScreen& s) { with_menu = ReadSpeed(s); });
    // Twenty seconds in the main menu between the playing stretches.
    EXPECT_EQ(pc.Run(std::string(kStart) + "; 8000 tap F1; 28000 tap ESC"
                     "; 35000 down F5; 35300 up F5; 35500 tap ESC; 35700 tap Y"),
              0);
  }
  ASSERT_GT(plain, 0);
  EXPECT_NEAR(with_menu, plain, plain * 0.1);
}

TEST(VaultrunProgram, FatalErrorsEndInTextModeWithTheirLines) {
  struct Case {
    const char* name;
    pc::ProcessorKind cpu;
    const char* missing;
    std::string first_line;
  };
  const Case cases[] = {
      {"map missing", pc::ProcessorKind::k486, "VAULTRUN.MAP", "Cannot load file VAULTRUN.MAP!  -->"},
      {"texture missing", pc::ProcessorKind::k386, "MARBLE1.DAT", "Cannot load file MARBLE1.DAT!  -->"},
      {"8086", pc::ProcessorKind::k8086, nullptr,
       "This program requires at least i286 prosessor.  -->"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VaultrunPc pc(c.cpu);
    if (c.missing) pc.RemoveFile(c.missing);
    EXPECT_EQ(pc.Run("3000 tap SPACE; 3500 tap SPACE"), 1);
    EXPECT_EQ(pc.output,
              c.first_line + "\r\nProgram cannot be continued, exiting to DOS...\r\n");
    EXPECT_EQ(pc.VideoMode(), 3);
    EXPECT_TRUE(pc.KeyboardVectorRestored());
  }
}

// A whole game: start, walk and turn with keys and mouse, the map on Space
// and on the right button, the menus, a pause, the speed report, then exit.
// Its screens every 250 ms and its output, for comparing two runs.
struct GameRecord {
  std::vector<IndexedScreen> screens;
  std::string output;
  int exit_code = -1;
  bool operator==(const GameRecord&) const = default;
};

GameRecord PlayWholeGame() {
  VaultrunPc pc;
  GameRecord record;
  for (int ms = 500; ms <= 20000; ms += 250)
    pc.At(ms, [&](const IndexedScreen& s) { record.screens.push_back(s); });
  record.exit_code = pc.Run(
      std::string(kStart) +
      "; 4000 down UP; 5500 down LEFT; 6000 up LEFT; 7000 up UP"
      "; 7200 mouse -10 -20; 7400 mouse 5 10; 7600 button right down; 8200 button right up"
      "; 8500 down SPACE; 9000 up SPACE; 9500 down DOWN; 10500 up DOWN"
      "; 11000 tap F1; 11400 tap F1; 11800 tap F1; 12200 tap ESC; 12600 tap ESC; 13000 tap ESC"
      "; 13500 tap P; 14500 tap RIGHT; 15000 down F5; 15400 up F5"
      "; 16000 down ALT; 16100 down LEFT; 17000 up LEFT; 17100 up ALT"
      "; 18000 tap ESC; 18500 tap Y");
  record.output = pc.output;
  return record;
}

TEST(VaultrunProgram, AWholeScriptedGameIsTheSameEveryTime) {
  GameRecord first = PlayWholeGame();
  EXPECT_EQ(first.exit_code, 0);
  ExpectClosingText(first.output);
  EXPECT_GT(first.screens.size(), 60u);
  EXPECT_TRUE(PlayWholeGame() == first);
}

}  // namespace
