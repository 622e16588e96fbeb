/*
 * Calls an expanded memory driver through interrupt 67h, as a DOS program would, and checks the
 * status in AH and the bytes that appear in the page frame. A test allocates logical pages under a
 * handle, maps them into the four 16 KiB windows of the frame, and then reads or writes the frame
 * through ordinary memory access. The fixture starts with a default driver; Restart replaces it
 * with one of another size or with one that misbehaves on purpose.
 */
#include "platform/drivers/ems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>

namespace pc {
namespace {

// Linear address of segment D000h. Window n starts n * 0x4000 bytes further on, so the last one
// begins at 0xDC000.
constexpr uint32_t kFrame = 0xD0000;
constexpr uint16_t kTableSegment = 0x2000;

class EmsTest : public ::testing::Test {
 protected:
  EmsTest() { ems.emplace(machine, EmsConfig{}); }
  // Destroys the old driver before building the next one on the same machine; handles taken
  // earlier must not be used afterwards.
  void Restart(EmsConfig config) {
    ems.reset();
    ems.emplace(machine, config);
  }

  // AH is the function and AL its subfunction or, for 44h, the window. Call(0x4402, 1, handle)
  // maps logical page 1 into window 2.
  Registers Call(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    machine.Interrupt(0x67, r);
    return r;
  }
  uint16_t Allocate(uint16_t pages) {
    Registers r = Call(0x4300, pages);
    // An ASSERT needs a function returning void, so a failure here is recorded and the test goes
    // on with whatever DX holds.
    EXPECT_EQ(r.ah(), 0);
    return r.dx;
  }
  // Function 50h with the (logical, physical) pairs placed at 2000:0000.
  Registers MapSeveral(uint16_t handle, uint8_t subfunction,
                       std::initializer_list<std::pair<uint16_t, uint16_t>> map) {
    // A pair takes four bytes, the logical page first and the window two bytes later, so the
    // second pair starts at 2000:0004. Every call writes from offset 0 again, and CX tells the
    // driver how many pairs count.
    uint16_t offset = 0;
    for (auto [logical, physical] : map) {
      machine.memory().Write16(MakeFarPtr(kTableSegment, offset), logical);
      machine.memory().Write16(MakeFarPtr(kTableSegment, offset + 2), physical);
      offset += 4;
    }
    Registers r;
    r.ax = uint16_t(0x5000 | subfunction);
    r.dx = handle;
    r.cx = uint16_t(map.size());
    r.ds = kTableSegment;
    r.si = 0;
    machine.Interrupt(0x67, r);
    return r;
  }
  uint8_t FrameByte(uint32_t offset) { return machine.memory().Read8(kFrame + offset); }
  void SetFrameByte(uint32_t offset, uint8_t v) { machine.memory().Write8(kFrame + offset, v); }

  // The engine's test: one logical page seen through all four windows.
  bool SamePageInAllWindows() {
    // Writes the last byte of window 0 and looks for it at the end of the other three. Two values
    // are needed because an unrelated page may already hold one of them by chance. The byte is
    // overwritten in the process.
    for (uint8_t value : {0x00, 0xFF}) {
      SetFrameByte(0x3FFF, value);
      for (uint32_t at : {0x7FFF, 0xBFFF, 0xFFFF}) {
        if (FrameByte(at) != value) return false;
      }
    }
    return true;
  }

  // Declared before the driver, so it is destroyed after it and the driver's reference stays
  // valid.
  Machine machine{std::make_unique<VirtualClock>()};
  std::optional<Ems> ems;
};

std::string NameAtVectorSegment(Machine& machine) {
  // The ninth byte stays zero and ends the string after the eight name characters.
  char name[9] = {};
  uint16_t segment = machine.Vector(0x67).segment;
  // A DOS device header has its name at offset 10. Programs look for it in the segment of the
  // interrupt vector and ignore the vector's offset.
  machine.memory().CopyOut(name, (uint32_t{segment} << 4) + 10, 8);
  return name;
}

TEST_F(EmsTest, PresentDriverIdentifiesItselfAsEnginesTestExpects) {
  EXPECT_EQ(NameAtVectorSegment(machine), "EMMXXXX0");
  EXPECT_EQ(machine.Vector(0x67).segment, 0x0100);
  EXPECT_EQ(Call(0x4000).ah(), 0);
  Registers version = Call(0x4600);
  EXPECT_EQ(version.ah(), 0);
  EXPECT_EQ(version.al(), 0x40);
  Registers frame = Call(0x4100);
  EXPECT_EQ(frame.ah(), 0);
  EXPECT_EQ(frame.bx, 0xD000);
  Registers counts = Call(0x4200);
  // BX is the number of free pages and DX the total; they are equal while nothing is allocated.
  EXPECT_EQ(counts.bx, 64);
  EXPECT_EQ(counts.dx, 64);
}

TEST(EmsAbsentTest, VectorSegmentHoldsNoNameAndCallsAreHarmless) {
  Machine machine{std::make_unique<VirtualClock>()};
  // Built without the fixture, which would already have installed a working driver.
  Ems ems(machine, {EmsConfig::Mode::kAbsent, 64});
  EXPECT_NE(NameAtVectorSegment(machine), "EMMXXXX0");
  Registers r;
  r.ax = 0x4600;
  machine.Interrupt(0x67, r);
  // The interrupt must still return to its caller. AH keeps 46h, which is not the zero of a
  // successful call.
  EXPECT_EQ(r.ax, 0x4600);
}

TEST_F(EmsTest, AllocationAndReleaseKeepTheCounts) {
  uint16_t a = Allocate(20);
  uint16_t b = Allocate(4);
  EXPECT_NE(a, b);
  EXPECT_NE(a, 0);
  // 64 pages less 20 and 4 leave 40; releasing the 20 brings the count to 60.
  EXPECT_EQ(Call(0x4200).bx, 40);
  EXPECT_EQ(Call(0x4500, 0, a).ah(), 0);
  EXPECT_EQ(Call(0x4200).bx, 60);
  EXPECT_EQ(Call(0x4500, 0, a).ah(), 0x83) << "a released handle is invalid";
}

TEST_F(EmsTest, AllocationErrorsFollowLim) {
  struct Case {
    uint16_t pages;
    uint8_t status;
  };
  Allocate(60);
  // With 60 of 64 pages taken, zero pages is an error of its own, 65 exceeds the total, and 5 fits
  // the total but not the 4 still free. DX goes in as 1234h to show that a failed call leaves it
  // alone.
  for (Case c : {Case{0, 0x89}, Case{65, 0x87}, Case{5, 0x88}}) {
    Registers r = Call(0x4300, c.pages, 0x1234);
    EXPECT_EQ(r.ah(), c.status) << c.pages << " pages";
    EXPECT_EQ(r.dx, 0x1234) << "no handle on failure";
  }
  EXPECT_EQ(Call(0x4200).bx, 4);
}

TEST_F(EmsTest, HandlesRunOut) {
  // Enough pages that the handles run out first; otherwise the last call would report a lack of
  // pages. The loop starts at 1 and so takes kHandles - 1 handles.
  Restart({EmsConfig::Mode::kPresent, 300});
  for (int i = 1; i < Ems::kHandles; ++i) Allocate(1);
  EXPECT_EQ(Call(0x4300, 1).ah(), 0x85);
}

TEST_F(EmsTest, OneLogicalPageShowsInEveryWindowItIsMappedTo) {
  uint16_t handle = Allocate(1);
  ASSERT_EQ(MapSeveral(handle, 0, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}).ah(), 0);
  EXPECT_TRUE(SamePageInAllWindows());
}

TEST_F(EmsTest, PagesKeepTheirContentWhereverTheyAreMapped) {
  uint16_t handle = Allocate(4);
  ASSERT_EQ(MapSeveral(handle, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}).ah(), 0);
  // Marks page n with 10h + n at byte 7, out of the way of the same-page check, which writes to
  // the last byte of a window.
  for (int page = 0; page < 4; ++page) SetFrameByte(page * 0x4000 + 7, uint8_t(0x10 + page));
  EXPECT_FALSE(SamePageInAllWindows());

  // Reverse the order through the segment form of function 50h and single
  // mappings: each window now shows another page, with its bytes.
  ASSERT_EQ(MapSeveral(handle, 1, {{3, 0xD000}, {2, 0xD400}}).ah(), 0);
  ASSERT_EQ(Call(0x4402, 1, handle).ah(), 0);
  ASSERT_EQ(Call(0x4403, 0, handle).ah(), 0);
  for (int window = 0; window < 4; ++window) {
    // Window 0 now shows page 3 and its mark 13h, window 3 shows page 0 and its mark 10h.
    EXPECT_EQ(FrameByte(window * 0x4000 + 7), 0x13 - window) << "window " << window;
  }
}

TEST_F(EmsTest, UnmappedOrReleasedPagesLeaveTheWindow) {
  uint16_t handle = Allocate(2);
  ASSERT_EQ(Call(0x4400, 0, handle).ah(), 0);
  ASSERT_EQ(Call(0x4401, 1, handle).ah(), 0);
  SetFrameByte(0x0010, 0xAA);
  SetFrameByte(0x4010, 0xBB);

  // Logical page FFFFh unmaps the window, which then reads as zero.
  ASSERT_EQ(Call(0x4400, 0xFFFF, handle).ah(), 0);
  EXPECT_EQ(FrameByte(0x0010), 0);
  // Page 1 is still mapped in window 1 here; the release succeeds and has to clear that window
  // too.
  ASSERT_EQ(Call(0x4500, 0, handle).ah(), 0);
  EXPECT_EQ(FrameByte(0x4010), 0) << "a freed page stays out of sight";
}

TEST_F(EmsTest, BadMappingRequestsReportAndChangeNothing) {
  uint16_t handle = Allocate(2);
  ASSERT_EQ(Call(0x4400, 1, handle).ah(), 0);
  SetFrameByte(0x0020, 0x5A);
  struct Case {
    const char* what;
    Registers result;
    uint8_t status;
  };
  // The calls run in order while the table is being built, so every request has been made before
  // the first status is checked.
  Case cases[] = {
      {"44h unknown handle", Call(0x4400, 0, 77), 0x83},
      {"44h logical page 2 of 2", Call(0x4400, 2, handle), 0x8A},
      {"44h physical page 4", Call(0x4404, 0, handle), 0x8B},
      {"50h second pair bad", MapSeveral(handle, 0, {{0, 0}, {5, 1}}), 0x8A},
      {"50h window segment not in frame", MapSeveral(handle, 1, {{0, 0xD100}}), 0x8B},
      {"50h five pairs", MapSeveral(handle, 0, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 0}}), 0x8B},
      {"50h subfunction 02h", MapSeveral(handle, 2, {{0, 0}}), 0x8F},
      {"50h unknown handle", MapSeveral(99, 0, {{0, 0}}), 0x83},
      {"45h unknown handle", Call(0x4500, 0, 200), 0x83},
      {"function 60h", Call(0x6000), 0x84},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result.ah(), c.status) << c.what;
  // The request with a bad second pair begins with a valid one that would put page 0 here, so the
  // byte survives only if the whole list is checked before any window changes.
  EXPECT_EQ(FrameByte(0x0020), 0x5A) << "window 0 still shows logical page 1";
}

TEST_F(EmsTest, FailingAllocationRefusesMultiPageRequests) {
  Restart({EmsConfig::Mode::kAllocationFails, 20});
  EXPECT_EQ(Call(0x4200).bx, 20);
  // Refused although 20 pages are free, whereas a single page is still granted.
  EXPECT_EQ(Call(0x4300, 4).ah(), 0x87);
  uint16_t handle = Allocate(1);
  ASSERT_EQ(MapSeveral(handle, 0, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}).ah(), 0);
  EXPECT_TRUE(SamePageInAllWindows()) << "the one-page mapping test passes";
}

TEST_F(EmsTest, DriverMappingOnlyTheFirstPairFailsTheMappingTest) {
  Restart({EmsConfig::Mode::kMapsFirstPairOnly, 20});
  uint16_t handle = Allocate(1);
  // The status reports success even though three pairs were not carried out, so the difference
  // shows only in the frame's bytes.
  EXPECT_EQ(MapSeveral(handle, 0, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}).ah(), 0);
  EXPECT_FALSE(SamePageInAllWindows());
}

}  // namespace
}  // namespace pc
