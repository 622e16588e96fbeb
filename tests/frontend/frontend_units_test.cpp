// The front ends' parts that need no running program: host key mapping,
// the command line, input scripts, the 4:3 enlargement and where the
// picture goes in a window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/bios/scan_key.h"
#include "platform/drivers/mouse.h"
#include "platform/frontend/input_script.h"
#include "platform/frontend/options.h"
#include "platform/frontend/picture.h"
#include "platform/frontend/sdl_keymap.h"
#include "tests/frontend/host_run.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// A key's press must give the listed bytes, and its release the same bytes with the top bit set in
// the last one. Keys that share a code differ only by the 0xE0 prefix: keypad 8 is 48, while the
// up arrow is E0 48.
TEST(SdlKeymapTest, PhysicalKeysBecomeSet1Codes) {
  struct Case {
    SDL_Scancode sdl;
    std::vector<uint8_t> make;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, {0x01}},      {SDL_SCANCODE_A, {0x1E}},
      {SDL_SCANCODE_Q, {0x10}},           {SDL_SCANCODE_SPACE, {0x39}},
      {SDL_SCANCODE_LCTRL, {0x1D}},       {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}},
      {SDL_SCANCODE_LALT, {0x38}},        {SDL_SCANCODE_RALT, {0xE0, 0x38}},
      {SDL_SCANCODE_UP, {0xE0, 0x48}},    {SDL_SCANCODE_KP_8, {0x48}},
      {SDL_SCANCODE_DELETE, {0xE0, 0x53}}, {SDL_SCANCODE_KP_PERIOD, {0x53}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}}, {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}},
      {SDL_SCANCODE_KP_PLUS, {0x4E}},     {SDL_SCANCODE_KP_MINUS, {0x4A}},
      {SDL_SCANCODE_F1, {0x3B}},          {SDL_SCANCODE_F10, {0x44}},
      {SDL_SCANCODE_F12, {0x58}},         {SDL_SCANCODE_PAGEDOWN, {0xE0, 0x51}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.sdl));
    std::optional<ScanKey> key = ScanKeyForSdl(c.sdl);
    // The asserts on presence come before the dereference, since reading an empty optional is
    // undefined.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(ScanBytes(*key, false), c.make);
    std::vector<uint8_t> brk = c.make;
    // Only the last byte takes the release bit, and a prefix stays as it is: right Ctrl goes from
    // E0 1D to E0 9D.
    brk.back() |= 0x80;
    EXPECT_EQ(ScanBytes(*key, true), brk);
  }
  EXPECT_FALSE(ScanKeyForSdl(SDL_SCANCODE_APPLICATION).has_value());
}

TEST(CommandLineTest, OptionsComeBeforeTheProgramsArguments) {
  // The first word that is no option is taken as the program file, and whatever follows belongs to
  // the program even if it starts with two dashes. That is why --not-an-option is no error here,
  // although --bogus is one in the next test.
  ParseResult r = ParseCommandLine(
      {"--frontend=headless", "--shot=100,2500", "--ems=fail-alloc", "--no-mouse",
       "--memory=512", "PROG.EXE", "--not-an-option", "B"},
      /*program_file_first=*/true);
  ASSERT_TRUE(r.command_line) << r.error;
  const CommandLine& c = *r.command_line;
  EXPECT_EQ(c.frontend.kind, FrontendKind::kHeadless);
  EXPECT_EQ(c.frontend.shot_times, (std::vector<Nanos>{100 * kMillisecond, 2500 * kMillisecond}));
  EXPECT_EQ(c.machine.ems, MachineOptions::Ems::kFailAlloc);
  EXPECT_FALSE(c.machine.mouse);
  EXPECT_EQ(c.machine.memory_kib, 512);
  EXPECT_EQ(c.program_file, "PROG.EXE");
  // The tail puts one space before each argument, the first included.
  EXPECT_EQ(CommandTail(c.program_args), " --not-an-option B");

  // With program_file_first false no program file is looked for. The bare "--" ends the options,
  // so --until=5 becomes an argument and the until option stays unset.
  r = ParseCommandLine({"--ems=32", "--", "--until=5"}, false);
  ASSERT_TRUE(r.command_line);
  EXPECT_EQ(r.command_line->machine.ems_pages, 32);
  EXPECT_FALSE(r.command_line->frontend.until);
  EXPECT_EQ(CommandTail(r.command_line->program_args), " --until=5");
  EXPECT_EQ(CommandTail({}), "");
}

TEST(CommandLineTest, WrongOptionsAreReported) {
  // The empty list is wrong too, because a program file is required here. The value 1000000001 is
  // one millisecond past the latest machine time, and for --shot each time in the list is checked,
  // not just the first.
  const std::vector<std::vector<std::string>> wrong = {
      {"--frontend=tv"}, {"--shot=12,x"}, {"--ems=lots"}, {"--memory=900"},
      {"--shot-scale=0"}, {"--until"}, {"--bogus"}, {},
      {"--until=1000000001"}, {"--shot=5,1000000001"}, {"--until=-1"}};
  for (const auto& args : wrong) {
    ParseResult r = ParseCommandLine(args, /*program_file_first=*/true);
    // The empty list has no args[0], so the message needs its own text for that case.
    EXPECT_FALSE(r.command_line) << (args.empty() ? "(none)" : args[0]);
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(InputScriptTest, EventsOfEveryKindInTimeOrder) {
  // The script is out of order on purpose: the line for 200 ms precedes the one for 100 ms. A
  // semicolon separates two events on one line, and comments and blank lines give none. The tap
  // counts twice, as press and release, which makes seven events.
  ParsedScript s = ParseInputScript(
      "# a comment\n"
      "200 up LEFT\n"
      "100 down left; 150 mouse -3 4\n"
      "\n"
      "300 button right down\n"
      "400 tap ENTER\n"
      "900 quit\n");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.events.size(), 7u);
  // std::get throws if the event holds another kind, so a wrong order fails the test here and is
  // not misread.
  auto key = [&](size_t i) { return std::get<ScriptEvent::Key>(s.events[i].what); };
  EXPECT_EQ(s.events[0].time, 100 * kMillisecond);
  EXPECT_EQ(key(0).key, ScanKey::Left);
  EXPECT_TRUE(key(0).down);
  auto move = std::get<ScriptEvent::MouseMove>(s.events[1].what);
  EXPECT_EQ(move.dx, -3);
  EXPECT_EQ(move.dy, 4);
  EXPECT_FALSE(key(2).down);
  EXPECT_EQ(std::get<ScriptEvent::MouseButton>(s.events[3].what).button, Mouse::kRightButton);
  EXPECT_EQ(s.events[5].time, 400 * kMillisecond + kTapHold);  // the tap's release
  EXPECT_TRUE(std::holds_alternative<ScriptEvent::Quit>(s.events[6].what));
}

TEST(InputScriptTest, TimesAreMillisecondsToTheNanosecondUpToTheLatest) {
  // Digits past the sixth decimal are cut off, not rounded: 0.0000019 ms is 1.9 ns and becomes 1.
  // The latest time itself is still accepted.
  const std::pair<const char*, Nanos> cases[] = {
      {"0 quit", 0},
      {"2.5 quit", 2'500'000},
      {"0.000001 quit", 1},
      {"0.0000019 quit", 1},  // beyond a nanosecond is dropped
      {"1000000000 quit", kLatestMachineTimeMs * kMillisecond},
  };
  for (auto [text, time] : cases) {
    ParsedScript s = ParseInputScript(text);
    ASSERT_EQ(s.error, "") << text;
    ASSERT_EQ(s.events.size(), 1u) << text;
    EXPECT_EQ(s.events[0].time, time) << text;
  }
}

TEST(InputScriptTest, TypeHoldsShiftForShiftedCharacters) {
  ParsedScript s = ParseInputScript("1000 type aB");
  ASSERT_EQ(s.error, "");
  std::vector<std::pair<Nanos, std::string>> seen;
  for (const ScriptEvent& e : s.events) {
    auto k = std::get<ScriptEvent::Key>(e.what);
    // Times are kept relative to the script's 1000 ms, so the expected list starts at 0.
    seen.emplace_back((e.time - 1000 * kMillisecond) / kMillisecond,
                      std::string(k.down ? "+" : "-") + std::string(ScanKeyName(k.key)));
  }
  // Each character is held for 50 ms and the next starts 100 ms after the one before. Shift shares
  // its times with the B, so only the order in the list puts it down before the key and up after
  // it; events of equal time must keep that order.
  const std::vector<std::pair<Nanos, std::string>> expected = {
      {0, "+A"}, {50, "-A"}, {100, "+LSHIFT"}, {100, "+B"}, {150, "-B"}, {150, "-LSHIFT"}};
  EXPECT_EQ(seen, expected);
}

TEST(InputScriptTest, MistakesNameTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"10 down A\n20 press A", "line 2: unknown event 'press'"},
      {"10 down NOKEY", "line 1: unknown key 'NOKEY'"},
      {"x down A", "line 1: a line starts with a machine time in milliseconds"},
      {"5 mouse 1", "line 1: mouse takes two whole numbers of -32767..32767: mouse <dx> <dy>"},
      {"5 mouse 40000 0", "line 1: mouse takes two whole numbers of -32767..32767: mouse <dx> <dy>"},
      {"5 button middle down", "line 1: button takes left|right and down|up"},
      {"\n\n5 type \x01", "line 3: no key types the character '\x01'"},
      // Times that no run reaches, and numbers that are no plain time.
      {"1e30 quit", "line 1: a line starts with a machine time in milliseconds"},
      {"-5 quit", "line 1: a line starts with a machine time in milliseconds"},
      {"10 up A\n9223372036854 quit", "line 2: times go up to 1000000000 ms"},
      {"1000000000.5 quit", "line 1: times go up to 1000000000 ms"},
      // Words beyond an event are a mistake, not something to skip.
      {"1000 quit now please", "line 1: 'now' after the end of the event"},
      {"5 tap A B", "line 1: 'B' after the end of the event"},
      {"5 button left down twice", "line 1: 'twice' after the end of the event"},
      {"5 down", "line 1: down takes a key name"},
  };
  for (auto [text, error] : cases) {
    ParsedScript s = ParseInputScript(text);
    EXPECT_EQ(s.error, error);
    // One mistake voids the whole script: in the first case the valid "10 down A" is dropped along
    // with the bad line.
    EXPECT_TRUE(s.events.empty());
  }
}

// Only a regular file of a bounded size is read: a device, a directory or
// a pipe would be read for ever, or waited on.
TEST(InputScriptTest, ScriptFileIsARegularFileOfAtMostOneMebibyte) {
  testing::TempDir dir;
  std::ofstream(dir / "keys.txt") << "100 tap A\n";
  std::ofstream(dir / "full.txt") << std::string(kMaxScriptFileBytes, '#');
  std::ofstream(dir / "over.txt") << std::string(kMaxScriptFileBytes + 1, '#');
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
  // Mode 0600 lets the owner read it, so the refusal comes from its kind and not from its
  // permissions.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string error;  // empty: read
  };
  const Case cases[] = {
      {(dir / "keys.txt").string(), ""},
      {(dir / "full.txt").string(), ""},
      {(dir / "over.txt").string(), "the input script " + (dir / "over.txt").string() +
                                        " is larger than 1 MiB"},
      {"/", "the input script / is not a regular file"},
      {"/dev/zero", "the input script /dev/zero is not a regular file"},
      {(dir / "pipe").string(),
       "the input script " + (dir / "pipe").string() + " is not a regular file"},
      {(dir / "none").string(), "cannot read the input script " + (dir / "none").string() +
                                    ": No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::string text = ReadScriptFile(c.path, error);
    EXPECT_EQ(error, c.error) << c.path;
    // A file that is refused must leave the text empty. Its size is not asked for, since file_size
    // throws for a path that does not exist.
    EXPECT_EQ(text.size(), c.error.empty() ? fs::file_size(c.path) : 0) << c.path;
  }
}

// Two source rows of 320 become 480 rows at N = 3 (4:3 of 960 columns):
// rows that straddle the boundary mix the two colours by area.
TEST(PictureTest, EnlargementIsFourToThreeWithAreaWeightedRows) {
  Picture p{4, 3, {}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) p.pixels.push_back(y == 1 ? 0xFFFFFFFF : 0xFF000000);
  }
  // The width is 4 * 2 = 8 and the height three quarters of that, 6.
  Picture big = EnlargeTo4x3(p, 2);  // 8 x 6: each source row covers 2 rows
  ASSERT_EQ(big.width, 8);
  ASSERT_EQ(big.height, 6);
  EXPECT_EQ(big.pixels[0], 0xFF000000u);
  // Row 2 is the first one taken from the white source row, and column 7 is its last pixel.
  EXPECT_EQ(big.pixels[2 * 8 + 7], 0xFFFFFFFFu);
  Picture odd{2, 2, {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}};
  // Each of the three rows covers two thirds of a source row. The middle one spans 2/3 to 4/3,
  // half black and half white: 127.5 for each colour, which must come out as 0x80 with the alpha
  // still 0xFF.
  Picture three = EnlargeTo4x3(odd, 2);  // 4 x 3: the middle row is half and half
  ASSERT_EQ(three.height, 3);
  EXPECT_EQ(three.pixels[0], 0xFF000000u);
  EXPECT_EQ(three.pixels[4], 0xFF808080u);
  EXPECT_EQ(three.pixels[8], 0xFFFFFFFFu);
}

// The picture keeps 4:3 in every window; whole multiples of its width with
// --scale=integer, centred.
TEST(PictureTest, PlacementKeepsFourToThreeAndWholeMultiplesWhenAsked) {
  struct Case {
    int frame_w, area_w, area_h;
    bool integer_only;
    Placement place;
  };
  // A placement is x, y, width, height. In 1920x1080 the height limits: 1080 * 4 / 3 = 1440 wide,
  // leaving 240 on each side. With whole multiples, 1000x700 has the width for three times 320 but
  // not the height, 720, so it takes two. In 300x200 the width 266.67 is cut to 266, and the
  // margin is 34 / 2 = 17.
  const Case cases[] = {
      {320, 960, 720, false, {0, 0, 960, 720}},
      {320, 1920, 1080, false, {240, 0, 1440, 1080}},
      {320, 800, 900, false, {0, 150, 800, 600}},
      {320, 960, 720, true, {0, 0, 960, 720}},        // three times 320x240
      {320, 1280, 1024, true, {0, 32, 1280, 960}},    // four times
      {320, 1000, 700, true, {180, 110, 640, 480}},   // the height allows two
      {640, 960, 720, true, {160, 120, 640, 480}},    // the text mode, once
      {320, 300, 200, true, {17, 0, 266, 200}},       // less than once: the 4:3 fit
  };
  for (const Case& c : cases) {
    // Only the frame's width is passed: the shown height follows from 4:3, whatever number of rows
    // the frame has.
    EXPECT_EQ(PlacePicture(c.frame_w, c.area_w, c.area_h, c.integer_only), c.place)
        << c.frame_w << " in " << c.area_w << "x" << c.area_h << (c.integer_only ? " integer" : "");
  }
}

}  // namespace
}  // namespace pc
