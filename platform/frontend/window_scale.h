// The window's picture made on the processor, for renderers that would
// otherwise scale it in software themselves at a higher cost: the frame
// enlarged crisply by whole numbers to at least the final size, then
// scaled smoothly (linear) down to it, in one pass. A picture that changed
// in a few rows is made again only in the output rows those rows reach.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vga/frame.h"

namespace pc {

class WindowScaler {
 public:
  // Output rows [first, first + count).
  struct RowSpan {
    int first, count;
  };

  // Writes frame scaled to w x h pixels into out (pitch in pixels).
  void Scale(const Frame& frame, int w, int h, uint32_t* out, int pitch);
  // The same, where out holds what the last call made and `changed_rows`
  // marks the rows of frame that differ from the frame it was made from:
  // only the output rows that show one of them are written (all of them
  // when a size changed). Returns the rows written, in order.
  const std::vector<RowSpan>& ScaleChangedRows(const Frame& frame, int w, int h, uint32_t* out,
                                               int pitch, const std::vector<bool>& changed_rows);

 private:
  // One output coordinate: the two source pixels it lies between and the
  // second one's weight in 1/256.
  struct Tap {
    int first, second;
    uint32_t weight;
  };
  // Output columns [first_column, first_column + count) that all show
  // source pixel `source` unblended.
  struct ColumnRun {
    int first_column, count, source;
  };
  // An output column between source pixels first and first + 1.
  struct BlendedColumn {
    int x, first;
    uint32_t weight;
  };
  static void PlanTaps(int source, int target, std::vector<Tap>& taps);
  void PlanColumnRuns();
  bool PlannedFor(const Frame& frame, int w, int h) const;
  void Plan(const Frame& frame, int w, int h);
  void ScaleRows(const Frame& frame, uint32_t* out, int pitch, const std::vector<bool>* changed_rows);
  void ScaleRow(const uint32_t* pixels, const Tap& row, uint32_t* out);
  void Widen(const uint32_t* source, uint32_t* out);
  void FillRuns(const uint32_t* source, uint32_t* out) const;
  void BlendColumns(const uint32_t* source, uint32_t* out) const;

  int source_w_ = 0, source_h_ = 0, w_ = 0, h_ = 0;
  std::vector<Tap> columns_, rows_;
  // Each source pixel repeated this many times makes an output row exactly
  // (the width is a whole multiple); 0 when columns blend.
  int column_repeat_ = 0;
  // Otherwise: the columns that show a source pixel as it is, with the
  // stores of four that fill the longest run, and the rest, with their
  // weights as four 16-bit lanes a column.
  std::vector<ColumnRun> column_runs_;
  int run_stores_ = 0;
  std::vector<BlendedColumn> blended_columns_;
  std::vector<uint16_t> blended_lanes_;
  std::vector<uint32_t> blended_row_, widened_row_;
  std::vector<RowSpan> spans_;
};

}  // namespace pc
