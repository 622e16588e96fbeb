/*
 * Detects an expanded-memory driver, tests its page mapping and reserves four 16 KiB pages for the
 * background buffer. Requests travel as register sets through interrupt 67h; mapping requests also
 * point the driver at tables in machine memory, so PlaceEmsMapTables has to run before
 * ChooseEmsBackground or any mapping. ChooseEmsBackground leaves the new pages unmapped, and
 * MapBackground brings them into the frame.
 */
#include "engine/ems.h"

#include <cstring>

#include "platform/runtime/runtime.h"

namespace engine {
namespace {

constexpr uint8_t kEmsInterrupt = 0x67;
constexpr char kDriverName[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
constexpr uint16_t kNameOffset = 10;

// The map tables in machine memory: the background's (0,0) (1,1) (2,2)
// (3,3) and the mapping test's (0,0) (0,1) (0,2) (0,3).
pc::FarPtr background_map;
pc::FarPtr test_map;
uint16_t frame_segment = 0;

// Issues interrupt 67h and records its status.
pc::Registers CallEms(pc::Registers regs) {
  rt::Intr(kEmsInterrupt, regs);
  EmsStatus = regs.ah();
  if (EmsStatus != 0) EngineError = 19;
  return regs;
}

// Function 50h takes the handle in DX, the number of pairs in CX and the table's address in DS:SI;
// four pairs fill the whole 64 KiB frame in one call.
void MapPages(uint16_t handle, pc::FarPtr table) {
  pc::Registers regs;
  regs.ax = 0x5000;
  regs.dx = handle;
  regs.cx = 4;
  regs.ds = table.segment;
  regs.si = table.offset;
  CallEms(regs);
}

// Uses only the vector's segment: a device driver's header starts at offset 0 there, with its name
// at offset 10. Reading memory first avoids issuing an interrupt that may have no driver behind
// it.
bool DriverNamePresent() {
  pc::FarPtr vector = rt::GetIntVec(kEmsInterrupt);
  for (uint16_t i = 0; i < 8; ++i)
    if (rt::PeekB(vector.segment, kNameOffset + i) != uint8_t(kDriverName[i]))
      return false;
  return true;
}

// The same byte of one page seen through all four windows.
bool WindowsAgree(uint8_t value) {
  // Windows lie 4000h bytes apart, so the byte written at 3FFFh in window 0 must reappear at
  // 7FFFh, BFFFh and FFFFh.
  return rt::PeekB(frame_segment, 0x7FFF) == value &&
         rt::PeekB(frame_segment, 0xBFFF) == value &&
         rt::PeekB(frame_segment, 0xFFFF) == value;
}

}  // namespace

void PlaceEmsMapTables(pc::FarPtr at) {
  background_map = at;
  test_map = pc::FarPtr{uint16_t(at.offset + 16), at.segment};
  for (uint16_t window = 0; window < 4; ++window) {
    rt::PokeW(at.segment, at.offset + 4 * window, window);
    rt::PokeW(at.segment, at.offset + 4 * window + 2, window);
    rt::PokeW(test_map.segment, test_map.offset + 4 * window, 0);
    rt::PokeW(test_map.segment, test_map.offset + 4 * window + 2, window);
  }
}

bool EmsPresent(uint16_t& frame) {
  EmsStatus = 0;
  if (!DriverNamePresent()) return false;
  pc::Registers regs;
  regs.ax = 0x4600;
  rt::Intr(kEmsInterrupt, regs);  // the version call's status is not kept
  // The version is in BCD, so 32h means 3.2.
  bool recent_enough = regs.al() >= 0x32;
  regs = {};
  regs.ax = 0x4100;
  regs = CallEms(regs);
  frame = regs.bx;
  return recent_enough;
}

uint16_t EmsFreePages() {
  pc::Registers regs;
  regs.ax = 0x4200;
  return CallEms(regs).bx;
}

uint16_t EmsAllocate(uint16_t pages) {
  pc::Registers regs;
  regs.ax = 0x4300;
  regs.bx = pages;
  return CallEms(regs).dx;
}

void EmsMapBackground(uint16_t handle) { MapPages(handle, background_map); }

void EmsRelease(uint16_t handle) {
  pc::Registers regs;
  regs.ax = 0x4500;
  regs.dx = handle;
  CallEms(regs);
}

bool EmsMappingWorks() {
  // With no usable driver or no free page there is nothing to test, which counts as a pass.
  if (!EmsPresent(frame_segment) || EmsFreePages() < 1) return true;
  uint16_t handle = EmsAllocate(1);
  MapPages(handle, test_map);
  rt::PokeB(frame_segment, 0x3FFF, 0x00);
  bool passed = WindowsAgree(0x00);
  // A second, opposite value keeps leftover bytes from passing by coincidence.
  rt::PokeB(frame_segment, 0x3FFF, 0xFF);
  passed = passed && WindowsAgree(0xFF);
  EmsRelease(handle);
  return passed;
}

void MapBackground() {
  if (EmsInUse) EmsMapBackground(EmsHandle);
}

uint16_t ChooseEmsBackground() {
  EmsInUse = false;
  uint16_t frame = 0;
  if (!(EmsPresent(frame) && EmsMappingWorks() && EmsFreePages() >= 4 &&
        EmsStatus == 0))
    return 0;
  EmsHandle = EmsAllocate(4);
  if (EmsStatus != 0) {
    rt::WriteLn("EMS-Allozierungsfehler!");
    EmsRelease(EmsHandle);
    return 0;
  }
  EmsInUse = true;
  return frame;
}

}  // namespace engine
