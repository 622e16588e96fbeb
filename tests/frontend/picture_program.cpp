// TPICTURE.EXE: a known picture for the front-end tests. Mode 13h with
// four quadrants in red, green, blue and white, a 1 kHz beep of 100 ms,
// then it waits until a key is pressed (Q ends it) and returns to text mode.
#include "platform/runtime/runtime.h"

namespace {

void Main() {
  pc::Registers r;
  r.ax = 0x13;
  rt::Intr(0x10, r);
  const uint8_t colours[5][3] = {{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}};
  rt::OutPort(0x3C8, 0);
  for (const auto& c : colours) {
    for (uint8_t component : c) rt::OutPort(0x3C9, component);
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      rt::PokeB(0xA000, uint16_t(y * 320 + x), uint8_t(1 + (x >= 160) + 2 * (y >= 100)));
    }
  }
  rt::Sound(1000);
  rt::Delay(100);
  rt::NoSound();
  while (true) {
    while (!rt::KeyPressed()) rt::Idle();
    char key = rt::ReadKey();
    if (key == 'q' || key == 'Q') break;
  }
  r.ax = 0x03;
  rt::Intr(0x10, r);
  rt::WriteLn("TPICTURE done");
}

}  // namespace

PC_PROGRAM(0x0100, Main)
