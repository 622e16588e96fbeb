// Palette files, the DAC load in step with the retrace, fades and the
// shadow table.
#include <string>
#include <vector>

#include "engine/datafile.h"
#include "engine/palette.h"
#include "platform/vga/vga.h"
#include "tests/resources/resource_fixture.h"

namespace resources_test {
namespace {

using engine::PaletteData;

std::string Bytes(size_t n, uint8_t value) { return std::string(n, char(value)); }

// Colour i is (i mod 64, i div 64, 7): all 256 colours distinct.
PaletteData DistinctPalette() {
  PaletteData p{};
  for (int i = 0; i < 256; ++i) {
    p[3 * i] = uint8_t(i % 64);
    p[3 * i + 1] = uint8_t(i / 64);
    p[3 * i + 2] = 7;
  }
  return p;
}

void SetColour(PaletteData& p, int i, int r, int g, int b) {
  p[3 * i] = uint8_t(r);
  p[3 * i + 1] = uint8_t(g);
  p[3 * i + 2] = uint8_t(b);
}

using PaletteTest = EngineTest;

struct LoadCase {
  const char* name;
  std::string file;
  uint8_t start;
  uint16_t colours;
  uint8_t error;
};

TEST_F(PaletteTest, LoadChecksSizeRangeAndComponents) {
  std::string with_64 = Bytes(48, 10);
  with_64[20] = 64;
  const LoadCase cases[] = {
      {"16 colours at 16", Bytes(48, 10), 16, 16, 0},
      {"all 256 at 0", Bytes(768, 63), 0, 256, 0},
      {"256 colours at 1", Bytes(768, 1), 1, 0, 16},
      {"769 bytes", Bytes(769, 1), 0, 0, 15},
      {"2 bytes", Bytes(2, 1), 0, 0, 15},
      {"empty", "", 0, 0, 15},
      {"not whole triples", Bytes(50, 1), 0, 0, 15},
      {"component 64", with_64, 16, 0, 15},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    pc.WriteFile("TEST.PAL", c.file);
    engine::EngineError = 0;
    PaletteData untouched;
    untouched.fill(99);
    PaletteData variable = untouched;
    EXPECT_EQ(engine::LoadPalette("TEST.PAL", c.start, variable), c.colours);
    EXPECT_EQ(engine::EngineError, c.error);
    EXPECT_EQ(engine::DataFileStatus, 0);
    if (c.error != 0) {
      EXPECT_EQ(variable, untouched);
      continue;
    }
    // The file's colours from `start` on, CurrentPalette everywhere else.
    for (int k = 0; k < 768; ++k) {
      bool from_file = k >= 3 * c.start && k < 3 * (c.start + c.colours);
      EXPECT_EQ(variable[k], from_file ? uint8_t(c.file[k - 3 * c.start])
                                       : engine::CurrentPalette[k])
          << "byte " << k;
    }
  }
}

TEST_F(PaletteTest, LoadFindsFilesBelowAndReportsMissingOnes) {
  pc.WriteFile("DATA/DEEP/FIRE.PAL", Bytes(3, 33));
  PaletteData variable{};
  EXPECT_EQ(engine::LoadPalette("FIRE.PAL", 255, variable), 1);
  EXPECT_EQ(variable[765], 33);
  EXPECT_EQ(engine::EngineError, 0);

  EXPECT_EQ(engine::LoadPalette("NONE.PAL", 0, variable), 0);
  EXPECT_EQ(engine::EngineError, 2);
  EXPECT_EQ(engine::DataFileStatus, 0);
  EXPECT_EQ(rt::IOResult(), 0);  // nothing left pending for the program
}

TEST_F(PaletteTest, LoadLeavesTheDacAndCurrentPaletteAlone) {
  pc.WriteFile("TEST.PAL", Bytes(768, 5));
  const PaletteData before = engine::CurrentPalette;
  PaletteData variable{};
  ASSERT_EQ(engine::LoadPalette("TEST.PAL", 0, variable), 256);
  EXPECT_EQ(engine::CurrentPalette, before);
  EXPECT_EQ(pc.pc().vga().DacColour(1).red, before[3]);
}

// The DAC colours as the adapter holds them.
PaletteData Dac(pc::Vga& vga) {
  PaletteData p{};
  for (int i = 0; i < 256; ++i)
    SetColour(p, i, vga.DacColour(uint8_t(i)).red, vga.DacColour(uint8_t(i)).green,
              vga.DacColour(uint8_t(i)).blue);
  return p;
}

TEST_F(PaletteTest, SetPaletteLoadsTheDacAtARetraceStart) {
  const PaletteData target = DistinctPalette();
  const pc::Nanos before = pc.machine().Now();
  engine::SetPalette(target, false);
  const pc::Nanos after = pc.machine().Now();
  EXPECT_EQ(Dac(pc.pc().vga()), target);
  EXPECT_EQ(engine::CurrentPalette, target);
  // The transfer began at the first retrace start after the call.
  EXPECT_EQ(pc::Vga::NextRetraceStart(before), pc::Vga::NextRetraceStart(after - 1));
  EXPECT_NE(pc::Vga::StatusAt(after) & pc::Vga::kStatusRetrace, 0);
}

TEST_F(PaletteTest, SetPaletteRebuildsTheShadowTableOnlyWhenAsked) {
  const auto compiled_in = engine::ShadowTable;
  const PaletteData target = DistinctPalette();
  engine::SetPalette(target, false);
  EXPECT_EQ(engine::ShadowTable, compiled_in);
  engine::SetShadowLevel(100);
  engine::SetPalette(engine::DefaultPalette, true);
  // At 100 per cent a repeated colour maps to its first appearance.
  EXPECT_EQ(engine::ShadowTable[31], 15);  // white of the grey ramp
  EXPECT_EQ(engine::ShadowTable[248], 0);  // black
  EXPECT_EQ(engine::ShadowTable[40], 40);
}

// Records colour 1 of the DAC at every retrace start: the value a load
// made after the previous one.
class DacRecorder : public pc::FrameSink {
 public:
  explicit DacRecorder(pc::Vga& vga) : vga_(vga) { vga_.SetFrameSink(this); }
  ~DacRecorder() override { vga_.SetFrameSink(nullptr); }
  void OnFrame(const pc::Frame&) override { reds.push_back(vga_.DacColour(1).red); }
  std::vector<int> reds;

 private:
  pc::Vga& vga_;
};

int RetracesBetween(pc::Nanos from, pc::Nanos to) {
  int n = 0;
  for (pc::Nanos t = pc::Vga::NextRetraceStart(from); t <= to;
       t = pc::Vga::NextRetraceStart(t))
    ++n;
  return n;
}

TEST_F(PaletteTest, FadeTakesStepsRetracesAndTruncatesTowardZero) {
  struct Case {
    uint16_t steps;
    int retraces;
  } cases[] = {{200, 200}, {3, 3}, {2, 2}, {1, 2}, {0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    PaletteData start{}, target = DistinctPalette();
    engine::SetPalette(start, false);
    const pc::Nanos from = pc.machine().Now();
    engine::FadeToPalette(target, c.steps);
    EXPECT_EQ(RetracesBetween(from, pc.machine().Now()), c.retraces);
    EXPECT_EQ(Dac(pc.pc().vga()), target);
    EXPECT_EQ(engine::CurrentPalette, target);
  }
}

TEST_F(PaletteTest, FadeStepsDownwardTruncateTowardZero) {
  PaletteData bright{}, dark{};
  SetColour(bright, 1, 63, 0, 0);
  engine::SetPalette(bright, false);
  DacRecorder recorder(pc.pc().vga());
  engine::FadeToPalette(dark, 5);  // N = 4: 63 - 63 * i / 4 toward zero
  engine::SetPalette(dark, false);  // one more retrace shows the last load
  // Each retrace shows the load made after the one before: the first shows
  // the palette from before the fade, the next its first step (the start).
  EXPECT_EQ(recorder.reds, (std::vector<int>{63, 63, 48, 32, 16, 0}));
}

TEST_F(PaletteTest, FadeEndsWithTheShadowTableOfTheTarget) {
  PaletteData target = DistinctPalette();
  SetColour(target, 200, 0, 0, 7);  // the same colour as colour 0
  engine::SetShadowLevel(100);
  engine::FadeToPalette(target, 4);
  EXPECT_EQ(engine::ShadowTable[200], 0);
  EXPECT_EQ(engine::ShadowTable[77], 77);
}

struct ShadowCase {
  const char* name;
  PaletteData palette;
  uint8_t percent;
  std::vector<std::pair<int, int>> expected;  // colour -> shadow colour
};

TEST_F(PaletteTest, ShadowLevelPrefersColoursNowhereBrighter) {
  PaletteData duplicates = DistinctPalette();
  SetColour(duplicates, 9, 4, 1, 7);  // colour 68 again
  PaletteData no_black = DistinctPalette();
  for (int i = 0; i < 256; ++i) no_black[3 * i + 2] = 20;
  SetColour(no_black, 30, 1, 1, 1);  // the colour nearest black
  // White, greys and red: 70% of white is grey 44 exactly; 70% of grey 44
  // is 30, where 29 wins over the nearer (30, 30, 31), brighter in blue;
  // 70% of grey 40 is 28, which no colour stays under: the nearest wins.
  PaletteData greys{};
  for (int i = 0; i < 256; ++i) SetColour(greys, i, 63, 0, 0);
  SetColour(greys, 0, 63, 63, 63);
  SetColour(greys, 1, 40, 40, 40);
  SetColour(greys, 2, 44, 44, 44);
  SetColour(greys, 3, 30, 30, 31);
  SetColour(greys, 4, 29, 29, 29);
  const ShadowCase cases[] = {
      {"100 on distinct colours", DistinctPalette(), 100,
       {{0, 0}, {1, 1}, {128, 128}, {255, 255}}},
      {"duplicates map to the lower", duplicates, 100, {{9, 9}, {68, 9}}},
      {"0 with black", DistinctPalette(), 0, {{0, 0}, {100, 0}, {255, 0}}},
      {"0 without black", no_black, 0, {{0, 30}, {255, 30}}},
      {"70 on greys", greys, 70, {{0, 2}, {2, 4}, {1, 4}, {4, 4}}},
  };
  for (const ShadowCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::CurrentPalette = c.palette;
    engine::SetShadowLevel(c.percent);
    EXPECT_EQ(engine::ShadowPercent, c.percent);
    for (auto [colour, shadow] : c.expected)
      EXPECT_EQ(engine::ShadowTable[colour], shadow) << "colour " << colour;
  }
}

TEST_F(PaletteTest, ShadowLevelAbove100ChangesNothing) {
  engine::CurrentPalette = DistinctPalette();
  engine::SetShadowLevel(50);
  const auto table = engine::ShadowTable;
  engine::SetShadowLevel(101);
  EXPECT_EQ(engine::EngineError, 8);
  EXPECT_EQ(engine::ShadowPercent, 50);
  EXPECT_EQ(engine::ShadowTable, table);
}

}  // namespace
}  // namespace resources_test
