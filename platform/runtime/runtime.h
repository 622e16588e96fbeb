// The run time every program of this machine links in: the program-side
// library in the manner of a 1990s DOS compiler's system unit. It reaches the
// machine only through ProgramServices (ports, interrupts, memory, idle) and
// the DOS and BIOS interrupts; everything here is module-level state, one
// instance per loaded program.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/machine/program_services.h"
#include "platform/machine/registers.h"

namespace rt {

// ---- Binding and program start --------------------------------------------

// Binds the run time to the machine and to the program's prefix segment.
// The program entry does this; tests that drive units directly call it with
// a memory block they own (see tests/ for the fixture).
void Bind(pc::ProgramServices* services, uint16_t psp_segment);
pc::ProgramServices& Machine();
uint16_t PspSegment();

// Runs a program: binds, runs the unit initialisations in order, then
// `main`; afterwards (and on every other way out: Halt, RunError, a machine
// stop request) runs the exit procedures in reverse order of linking.
// Returns the exit code.
using UnitInit = void (*)();
int RunProgram(pc::ProgramServices* services, uint16_t psp_segment,
               std::initializer_list<UnitInit> unit_inits, void (*main)());

// Runs `body` as a program's main part runs: a Halt, RunError, machine
// fault or stop request inside it ends it with its exit code, and then the
// exit procedures run. RunProgram does this after binding; in-process tests
// use it to drive units as a program would.
int RunAsProgram(const std::function<void()>& body);

// Defines the two exported symbols that make a shared object a program file.
#define PC_PROGRAM(image_paragraphs, main_function, ...)                     \
  extern "C" __attribute__((visibility("default")))                          \
  const pc::ProgramInfo PcProgramInfo = {"PCPROG1", image_paragraphs};       \
  extern "C" __attribute__((visibility("default"))) int PcProgramEntry(      \
      pc::ProgramServices* services, uint16_t psp_segment) {                 \
    return rt::RunProgram(services, psp_segment, {__VA_ARGS__},              \
                          main_function);                                    \
  }

// ---- Program end ------------------------------------------------------------

// Links a shut-down step into the chain of exit procedures. Steps run in
// reverse order of linking on every way out of the program.
void AddExitProc(std::function<void()> step);
// Ends the program with an exit code (DOS function 4Ch).
[[noreturn]] void Halt(int exit_code);
// A fatal run-time error: "Runtime error N" on standard output, exit code N.
[[noreturn]] void RunError(int error_code);

// ---- Processor ----------------------------------------------------------------

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);
uint16_t InPortW(uint16_t port);
void OutPortW(uint16_t port, uint16_t value);
void Intr(uint8_t n, pc::Registers& regs);
void DisableInterrupts();
void EnableInterrupts();
// Every busy-wait loop calls this once per pass.
void Idle();
// 0 = 8086/8088, 1 = 80286, 2 = 80386 or later: the machine's processor.
uint8_t ProcessorClass();
// Charges machine time for computation: `cycles` clock cycles as a 486
// takes them; the machine scales them to its own processor class and clock
// rate. Code that computes for long stretches between waits (a 3-D frame)
// calls this so that the work takes the machine time it took on the PC.
// A delivery point.
void Compute(uint32_t cycles);

// ---- Memory -----------------------------------------------------------------

pc::Memory& Mem();
uint8_t PeekB(uint16_t segment, uint16_t offset);
void PokeB(uint16_t segment, uint16_t offset, uint8_t value);
uint16_t PeekW(uint16_t segment, uint16_t offset);
void PokeW(uint16_t segment, uint16_t offset, uint16_t value);
// Host pointer into plain RAM (never the video window).
uint8_t* HostPtr(pc::FarPtr p);

// ---- Interrupt vectors and handlers -------------------------------------------

pc::FarPtr GetIntVec(uint8_t n);               // DOS function 35h
void SetIntVec(uint8_t n, pc::FarPtr target);  // DOS function 25h
// Places host code in the program's own code segment and returns its
// address, ready to be put into a vector.
pc::FarPtr MakeHandler(pc::HostCode code);
// Calls a saved previous handler as an interrupt (PUSHF + CALL FAR).
void CallHandler(pc::FarPtr previous, pc::Registers& regs);

// ---- Heap (inside the program's memory block) ------------------------------------

constexpr uint32_t kMaxHeapBlock = 65521;
// Null when the heap cannot supply `size` bytes (or size > kMaxHeapBlock).
pc::FarPtr GetMem(uint32_t size);
void FreeMem(pc::FarPtr block, uint32_t size);
uint32_t MemAvail();  // total free bytes
uint32_t MaxAvail();  // largest free block
pc::FarPtr HeapMark();
// Releases every block allocated after the mark was taken.
void HeapRelease(pc::FarPtr mark);

// ---- I/O result ---------------------------------------------------------------

// The pending I/O error (a DOS error code, or 100 read error, 103 file not
// open); reading it clears it. While an error is pending, further file
// operations do nothing.
uint16_t IOResult();

// ---- Files ---------------------------------------------------------------------

// An untyped file with records of one byte.
struct File {
  std::string name;
  uint16_t handle = 0;
  bool is_open = false;
};
void Assign(File& file, std::string_view name);
void Reset(File& file);  // open an existing file for reading
// Reads up to `count` bytes into host memory (through the program's
// transfer buffer) or into machine memory. With `delivered` the count read
// is reported; without it, a short read is I/O error 100.
void BlockRead(File& file, void* dest, uint16_t count,
               uint16_t* delivered = nullptr);
void BlockRead(File& file, pc::FarPtr dest, uint16_t count,
               uint16_t* delivered = nullptr);
void Seek(File& file, uint32_t position);
uint32_t FilePos(File& file);
uint32_t FileSize(File& file);
void Close(File& file);

// Directory search (DOS functions 4Eh and 4Fh with the program's own search
// record): `name` is the entry as the listing gives it.
constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSysFile = 0x04,
                  kVolumeId = 0x08, kDirectory = 0x10, kArchive = 0x20,
                  kAnyFile = 0x3F;
struct SearchRec {
  uint8_t reserved[21] = {};
  uint8_t attr = 0;
  uint32_t size = 0;
  std::string name;
};
// Returns the DOS error code (0 = found; 18 = no more files).
uint16_t FindFirst(std::string_view pattern, uint8_t attributes, SearchRec& rec);
uint16_t FindNext(SearchRec& rec);

// ---- Text output ----------------------------------------------------------------

// Standard output through DOS (handle 1): reaches the host's standard output
// byte for byte and the text screen.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});

// ---- Command line ----------------------------------------------------------------

// The command tail from the program segment prefix (offset 80h), without the
// length byte and the carriage return.
std::string CommandTail();

// ---- Keyboard, time and sound (through the BIOS) -----------------------------------

bool KeyPressed();  // BIOS keyboard function 01h
// Next character; an extended key gives 0 first, then its scan code.
char ReadKey();
// Waits `ms` milliseconds of machine time.
void Delay(uint16_t ms);
// Speaker tone through timer channel 2; NoSound turns it off.
void Sound(uint16_t hertz);
void NoSound();
// BIOS tick count at 0040:006Ch.
uint32_t TickCount();
struct TimeOfDay {
  uint8_t hour, minute, second, hundredths;
};
TimeOfDay GetTime();  // DOS function 2Ch

// Uniform pseudo-random numbers; Randomize seeds from the clock.
void Randomize();
uint16_t Random(uint16_t range);  // 0 .. range-1 (0 when range is 0)

}  // namespace rt
