// The program-wide options and counters, the tick count, the random
// generator and the fatal-error report.
#include "maze/program_state.h"

#include <string>

#include "platform/runtime/runtime.h"

namespace maze {

uint8_t ProcessorClass = 0;
// Starts at the limit StepSpeed enforces, so at first only the minus key changes it.
int16_t MoveSpeed = 32;
int16_t TurnSpeed = 8;
bool WallCollision = true;
bool WaitVRT = false;
bool HiddenFaceRemoval = true;
uint8_t CeilingColour = 0;
uint8_t FloorColour = 0;
uint32_t FramesDrawn = 0;
uint32_t TicksMeasured = 0;
uint32_t LastTick = 0;
bool ExitRequested = false;
TextureIdTable TextureIds = {};
uint16_t RandomOld = 0;
uint16_t RandomNew = 0;

void ProgramStateSetUp() { ProcessorClass = rt::ProcessorClass(); }

uint32_t TickCount() { return rt::TickCount(); }

void SeedRandom() {
  // Keeps the low 16 bits of the count; with RandomNew cleared too, the sequence depends on them
  // alone.
  RandomOld = static_cast<uint16_t>(TickCount());
  RandomNew = 0;
}

// The older word, rotated left by 3 and less 7, is XORed with the newer one. From 1 and 0 this
// gives (8 - 7) ^ 0 = 1, then FFF9h ^ 1 = FFF8h.
uint16_t Random16() {
  const uint16_t rotated = static_cast<uint16_t>(RandomOld << 3 | RandomOld >> 13);
  const uint16_t next = static_cast<uint16_t>((rotated - 7) ^ RandomNew);
  RandomOld = RandomNew;
  RandomNew = next;
  return next;
}

uint8_t* AllocateBlock(uint32_t size) {
  const pc::FarPtr block = rt::GetMem(size);
  // FatalError never returns, so callers need no null test.
  if (block.IsNull()) FatalError("Not enough memory!");
  return rt::HostPtr(block);
}

void FatalError(std::string_view message) {
  pc::Registers regs;
  // Set before any output, so the message shows as text even after a graphics mode.
  regs.ax = 0x0003;  // BIOS: set video mode 3, 80 x 25 colour text
  rt::Intr(0x10, regs);
  rt::WriteLn(std::string(message) + "  -->");
  rt::WriteLn("Program cannot be continued, exiting to DOS...");
  rt::Halt(1);
}

}  // namespace maze
