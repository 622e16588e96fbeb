// The maze program's options and counters, the numbers of the textures
// loaded at start-up, the timer tick count, the random generator and the
// one fatal-error report through which every failure ends the program.
#pragma once

#include <cstdint>
#include <string_view>

namespace maze {

// 0 = 8086/8088, 1 = 80286, 2 = 80386 or later (from the run time).
extern uint8_t ProcessorClass;
extern int16_t MoveSpeed;  // 1..32, default 32
extern int16_t TurnSpeed;  // 1..16, default 8
extern bool WallCollision;      // default true
extern bool WaitVRT;            // default false
extern bool HiddenFaceRemoval;  // default true
extern uint8_t CeilingColour;
extern uint8_t FloorColour;
extern uint32_t FramesDrawn;
extern uint32_t TicksMeasured;
extern uint32_t LastTick;
extern bool ExitRequested;

// The numbers of the textures loaded at start-up, by name.
struct TextureIdTable {
  uint8_t Brick0, Brick1, Marble0, Marble1, Plasma, DarkPlasma, Mandel,
      Mural, Clock, Brick2, Brick3, Logo3D, Ghost;
};
extern TextureIdTable TextureIds;

extern uint16_t RandomOld;
extern uint16_t RandomNew;

// Unit set-up, run first at program start: the processor class.
void ProgramStateSetUp();

// The BIOS tick count at 0040:006Ch, read as one 32-bit value.
uint32_t TickCount();

void SeedRandom();
uint16_t Random16();

// A block of the program's heap (8-byte granules, so records are aligned),
// as a host pointer. Fatal "Not enough memory!" when the heap cannot
// supply it.
uint8_t* AllocateBlock(uint32_t size);

// Text mode, the message with "  -->", the closing line, exit code 1.
[[noreturn]] void FatalError(std::string_view message);

}  // namespace maze
