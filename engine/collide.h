// Collision test between the sprites shown in two slots, on the outlines
// kept in their records (row and column spans), not on the pixels.
#pragma once

#include <cstdint>

namespace engine {

// True when, inside the overlap of the two sprites' boxes, some common row
// has overlapping horizontal spans and some common column overlapping
// vertical spans. False for the same slot twice, an empty slot, a slot
// number outside 0..499 and a sprite number without a record. Uses
// SlotShape as it stands (not through NextSprite) and SlotX, SlotY.
bool SpritesCollide(int16_t slot_a, int16_t slot_b);

}  // namespace engine
