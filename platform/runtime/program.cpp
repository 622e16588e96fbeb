// Binding, program start and end, processor, memory and vectors.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/psp.h"
#include "platform/dos/program_end.h"
#include "platform/machine/machine.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"

namespace rt {
namespace detail {

// Built on first use. RunProgram reaches it through Bind before the process exit step is
// registered, and since exit steps and static destructors run in reverse order, the state is still
// alive when that step needs it.
State& state() {
  static State the_state;
  return the_state;
}

// The registers are taken by value: the caller's set stays unchanged and the reply, with its carry
// flag, is the return value.
pc::Registers Dos(uint8_t function, pc::Registers regs) {
  regs.set_ah(function);
  state().machine->Interrupt(0x21, regs);
  return regs;
}

void PutAsciiz(std::string_view text) {
  State& s = state();
  // One byte is kept back for the closing zero; longer text is cut.
  text = text.substr(0, s.transfer_size - 1u);
  uint32_t at = s.transfer.Linear();
  s.machine->memory().CopyIn(at, text.data(), uint32_t(text.size()));
  s.machine->memory().Write8(at + uint32_t(text.size()), 0);
}

}  // namespace detail

using detail::state;

namespace {

// The program's image starts with the run time's own area: 64 bytes for the search record, then
// the transfer buffer up to kRuntimeAreaBytes. Handler addresses are counted from there.
constexpr uint16_t kSearchAreaBytes = 64;
constexpr uint16_t kRuntimeAreaBytes = pc::kMinImageParagraphs * 16;
constexpr uint16_t kFirstHandlerOffset = kRuntimeAreaBytes;
constexpr int kFaultExitCode = 216;
constexpr int kFailureExitCode = pc::kUnexpectedExceptionExitCode;

// A program unwound out of an interrupt handler leaves interrupts off and
// its line in service at the interrupt controller: put both right.
void RecoverInterruptState() {
  pc::ProgramServices& machine = *state().machine;
  machine.Out8(0x20, 0x0B);  // read the in-service register
  // Each 0x20 ends the highest-priority interrupt in service. The controller has eight lines, so
  // eight rounds are enough, and the limit stops the loop if the register never reads 0.
  for (int i = 0; i < 8 && machine.In8(0x20) != 0; ++i) machine.Out8(0x20, 0x20);
  // Later reads of port 0x20 give the request register again.
  machine.Out8(0x20, 0x0A);
  machine.SetInterruptFlag(true);
}

// Runs `step`, turning every way out of it into an exit code: `normal` when
// it returns, the code of a Halt, 255 for a stop request, and a run-time
// error report for a machine fault or any other exception.
int RunGuarded(const std::function<void()>& step, int normal) {
  try {
    step();
    return normal;
  } catch (const pc::ProgramTermination& end) {
    RecoverInterruptState();
    return end.exit_code;
  } catch (const pc::StopRequest&) {
    RecoverInterruptState();
    return pc::kStoppedExitCode;
  } catch (const pc::MachineFault& fault) {
    // Interrupt state is repaired before the message, because WriteLn itself goes through a DOS
    // interrupt.
    RecoverInterruptState();
    WriteLn("Runtime error " + std::to_string(kFaultExitCode) + ": " +
            fault.what());
    return kFaultExitCode;
  } catch (const std::exception& failure) {
    RecoverInterruptState();
    WriteLn("Runtime error " + std::to_string(kFailureExitCode) + ": " +
            failure.what());
    return kFailureExitCode;
  } catch (...) {
    RecoverInterruptState();
    WriteLn("Runtime error " + std::to_string(kFailureExitCode) +
            ": ended by an unexpected exception");
    return kFailureExitCode;
  }
}

int RunExitProcs(int exit_code) {
  auto& procs = state().exit_procs;
  while (!procs.empty()) {
    std::function<void()> step = std::move(procs.back());
    // Taken off the list before it runs, so a step that halts or throws is not run again, and a
    // step may link a further one, which then runs next.
    procs.pop_back();
    // The code so far is passed as the normal result, so a step that returns keeps it and a step
    // that ends in Halt replaces it. After Halt(3) in the main part, a step calling Halt(5) makes
    // the result 5, and the remaining steps still run.
    exit_code = RunGuarded(step, exit_code);
  }
  return exit_code;
}

// exit() or quick_exit() called by the program never comes back to the
// machine, but its exit procedures still run, from the process's own exit
// steps (this copy of the run time registers them once).
void RunExitProcsAtProcessExit() {
  detail::State& s = state();
  if (!s.running) return;
  // Cleared first, so that another entry finds nothing to do.
  s.running = false;
  RunExitProcs(0);
}

void RegisterProcessExitStep() {
  // A registration with atexit cannot be withdrawn, so repeated runs in one process must not add
  // more.
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(RunExitProcsAtProcessExit);
  std::at_quick_exit(RunExitProcsAtProcessExit);
}

}  // namespace

void Bind(pc::ProgramServices* services, uint16_t psp_segment) {
  detail::State& s = state();
  // Replaces the whole state, including exit procedures and any pending I/O error. Whatever should
  // belong to this program has to be set up after Bind.
  s = detail::State{};
  s.machine = services;
  s.psp = psp_segment;
  pc::Memory& memory = services->memory();
  uint32_t psp = uint32_t{psp_segment} << 4;
  uint16_t image = memory.Read16(psp + pc::kPspImageParagraphs);
  // A smaller image could not hold the run time's own area, and the heap would start inside it.
  if (image < pc::kMinImageParagraphs) image = pc::kMinImageParagraphs;
  uint16_t top = memory.Read16(psp + pc::kPspTopOfMemory);
  uint16_t image_segment = uint16_t(psp_segment + pc::kPspParagraphs);
  s.search_area = pc::MakeFarPtr(image_segment, 0);
  s.transfer = pc::MakeFarPtr(image_segment, kSearchAreaBytes);
  s.transfer_size = kRuntimeAreaBytes - kSearchAreaBytes;
  s.next_handler = kFirstHandlerOffset;
  // The sum is made in int and so does not wrap at 16 bits: image segment 0x1010 with 0x20
  // paragraphs starts the heap at 0x10300. A top of memory below the start gives an empty heap.
  uint32_t heap_start = uint32_t(image_segment + image) << 4;
  detail::ResetHeap(heap_start, std::max(heap_start, uint32_t{top} << 4));
}

pc::ProgramServices& Machine() { return *state().machine; }
uint16_t PspSegment() { return state().psp; }

int RunProgram(pc::ProgramServices* services, uint16_t psp_segment,
               std::initializer_list<UnitInit> unit_inits, void (*main)()) {
  Bind(services, psp_segment);
  return RunAsProgram([&] {
    for (UnitInit init : unit_inits) init();
    main();
  });
}

// Needs an earlier Bind, since the guard and the exit steps use the bound machine.
int RunAsProgram(const std::function<void()>& body) {
  RegisterProcessExitStep();
  state().running = true;
  // The running flag stays set while the exit procedures run, so an exit() called from one of them
  // still gets the remaining ones run.
  int exit_code = RunExitProcs(RunGuarded(body, 0));
  state().running = false;
  return exit_code;
}

void AddExitProc(std::function<void()> step) {
  state().exit_procs.push_back(std::move(step));
}

// Exit codes are cut to eight bits, so 256 ends as 0 and 300 as 44. If the DOS call comes back,
// the exception unwinds to RunGuarded, which returns the same code.
void Halt(int exit_code) {
  pc::Registers r;
  r.set_al(uint8_t(exit_code));
  detail::Dos(0x4C, r);
  throw pc::ProgramTermination{uint8_t(exit_code)};  // no DOS took the call
}

void RunError(int error_code) {
  WriteLn("Runtime error " + std::to_string(error_code));
  Halt(error_code);
}

// ---- Processor -------------------------------------------------------------

uint8_t InPort(uint16_t port) { return state().machine->In8(port); }
void OutPort(uint16_t port, uint8_t value) { state().machine->Out8(port, value); }
uint16_t InPortW(uint16_t port) { return state().machine->In16(port); }
void OutPortW(uint16_t port, uint16_t value) {
  state().machine->Out16(port, value);
}
void Intr(uint8_t n, pc::Registers& regs) { state().machine->Interrupt(n, regs); }
void DisableInterrupts() { state().machine->SetInterruptFlag(false); }
void EnableInterrupts() { state().machine->SetInterruptFlag(true); }
void Idle() { state().machine->Idle(); }
uint8_t ProcessorClass() { return state().machine->ProcessorClass(); }
void Compute(uint32_t cycles) { state().machine->Compute(cycles); }

// ---- Memory ----------------------------------------------------------------

pc::Memory& Mem() { return state().machine->memory(); }
uint8_t PeekB(uint16_t segment, uint16_t offset) {
  return Mem().Read8(pc::MakeFarPtr(segment, offset));
}
void PokeB(uint16_t segment, uint16_t offset, uint8_t value) {
  Mem().Write8(pc::MakeFarPtr(segment, offset), value);
}
uint16_t PeekW(uint16_t segment, uint16_t offset) {
  return Mem().Read16(pc::MakeFarPtr(segment, offset));
}
void PokeW(uint16_t segment, uint16_t offset, uint16_t value) {
  Mem().Write16(pc::MakeFarPtr(segment, offset), value);
}
uint8_t* HostPtr(pc::FarPtr p) { return Mem().Host(p); }

// ---- Vectors and handlers ----------------------------------------------------

pc::FarPtr GetIntVec(uint8_t n) {
  // DOS returns the vector in ES:BX, whereas SetIntVec passes it in DS:DX.
  pc::Registers r;
  r.set_al(n);
  r = detail::Dos(0x35, r);
  return pc::MakeFarPtr(r.es, r.bx);
}

void SetIntVec(uint8_t n, pc::FarPtr target) {
  pc::Registers r;
  r.set_al(n);
  r.ds = target.segment;
  r.dx = target.offset;
  detail::Dos(0x25, r);
}

// Each call takes the next offset in the program's segment, so two handlers made in a row have
// addresses one byte apart. Offsets are not reused before the next Bind.
pc::FarPtr MakeHandler(pc::HostCode code) {
  detail::State& s = state();
  pc::FarPtr at = pc::MakeFarPtr(uint16_t(s.psp + pc::kPspParagraphs),
                                 s.next_handler++);
  s.machine->BindHostCode(at, std::move(code));
  return at;
}

void CallHandler(pc::FarPtr previous, pc::Registers& regs) {
  state().machine->CallFar(previous, regs);
}

}  // namespace rt
