/*
 * Follows a key from a press or release on the host's side to the bytes a program reads at port
 * 60h, and on to the words interrupt 16h hands back. The raw tests put their own handler at
 * interrupt 9 and look at bytes and their times; the buffer tests leave the BIOS handler in place
 * and look at its result. Events set with At fire while RunUntil or a waiting interrupt call lets
 * machine time pass, so the expected times can be exact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/scan_key.h"
#include "tests/bios/bios_fixture.h"

namespace pc::testing {
namespace {

// The second argument of ScanBytes selects the release. A break code is the make code with bit 7
// set in the last byte, and an E0h prefix stays as it is: right Ctrl goes from E0 1D to E0 9D.
TEST(ScanBytesTest, MakeAndBreakCodesWithPrefixes) {
  struct Case {
    ScanKey key;
    std::vector<uint8_t> make, brk;
  };
  const Case cases[] = {
      {ScanKey::Escape, {0x01}, {0x81}},
      {ScanKey::A, {0x1E}, {0x9E}},
      {ScanKey::LeftCtrl, {0x1D}, {0x9D}},
      {ScanKey::RightCtrl, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {ScanKey::RightAlt, {0xE0, 0x38}, {0xE0, 0xB8}},
      {ScanKey::Up, {0xE0, 0x48}, {0xE0, 0xC8}},
      {ScanKey::Keypad8, {0x48}, {0xC8}},
      {ScanKey::KeypadEnter, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {ScanKey::KeypadDivide, {0xE0, 0x35}, {0xE0, 0xB5}},
      {ScanKey::Delete, {0xE0, 0x53}, {0xE0, 0xD3}},
      {ScanKey::F12, {0x58}, {0xD8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ScanKeyName(c.key)));
    EXPECT_EQ(ScanBytes(c.key, false), c.make);
    EXPECT_EQ(ScanBytes(c.key, true), c.brk);
    // Names must survive the round trip, since a key is also looked up by its name; lower case is
    // accepted too.
    EXPECT_EQ(ParseScanKey(ScanKeyName(c.key)), c.key);
  }
  EXPECT_EQ(ParseScanKey("pgdn"), ScanKey::PageDown);
  EXPECT_FALSE(ParseScanKey("NOSUCHKEY").has_value());
}

// A program's own keyboard handler that records every byte it reads and
// acknowledges it as the programs do (bit 7 of port 61h up and down).
class RawKeyboardTest : public BiosTest {
 protected:
  struct Byte {
    Nanos time;
    uint8_t code;
  };
  void InstallRecorder(bool acknowledge = true) {
    // Taking over the vector keeps the BIOS routine from reading port 60h first.
    Hook(0x09, [this, acknowledge](Registers&) {
      bytes.push_back({machine.Now(), machine.In8(0x60)});
      if (acknowledge) {
        uint8_t control = machine.In8(0x61);
        machine.Out8(0x61, control | 0x80);
        machine.Out8(0x61, control);
      }
      // End of interrupt for the interrupt controller. It is sent even without the acknowledge, so
      // that a missing second byte can be due to port 61h alone.
      machine.Out8(0x20, 0x20);
    });
  }
  std::vector<Byte> bytes;
};

TEST_F(RawKeyboardTest, TypematicRepeatsHeldKeyAsMakeCodes) {
  InstallRecorder();
  At(100 * kMillisecond, [&] { bios.keyboard().Press(ScanKey::Up); });
  At(1100 * kMillisecond, [&] { bios.keyboard().Release(ScanKey::Up); });
  RunUntil(2 * kSecond);
  // Press at 100 ms, repeats from 600 ms every 1/10.9 s while held:
  // 600, 691.7, 783.5, 875.2, 967.0, 1058.7 ms.
  std::vector<Nanos> make_times;
  std::vector<uint8_t> codes;
  for (const Byte& b : bytes) {
    codes.push_back(b.code);
    // Prefixes and the break code are skipped, so these are the times of the second byte of each
    // pair.
    if (b.code == 0x48) make_times.push_back(b.time);
  }
  // The press and six repeats; a seventh repeat would fall at about 1150 ms, after the release at
  // 1100 ms.
  ASSERT_EQ(make_times.size(), 7u);
  EXPECT_EQ(make_times[0], 100 * kMillisecond);
  EXPECT_EQ(make_times[1], 600 * kMillisecond);
  EXPECT_EQ(make_times[6], 600 * kMillisecond + 5 * kTypematicPeriod);
  // Seven make pairs and one break pair give 16 bytes, so the break is at 14 and 15.
  ASSERT_EQ(codes.size(), 16u);  // every code with its E0h prefix
  EXPECT_EQ(codes[14], 0xE0);
  EXPECT_EQ(codes[15], 0xC8);
}

TEST_F(RawKeyboardTest, NextByteWaitsForAcknowledge) {
  InstallRecorder(/*acknowledge=*/false);
  bios.keyboard().Press(ScanKey::A);
  bios.keyboard().Release(ScanKey::A);
  RunUntil(100 * kMillisecond);
  ASSERT_EQ(bytes.size(), 1u);
  EXPECT_EQ(bytes[0].code, 0x1E);
  EXPECT_EQ(machine.In8(0x64) & 0x01, 0);  // the byte was read
  uint8_t control = machine.In8(0x61);
  machine.Out8(0x61, control | 0x80);
  machine.Out8(0x61, control);
  // No time is run here: the port write itself brings the waiting byte in.
  ASSERT_EQ(bytes.size(), 2u);
  EXPECT_EQ(bytes[1].code, 0x9E);
}

TEST_F(RawKeyboardTest, ReleaseAllSendsBreakCodesForHeldKeys) {
  InstallRecorder();
  bios.keyboard().Press(ScanKey::LeftShift);
  bios.keyboard().Press(ScanKey::RightCtrl);
  bios.keyboard().ReleaseAll();
  bios.keyboard().Release(ScanKey::LeftShift);  // no longer held: nothing
  RunUntil(10 * kMillisecond);
  std::vector<uint8_t> codes;
  for (const Byte& b : bytes) codes.push_back(b.code);
  // The break codes come in the reverse order of the presses, right Ctrl before left Shift.
  EXPECT_EQ(codes, (std::vector<uint8_t>{0x2A, 0xE0, 0x1D, 0xE0, 0x9D, 0xAA}));
}

// Keys through the BIOS keyboard routine into the buffer, read back with
// interrupt 16h.
class BiosBufferTest : public BiosTest {
 protected:
  std::vector<uint16_t> Type(const std::vector<std::pair<ScanKey, bool>>& events) {
    for (auto [key, down] : events) {
      if (down) {
        bios.keyboard().Press(key);
      } else {
        bios.keyboard().Release(key);
      }
    }
    // Lets a case leave keys down without repeats or a held shift reaching the next case.
    bios.keyboard().ReleaseAll();
    RunUntil(machine.Now() + 10 * kMillisecond);
    // Function 01h looks without waiting and sets the zero flag on an empty buffer; function 00h
    // would wait there, so it is called only after a successful look.
    std::vector<uint16_t> words;
    while (!Call(0x16, 0x0100).zero()) words.push_back(Call(0x16, 0x0000).ax);
    return words;
  }
  static std::pair<ScanKey, bool> Down(ScanKey k) { return {k, true}; }
  static std::pair<ScanKey, bool> Up(ScanKey k) { return {k, false}; }
};

TEST_F(BiosBufferTest, AsciiAndScanPairsForTheUsLayout) {
  using K = ScanKey;
  struct Case {
    const char* what;
    std::vector<std::pair<K, bool>> events;
    std::vector<uint16_t> words;
  };
  // Each word has the scan code in the high byte and the ASCII code in the low one: 1E61h is key
  // 1Eh with 'a'. The cases share one machine, so lock states carry over: Num Lock stays on after
  // its case.
  const std::vector<Case> cases = {
      {"letter", {Down(K::A), Up(K::A)}, {0x1E61}},
      {"shifted letter and sign",
       {Down(K::LeftShift), Down(K::A), Up(K::A), Down(K::D1), Up(K::D1), Up(K::LeftShift)},
       {0x1E41, 0x0221}},
      {"ctrl letter", {Down(K::RightCtrl), Down(K::C), Up(K::C), Up(K::RightCtrl)}, {0x2E03}},
      {"alt letter", {Down(K::LeftAlt), Down(K::X), Up(K::X), Up(K::LeftAlt)}, {0x2D00}},
      {"escape enter space", {Down(K::Escape), Down(K::Enter), Down(K::Space)},
       {0x011B, 0x1C0D, 0x3920}},
      {"extended keys give ASCII 0",
       {Down(K::F1), Down(K::Up), Down(K::Right), Down(K::PageDown), Down(K::Delete)},
       {0x3B00, 0x4800, 0x4D00, 0x5100, 0x5300}},
      {"grey keys keep their ASCII", {Down(K::KeypadEnter), Down(K::KeypadDivide)},
       {0x1C0D, 0x352F}},
      {"keypad without and with num lock",
       {Down(K::Keypad8), Up(K::Keypad8), Down(K::NumLock), Up(K::NumLock),
        Down(K::Keypad8), Up(K::Keypad8), Down(K::Up), Up(K::Up)},
       {0x4800, 0x4838, 0x4800}},
      {"caps lock shifts letters only",
       {Down(K::CapsLock), Up(K::CapsLock), Down(K::B), Up(K::B), Down(K::D2), Up(K::D2)},
       {0x3042, 0x0332}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Type(c.events), c.words);
  }
}

TEST_F(BiosBufferTest, BufferHoldsFifteenKeysAndShiftFlagsAreReported) {
  // Presses at 0 to 380 ms, each held 10 ms, far too short to repeat.
  for (int i = 0; i < 20; ++i) {
    At(i * 20 * kMillisecond, [&] { bios.keyboard().Press(ScanKey::Q); });
    At(i * 20 * kMillisecond + 10 * kMillisecond,
       [&] { bios.keyboard().Release(ScanKey::Q); });
  }
  At(500 * kMillisecond, [&] { bios.keyboard().Press(ScanKey::RightShift); });
  RunUntil(600 * kMillisecond);
  EXPECT_EQ(Call(0x16, 0x0200).al() & 0x03, 0x01);  // right shift only
  // With no events, Type just releases the shift and drains the buffer.
  EXPECT_EQ(Type({}).size(), 15u);  // the five keys after the fifteenth are lost
}

TEST_F(BiosBufferTest, WaitForKeyIdlesUntilOneArrives) {
  At(300 * kMillisecond, [&] { bios.keyboard().Press(ScanKey::Z); });
  // Called with the buffer empty, so the key can arrive only if the wait itself lets machine time
  // pass.
  Registers r = Call(0x16, 0x0000);
  EXPECT_EQ(r.ax, 0x2C7A);
  EXPECT_EQ(machine.Now(), 300 * kMillisecond);
}

}  // namespace
}  // namespace pc::testing
