/*
 * Brings the engine up from text mode, switches the adapter into unchained 320x200 graphics and
 * takes it all down again. OpenGraphics must run first: it probes the CRTC and status ports,
 * records the current video mode and places the background buffer, all of which the later calls
 * rely on. EnterGraphicsMode then reprograms the sequencer and CRTC, and finishes through ShowPage
 * and LoadDac. CloseGraphics undoes the start-up only while `started` is set, so a machine that
 * failed the VGA test, or a second call, is left alone.
 */
#include "engine/startup.h"

#include "engine/ems.h"
#include "engine/fonts.h"
#include "engine/frame.h"
#include "engine/video.h"
#include "engine/window.h"
#include "platform/runtime/runtime.h"

namespace engine {
namespace {

constexpr uint16_t kSequencer = 0x3C4;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kMiscOutputRead = 0x3CC;

// Machine memory the engine hands to the BIOS and the EMS driver: the
// pacing byte and the EMS map tables. Taken below the background buffer,
// so that CloseGraphics leaves it alone.
constexpr uint16_t kMachineDataBytes = 16 + kEmsMapTablesBytes;

bool started = false;  // start-up got past the VGA test

pc::Registers VideoBios(uint16_t ax) {
  pc::Registers regs;
  regs.ax = ax;
  rt::Intr(0x10, regs);
  return regs;
}

// BIOS function 1Ah echoes 1Ah in AL when it is supported; display codes 7 and 8 in BL are VGA
// with a monochrome and a colour monitor.
bool VgaPresent() {
  pc::Registers regs = VideoBios(0x1A00);
  return regs.al() == 0x1A && (regs.bl() == 7 || regs.bl() == 8);
}

uint8_t ReadIndexed(uint16_t port, uint8_t index) {
  rt::OutPort(port, index);
  return rt::InPort(port + 1);
}

void WriteIndexed(uint16_t port, uint8_t index, uint8_t value) {
  rt::OutPort(port, index);
  rt::OutPort(port + 1, value);
}

void PlaceMachineData() {
  pc::FarPtr block = rt::GetMem(kMachineDataBytes);
  if (block.IsNull()) rt::RunError(203);  // heap overflow
  CycleElapsed.Place(block);
  PlaceEmsMapTables(pc::FarPtr{uint16_t(block.offset + 16), block.segment});
}

void ClearTables() {
  SlotShape.fill(0);
  SpriteSeg.fill(0);
  SpriteMemSize.fill(0);
  TileMap.fill(0);
  for (int n = 0; n < kSpriteNumbers; ++n) {
    // Each number starts out linked to itself.
    NextSprite[n] = uint16_t(n);
    SpriteMem[n] = {};
  }
}

void ProbeCrtcPort() {
  // Bit 0 of the miscellaneous output register tells where the CRTC is decoded: set gives 3D4h
  // with status at 3DAh, clear gives 3B4h with status at 3BAh.
  CrtcPort = (rt::InPort(kMiscOutputRead) & 1) ? 0x3D4 : 0x3B4;
  StatusPort = CrtcPort + 6;
}

// The background buffer in the EMS page frame or, failing that, on the
// heap; cleared and moved up to a paragraph boundary.
void PlaceBackgroundBuffer() {
  pc::FarPtr buffer;
  if (uint16_t frame = ChooseEmsBackground(); frame != 0) {
    buffer = {0, frame};
    // Must precede the fill below, which writes through the page frame.
    EmsMapBackground(EmsHandle);
  } else {
    // Marked before the allocation, so that releasing to the mark also frees the buffer itself.
    BackgroundHeapMark = rt::HeapMark();
    buffer = rt::GetMem(kBackgroundBlock);
    if (buffer.IsNull()) rt::RunError(203);  // heap overflow
  }
  rt::Mem().Fill(buffer.Linear(), 0, kBackgroundBlock);
  // Rounds up to a whole paragraph: 2000h:0008h becomes segment 2001h, while 2000h:0000h stays
  // 2000h.
  uint16_t aligned = uint16_t(buffer.segment + buffer.offset / 16 +
                              (buffer.offset % 16 != 0 ? 1 : 0));
  PageSeg[2] = aligned;
  PageOffset[2] = 0;
  BackgroundSeg = aligned;
}

}  // namespace

void OpenGraphics() {
  started = false;
  if (!VgaPresent()) {
    EngineError = 6;
    return;
  }
  started = true;
  PlaceMachineData();
  EngineError = 0;
  SetCycleTime(0);
  ClearTables();
  BackgroundSeg = PageSeg[2];
  DrawPage = 0;
  DrawPageSeg = PageSeg[0];
  TileSeg = PageSeg[3];
  SetBackgroundMode(STATIC);
  SetOuterTile(0);
  ScrollX = ScrollY = 0;
  BackgroundColour = 15;
  SavedVideoMode = VideoBios(0x0F00).al();
  CurrentPalette = DefaultPalette;
  ProbeCrtcPort();
  FontGlyphs = {};  // nothing is held before start-up
  InstallDefaultFont();
  SetAnimationWindow(0, 0, 319, 199);
  PlaceBackgroundBuffer();
  SetAnimationWindow(0, 0, 319, 199);
  SetClipSlot(-1);
}

void EnterGraphicsMode() {
  VideoBios(0x0013);
  uint8_t memory_mode = ReadIndexed(kSequencer, 0x04);
  // Clears chain-4 (bit 3) and sets bit 2 to turn odd/even addressing off, so the map mask alone
  // selects the planes written.
  WriteIndexed(kSequencer, 0x04, (memory_mode & ~0x08) | 0x04);
  // With all four planes enabled, the single 64K fill below clears all 256K of video memory.
  WriteIndexed(kSequencer, 0x02, 0x0F);
  rt::Mem().Fill(0xA0000, 0, 0x10000);
  uint8_t underline = ReadIndexed(CrtcPort, 0x14);
  // Doubleword addressing off here and byte addressing on below, so the CRTC scans consecutive
  // bytes of each plane.
  WriteIndexed(CrtcPort, 0x14, underline & ~0x40);
  uint8_t mode_control = ReadIndexed(CrtcPort, 0x17);
  WriteIndexed(CrtcPort, 0x17, mode_control | 0x40);
  ShowPage(1 - DrawPage);
  CurrentPalette = DefaultPalette;
  LoadDac(CurrentPalette);
}

void ShowPage(uint16_t page) {
  // The start address takes several port writes; an interrupt handler must not come between them.
  rt::DisableInterrupts();
  WriteStartAddress(PageOffset[page % 4]);
  rt::EnableInterrupts();
}

void LoadDac(const PaletteData& palette) {
  rt::DisableInterrupts();
  // Waiting for the retrace bit to clear first means the next wait catches the start of a retrace,
  // not the tail of one already running.
  WaitForStatus(0x08, false);
  WaitForStatus(0x08, true);
  // One index write is enough: the DAC advances to the next colour after every three components.
  rt::OutPort(kDacWriteIndex, 0);
  for (uint8_t component : palette) rt::OutPort(kDacData, component);
  rt::EnableInterrupts();
}

void CloseGraphics() {
  if (!started) return;  // nothing was set up to give back
  VideoBios(SavedVideoMode);
  if (EmsInUse)
    EmsRelease(EmsHandle);
  else
    rt::HeapRelease(BackgroundHeapMark);
  started = false;
}

Str255 ErrorText() {
  static constexpr const char* kMessages[20] = {
      "No Error",
      "Not enough memory available on heap",
      "I/O-error with file",
      "Invalid sprite number used",
      "No (or corrupted) sprite file",
      "Invalid page number used",
      "No VGA-card found",
      "No (or corrupted) picture file",
      "Percentage value must be 0..100",
      "No (or corrupted) tile/sprite file",
      "Invalid tile number used",
      "Invalid coordinates used",
      "Background to big for tile-buffer",
      "Only STATIC or SCROLLING allowed here",
      "Invalid spriteload number used",
      "No (or corrupted) palette file",
      "Attempt to write beyond palette end",
      "Invalid fade style used",
      "No (or corrupted) font file",
      "Problems with EMS memory",
  };
  // The bound equals the table size, so codes of 20 and above never index past it.
  return EngineError < 20 ? kMessages[EngineError] : "Unknown error";
}

}  // namespace engine
