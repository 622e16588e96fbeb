// The engine's thin layer over the expanded-memory driver (interrupt 67h):
// the background buffer lives in four EMS pages seen through the driver's
// page frame when a driver can map four pages at once.
//
// Every call stores the driver's status (AH) in EmsStatus and sets
// EngineError to 19 when it is not 0.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace engine {

// True for a driver of version 3.2 or later; its page frame segment goes
// to `frame_segment`.
bool EmsPresent(uint16_t& frame_segment);
// True unless one logical page mapped into all four windows fails to show
// the same bytes through each of them.
bool EmsMappingWorks();
// Unallocated pages.
uint16_t EmsFreePages();
// A handle of `pages` new pages.
uint16_t EmsAllocate(uint16_t pages);
// Maps logical pages 0..3 of `handle` into the four windows of the frame.
void EmsMapBackground(uint16_t handle);
void EmsRelease(uint16_t handle);

// Maps the background pages again when the buffer lives in expanded memory
// (before every use of the buffer); nothing otherwise.
void MapBackground();

// The driver reads its map tables (pairs of logical, physical page) from
// machine memory: start-up gives the layer 32 bytes of it for them.
constexpr uint16_t kEmsMapTablesBytes = 32;
void PlaceEmsMapTables(pc::FarPtr at);

// Start-up's choice: EMS when a driver is present, maps correctly, has four
// free pages and allocates them. Sets EmsInUse and EmsHandle; on success
// the frame segment is returned (the buffer is the frame from offset 0),
// else 0. A failed allocation writes "EMS-Allozierungsfehler!".
uint16_t ChooseEmsBackground();

}  // namespace engine
