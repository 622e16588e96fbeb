// The front ends' parts that need no running program: host key mapping,
// the command line, input scripts and the 4:3 enlargement.
#include <gtest/gtest.h>

#include "platform/bios/scan_key.h"
#include "platform/drivers/mouse.h"
#include "platform/frontend/input_script.h"
#include "platform/frontend/options.h"
#include "platform/frontend/picture.h"
#include "platform/frontend/sdl_keymap.h"

namespace pc {
namespace {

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
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(ScanBytes(*key, false), c.make);
    std::vector<uint8_t> brk = c.make;
    brk.back() |= 0x80;
    EXPECT_EQ(ScanBytes(*key, true), brk);
  }
  EXPECT_FALSE(ScanKeyForSdl(SDL_SCANCODE_APPLICATION).has_value());
}

TEST(CommandLineTest, OptionsComeBeforeTheProgramsArguments) {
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
  EXPECT_EQ(CommandTail(c.program_args), " --not-an-option B");

  r = ParseCommandLine({"--ems=32", "--", "--until=5"}, false);
  ASSERT_TRUE(r.command_line);
  EXPECT_EQ(r.command_line->machine.ems_pages, 32);
  EXPECT_FALSE(r.command_line->frontend.until);
  EXPECT_EQ(CommandTail(r.command_line->program_args), " --until=5");
  EXPECT_EQ(CommandTail({}), "");
}

TEST(CommandLineTest, WrongOptionsAreReported) {
  const std::vector<std::vector<std::string>> wrong = {
      {"--frontend=tv"}, {"--shot=12,x"}, {"--ems=lots"}, {"--memory=900"},
      {"--shot-scale=0"}, {"--until"}, {"--bogus"}, {}};
  for (const auto& args : wrong) {
    ParseResult r = ParseCommandLine(args, /*program_file_first=*/true);
    EXPECT_FALSE(r.command_line) << (args.empty() ? "(none)" : args[0]);
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(InputScriptTest, EventsOfEveryKindInTimeOrder) {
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

TEST(InputScriptTest, TypeHoldsShiftForShiftedCharacters) {
  ParsedScript s = ParseInputScript("1000 type aB");
  ASSERT_EQ(s.error, "");
  std::vector<std::pair<Nanos, std::string>> seen;
  for (const ScriptEvent& e : s.events) {
    auto k = std::get<ScriptEvent::Key>(e.what);
    seen.emplace_back((e.time - 1000 * kMillisecond) / kMillisecond,
                      std::string(k.down ? "+" : "-") + std::string(ScanKeyName(k.key)));
  }
  const std::vector<std::pair<Nanos, std::string>> expected = {
      {0, "+A"}, {50, "-A"}, {100, "+LSHIFT"}, {100, "+B"}, {150, "-B"}, {150, "-LSHIFT"}};
  EXPECT_EQ(seen, expected);
}

TEST(InputScriptTest, MistakesNameTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"10 down A\n20 press A", "line 2: unknown event 'press'"},
      {"10 down NOKEY", "line 1: unknown key 'NOKEY'"},
      {"x down A", "line 1: a line starts with a machine time in milliseconds"},
      {"5 mouse 1", "line 1: mouse takes two whole numbers: mouse <dx> <dy>"},
      {"5 button middle down", "line 1: button takes left|right and down|up"},
      {"\n\n5 type \x01", "line 3: no key types the character '\x01'"},
  };
  for (auto [text, error] : cases) {
    ParsedScript s = ParseInputScript(text);
    EXPECT_EQ(s.error, error);
    EXPECT_TRUE(s.events.empty());
  }
}

// Two source rows of 320 become 480 rows at N = 3 (4:3 of 960 columns):
// rows that straddle the boundary mix the two colours by area.
TEST(PictureTest, EnlargementIsFourToThreeWithAreaWeightedRows) {
  Picture p{4, 3, {}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) p.pixels.push_back(y == 1 ? 0xFFFFFFFF : 0xFF000000);
  }
  Picture big = EnlargeTo4x3(p, 2);  // 8 x 6: each source row covers 2 rows
  ASSERT_EQ(big.width, 8);
  ASSERT_EQ(big.height, 6);
  EXPECT_EQ(big.pixels[0], 0xFF000000u);
  EXPECT_EQ(big.pixels[2 * 8 + 7], 0xFFFFFFFFu);
  Picture odd{2, 2, {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}};
  Picture three = EnlargeTo4x3(odd, 2);  // 4 x 3: the middle row is half and half
  ASSERT_EQ(three.height, 3);
  EXPECT_EQ(three.pixels[0], 0xFF000000u);
  EXPECT_EQ(three.pixels[4], 0xFF808080u);
  EXPECT_EQ(three.pixels[8], 0xFFFFFFFFu);
}

}  // namespace
}  // namespace pc
