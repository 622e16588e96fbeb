#include "platform/vga/vga.h"

#include <algorithm>
#include <cstring>

#include "platform/vga/fonts.h"
#include "platform/vga/scan_rows.h"

namespace pc {

namespace {

constexpr int64_t kDotsPerMillisecond = Vga::kDotClockHz / 1000;
constexpr int64_t kDotsPerFrame =
    int64_t{Vga::kDotsPerLine} * Vga::kLinesPerFrame;
constexpr int64_t kRetraceStartDot =
    int64_t{Vga::kRetraceFirstLine} * Vga::kDotsPerLine;
constexpr int64_t kRetraceEndDot =
    int64_t{Vga::kRetraceFirstLine + Vga::kRetraceLines} * Vga::kDotsPerLine;

// How often a real clock delivers a picture that stays still.
constexpr Nanos kStillRepeat = 50 * kMillisecond;

// Two status reads this close together (real clock) belong to one busy loop.
constexpr Nanos kPollingGap = 20 * kMicrosecond;
// How late a real clock may wake from a sleep to a status change for the
// next read still to count as made at the change.
constexpr Nanos kLateWake = 2 * kMillisecond;

// The dot the display is at, at machine time t (t >= 0). Exact integer
// arithmetic: the clock has 25175 dots per millisecond.
int64_t DotAt(Nanos t) {
  return t / kMillisecond * kDotsPerMillisecond +
         t % kMillisecond * kDotsPerMillisecond / kMillisecond;
}

// The first machine time at which the display has reached dot d.
Nanos TimeOfDot(int64_t dot) {
  int64_t whole = dot / kDotsPerMillisecond, rest = dot % kDotsPerMillisecond;
  return whole * kMillisecond +
         (rest * kMillisecond + kDotsPerMillisecond - 1) / kDotsPerMillisecond;
}

// Number of vertical retraces that have started at or before dot d.
int64_t RetracesUpTo(int64_t dot) {
  return dot < kRetraceStartDot ? 0
                                : (dot - kRetraceStartDot) / kDotsPerFrame + 1;
}

uint8_t StatusAtDot(int64_t dot) {
  int64_t in_frame = dot % kDotsPerFrame;
  int line = int(in_frame / Vga::kDotsPerLine);
  int x = int(in_frame % Vga::kDotsPerLine);
  uint8_t value = 0;
  if (line >= Vga::kVisibleLines || x >= Vga::kVisibleDots)
    value |= Vga::kStatusBlanking;
  if (in_frame >= kRetraceStartDot && in_frame < kRetraceEndDot)
    value |= Vga::kStatusRetrace;
  return value;
}

// Frame-relative dot of the first change of the status bits after the
// frame-relative dot `in_frame`.
int64_t NextChangeInFrame(int64_t in_frame) {
  int64_t line = in_frame / Vga::kDotsPerLine;
  int64_t x = in_frame % Vga::kDotsPerLine;
  if (line < Vga::kVisibleLines) {
    if (x < Vga::kVisibleDots) return line * Vga::kDotsPerLine + Vga::kVisibleDots;
    // Horizontal blanking runs into the next line's picture, or, after the
    // last picture line, straight into the vertical blanking.
    if (line + 1 < Vga::kVisibleLines) return (line + 1) * Vga::kDotsPerLine;
    return kRetraceStartDot;
  }
  if (in_frame < kRetraceStartDot) return kRetraceStartDot;
  if (in_frame < kRetraceEndDot) return kRetraceEndDot;
  return kDotsPerFrame;
}

// Frame-relative dot of the next edge of the vertical blanking or retrace
// after `in_frame`: the changes a long busy loop on the status port can be
// waiting for.
int64_t NextFrameEdgeInFrame(int64_t in_frame) {
  constexpr int64_t kBlankingStartDot =
      int64_t{Vga::kVisibleLines - 1} * Vga::kDotsPerLine + Vga::kVisibleDots;
  if (in_frame < kBlankingStartDot) return kBlankingStartDot;
  if (in_frame < kRetraceStartDot) return kRetraceStartDot;
  if (in_frame < kRetraceEndDot) return kRetraceEndDot;
  return kDotsPerFrame;
}

uint32_t Rgb8(Vga::Colour c) {
  auto scale = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  return 0xFF000000u | scale(c.red) << 16 | scale(c.green) << 8 | scale(c.blue);
}

uint8_t Rotate(uint8_t value, int count) {
  return uint8_t((value >> count) | (value << ((8 - count) & 7)));
}

uint8_t Expand(uint8_t bits, int plane) {
  return (bits >> plane) & 1 ? 0xFF : 0x00;
}

// Display memory address of character clock `ma` as the CRT controller's
// addressing mode forms it.
enum class DisplayAddressing { kByte, kWord, kDoubleword };

template <DisplayAddressing kMode>
uint16_t DisplayAddress(uint32_t ma, int word_wrap_bit) {
  if constexpr (kMode == DisplayAddressing::kByte) {
    return uint16_t(ma);
  } else if constexpr (kMode == DisplayAddressing::kWord) {
    return uint16_t((ma << 1) | ((ma >> word_wrap_bit) & 1));
  } else {
    return uint16_t((ma << 2) | ((ma >> 14) & 3));
  }
}

// One scan line of a 256-colour picture, a pixel at a time: each character
// clock gives four pixels, one byte from each plane at the same address.
// This serves the rows the direct loops do not (scan_rows.h): word
// addressing, and rows that wrap past the end of the planes.
template <DisplayAddressing kMode>
void ScanRow(const uint8_t* planes, uint32_t ma, int word_wrap_bit,
             const uint32_t* palette, uint32_t* out) {
  for (int c = 0; c < Vga::kGraphicsWidth / 4; ++c, out += 4) {
    const uint8_t* p = planes + DisplayAddress<kMode>(ma + c, word_wrap_bit);
    for (int k = 0; k < 4; ++k) out[k] = palette[p[k * Vga::kPlaneSize]];
  }
}

}  // namespace

Vga::Vga(Machine& machine) : machine_(machine), planes_(4 * kPlaneSize) {
  machine_.AttachPorts(0x3B0, 0x3BF, this);
  machine_.AttachPorts(0x3C0, 0x3CF, this);
  machine_.AttachPorts(0x3D0, 0x3DF, this);
  machine_.memory().AttachVideoWindow(this);
  machine_.SetVideoPlanes(planes_.data());
  machine_.AttachTimed(this);
  retraces_seen_ = RetracesUpTo(DotAt(machine_.Now()));
  ForgetScannedRows();
  UpdateCpuAccess();
}

Vga::~Vga() {
  machine_.DetachTimed(this);
  machine_.SetVideoPlanes(nullptr);
  machine_.memory().AttachVideoWindow(nullptr);
}

// ---- Registers ------------------------------------------------------------

uint8_t Vga::Register(Unit unit, uint8_t index) const {
  switch (unit) {
    case Unit::kSequencer: return sequencer_[index % sequencer_.size()];
    case Unit::kGraphics: return graphics_[index % graphics_.size()];
    case Unit::kCrtc: return crtc_[index % crtc_.size()];
    case Unit::kAttribute: return attribute_[index % attribute_.size()];
  }
  return 0xFF;
}

void Vga::SetRegister(Unit unit, uint8_t index, uint8_t value) {
  switch (unit) {
    case Unit::kSequencer: SetIfChanged(sequencer_[index % sequencer_.size()], value); break;
    case Unit::kGraphics: graphics_[index % graphics_.size()] = value; break;
    case Unit::kCrtc: SetCrtc(index, value); break;
    case Unit::kAttribute: SetIfChanged(attribute_[index % attribute_.size()], value); break;
  }
  UpdateCpuAccess();
}

// The start address registers reach the picture only when the retrace
// takes them (LatchStartAddress); every other CRT controller register may
// change it at once.
void Vga::SetCrtc(uint8_t index, uint8_t value) {
  uint8_t& field = crtc_[index % crtc_.size()];
  if (index == 0x0C || index == 0x0D) {
    field = value;
  } else {
    SetIfChanged(field, value);
  }
}

void Vga::SetDacColour(uint8_t index, Colour colour) {
  Colour& entry = dac_[index];
  SetIfChanged(entry.red, uint8_t(colour.red & 0x3F));
  SetIfChanged(entry.green, uint8_t(colour.green & 0x3F));
  SetIfChanged(entry.blue, uint8_t(colour.blue & 0x3F));
  palette_dirty_ = true;
}

void Vga::ClearPlanes() {
  std::fill(planes_.begin(), planes_.end(), 0);
  ++changes_;
}

// The CRT controller and input status 1 sit at 3Dxh on a colour set-up
// (miscellaneous output bit 0 set) and at 3Bxh on a monochrome one.
bool Vga::IsCrtcPort(uint16_t port) const {
  return (port & 0xFFF0) == ((misc_output_ & 1) ? 0x3D0 : 0x3B0);
}

uint8_t Vga::In(uint16_t port) {
  if (IsCrtcPort(port)) {
    switch (port & 0xF) {
      case 0x4: return crtc_index_;
      case 0x5: return crtc_[crtc_index_ % crtc_.size()];
      case 0xA: return ReadInputStatus();
      default: return 0xFF;
    }
  }
  switch (port) {
    case 0x3C0: return attribute_index_;
    case 0x3C1: return attribute_[attribute_index_ & 0x1F];
    case 0x3C2: return 0x00;  // input status 0: no retrace interrupt pending
    case 0x3C3: return 0x01;  // adapter enabled
    case 0x3C4: return sequencer_index_;
    case 0x3C5: return sequencer_[sequencer_index_ % sequencer_.size()];
    case 0x3C6: return pel_mask_;
    case 0x3C7: return dac_reading_ ? 0x03 : 0x00;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: return ReadDacData();
    case 0x3CA: return feature_control_;
    case 0x3CC: return misc_output_;
    case 0x3CE: return graphics_index_;
    case 0x3CF: return graphics_[graphics_index_ % graphics_.size()];
    default: return 0xFF;
  }
}

void Vga::Out(uint16_t port, uint8_t value) {
  if (IsCrtcPort(port)) {
    switch (port & 0xF) {
      case 0x4: crtc_index_ = value; break;
      case 0x5: SetCrtc(crtc_index_, value); break;
      case 0xA: feature_control_ = value; break;
      default: break;
    }
    return;
  }
  switch (port) {
    case 0x3C0: WriteAttribute(value); break;
    case 0x3C2: misc_output_ = value; break;
    case 0x3C4: sequencer_index_ = value; break;
    case 0x3C5:
      // Of the sequencer only the clocking mode (screen off) reaches the
      // picture; the map mask changes all the time while a program draws.
      if (sequencer_index_ % sequencer_.size() == 1) {
        SetIfChanged(sequencer_[1], value);
      } else {
        sequencer_[sequencer_index_ % sequencer_.size()] = value;
      }
      UpdateCpuAccess();
      break;
    case 0x3C6:
      SetIfChanged(pel_mask_, value);
      palette_dirty_ = true;
      break;
    case 0x3C7:
      dac_read_index_ = value;
      dac_read_component_ = 0;
      dac_reading_ = true;
      break;
    case 0x3C8:
      dac_write_index_ = value;
      dac_write_component_ = 0;
      dac_reading_ = false;
      break;
    case 0x3C9: WriteDacData(value); break;
    case 0x3CE: graphics_index_ = value; break;
    case 0x3CF:
      graphics_[graphics_index_ % graphics_.size()] = value;
      UpdateCpuAccess();
      break;
    default: break;
  }
}

// The attribute controller has one port for index and data, told apart by
// a flip-flop that each write toggles and a read of input status 1 resets.
void Vga::WriteAttribute(uint8_t value) {
  if (attribute_expects_data_) {
    SetIfChanged(attribute_[attribute_index_ & 0x1F], value);
  } else {
    attribute_index_ = value & 0x3F;  // index and palette address source
  }
  attribute_expects_data_ = !attribute_expects_data_;
}

// Components are six bits wide; the index moves on after each blue.
void Vga::WriteDacData(uint8_t value) {
  Colour& colour = dac_[dac_write_index_];
  uint8_t* component[] = {&colour.red, &colour.green, &colour.blue};
  SetIfChanged(*component[dac_write_component_], uint8_t(value & 0x3F));
  palette_dirty_ = true;
  if (++dac_write_component_ == 3) {
    dac_write_component_ = 0;
    ++dac_write_index_;
  }
}

uint8_t Vga::ReadDacData() {
  const Colour& colour = dac_[dac_read_index_];
  const uint8_t component[] = {colour.red, colour.green, colour.blue};
  uint8_t value = component[dac_read_component_];
  if (++dac_read_component_ == 3) {
    dac_read_component_ = 0;
    ++dac_read_index_;
  }
  return value;
}

// ---- Input status and timing ----------------------------------------------

uint8_t Vga::StatusAt(Nanos t) { return StatusAtDot(DotAt(t)); }

Nanos Vga::NextStatusChange(Nanos t) {
  int64_t dot = DotAt(t);
  int64_t frame_start = dot - dot % kDotsPerFrame;
  return TimeOfDot(frame_start + NextChangeInFrame(dot - frame_start));
}

Nanos Vga::NextFrameEdge(Nanos t) {
  int64_t dot = DotAt(t);
  int64_t frame_start = dot - dot % kDotsPerFrame;
  return TimeOfDot(frame_start + NextFrameEdgeInFrame(dot - frame_start));
}

Nanos Vga::NextRetraceStart(Nanos t) {
  return TimeOfDot((RetracesUpTo(DotAt(t))) * kDotsPerFrame + kRetraceStartDot);
}

uint8_t Vga::ReadInputStatus() {
  attribute_expects_data_ = false;
  Nanos now = machine_.Now();
  Nanos at = slept_to_ >= 0 && now - slept_to_ < kLateWake ? slept_to_ : now;
  slept_to_ = -1;
  uint8_t value = StatusAt(at);
  WaitAfterStatusRead(value);
  return value;
}

// A program that polls the status port is waiting for a change of it, and
// so the adapter lets time pass: a read that returns the same value as the
// read just before it (no machine time between them on a virtual clock,
// under 20 µs on a real one) waits until the value next changes. A virtual
// clock jumps there, but not past the next event of another device, so
// interrupts still come at their times; a real clock sleeps there. The
// first read of a new value costs no time, so a loop polling for a change
// ends at the exact machine time of the change, as on the PC.
//
// On a real clock, a loop that has seen the blanking bit change three times
// and still polls is not waiting for a line's blanking (a page flip waits
// for one change to set and one to clear): it waits for the vertical
// retrace or blanking, so it sleeps to the next edge of those instead of
// waking for every line.
void Vga::WaitAfterStatusRead(uint8_t value) {
  Clock& clock = machine_.clock();
  Nanos now = machine_.Now();
  bool chained = clock.IsVirtual() ? now == last_status_time_
                                   : now - last_status_time_ < kPollingGap;
  if (!chained) {
    blanking_changes_seen_ = 0;
  } else if ((value ^ last_status_) & kStatusBlanking) {
    ++blanking_changes_seen_;
  }
  if (chained && value == last_status_) {
    if (clock.IsVirtual()) {
      machine_.WaitUntil(std::min(NextStatusChange(now), machine_.NextEvent()));
    } else {
      Nanos change = blanking_changes_seen_ >= 3 ? NextFrameEdge(now)
                                                 : NextStatusChange(now);
      machine_.WaitUntil(change);
      slept_to_ = change;
    }
  }
  last_status_ = value;
  last_status_time_ = machine_.Now();
}

// On a real clock a still picture needs no retrace events: there would be
// nothing new to deliver, and the program's thread may sleep through them.
// Every wait ends at a delivery point, which finds the retraces that passed
// before the program can change anything. A virtual clock keeps every
// retrace, so that a headless run sees each frame at its time.
Nanos Vga::NextEvent(Nanos now) {
  if (!sink_) return kNever;
  if (!machine_.clock().IsVirtual() && ShowsStillPicture()) return kNever;
  return NextRetraceStart(now);
}

// The last frame delivered was up to date and nothing changed since. Text
// is never still here: its memory is plain RAM the adapter does not see
// written, and its cursor blinks.
bool Vga::ShowsStillPicture() const {
  bool text = !(attribute_[0x10] & 0x01) && !(sequencer_[1] & 0x20);
  return !text && still_at_ == ChangeCount() &&
         shown_start_ == uint16_t(crtc_[0x0C] << 8 | crtc_[0x0D]);
}

// With a frame sink, the picture is built the way the monitor shows it: each
// row of the 256-colour modes is taken from video memory when the beam
// reaches it, so a program that draws into the shown page right after a
// flip, before the beam gets there, is seen in the same frame, as on the PC.
// The frame goes to the sink at the start of the vertical retrace, which is
// also when the CRT controller takes the next start address.
void Vga::Advance(Nanos now) {
  int64_t dot = DotAt(now);
  int64_t retraces = RetracesUpTo(dot);
  if (retraces != retraces_seen_) {
    // A still picture on a real clock goes out only now and then, not at
    // every retrace (for sinks that keep time by the frames, a recording).
    bool delivers = sink_ && (machine_.clock().IsVirtual() || !ShowsStillPicture() ||
                              now - still_delivered_at_ >= kStillRepeat);
    if (delivers) still_delivered_at_ = now;
    last_retrace_ = TimeOfDot(retraces_seen_ * kDotsPerFrame + kRetraceStartDot);
    if (delivers) DeliverFrame();
    LatchStartAddress();
    bool whole_frames_passed = retraces > retraces_seen_ + 1;
    retraces_seen_ = retraces;
    last_retrace_ = TimeOfDot((retraces - 1) * kDotsPerFrame + kRetraceStartDot);
    // Frames the beam ran through while nothing happened show memory as it
    // is now; the latest of them is the one a user would have seen.
    if (delivers && whole_frames_passed) {
      beam_rows_ = 0;
      DeliverFrame();
    }
    beam_rows_ = 0;
  }
  if (sink_) FollowBeam(dot);
}

// Scans the rows of the current frame that the beam has reached by `dot`
// (each of the 200 rows is shown on two of the 400 lines).
void Vga::FollowBeam(int64_t dot) {
  int line = int(dot % kDotsPerFrame / kDotsPerLine);
  int due = line >= kRetraceFirstLine ? 0
                                      : std::min(kGraphicsHeight, line / 2 + 1);
  bool graphics = attribute_[0x10] & 0x01;
  if (!graphics || due <= beam_rows_) return;
  if (frame_.width != kGraphicsWidth || frame_.height != kGraphicsHeight) {
    BlankFrame(frame_, kGraphicsWidth, kGraphicsHeight);
    ForgetScannedRows();
  }
  ScanChangedRows(beam_rows_, due);
  beam_rows_ = due;
}

// Rows are scanned again only where something changed since they were last
// scanned, and the frame keeps its generation when none was.
void Vga::DeliverFrame() {
  bool graphics = attribute_[0x10] & 0x01;
  if (graphics && !(sequencer_[1] & 0x20)) {
    if (frame_.width != kGraphicsWidth || frame_.height != kGraphicsHeight) {
      BlankFrame(frame_, kGraphicsWidth, kGraphicsHeight);
      ForgetScannedRows();
    }
    ScanChangedRows(beam_rows_, kGraphicsHeight);
    frame_.time = last_retrace_;
    frame_.border = ColourOf(attribute_[0x11]);
    bool current = std::all_of(row_scanned_at_.begin(), row_scanned_at_.end(),
                               [now = ChangeCount()](uint64_t at) { return at == now; });
    still_at_ = current ? ChangeCount() : kNotScanned;
  } else {
    RescanWholeFrame();
    still_at_ = whole_scanned_at_;
  }
  if (frame_changed_ || frame_.border != border_delivered_) ++generation_;
  frame_changed_ = false;
  border_delivered_ = frame_.border;
  frame_.generation = generation_;
  sink_->OnFrame(frame_);
}

void Vga::ScanChangedRows(int first, int end) {
  const uint64_t now = ChangeCount();
  for (int y = first; y < end;) {
    if (row_scanned_at_[y] == now) {
      ++y;
      continue;
    }
    int run_end = y + 1;
    while (run_end < end && row_scanned_at_[run_end] != now) ++run_end;
    ScanGraphicsRows(frame_, y, run_end);
    std::fill(row_scanned_at_.begin() + y, row_scanned_at_.begin() + run_end, now);
    whole_scanned_at_ = kNotScanned;
    frame_changed_ = true;
    y = run_end;
  }
}

void Vga::ForgetScannedRows() { row_scanned_at_.fill(kNotScanned); }

// Text and a blank screen are scanned whole, again only when the registers,
// the text memory (plain RAM, which the adapter does not see written) or
// the blink phase changed; a scan that comes out as before (a blink phase
// with nothing blinking) leaves the frame as it was.
void Vga::RescanWholeFrame() {
  bool text = !(attribute_[0x10] & 0x01) && !(sequencer_[1] & 0x20);
  // The cursor blinks every 8 frames, blinking characters every 16.
  int64_t blink_phase = text ? retraces_seen_ / 8 : 0;
  const uint8_t* memory = machine_.memory().Host(kTextMemory);
  bool same = whole_scanned_at_ == ChangeCount() && whole_blink_phase_ == blink_phase &&
              (!text || (text_seen_.size() == kTextMemorySize &&
                         std::memcmp(text_seen_.data(), memory, kTextMemorySize) == 0));
  frame_.time = last_retrace_;
  if (same) return;
  whole_scanned_at_ = ChangeCount();
  whole_blink_phase_ = blink_phase;
  if (text) text_seen_.assign(memory, memory + kTextMemorySize);
  ForgetScannedRows();
  ScanOut(whole_scan_);
  frame_.border = whole_scan_.border;
  if (whole_scan_.width == frame_.width && whole_scan_.height == frame_.height &&
      whole_scan_.pixels == frame_.pixels) {
    return;
  }
  frame_.width = whole_scan_.width;
  frame_.height = whole_scan_.height;
  frame_.pixels.swap(whole_scan_.pixels);
  frame_changed_ = true;
}

// The CRT controller reloads its address counter from the start address
// registers once per frame, at the vertical retrace.
void Vga::LatchStartAddress() {
  SetIfChanged(shown_start_, uint16_t(crtc_[0x0C] << 8 | crtc_[0x0D]));
}

// ---- CPU access to video memory -------------------------------------------

void Vga::UpdateCpuAccess() {
  if (sequencer_[4] & 0x08) {
    addressing_ = CpuAddressing::kChain4;
  } else if (!(sequencer_[4] & 0x04)) {
    addressing_ = CpuAddressing::kOddEven;
  } else {
    addressing_ = CpuAddressing::kPlanar;
  }
  plain_write_ = (graphics_[5] & 3) == 0 && (graphics_[1] & 0x0F) == 0 &&
                 graphics_[3] == 0 && graphics_[8] == 0xFF;
  map_mask_ = sequencer_[2] & 0x0F;
  // Memory map select (graphics controller 06h bits 3-2): 00 and 01 decode
  // the A000h window; B000h and B800h leave it unanswered.
  decodes_window_ = ((graphics_[6] >> 2) & 3) <= 1;
}

// Where a CPU address lands. Chain-4 takes the plane from address bits 0-1
// and leaves the address as it is with those bits cleared; odd/even takes
// planes 0/2 or 1/3 from bit 0 (and clears it when graphics controller 06h
// bit 1 chains the maps); planar addresses the same offset in every plane.
Vga::Mapping Vga::Map(uint16_t offset) const {
  uint8_t read_map = graphics_[4] & 3;
  switch (addressing_) {
    case CpuAddressing::kChain4:
      return {uint32_t(offset & ~3u), uint8_t(1u << (offset & 3)),
              uint8_t(offset & 3)};
    case CpuAddressing::kOddEven: {
      uint32_t at = (graphics_[6] & 0x02) ? (offset & ~1u) : offset;
      return {at, uint8_t((offset & 1) ? 0x0A : 0x05),
              uint8_t((read_map & 2) | (offset & 1))};
    }
    case CpuAddressing::kPlanar: break;
  }
  return {offset, 0x0F, read_map};
}

uint8_t Vga::ReadVideo(uint16_t offset) {
  if (!decodes_window_) return 0xFF;
  Mapping m = Map(offset);
  for (int p = 0; p < 4; ++p) latches_[p] = planes_[p * kPlaneSize + m.plane_offset];
  if (!(graphics_[5] & 0x08)) return latches_[m.read_plane];
  // Read mode 1: a bit is set where every plane that counts matches the
  // colour compare value.
  uint8_t differ = 0;
  for (int p = 0; p < 4; ++p) {
    if ((graphics_[7] >> p) & 1) differ |= latches_[p] ^ Expand(graphics_[2], p);
  }
  return uint8_t(~differ);
}

void Vga::WriteVideo(uint16_t offset, uint8_t value) {
  if (!decodes_window_) return;
  ++changes_;
  if (plain_write_ && addressing_ == CpuAddressing::kChain4) {
    if ((map_mask_ >> (offset & 3)) & 1)
      planes_[(offset & 3) * kPlaneSize + (offset & ~3u)] = value;
    return;
  }
  Mapping m = Map(offset);
  uint8_t enabled = m.planes & map_mask_;
  uint8_t* at = planes_.data() + m.plane_offset;
  if (plain_write_) {
    for (int p = 0; p < 4; ++p) {
      if ((enabled >> p) & 1) at[p * kPlaneSize] = value;
    }
    return;
  }
  uint8_t rotated = Rotate(value, graphics_[3] & 7);
  for (int p = 0; p < 4; ++p) {
    if ((enabled >> p) & 1) at[p * kPlaneSize] = PlaneResult(p, value, rotated);
  }
}

// The byte a write stores in plane p, by write mode (graphics controller
// 05h bits 1-0): 0 the CPU byte (or set/reset), 1 the plane's latch, 2 the
// CPU byte's bit p spread over the byte, 3 set/reset through a mask formed
// from the CPU byte; then the logical operation with the latch and the bit
// mask (graphics controller 03h and 08h).
uint8_t Vga::PlaneResult(int p, uint8_t cpu_value, uint8_t rotated) const {
  uint8_t latch = latches_[p];
  uint8_t data = rotated;
  uint8_t mask = graphics_[8];
  switch (graphics_[5] & 3) {
    case 0:
      if ((graphics_[1] >> p) & 1) data = Expand(graphics_[0], p);
      break;
    case 1: return latch;
    case 2: data = Expand(cpu_value, p); break;
    case 3:
      mask &= rotated;
      data = Expand(graphics_[0], p);
      break;
  }
  switch ((graphics_[3] >> 3) & 3) {
    case 1: data &= latch; break;
    case 2: data |= latch; break;
    case 3: data ^= latch; break;
    default: break;
  }
  return uint8_t((data & mask) | (latch & ~mask));
}

// ---- Scan-out -------------------------------------------------------------

uint32_t Vga::ColourOf(uint8_t dac_index) const {
  return Rgb8(dac_[dac_index & pel_mask_]);
}

void Vga::UpdatePaletteCache() {
  if (!palette_dirty_) return;
  for (int i = 0; i < 256; ++i) palette_.Set(uint8_t(i), ColourOf(uint8_t(i)));
  palette_dirty_ = false;
}

// In the 16-colour text mode a colour passes through the attribute
// controller's palette registers (and colour select bits) to the DAC.
uint32_t Vga::AttributeColour(uint8_t attribute_index) const {
  uint8_t dac_index = uint8_t((attribute_[attribute_index & 0x0F] & 0x3F) |
                              ((attribute_[0x14] & 0x0C) << 4));
  return ColourOf(dac_index);
}

void Vga::BlankFrame(Frame& frame, int width, int height) {
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(size_t(width) * height, 0xFF000000u);
}

void Vga::ScanOut(Frame& frame) {
  frame.time = last_retrace_;
  frame.border = ColourOf(attribute_[0x11]);
  bool graphics = attribute_[0x10] & 0x01;
  if (sequencer_[1] & 0x20) {  // screen off
    if (graphics) {
      BlankFrame(frame, kGraphicsWidth, kGraphicsHeight);
    } else {
      BlankFrame(frame, kTextColumns * kGlyphWidth, kTextRows * kGlyphHeight);
    }
    frame.border = 0xFF000000u;
    return;
  }
  if (graphics) {
    ScanOutGraphics(frame);
  } else {
    ScanOutText(frame);
  }
}

// 320x200 in 256 colours: each row starts `offset register` x 2 character
// clocks after the one before; the addressing mode (doubleword, word or
// byte, CRT controller 14h bit 6 and 17h bit 6) turns character clocks into
// plane addresses.
void Vga::ScanOutGraphics(Frame& frame) {
  frame.width = kGraphicsWidth;
  frame.height = kGraphicsHeight;
  frame.pixels.resize(size_t(kGraphicsWidth) * kGraphicsHeight);
  ScanGraphicsRows(frame, 0, kGraphicsHeight);
}

void Vga::ScanGraphicsRows(Frame& frame, int first, int end) {
  static_assert(kGraphicsWidth == scan_rows::kRowPixels && kPlaneSize == scan_rows::kPlaneSize);
  UpdatePaletteCache();
  constexpr uint32_t kClocks = scan_rows::kClocks;
  const uint32_t pitch = uint32_t(crtc_[0x13]) * 2;
  const int word_wrap_bit = (crtc_[0x17] & 0x20) ? 15 : 13;
  const bool doubleword = crtc_[0x14] & 0x40;
  const bool byte_mode = !doubleword && (crtc_[0x17] & 0x40);
  const uint8_t* planes = planes_.data();
  const uint32_t* palette = palette_.colours();
  const scan_rows::Loops& direct = scan_rows::Fastest();
  uint32_t* out = frame.pixels.data() + size_t(first) * kGraphicsWidth;
  for (int y = first; y < end; ++y, out += kGraphicsWidth) {
    if (sequencer_[1] & 0x20) {  // screen off
      std::fill(out, out + kGraphicsWidth, 0xFF000000u);
      continue;
    }
    uint32_t ma = uint16_t(shown_start_ + y * pitch);
    if (doubleword && ma + kClocks <= 0x4000) {
      direct.doubleword_row(planes + ma * 4, palette_, out);
    } else if (byte_mode && ma + kClocks <= 0x10000) {
      direct.byte_row(planes + ma, palette_, out);
    } else if (doubleword) {
      ScanRow<DisplayAddressing::kDoubleword>(planes, ma, word_wrap_bit, palette, out);
    } else if (byte_mode) {
      ScanRow<DisplayAddressing::kByte>(planes, ma, word_wrap_bit, palette, out);
    } else {
      ScanRow<DisplayAddressing::kWord>(planes, ma, word_wrap_bit, palette, out);
    }
  }
}

// 80x25 cells of 8x16 glyphs from text memory at B8000h: a character byte
// and an attribute byte per cell (foreground in bits 0-3, background in bits
// 4-6 and, with blinking off, bit 7). Characters with bit 7 set blink when
// the attribute mode control enables blinking; the cursor blinks at twice
// that rate.
void Vga::ScanOutText(Frame& frame) {
  constexpr int kWidth = kTextColumns * kGlyphWidth;
  frame.width = kWidth;
  frame.height = kTextRows * kGlyphHeight;
  frame.pixels.resize(size_t(frame.width) * frame.height);
  const uint8_t* text = machine_.memory().Host(kTextMemory);
  const auto& font = fonts::Font8x16();
  bool blink_enabled = attribute_[0x10] & 0x08;
  bool blink_on = (retraces_seen_ / 16) % 2 == 0;
  bool cursor_on = (retraces_seen_ / 8) % 2 == 0 && !(crtc_[0x0A] & 0x20);
  uint32_t cursor = uint32_t(crtc_[0x0E] << 8 | crtc_[0x0F]);
  int cursor_first = crtc_[0x0A] & 0x1F, cursor_last = crtc_[0x0B] & 0x1F;
  uint32_t pitch = uint32_t(crtc_[0x13]) * 2;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      uint32_t ma = (shown_start_ + row * pitch + column) & 0xFFFF;
      const uint8_t* cell = text + ((ma * 2) & (kTextMemorySize - 2));
      uint8_t attribute = cell[1];
      uint32_t fg = AttributeColour(attribute & 0x0F);
      uint32_t bg = AttributeColour((attribute >> 4) & (blink_enabled ? 7 : 15));
      bool hidden = blink_enabled && (attribute & 0x80) && !blink_on;
      const uint8_t* glyph = &font[size_t(cell[0]) * kGlyphHeight];
      uint32_t* out = frame.pixels.data() + size_t(row) * kGlyphHeight * kWidth +
                      column * kGlyphWidth;
      for (int gy = 0; gy < kGlyphHeight; ++gy, out += kWidth) {
        uint8_t bits = hidden ? 0 : glyph[gy];
        if (cursor_on && ma == cursor && gy >= cursor_first && gy <= cursor_last)
          bits = 0xFF;
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          out[gx] = (bits << gx) & 0x80 ? fg : bg;
        }
      }
    }
  }
}

}  // namespace pc
