// The emulated VGA adapter: four 64 KiB planes behind the A000h window with
// their latches, the sequencer, graphics controller, CRT controller,
// attribute controller and DAC at their ports, the input status register
// driven by the real 70 Hz timing of the 400-line modes, and the scan-out
// that turns what the CRT controller shows into a picture for a front end.
//
// Machine time drives the display: frame k starts at dot 359200·k of the
// 25.175 MHz dot clock (800 dots per line, 449 lines per frame). Lines
// 0..399 show picture in their first 640 dots; lines 412 and 413 are the
// vertical retrace. The start address is taken at the start of each
// retrace, and that is also when a frame goes to the frame sink.
//
// Text memory (mode 03h, B8000h..BFFFFh) is plain RAM of the address space,
// which the text scan-out reads; only the A000h window reaches the planes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/vga/frame.h"
#include "platform/vga/scan_rows.h"

namespace pc {

class Vga final : public PortDevice, public TimedDevice, public VideoWindow {
 public:
  static constexpr uint32_t kPlaneSize = 0x10000;

  // Display timing of the 400-line modes (03h and 13h).
  static constexpr int64_t kDotClockHz = 25'175'000;
  static constexpr int kDotsPerLine = 800;
  static constexpr int kVisibleDots = 640;
  static constexpr int kLinesPerFrame = 449;
  static constexpr int kVisibleLines = 400;
  static constexpr int kRetraceFirstLine = 412;
  static constexpr int kRetraceLines = 2;

  // Input status 1 bits.
  static constexpr uint8_t kStatusBlanking = 0x01;
  static constexpr uint8_t kStatusRetrace = 0x08;

  // Picture sizes of the scan-out.
  static constexpr int kGraphicsWidth = 320, kGraphicsHeight = 200;
  static constexpr int kTextColumns = 80, kTextRows = 25;
  static constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
  static constexpr uint32_t kTextMemory = 0xB8000;
  static constexpr uint32_t kTextMemorySize = 0x8000;

  explicit Vga(Machine& machine);
  ~Vga() override;
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // PortDevice: 3B0h..3BFh, 3C0h..3CFh, 3D0h..3DFh.
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // VideoWindow: CPU access to A000:0000..FFFF.
  uint8_t ReadVideo(uint16_t offset) override;
  void WriteVideo(uint16_t offset, uint8_t value) override;

  // TimedDevice: retrace starts, reported only while a frame sink is set.
  Nanos NextEvent(Nanos now) override;
  void Advance(Nanos now) override;

  // Receives a frame at the start of every vertical retrace; nullptr for
  // none (a headless run without pictures).
  void SetFrameSink(FrameSink* sink) { sink_ = sink; }
  // The picture as the display shows it now (from the start address taken
  // at the last retrace).
  void ScanOut(Frame& frame);

  // Register files, for the video BIOS (programs use the ports).
  enum class Unit { kSequencer, kGraphics, kCrtc, kAttribute };
  uint8_t Register(Unit unit, uint8_t index) const;
  void SetRegister(Unit unit, uint8_t index, uint8_t value);
  uint8_t MiscOutput() const { return misc_output_; }
  void SetMiscOutput(uint8_t value) { misc_output_ = value; }
  struct Colour {
    uint8_t red = 0, green = 0, blue = 0;  // 0..63
  };
  Colour DacColour(uint8_t index) const { return dac_[index]; }
  void SetDacColour(uint8_t index, Colour colour);

  // The four planes, plane p at p·65536. Handing them out counts as a
  // change of the picture.
  uint8_t* planes() {
    ++changes_;
    return planes_.data();
  }
  void ClearPlanes();

  // The status register's value at machine time `t`, and the first time
  // after `t` at which it changes.
  static uint8_t StatusAt(Nanos t);
  static Nanos NextStatusChange(Nanos t);
  // Start of the first vertical retrace after `t`.
  static Nanos NextRetraceStart(Nanos t);
  // Next edge of the vertical blanking or retrace after `t`.
  static Nanos NextFrameEdge(Nanos t);

 private:
  enum class CpuAddressing { kChain4, kOddEven, kPlanar };
  struct Mapping {
    uint32_t plane_offset;
    uint8_t planes;  // planes a write may reach (before the map mask)
    uint8_t read_plane;
  };

  uint8_t ReadInputStatus();
  void WaitAfterStatusRead(uint8_t value);
  uint8_t ReadAttribute(uint16_t port);
  void WriteAttribute(uint8_t value);
  void WriteDacData(uint8_t value);
  uint8_t ReadDacData();
  bool IsCrtcPort(uint16_t port) const;
  void UpdateCpuAccess();
  Mapping Map(uint16_t offset) const;
  uint8_t PlaneResult(int plane, uint8_t cpu_value, uint8_t rotated) const;
  void LatchStartAddress();
  bool ShowsStillPicture() const;

  uint64_t ChangeCount() const { return changes_ + machine_.VideoPlanesHandedOut(); }
  template <typename T>
  void SetIfChanged(T& field, T value) {
    if (field == value) return;
    field = value;
    ++changes_;
  }
  void SetCrtc(uint8_t index, uint8_t value);

  void ScanOutGraphics(Frame& frame);
  void ScanGraphicsRows(Frame& frame, int first, int end);
  void ScanChangedRows(int first, int end);
  void ForgetScannedRows();
  void RescanWholeFrame();
  void ScanOutText(Frame& frame);
  void FollowBeam(int64_t dot);
  void DeliverFrame();
  void BlankFrame(Frame& frame, int width, int height);
  void UpdatePaletteCache();
  uint32_t ColourOf(uint8_t dac_index) const;
  uint32_t AttributeColour(uint8_t attribute_index) const;

  Machine& machine_;
  std::vector<uint8_t> planes_;
  std::array<uint8_t, 4> latches_{};

  std::array<uint8_t, 8> sequencer_{};
  std::array<uint8_t, 16> graphics_{};
  std::array<uint8_t, 64> crtc_{};
  std::array<uint8_t, 32> attribute_{};
  uint8_t sequencer_index_ = 0, graphics_index_ = 0, crtc_index_ = 0;
  uint8_t attribute_index_ = 0;  // with the palette address source bit
  bool attribute_expects_data_ = false;
  uint8_t misc_output_ = 0x63;
  uint8_t feature_control_ = 0;

  std::array<Colour, 256> dac_{};
  uint8_t pel_mask_ = 0xFF;
  uint8_t dac_write_index_ = 0, dac_read_index_ = 0;
  int dac_write_component_ = 0, dac_read_component_ = 0;
  bool dac_reading_ = false;
  scan_rows::Palette palette_;  // the DAC through the pel mask
  bool palette_dirty_ = true;

  // CPU access decoded from the registers whenever they change.
  CpuAddressing addressing_ = CpuAddressing::kChain4;
  bool plain_write_ = true;  // write mode 0 without rotate, logic or masks
  uint8_t map_mask_ = 0x0F;
  bool decodes_window_ = true;

  // Display state.
  uint16_t shown_start_ = 0;
  int64_t retraces_seen_ = 0;
  Nanos last_retrace_ = 0;
  FrameSink* sink_ = nullptr;
  Frame frame_;
  // Rows of frame_ the beam has scanned in the current frame (graphics
  // modes): a row shows video memory as it was when the beam reached it.
  int beam_rows_ = 0;

  // Change tracking, so that a picture nothing has touched is not scanned
  // again and its frame keeps its generation. changes_ counts every write
  // that may alter the picture: video memory, a register the scan-out reads
  // (with a new value), the DAC, a new start address.
  uint64_t changes_ = 0;
  static constexpr uint64_t kNotScanned = UINT64_MAX;
  // The change count each graphics row of frame_ was scanned at.
  std::array<uint64_t, kGraphicsHeight> row_scanned_at_{};
  bool frame_changed_ = true;  // frame_ differs from the one last delivered
  // What the last whole-frame scan (text, screen off) saw: the change
  // count, the blink phase and the text memory.
  uint64_t whole_scanned_at_ = kNotScanned;
  int64_t whole_blink_phase_ = -1;
  std::vector<uint8_t> text_seen_;
  Frame whole_scan_;
  // The change count at which the last delivered frame was up to date
  // everywhere (kNotScanned when some row of it was older).
  uint64_t still_at_ = kNotScanned;
  Nanos still_delivered_at_ = 0;
  uint32_t border_delivered_ = 0;
  uint64_t generation_ = 1;

  // Polling a real clock: the last status read, to notice a busy loop.
  uint8_t last_status_ = 0xFF;
  Nanos last_status_time_ = -1;
  // A real clock wakes late from a sleep to a status change (often later
  // than a retrace lasts): the read after the sleep reports the status at
  // the change it slept to, as a read at that moment would have.
  Nanos slept_to_ = -1;
  // Changes of the blanking bit the current busy loop has seen.
  int blanking_changes_seen_ = 0;
};

}  // namespace pc
