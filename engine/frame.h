// The frame cycle: one call draws the background and the 500 slots into
// the hidden page, shows it at the next blanking interval and paces the
// calls to the cycle time.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace engine {

// Draws one frame and returns when it is shown and the pacing allows.
void RenderFrame();
// Minimum time between two returns of RenderFrame; 0 turns pacing off.
void SetCycleTime(uint16_t ms);
// Slots `slot` down to 0 are clipped to the whole screen; values above 499
// become -1 (none).
void SetClipSlot(int16_t slot);
// Links sprite numbers first .. first + count - 1 into a ring; error 14
// when first is 0 or the ring would end beyond 1000.
void SetSpriteCycle(uint16_t first, uint16_t count);

}  // namespace engine
