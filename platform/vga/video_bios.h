// The video BIOS: interrupt 10h as host code at F000:1000, and the 8x8
// font in ROM: all 256 characters (2048 bytes) in the video ROM at
// C000:0000, and the first 128 of them at F000:FA6E, where the PC BIOS
// keeps its graphics characters (2048 bytes do not fit there below the end
// of segment F000).
//
// Modes: 03h (80x25 text, 16 colours, text memory at B8000h) and 13h
// (320x200, 256 colours, linear at A0000h). Bit 7 of the mode number keeps
// video memory. Functions: 00h set mode, 01h cursor shape, 02h/03h set/get
// cursor, 05h page, 06h/07h scroll window up/down, 08h read character and
// attribute, 09h/0Ah write character (and attribute), 0Eh teletype output,
// 0Fh current mode, 10h palette registers and DAC, 11h/30h font
// information, 12h adapter information (BL=10h) and refresh on/off
// (BL=36h), 1Ah display combination.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/vga/vga.h"

namespace pc {

class VideoBios {
 public:
  static constexpr FarPtr kEntry = MakeFarPtr(0xF000, 0x1000);
  static constexpr FarPtr kFont8x8 = MakeFarPtr(0xC000, 0x0000);
  static constexpr FarPtr kFont8x8Upper = MakeFarPtr(0xC000, 0x0400);
  static constexpr FarPtr kPcGraphicsCharacters = MakeFarPtr(0xF000, 0xFA6E);

  // Installs interrupt 10h (and the font pointers 1Fh and 43h), places the
  // 8x8 font in ROM and sets mode 03h, as the power-on self test does.
  VideoBios(Machine& machine, Vga& vga);
  ~VideoBios();
  VideoBios(const VideoBios&) = delete;
  VideoBios& operator=(const VideoBios&) = delete;

  void Handle(Registers& regs);

 private:
  struct Geometry {
    int columns;
    int rows;
    bool graphics;
  };
  struct Cursor {
    int column;
    int row;
  };

  void SetMode(uint8_t mode_and_keep);
  void SetCursorShape(uint16_t shape);
  void SetCursor(int page, Cursor cursor);
  Cursor GetCursor(int page);
  void SelectPage(int page);
  void Scroll(const Registers& regs, bool up);
  void ReadCharacter(Registers& regs);
  void WriteCharacters(const Registers& regs, bool with_attribute);
  void Teletype(uint8_t character, uint8_t colour);
  void Palette(Registers& regs);
  void FontInformation(Registers& regs);
  void AdapterInformation(Registers& regs);
  void Beep();

  Geometry CurrentGeometry();
  int ActivePage();
  // Cell access on a page of the current mode: in text mode the character
  // and attribute bytes; in mode 13h an 8x8 block of pixels drawn with the
  // font that vector 43h points at.
  uint32_t CellAddress(int page, int column, int row);
  void PutCell(int page, int column, int row, uint8_t character,
               uint8_t attribute, bool keep_attribute);
  void CopyCell(int page, int from_column, int from_row, int to_column,
                int to_row);
  void ClearCell(int page, int column, int row, uint8_t attribute);
  uint8_t ReadCellAttribute(int page, int column, int row);
  void ScrollRect(int page, int top, int left, int bottom, int right,
                  int lines, bool up, uint8_t attribute);

  Machine& machine_;
  Vga& vga_;
};

}  // namespace pc
