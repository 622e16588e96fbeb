// A headless machine with the adapter and its BIOS, and the port sequences
// the programs use on them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"
#include "platform/vga/video_bios.h"

namespace pc::testing {

class VgaFixture : public ::testing::Test {
 protected:
  Machine machine{std::make_unique<VirtualClock>()};
  Vga vga{machine};
  VideoBios bios{machine, vga};

  Registers Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    machine.Interrupt(0x10, r);
    return r;
  }

  // Index and data in one 16-bit write, as the programs do.
  void Put(uint16_t index_port, uint8_t index, uint8_t value) {
    machine.Out16(index_port, uint16_t(value << 8 | index));
  }
  uint8_t Get(uint16_t index_port, uint8_t index) {
    machine.Out8(index_port, index);
    return machine.In8(uint16_t(index_port + 1));
  }
  void Modify(uint16_t index_port, uint8_t index, uint8_t and_mask, uint8_t or_mask) {
    uint8_t value = Get(index_port, index);
    machine.Out8(uint16_t(index_port + 1), uint8_t((value & and_mask) | or_mask));
  }

  // The five read-modify-write changes that turn mode 13h into the
  // unchained four-page layout, memory left as it is.
  void Unchain() {
    Modify(0x3C4, 0x04, 0xF7, 0x04);
    Modify(0x3CE, 0x05, 0xEF, 0x00);
    Modify(0x3CE, 0x06, 0xFD, 0x00);
    Modify(0x3D4, 0x14, 0xBF, 0x00);
    Modify(0x3D4, 0x17, 0xFF, 0x40);
  }

  void SetStart(uint16_t offset) {
    Put(0x3D4, 0x0D, uint8_t(offset & 0xFF));
    Put(0x3D4, 0x0C, uint8_t(offset >> 8));
  }

  // Lets machine time pass to just after the next retrace start and brings
  // the devices up to it.
  void PassRetrace() {
    machine.clock().WaitUntil(Vga::NextRetraceStart(machine.Now()));
    machine.Poll();
  }

  uint32_t DacRgb(uint8_t index) {
    Vga::Colour c = vga.DacColour(index);
    auto s = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
    return 0xFF000000u | s(c.red) << 16 | s(c.green) << 8 | s(c.blue);
  }

  Frame Shot() {
    Frame frame;
    vga.ScanOut(frame);
    return frame;
  }

  uint8_t* Plane(int p) { return vga.planes() + p * Vga::kPlaneSize; }
  Memory& memory() { return machine.memory(); }
};

}  // namespace pc::testing
