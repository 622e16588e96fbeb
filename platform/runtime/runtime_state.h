// The run time's module-level state, shared by its units. One instance per
// loaded program (each program file links its own copy of the run time);
// Bind starts it afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/machine/program_services.h"
#include "platform/machine/registers.h"

namespace rt::detail {

// Turbo-Pascal-like heap: blocks come from the free list (first fit) or
// from the top; freed blocks at the top lower it again.
struct Heap {
  uint32_t origin = 0;  // linear addresses
  uint32_t top = 0;     // first byte above every block
  uint32_t end = 0;
  std::map<uint32_t, uint32_t> free_blocks;  // start -> size
};

struct State {
  pc::ProgramServices* machine = nullptr;
  uint16_t psp = 0;
  std::vector<std::function<void()>> exit_procs;
  bool running = false;  // inside RunAsProgram: main part or exit procedures
  Heap heap;
  uint16_t io_result = 0;
  // The run time's data area at the start of the program image: the search
  // record DOS fills, then the transfer buffer for DOS calls.
  pc::FarPtr search_area{};
  pc::FarPtr transfer{};
  uint16_t transfer_size = 0;
  uint16_t next_handler = 0;
  uint8_t pending_scan = 0;  // second half of an extended key
  bool has_pending_scan = false;
  uint32_t random_seed = 0;
};

State& state();

// DOS function call with AH = `function`; returns the registers after it.
pc::Registers Dos(uint8_t function, pc::Registers regs = {});
// Copies `text` as an ASCIIZ string into the transfer buffer.
void PutAsciiz(std::string_view text);

void ResetHeap(uint32_t origin, uint32_t end);

}  // namespace rt::detail
