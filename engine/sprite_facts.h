// Drawing facts of the sprite records, kept in host memory beside them.
// For every plane block and row of a record they say which bytes the frame
// cycle draws (its row span, cut to the sprite's width, and for the
// transparent and shadow-shape styles the pixels that are not 0), so that
// drawing needs no per-pixel test. They are worked out from a copy of the
// record; the record in machine memory stays the source of truth: before
// a record's facts are first used in a drawing pass, the copy is compared
// with the record byte for byte, and a record rewritten through memory,
// freed or replaced by another in the same block gets new facts. Within a
// pass no program code runs, so the record cannot change there.
// Internal to the engine.
#pragma once

#include <cstdint>

namespace engine {

struct PlaneFacts {
  const uint8_t* pixels;  // the plane block in the copy, row_bytes per row
  const uint8_t* mask;    // FFh where a pixel is drawn, row_bytes per row
  // The rows and the bytes of a row that hold any drawn pixel; none when
  // first_row > last_row.
  int first_row, last_row, first_byte, last_byte;
};

// The pixel and mask bytes may be read up to 7 bytes past a plane's last
// row: the bytes there are readable and never drawn.
struct SpriteFacts {
  int row_bytes, height, style;
  PlaneFacts planes[4];
};

// Starts a drawing pass: every record is compared with its copy again
// before its first use in the pass.
void BeginDrawingPass();
// The facts of sprite number s as its record reads now, or nullptr when
// it has no record that can be drawn safely (none, one outside plain RAM,
// an unknown draw style, a table or plane block outside the record).
const SpriteFacts* FactsOf(int s);
// Releases the host memory held for sprite number s.
void ForgetFacts(int s);

}  // namespace engine
