#include "engine/video.h"

#include <algorithm>

#include "platform/runtime/runtime.h"

namespace engine {

constexpr uint32_t kPlaneSize = 0x10000;

ScreenRect ClippedWindow() {
  return {std::max<int>(WinX1, 0), std::max<int>(WinY1, 0),
          std::min<int>(WinX2, 319), std::min<int>(WinY2, 199)};
}

bool PlanesAvailable() { return rt::Machine().VideoPlanes() != nullptr; }

uint8_t* PagePlane(uint16_t page, int plane) {
  return rt::Machine().VideoPlanes() + plane * kPlaneSize +
         std::min<uint32_t>(PageOffset[page & 3], kPlaneSize - 16384);
}

void WriteStartAddress(uint16_t offset) {
  rt::OutPort(CrtcPort, 0x0D);
  rt::OutPort(CrtcPort + 1, offset & 0xFF);
  rt::OutPort(CrtcPort, 0x0C);
  rt::OutPort(CrtcPort + 1, offset >> 8);
}

// A read of the status port is itself a wait: the adapter lets machine
// time run on to the status bits' next change. Should a run of reads ever
// not get there, the loop idles the machine like any other busy wait.
void WaitForStatus(uint8_t mask, bool set) {
  constexpr int kReadsBeforeIdling = 4096;
  for (int reads = 1; ((rt::InPort(StatusPort) & mask) != 0) != set; ++reads)
    if (reads >= kReadsBeforeIdling) rt::Idle();
}

}  // namespace engine
