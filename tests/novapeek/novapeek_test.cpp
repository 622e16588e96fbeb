// NOVAPEEK.EXE run end to end on a headless PC: the timed script checked in
// the pictures it shows at chosen moments, the interactive phase driven by
// scripted keys, the closing page, and the failed loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/input_script.h"
#include "tests/novapeek/demo_run.h"
#include "tools/formats/font_file.h"

namespace novapeek_test {
namespace {

using formats::Font;

constexpr uint8_t kBackground = 66;  // BackgroundColour, outside the window
constexpr uint8_t kWhite = 15;       // the engine's first text colour
constexpr uint8_t kHelpInk = 9;      // the key help under the window
constexpr uint8_t kTextMode = 3;

// The interactive phase starts once the script's last frame is shown, near
// 58 s of machine time; the tests press their keys from 60 s.
constexpr pc::Nanos kScriptLastDelay = Ms(56'500);  // before the last lines
constexpr pc::Nanos kLastFrameShown = Ms(59'000);
constexpr int64_t kKeysFrom = 60'000;

struct Rect {
  int x1, y1, x2, y2;
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.x1 << "," << r.y1 << ")-(" << r.x2 << "," << r.y2 << ")";
}

const Rect kStartWindow{16, 4, 315, 171};

// The tiles' slate (colours 80..95) fills the animation window and nothing
// else, so its bounding box is the window.
Rect WindowOf(const Screen& screen) {
  Rect box{kWidth, kHeight, -1, -1};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (screen.At(x, y) >= 80 && screen.At(x, y) <= 95) {
        box = {std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x),
               std::max(box.y2, y)};
      }
  return box;
}

// Whether `after` shows the window content of `before` moved by a change
// (dx, dy) of the scroll position, everywhere inside both windows.
bool ShowsScrolledBy(const Screen& before, const Screen& after, int dx, int dy) {
  Rect a = WindowOf(before), b = WindowOf(after);
  Rect both{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
            std::min(a.y2, b.y2)};
  for (int y = both.y1; y <= both.y2; ++y)
    for (int x = both.x1; x <= both.x2; ++x)
      if (both.Contains(x + dx, y + dy) && after.At(x, y) != before.At(x + dx, y + dy))
        return false;
  return true;
}

const Font& BuiltinFont() {
  static const Font font = formats::BuiltinFont();
  return font;
}

const Font& FireFont() {
  static const Font font = formats::DecodeFont(DataFileBytes("FIRE.FNT"));
  return font;
}

// Every cell pixel of `text` drawn at (x, y): a set glyph pixel in `ink`
// (or the glyph's own colour for a colour font); a clear one in `paper`,
// unchecked without it (text over the tiles).
void ExpectText(const Screen& screen, const Font& font, int x, int y, std::string_view text,
                std::optional<uint8_t> ink, std::optional<uint8_t> paper,
                bool vertical = false) {
  for (unsigned char ch : text) {
    int advance = font.advance[ch];
    for (int gy = 0; gy < font.height; ++gy)
      for (int gx = 0; gx < std::min(advance, font.width); ++gx) {
        uint8_t glyph = font.glyphs[ch].At(uint32_t(gx), uint32_t(gy));
        std::optional<uint8_t> want = glyph == 0 ? paper : ink ? ink : glyph;
        if (want) {
          ASSERT_EQ(screen.At(x + gx, y + gy), *want)
              << "'" << ch << "' of \"" << text << "\", cell pixel " << gx << "," << gy;
        }
      }
    (vertical ? y : x) += vertical ? font.height : advance;
  }
}

// The screen on view at the first retrace at or after `ms`.
const Screen& ShotAt(const RunResult& run, const std::vector<pc::Nanos>& times, int64_t ms) {
  size_t i = size_t(std::find(times.begin(), times.end(), Ms(ms)) - times.begin());
  if (i >= run.shots.size()) throw std::out_of_range("no shot at " + std::to_string(ms));
  return run.shots[i];
}

// ---- The timed script ------------------------------------------------------------

// One run without keys, looked at in several moments of the script.
class ScriptTest : public ::testing::Test {
 protected:
  static constexpr int64_t kFirstFrame = 50, kRisen = 10'000, kTitleSwapped = 21'000,
                           kNarrowest = 27'000, kScriptDone = 60'000;

  static void SetUpTestSuite() {
    RunOptions options;
    options.shot_times = Times();
    options.stop_at = Ms(61'000);
    run_ = new RunResult(RunDemo(options));
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  static std::vector<pc::Nanos> Times() {
    return {Ms(kFirstFrame), Ms(kRisen), Ms(kTitleSwapped), Ms(kNarrowest), Ms(kScriptDone)};
  }
  static const Screen& At(int64_t ms) { return ShotAt(*run_, Times(), ms); }

  static RunResult* run_;
};

RunResult* ScriptTest::run_ = nullptr;

TEST_F(ScriptTest, NameRunsDownTheLeftMarginOutsideTheWindow) {
  const Screen& screen = At(kRisen);
  EXPECT_EQ(WindowOf(screen), kStartWindow);
  ExpectText(screen, BuiltinFont(), 2, 2, "NOVAPEEK.EXE", kWhite, kBackground, true);
}

TEST_F(ScriptTest, TextBlockRisesAHundredPixels) {
  // The title starts at y 154. The first frame after SetCycleTime does not
  // wait, so the first step of the rise replaces it at once: the first
  // picture seen has the title at 153.
  ExpectText(At(kFirstFrame), FireFont(), 33, 153, "What's new in V1.2?", std::nullopt,
             std::nullopt);
  // After 100 steps; slot 101 started 16 rows under the title.
  const Screen& risen = At(kRisen);
  ExpectText(risen, FireFont(), 33, 54, "What's new in V1.2?", std::nullopt, std::nullopt);
  ExpectText(risen, BuiltinFont(), 23, 70, "There are some minor changes & enhancements,",
             kWhite, std::nullopt);
  ExpectText(risen, BuiltinFont(), 23, 108, "You may resize it any time you want to:", kWhite,
             std::nullopt);
}

TEST_F(ScriptTest, TitleIsSwappedForTheDemonstration) {
  ExpectText(At(kTitleSwapped), FireFont(), 33, 54, "Let's demonstrate it!", std::nullopt,
             std::nullopt);
}

TEST_F(ScriptTest, WindowNarrowsToEightyPixelsInFromEachSide) {
  const Screen& screen = At(kNarrowest);
  EXPECT_EQ(WindowOf(screen), (Rect{96, 4, 235, 171}));
  for (int y = 4; y <= 171; ++y) {
    ASSERT_EQ(screen.At(95, y), kBackground) << y;
    ASSERT_EQ(screen.At(236, y), kBackground) << y;
  }
}

TEST_F(ScriptTest, FinalScriptPageShowsEveryLineAndTheKeyHelp) {
  const Screen& screen = At(kScriptDone);
  EXPECT_EQ(WindowOf(screen), kStartWindow);
  // Scrolled 45 rows down: slot 105's line is at virtual 108.
  ExpectText(screen, BuiltinFont(), 23, 63, "- optional clipping for each individual sprite",
             14, std::nullopt);
  ExpectText(screen, BuiltinFont(), 23, 103, "  be clipped to the animation window", 14,
             std::nullopt);
  ExpectText(screen, BuiltinFont(), 23, 117, "Now try it out yourself!", kWhite, std::nullopt);
  // Both copies of the last line, slot 115 and slot 0, eight rows apart.
  for (int y : {155, 163})
    ExpectText(screen, BuiltinFont(), 23, y, "These two sprites are not identical -find out!",
               kWhite, std::nullopt);
  // The help lines, written at virtual WinY2 + 50 and + 59 into the
  // background, land 5 and 14 rows under the window.
  ExpectText(screen, BuiltinFont(), 5, 176, "Use E,S,D,X to scroll around, I,J,K,M/i,j,k,m",
             kHelpInk, kBackground);
  ExpectText(screen, BuiltinFont(), 5, 185, "to resize, <ESC> to quit.", kHelpInk, kBackground);
}

TEST_F(ScriptTest, FramesComeAtMostEvery40Milliseconds) {
  // The rise draws a frame per 40 ms cycle; a frame becomes visible at the
  // next vertical retrace (70 Hz), so single intervals read 28.5 or 42.8 ms.
  std::vector<pc::Nanos> rise;
  for (pc::Nanos t : run_->flip_times)
    if (t >= Ms(500) && t < Ms(3'500)) rise.push_back(t);
  EXPECT_NEAR(double(rise.size()), 75.0, 1.0);
  for (size_t i = 1; i < rise.size(); ++i) {
    ASSERT_GE(rise[i] - rise[i - 1], Ms(28)) << i;
    ASSERT_LE(rise[i] - rise[i - 1], Ms(43)) << i;
  }
  for (size_t i = 10; i < rise.size(); ++i)
    ASSERT_GE(rise[i] - rise[i - 10], Ms(400) - Ms(15)) << i;
}

// ---- The interactive phase ---------------------------------------------------------

struct KeyCase {
  const char* name;
  std::string keys;  // input script
  Rect window;       // after the keys
  int dx, dy;        // change of the scroll position
  int beeps;
  int frames;        // drawn for the keys
};

std::string Repeated(char key, int times) { return std::string(size_t(times), key); }

std::string Typed(std::string_view text, int64_t at = kKeysFrom) {
  return std::to_string(at) + " type " + std::string(text);
}

std::string Taps(std::initializer_list<const char*> keys, int64_t at = kKeysFrom) {
  std::string script;
  for (const char* key : keys) {
    script += std::to_string(at) + " tap " + key + ";";
    at += 100;
  }
  return script;
}

pc::Nanos LastEventTime(const std::string& keys) {
  pc::ParsedScript script = pc::ParseInputScript(keys);
  return script.events.empty() ? 0 : script.events.back().time;
}

std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }

class KeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, WindowAndScrollFollowTheKeys) {
  const KeyCase& c = GetParam();
  RunOptions options;
  options.keys = c.keys;
  options.keep_frames_from = kLastFrameShown;
  options.stop_at = LastEventTime(c.keys) + Ms(1'000);
  RunResult run = RunDemo(options);

  ASSERT_FALSE(run.frames.empty());
  const Screen& before = run.frames.front();  // the script's last frame
  const Screen& after = run.frames.back();
  EXPECT_EQ(WindowOf(before), kStartWindow);
  // The keys come 100 ms apart, so each frame drawn comes on view.
  EXPECT_EQ(std::count_if(run.flip_times.begin(), run.flip_times.end(),
                          [](pc::Nanos t) { return t >= Ms(kKeysFrom); }),
            c.frames);
  EXPECT_EQ(WindowOf(after), c.window);
  EXPECT_TRUE(ShowsScrolledBy(before, after, c.dx, c.dy));

  std::vector<pc::SpeakerChange> beeps;
  std::copy_if(run.speaker.begin(), run.speaker.end(), std::back_inserter(beeps),
               [](const pc::SpeakerChange& s) { return s.on; });
  EXPECT_EQ(int(beeps.size()), c.beeps);
  for (size_t i = 0; i < run.speaker.size(); ++i) {
    const pc::SpeakerChange& change = run.speaker[i];
    if (!change.on) continue;
    EXPECT_NEAR(change.frequency, 200.0, 0.1);
    ASSERT_LT(i + 1, run.speaker.size());
    EXPECT_FALSE(run.speaker[i + 1].on);
    EXPECT_EQ(run.speaker[i + 1].time - change.time, Ms(50));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Demo, KeyTest,
    ::testing::Values(
        KeyCase{"EachKeyMovesOneEdge", Typed("kiJM"), {20, 3, 311, 172}, 0, 0, 0, 4},
        KeyCase{"EachKeyMovesOneEdgeTheOtherWay", Typed("KjIm"), {12, 5, 319, 170}, 0, 0, 0, 4},
        // Growing stops at the screen's edges: the key after each edge beeps.
        KeyCase{"GrowingStopsAtTheScreenEdges",
                Typed("iiiii" "jjjjj" "KK" + Repeated('M', 29)), {0, 0, 319, 199}, 0, 0, 4, 41},
        // Shrinking stops at 32 pixels: 67 steps of 4 from 300, 136 rows from 168.
        KeyCase{"ShrinkingFromTopLeftStopsAt32",
                Typed(Repeated('k', 68) + Repeated('m', 137)), {284, 140, 315, 171}, 0, 0, 2, 205},
        KeyCase{"ShrinkingFromBottomRightStopsAt32",
                Typed(Repeated('J', 68) + Repeated('I', 137)), {16, 4, 47, 35}, 0, 0, 2, 205},
        KeyCase{"ScrollKeysMoveByTen", Typed("EESxdd"), kStartWindow, 10, -10, 0, 6},
        // An extended key is read as 0 and its scan code: right arrow (4Dh)
        // is M, left (4Bh) K, page up (49h) I, Del (53h) S.
        KeyCase{"ExtendedKeysActAsTheirScanCodes", Taps({"RIGHT", "LEFT", "PGUP", "DEL"}),
                {16, 4, 319, 171}, -10, 0, 0, 4},
        KeyCase{"OtherKeysDrawNothing", Taps({"Z", "P", "1", "SPACE", "ENTER", "UP"}),
                kStartWindow, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A refused resize right after a frame, while the engine's 40 ms interval
// still runs, beeps for the full 50 ms all the same.
TEST(BeepTest, LastsFiftyMillisecondsAlsoWithinAFrameInterval) {
  RunOptions options;
  options.keys = "60000 down LSHIFT; 60000 down K; 60005 up K; 60020 down K; 60025 up K;"
                 "60100 up LSHIFT";  // K to the right edge, then a K too far
  options.stop_at = Ms(kKeysFrom + 500);
  RunResult run = RunDemo(options);
  ASSERT_EQ(run.speaker.size(), 2u);
  EXPECT_TRUE(run.speaker[0].on);
  EXPECT_EQ(run.speaker[0].time, Ms(kKeysFrom + 20));
  EXPECT_NEAR(run.speaker[0].frequency, 200.0, 0.1);
  EXPECT_FALSE(run.speaker[1].on);
  EXPECT_EQ(run.speaker[1].time - run.speaker[0].time, Ms(50));
}

// Of the two copies of the last line, slot 115 is clipped to the window and
// slot 0, below ClipSlot 99, to the screen only.
TEST(ClipSlotTest, OnlyTheCopyInSlot115IsCutAtTheWindowEdge) {
  RunOptions options;
  options.keys = Typed(Repeated('J', 10) + Repeated('I', 12));  // window 16..275 x 4..159
  options.shot_times = {LastEventTime(options.keys) + Ms(500)};
  options.stop_at = options.shot_times.back() + Ms(100);
  RunResult run = RunDemo(options);
  ASSERT_EQ(run.shots.size(), 1u);
  const Screen& screen = run.shots[0];
  const Rect window{16, 4, 275, 159};
  ASSERT_EQ(WindowOf(screen), window);

  constexpr std::string_view kLine = "These two sprites are not identical -find out!";
  // Slot 0 lies wholly outside the window now, over the background.
  ExpectText(screen, BuiltinFont(), 23, 163, kLine, kWhite, kBackground);
  // Slot 115 shows inside the window only.
  const int width = int(kLine.size()) * BuiltinFont().width;
  int inside = 0;
  for (int y = 155; y < 155 + BuiltinFont().height; ++y)
    for (int x = 23; x < 23 + width; ++x) {
      if (window.Contains(x, y)) {
        inside += screen.At(x, y) == kWhite;
      } else {
        ASSERT_EQ(screen.At(x, y), kBackground) << x << "," << y;
      }
    }
  EXPECT_GT(inside, 100);
}

// Keys typed while the script still runs wait in the keyboard buffer; the
// phase reads them all and acts on the last one only.
TEST(BurstTest, ABurstOfKeysActsAsItsLastKey) {
  RunOptions options;
  options.shot_times = {Ms(kKeysFrom)};
  options.stop_at = Ms(kKeysFrom + 1'000);
  RunResult still = RunDemo(options);
  options.keys = Typed("kkkkS", kScriptLastDelay / pc::kMillisecond);
  options.keep_frames_from = kScriptLastDelay;
  RunResult burst = RunDemo(options);

  ASSERT_EQ(still.shots.size(), 1u);
  ASSERT_EQ(burst.shots.size(), 1u);
  EXPECT_EQ(WindowOf(burst.shots[0]), kStartWindow);
  EXPECT_TRUE(ShowsScrolledBy(still.shots[0], burst.shots[0], -10, 0));
  // The picture on view while the keys were typed, the phase's first frame,
  // then one frame for the whole burst.
  EXPECT_EQ(burst.frames.size(), 3u);
}

// ---- Leaving the interactive phase and the closing page ------------------------------

struct QuitCase {
  const char* name;
  const char* key;
};

std::ostream& operator<<(std::ostream& out, const QuitCase& c) { return out << c.name; }

class QuitTest : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitTest, FadesOutWithoutAFinalFrameThenShowsTheClosingPage) {
  constexpr int64_t kFadedIn = kKeysFrom + 8'000;
  RunOptions options;
  // Shift held for "Q"; the closing page ends at any key.
  options.keys = std::string(GetParam().key) + "; " + std::to_string(kFadedIn + 1'000) +
                 " tap SPACE";
  options.keep_frames_from = Ms(kKeysFrom);  // the last frame of the phase first
  options.shot_times = {Ms(kFadedIn)};
  RunResult run = RunDemo(options);

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.video_mode, kTextMode);
  // The phase draws no frame for the key: the next picture is the closing
  // page, drawn under the faded-out palette.
  ASSERT_GE(run.frames.size(), 2u);
  const Screen& closing = run.frames[1];
  EXPECT_TRUE(closing.DacIsBlack());
  EXPECT_TRUE(std::none_of(run.flip_times.begin(), run.flip_times.end(), [&](pc::Nanos t) {
    return t >= Ms(kKeysFrom) && t < closing.time;
  }));

  ASSERT_EQ(run.shots.size(), 1u);
  const Screen& page = run.shots.front();
  std::vector<uint8_t> palette = DataFileBytes("FIRE.PAL");
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), page.dac.begin()));
  const char* const lines[] = {"As said earlier, there are a lot of",
                               "other changes :",
                               "Some bug fixes, usage of EMS for",
                               "the frame buffer, palette fade",
                               "in/out, a few minor changes to",
                               "SPRIX, simplified background",
                               "tiling, etc.",
                               "Read NOVAPEEK.TXT for more",
                               "information!"};
  const int step = FireFont().height + 2;
  for (int n = 0; n < 9; ++n)
    ExpectText(page, FireFont(), 8, 5 + n * step, lines[n], std::nullopt, kBackground);
  ExpectText(page, FireFont(), 8, 5 + 9 * step + 5, "Press any key to quit", std::nullopt,
             kBackground);
  // No slot is left: beyond the text only the background colour.
  int fire = 0;
  for (uint8_t p : page.pixels) {
    ASSERT_TRUE(p == kBackground || (p >= 16 && p <= 23)) << int(p);
    fire += p != kBackground;
  }
  EXPECT_GT(fire, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Demo, QuitTest,
    ::testing::Values(QuitCase{"SmallQ", "60000 tap Q"}, QuitCase{"CapitalQ", "60000 type Q"},
                      QuitCase{"Escape", "60000 tap ESC"},
                      // Page down's scan code 51h is the code of "Q".
                      QuitCase{"PageDown", "60000 tap PGDN"}),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

// ---- Failed loads --------------------------------------------------------------------

struct LoadFailureCase {
  const char* name;
  DataFileChange change;
  const char* line;
};

std::ostream& operator<<(std::ostream& out, const LoadFailureCase& c) { return out << c.name; }

class LoadFailureTest : public ::testing::TestWithParam<LoadFailureCase> {};

TEST_P(LoadFailureTest, NamesTheFileOnTheTextScreenAndEndsWithCode1) {
  const LoadFailureCase& c = GetParam();
  RunOptions options;
  options.changes = {c.change};
  RunResult run = RunDemo(options);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, std::string("Please wait while I'm loading the font FIRE.FNT ...\r\n") +
                            c.line + "\r\n");
  EXPECT_EQ(run.video_mode, kTextMode);  // the message is on the text screen
}

INSTANTIATE_TEST_SUITE_P(
    Demo, LoadFailureTest,
    ::testing::Values(
        LoadFailureCase{"FontMissing", {"FIRE.FNT", std::nullopt},
                        "Couldn't access file FIRE.FNT : I/O-error with file"},
        LoadFailureCase{"PaletteMissing", {"FIRE.PAL", std::nullopt},
                        "Couldn't access file FIRE.PAL : I/O-error with file"},
        LoadFailureCase{"TilesMissing", {"NOVAPEEK.LIB", std::nullopt},
                        "Couldn't access file NOVAPEEK.LIB : I/O-error with file"},
        LoadFailureCase{"FontDamaged", {"FIRE.FNT", "FNT\x0c\x10\x81 short"},
                        "Couldn't access file FIRE.FNT : No (or corrupted) font file"},
        LoadFailureCase{"PaletteDamaged", {"FIRE.PAL", "\x01\x02"},
                        "Couldn't access file FIRE.PAL : No (or corrupted) palette file"}),
    [](const ::testing::TestParamInfo<LoadFailureCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace novapeek_test
