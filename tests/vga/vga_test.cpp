#include "platform/vga/vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/vga/vga_fixture.h"

namespace pc::testing {
namespace {

// Mode 13h with a DAC in which every colour is different, so that a
// picture can be read back as colour numbers.
class GraphicsTest : public VgaFixture {
 protected:
  void SetUp() override {
    Int10(0x0013);
    machine.Out8(0x3C8, 0);
    for (int i = 0; i < 256; ++i) {
      machine.Out8(0x3C9, uint8_t(i & 63));
      machine.Out8(0x3C9, uint8_t(i >> 6));
      machine.Out8(0x3C9, 0);
    }
  }

  static int IndexAt(const Frame& frame, int x, int y) {
    uint32_t rgb = frame.pixels[size_t(y) * frame.width + x];
    int red = int((rgb >> 16) & 0xFF) >> 2, green = int((rgb >> 8) & 0xFF) >> 2;
    return red | green << 6;
  }

  void WriteLinear(uint32_t offset, uint8_t value) {
    memory().Write8(Memory::kVideoBase + offset, value);
  }
  uint8_t ReadLinear(uint32_t offset) { return memory().Read8(Memory::kVideoBase + offset); }

  static uint8_t Pattern(uint32_t linear) { return uint8_t(linear * 7 % 251 + 1); }
};

TEST_F(GraphicsTest, Mode13hIsLinearForTheCpuAndTheDisplay) {
  for (uint32_t at = 0; at < 64000; ++at) WriteLinear(at, Pattern(at));
  Frame frame = Shot();
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  for (int y = 0; y < 200; y += 7) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(IndexAt(frame, x, y), Pattern(320 * y + x)) << x << "," << y;
  }
  // Chain-4 keeps the address with bits 0-1 cleared in plane (address & 3).
  EXPECT_EQ(Plane(2)[1000], Pattern(1002));
  EXPECT_EQ(Plane(0)[1001], 0);
  EXPECT_EQ(ReadLinear(1003), Pattern(1003));
}

// After the register changes the same memory shows as planes: pixel (x, y)
// is byte 80y + x/4 of plane x mod 4, which chain-4 only wrote where that
// byte's address is a multiple of four.
TEST_F(GraphicsTest, UnchainingKeepsMemoryAndShowsItScrambled) {
  for (uint32_t at = 0; at < 64000; ++at) WriteLinear(at, Pattern(at));
  Unchain();
  Frame frame = Shot();
  for (int y = 0; y < 200; y += 3) {
    for (int x = 0; x < 320; ++x) {
      uint32_t byte = uint32_t(80 * y + x / 4);
      int expected = byte % 4 == 0 ? Pattern(byte + uint32_t(x % 4)) : 0;
      ASSERT_EQ(IndexAt(frame, x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(GraphicsTest, UnchainedWritesReachThePlanesInTheMapMask) {
  Unchain();
  struct Case {
    uint8_t map_mask;
    std::vector<int> planes;
  };
  const Case cases[] = {{0x01, {0}}, {0x04, {2}}, {0x0A, {1, 3}}, {0x0F, {0, 1, 2, 3}}};
  uint16_t offset = 0x1234;
  for (const Case& c : cases) {
    vga.ClearPlanes();
    Put(0x3C4, 0x02, c.map_mask);
    WriteLinear(offset, 0x5A);
    for (int p = 0; p < 4; ++p) {
      bool written = std::find(c.planes.begin(), c.planes.end(), p) != c.planes.end();
      EXPECT_EQ(Plane(p)[offset], written ? 0x5A : 0x00) << "mask " << int(c.map_mask) << " plane " << p;
    }
  }
  // Plane p at byte 80y + x/4 is pixel (x, y) with x mod 4 = p.
  vga.ClearPlanes();
  Put(0x3C4, 0x02, 0x04);
  WriteLinear(80 * 10 + 5, 99);
  EXPECT_EQ(IndexAt(Shot(), 4 * 5 + 2, 10), 99);
}

TEST_F(GraphicsTest, ReadMapSelectChoosesThePlaneAReadReturns) {
  Unchain();
  for (int p = 0; p < 4; ++p) Plane(p)[500] = uint8_t(0x10 + p);
  for (int p = 0; p < 4; ++p) {
    Put(0x3CE, 0x04, uint8_t(p));
    EXPECT_EQ(ReadLinear(500), 0x10 + p);
  }
}

// Write mode 1: a read loads all four latches and a write stores each
// enabled plane's latch, whatever the CPU writes.
TEST_F(GraphicsTest, WriteModeOneCopiesTheLatchesOfAllPlanes) {
  Unchain();
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 80; ++i) Plane(p)[48000 + i] = uint8_t(p * 50 + i + 1);
  }
  Put(0x3C4, 0x02, 0x0F);
  Put(0x3CE, 0x05, 0x41);
  for (int i = 0; i < 80; ++i) WriteLinear(uint32_t(16000 + i), ReadLinear(uint32_t(48000 + i)) ^ 0xFF);
  Put(0x3C4, 0x02, 0x05);  // planes 0 and 2 only
  ReadLinear(48000);
  WriteLinear(0, 0);
  Put(0x3CE, 0x05, 0x40);
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 80; ++i) ASSERT_EQ(Plane(p)[16000 + i], uint8_t(p * 50 + i + 1));
    EXPECT_EQ(Plane(p)[0], p % 2 == 0 ? Plane(p)[48000] : 0) << p;
  }
}

TEST_F(VgaFixture, EveryRegisterReadsBackAtItsDataPort) {
  struct Case {
    uint16_t index_port;
    uint8_t index;
  };
  const Case cases[] = {{0x3C4, 0x01}, {0x3C4, 0x02}, {0x3C4, 0x04}, {0x3CE, 0x04},
                        {0x3CE, 0x05}, {0x3CE, 0x06}, {0x3D4, 0x0C}, {0x3D4, 0x0D},
                        {0x3D4, 0x13}, {0x3D4, 0x14}, {0x3D4, 0x17}};
  uint8_t value = 0x21;
  for (const Case& c : cases) {
    Put(c.index_port, c.index, value);
    EXPECT_EQ(Get(c.index_port, c.index), value) << std::hex << c.index_port << " " << int(c.index);
    EXPECT_EQ(machine.In8(c.index_port), c.index);
    value = uint8_t(value + 0x11);
  }
}

TEST_F(VgaFixture, AttributeControllerFlipFlopIsResetByInputStatus) {
  machine.Out8(0x3C0, 0x11);  // leaves the flip-flop expecting data
  machine.In8(0x3DA);
  machine.Out8(0x3C0, 0x31);  // index 11h with the palette address source bit
  machine.Out8(0x3C0, 0x2A);
  EXPECT_EQ(machine.In8(0x3C0), 0x31);
  EXPECT_EQ(machine.In8(0x3C1), 0x2A);
}

// Miscellaneous output bit 0 moves the CRT controller and input status 1
// between 3Dxh and 3Bxh.
TEST_F(VgaFixture, CrtcPortsFollowMiscellaneousOutputBitZero) {
  EXPECT_EQ(machine.In8(0x3CC) & 1, 1);
  Put(0x3D4, 0x13, 0x28);
  machine.Out8(0x3C2, uint8_t(machine.In8(0x3CC) & ~1));
  EXPECT_EQ(Get(0x3B4, 0x13), 0x28);
  EXPECT_EQ(machine.In8(0x3D5), 0xFF);
  EXPECT_NE(machine.In8(0x3BA) & 0xF6, 0xF6);  // status answers here now
  EXPECT_EQ(machine.In8(0x3DA), 0xFF);
}

TEST_F(VgaFixture, DacIndexAdvancesAfterEachBlueForWritesAndReads) {
  machine.Out8(0x3C8, 254);
  const uint8_t written[] = {1, 2, 3, 4, 5, 6, 0x7F, 8, 9};  // 254, 255, 0
  for (uint8_t v : written) machine.Out8(0x3C9, v);
  EXPECT_EQ(machine.In8(0x3C8), 1);
  EXPECT_EQ(vga.DacColour(255).red, 4);
  EXPECT_EQ(vga.DacColour(0).red, 0x3F);  // six bits kept
  machine.Out8(0x3C7, 254);
  const uint8_t expected[] = {1, 2, 3, 4, 5, 6, 0x3F, 8, 9};
  for (uint8_t v : expected) EXPECT_EQ(machine.In8(0x3C9), v);
}

// ---- Timing -----------------------------------------------------------------

constexpr double kLineNanos = 800.0 * 1e9 / 25'175'000;
constexpr double kFrameNanos = 449 * kLineNanos;

class StatusTest : public VgaFixture {
 protected:
  uint8_t Status() { return machine.In8(0x3DA); }
  void WaitWhile(uint8_t bit, bool set) {
    while (((Status() & bit) != 0) == set) {
    }
  }
};

TEST_F(StatusTest, PollingForRetraceEndsAtItsStartAndRetraceLastsTwoLines) {
  machine.clock().WaitUntil(5 * kMillisecond);
  WaitWhile(Vga::kStatusRetrace, true);
  WaitWhile(Vga::kStatusRetrace, false);
  Nanos start = machine.Now();
  EXPECT_EQ(start, Vga::NextRetraceStart(5 * kMillisecond));
  EXPECT_EQ(Vga::StatusAt(start), Vga::kStatusRetrace | Vga::kStatusBlanking);
  WaitWhile(Vga::kStatusRetrace, true);
  EXPECT_NEAR(double(machine.Now() - start), 2 * kLineNanos, 1.0);
  WaitWhile(Vga::kStatusRetrace, false);
  EXPECT_NEAR(double(machine.Now() - start), kFrameNanos, 1.0);
  EXPECT_NEAR(1e9 / kFrameNanos, 70.09, 0.01);
}

// Bit 0 is set in each line's horizontal blanking (the last 160 of 800
// dots) and through the whole vertical blanking (lines 400..448).
TEST_F(StatusTest, BlankingBitComesOncePerLineAndStaysOnThroughVerticalBlanking) {
  WaitWhile(Vga::kStatusRetrace, false);
  WaitWhile(Vga::kStatusBlanking, true);  // first picture line begins
  Nanos frame_start = machine.Now();
  int rises = 0;
  Nanos first_rise = 0, longest_blank = 0, blank_start = 0;
  bool blank = false;
  while (machine.Now() < frame_start + Nanos(kFrameNanos) - 100) {
    bool now_blank = Status() & Vga::kStatusBlanking;
    if (now_blank && !blank) {
      if (++rises == 1) first_rise = machine.Now();
      blank_start = machine.Now();
    }
    if (!now_blank && blank) longest_blank = std::max(longest_blank, machine.Now() - blank_start);
    blank = now_blank;
  }
  longest_blank = std::max(longest_blank, machine.Now() - blank_start);
  EXPECT_EQ(rises, 400);
  EXPECT_NEAR(double(first_rise - frame_start), 640 * kLineNanos / 800, 1.0);
  EXPECT_NEAR(double(longest_blank), (49 + 0.2) * kLineNanos, 100.0);
}

TEST_F(StatusTest, ReadsAtAFixedTimeDoNotPassTimeUntilTheyRepeat) {
  machine.clock().WaitUntil(1 * kMillisecond);
  Status();
  EXPECT_EQ(machine.Now(), 1 * kMillisecond);
  Status();
  EXPECT_EQ(machine.Now(), Vga::NextStatusChange(1 * kMillisecond));
}

// ---- Start address and frames -------------------------------------------------

class FrameRecorder final : public FrameSink {
 public:
  void OnFrame(const Frame& frame) override { frames.push_back(frame); }
  std::vector<Frame> frames;
};

TEST_F(GraphicsTest, StartAddressIsTakenAtTheNextRetrace) {
  Unchain();
  Put(0x3C4, 0x02, 0x0F);
  for (uint32_t i = 0; i < 16000; ++i) WriteLinear(16000 + i, 7);
  PassRetrace();
  SetStart(16000);
  EXPECT_EQ(IndexAt(Shot(), 100, 100), 0);
  machine.clock().WaitUntil(Vga::NextRetraceStart(machine.Now()) - 1);
  machine.Poll();
  EXPECT_EQ(IndexAt(Shot(), 100, 100), 0);
  PassRetrace();
  EXPECT_EQ(IndexAt(Shot(), 100, 100), 7);
  EXPECT_EQ(IndexAt(Shot(), 319, 199), 7);
}

TEST_F(GraphicsTest, FramesGoToTheSinkAtEachRetraceStart) {
  EXPECT_EQ(vga.NextEvent(machine.Now()), kNever);
  FrameRecorder recorder;
  vga.SetFrameSink(&recorder);
  Nanos first = Vga::NextRetraceStart(machine.Now());
  EXPECT_EQ(vga.NextEvent(machine.Now()), first);
  WriteLinear(0, 42);
  machine.Idle();
  machine.Idle();
  ASSERT_EQ(recorder.frames.size(), 2u);
  EXPECT_EQ(recorder.frames[0].time, first);
  EXPECT_EQ(recorder.frames[1].time, Vga::NextRetraceStart(first));
  EXPECT_EQ(IndexAt(recorder.frames[1], 0, 0), 42);
  vga.SetFrameSink(nullptr);
}

// On a real clock a picture that stays as delivered asks for no retrace
// events (the program's thread may sleep through them); any change to it,
// in memory or the DAC, asks for the next retrace again.
TEST(RealClockFrames, AStillPictureNeedsNoRetraceUntilItChanges) {
  Machine machine{std::make_unique<RealClock>()};
  Vga vga{machine};
  VideoBios bios{machine, vga};
  Registers r;
  r.ax = 0x0013;
  machine.Interrupt(0x10, r);
  FrameRecorder recorder;
  vga.SetFrameSink(&recorder);
  auto deliver_next_frame = [&] {
    machine.clock().WaitUntil(Vga::NextRetraceStart(machine.Now()));
    machine.Poll();
  };
  EXPECT_NE(vga.NextEvent(machine.Now()), kNever);
  deliver_next_frame();
  ASSERT_FALSE(recorder.frames.empty());
  EXPECT_EQ(vga.NextEvent(machine.Now()), kNever);

  vga.planes()[0] = 9;
  EXPECT_NE(vga.NextEvent(machine.Now()), kNever);
  deliver_next_frame();
  EXPECT_NE(recorder.frames.back().pixels[0], recorder.frames.front().pixels[0]);
  EXPECT_EQ(vga.NextEvent(machine.Now()), kNever);

  vga.SetDacColour(9, {1, 2, 3});
  EXPECT_NE(vga.NextEvent(machine.Now()), kNever);
  vga.SetFrameSink(nullptr);
}

// Each row shows memory as it was when the beam reached it: a row drawn
// after the retrace but before the beam gets there shows in the same frame;
// a row the beam has passed shows only in the next one.
TEST_F(GraphicsTest, RowsShowMemoryAsTheBeamReachesThem) {
  FrameRecorder recorder;
  vga.SetFrameSink(&recorder);
  Nanos retrace = Vga::NextRetraceStart(machine.Now());
  machine.clock().WaitUntil(retrace);
  machine.Poll();
  // Half a frame after the retrace the beam is near row 100 of the next one.
  machine.clock().WaitUntil(retrace + 8 * kMillisecond);
  machine.Poll();
  WriteLinear(320 * 10, 11);   // row 10: already scanned
  WriteLinear(320 * 190, 22);  // row 190: still ahead of the beam
  machine.clock().WaitUntil(Vga::NextRetraceStart(machine.Now()));
  machine.Poll();
  ASSERT_EQ(recorder.frames.size(), 2u);
  EXPECT_EQ(IndexAt(recorder.frames[1], 0, 10), 0);
  EXPECT_EQ(IndexAt(recorder.frames[1], 0, 190), 22);
  machine.clock().WaitUntil(Vga::NextRetraceStart(machine.Now()));
  machine.Poll();
  ASSERT_EQ(recorder.frames.size(), 3u);
  EXPECT_EQ(IndexAt(recorder.frames[2], 0, 10), 11);
  vga.SetFrameSink(nullptr);
}

// A frame keeps its generation while nothing it shows changes, and gets a
// new one with any change the picture can show; either way it equals a
// fresh scan of the whole picture.
TEST_F(GraphicsTest, FrameGenerationMovesExactlyWhenThePictureMayChange) {
  struct Case {
    const char* what;
    std::function<void()> act;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, false},
      {"a DAC colour", [this] { vga.SetDacColour(0, {1, 2, 3}); }, true},
      {"the same DAC colour again",
       [this] {
         machine.Out8(0x3C8, 9);
         for (uint8_t c : {uint8_t(9), uint8_t(0), uint8_t(0)}) machine.Out8(0x3C9, c);
       },
       false},
      {"a pixel through the window", [this] { WriteLinear(320 * 150 + 7, 5); },
       true},
      {"a pixel through the planes handed to a program",
       [this] { machine.VideoPlanes()[2 * Vga::kPlaneSize + 320 * 40] = 6; }, true},
      {"the map mask", [this] { Put(0x3C4, 0x02, 0x03); }, false},
      {"the start address", [this] { SetStart(80); }, true},
      {"the pel mask", [this] { machine.Out8(0x3C6, 0x7F); }, true},
      {"the offset register", [this] { Put(0x3D4, 0x13, 0x30); }, true},
      {"screen off", [this] { Modify(0x3C4, 0x01, 0xFF, 0x20); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    FrameRecorder recorder;
    vga.SetFrameSink(&recorder);
    for (uint32_t i = 0; i < 64000; i += 97) WriteLinear(i, Pattern(i));
    PassRetrace();
    PassRetrace();
    c.act();
    // A new start address is shown from the frame after the next retrace.
    for (int i = 0; i < 3; ++i) PassRetrace();
    vga.SetFrameSink(nullptr);
    ASSERT_EQ(recorder.frames.size(), 5u);
    const Frame &before = recorder.frames[1], &after = recorder.frames[4];
    EXPECT_EQ(after.generation != before.generation, c.changes);
    EXPECT_EQ(recorder.frames[3].generation, after.generation);
    EXPECT_EQ(after.pixels, Shot().pixels);
    EXPECT_EQ(after.border, Shot().border);
  }
}

TEST_F(VgaFixture, TextFramesChangeWithTextMemoryAndKeepTheirGenerationOtherwise) {
  Int10(0x0003);
  Int10(0x0100, 0, 0x2000);  // no cursor: nothing blinks
  FrameRecorder recorder;
  vga.SetFrameSink(&recorder);
  PassRetrace();
  PassRetrace();
  for (int i = 0; i < 40; ++i) PassRetrace();
  memory().Write8(Vga::kTextMemory + 2 * 81, 'A');
  PassRetrace();
  vga.SetFrameSink(nullptr);
  const auto& f = recorder.frames;
  ASSERT_EQ(f.size(), 43u);
  EXPECT_EQ(f[41].generation, f[1].generation);
  EXPECT_EQ(f[41].pixels, f[1].pixels);
  EXPECT_NE(f[42].generation, f[41].generation);
  EXPECT_EQ(f[42].pixels, Shot().pixels);
  EXPECT_NE(f[42].pixels, f[41].pixels);
}

TEST_F(GraphicsTest, ScreenOffBlanksThePicture) {
  WriteLinear(0, 42);
  Modify(0x3C4, 0x01, 0xFF, 0x20);
  EXPECT_EQ(Shot().pixels[0], 0xFF000000u);
  Modify(0x3C4, 0x01, 0xDF, 0x00);
  EXPECT_EQ(IndexAt(Shot(), 0, 0), 42);
}

// The CRT controller's addressing as it is defined, a pixel at a time:
// pixel x of row y is byte `address` of plane x mod 4, where the character
// clock ma = start + y x 2 x offset + x / 4 (16 bits) becomes the address
// by its mode: byte ma, word ma x 2 with bit 13 or 15 in bit 0,
// doubleword ma x 4 with bits 14-15 in bits 0-1.
enum class Addressing { kByte, kWord13, kWord15, kDoubleword };

uint16_t DefinedAddress(Addressing mode, uint16_t ma) {
  switch (mode) {
    case Addressing::kByte: return ma;
    case Addressing::kWord13: return uint16_t(ma << 1 | ((ma >> 13) & 1));
    case Addressing::kWord15: return uint16_t(ma << 1 | ((ma >> 15) & 1));
    case Addressing::kDoubleword: return uint16_t(ma << 2 | ((ma >> 14) & 3));
  }
  return 0;
}

// Every picture the CRT controller can address comes out as its definition
// says: the direct row loops (whichever this processor runs), the rows that
// wrap at the end of the planes and the word mode's general path alike.
TEST_F(GraphicsTest, ScanOutFollowsTheAddressingForEveryStartPitchAndMode) {
  struct Case {
    Addressing mode;
    uint16_t start;
    uint8_t offset;  // CRT controller 13h: the pitch in units of 2 clocks
    bool screen_off;
  };
  const Case cases[] = {
      {Addressing::kDoubleword, 0, 40, false},       // mode 13h
      {Addressing::kDoubleword, 1, 40, false},       // odd start
      {Addressing::kDoubleword, 0x3FB0, 40, false},  // row 0 ends at the last clock
      {Addressing::kDoubleword, 0x3F00, 41, false},  // later rows wrap, some inside a row
      {Addressing::kDoubleword, 0x1234, 0, false},   // every row the same
      {Addressing::kDoubleword, 0xFF00, 255, false},  // start beyond 16 K clocks
      {Addressing::kByte, 0, 40, false},             // unchained page 0
      {Addressing::kByte, 48000, 40, false},         // the last page
      {Addressing::kByte, 0xFFB0, 40, false},        // row 0 ends at the last byte
      {Addressing::kByte, 0xFFD1, 40, false},        // row 0 wraps to address 0
      {Addressing::kByte, 3, 84, false},             // a wide virtual screen
      {Addressing::kByte, 0x8000, 255, false},       // rows wrap 16-bit
      {Addressing::kWord13, 0x1FE0, 40, false},
      {Addressing::kWord15, 0x7FE0, 40, false},
      {Addressing::kWord15, 0xFFF0, 40, false},
      {Addressing::kByte, 0, 40, true},
      {Addressing::kDoubleword, 0, 40, true},
  };
  for (int p = 0; p < 4; ++p) {
    for (uint32_t i = 0; i < Vga::kPlaneSize; ++i) Plane(p)[i] = uint8_t((i * 2654435761u) >> 11 ^ p * 85);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " start " << c.start
                                      << " offset " << int(c.offset) << " off " << c.screen_off);
    bool doubleword = c.mode == Addressing::kDoubleword;
    Put(0x3D4, 0x14, doubleword ? 0x40 : 0x00);
    uint8_t mode_control = c.mode == Addressing::kByte ? 0xE3 : c.mode == Addressing::kWord13 ? 0x83 : 0xA3;
    Put(0x3D4, 0x17, mode_control);
    Put(0x3D4, 0x13, c.offset);
    Put(0x3C4, 0x01, c.screen_off ? 0x21 : 0x01);
    SetStart(c.start);
    PassRetrace();
    Frame frame = Shot();
    ASSERT_EQ(frame.pixels.size(), size_t(320 * 200));
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        uint16_t ma = uint16_t(c.start + y * 2 * c.offset + x / 4);
        uint32_t expected = c.screen_off ? 0xFF000000u
                                         : DacRgb(Plane(x % 4)[DefinedAddress(c.mode, ma)]);
        ASSERT_EQ(frame.pixels[size_t(y) * 320 + x], expected) << x << "," << y;
      }
    }
  }
}

TEST_F(GraphicsTest, PelMaskAppliesToEveryPixel) {
  WriteLinear(0, 0x3F);
  machine.Out8(0x3C6, 0x0F);
  EXPECT_EQ(IndexAt(Shot(), 0, 0), 0x0F);
}

}  // namespace
}  // namespace pc::testing
