// LoadPCX on arbitrary files. The first input byte picks the target (a wall
// or sprite texture in a guarded heap block, or the screen with the
// palette), the next two the position; the rest is the file. Nothing may be
// written outside a texture's block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/maze_harness.h"
#include "maze/textures.h"
#include "maze/video.h"

namespace {

using namespace maze;

constexpr uint32_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

void LoadIntoTexture(uint8_t kind, int16_t x, int16_t y) {
  const uint32_t size = TextureSize(kind, true, true);
  uint8_t* block = rt::HostPtr(rt::GetMem(size + 2 * kGuard));
  std::memset(block, kGuardByte, size + 2 * kGuard);
  SetPCXTarget(TextureSize(kind, true, false), TextureSize(kind, false, false), block + kGuard);
  LoadPCX("PIC.PCX", x, y, false);
  for (uint32_t i = 0; i < kGuard; ++i)
    maze_fuzz::Check(block[i] == kGuardByte && block[kGuard + size + i] == kGuardByte);
}

void LoadOntoScreen(int16_t x, int16_t y) {
  SetGraphicsMode();
  SetPCXTarget(320, 200, kScreen);
  LoadPCX("PIC.PCX", x, y, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  maze_fuzz::Harness& machine = maze_fuzz::Machine();
  machine.WriteFile("PIC.PCX", data + 3, size - 3);
  const uint8_t target = data[0] % 3;
  const int16_t x = int16_t(int8_t(data[1])), y = int16_t(int8_t(data[2]));
  machine.Run([&] {
    if (target == 2)
      LoadOntoScreen(int16_t(x * 3), int16_t(y * 2));
    else
      LoadIntoTexture(target, x, y);
  });
  return 0;
}
