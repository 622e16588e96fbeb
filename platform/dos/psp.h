// The program segment prefix (PSP): the 256 bytes DOS puts in front of every
// program, as this machine's DOS lays it out.
#pragma once

#include <cstdint>

namespace pc {

// Fields of the program segment prefix.
constexpr uint16_t kPspTopOfMemory = 0x02;   // first segment after the block
constexpr uint16_t kPspTerminate = 0x0A;     // saved vectors 22h, 23h, 24h
constexpr uint16_t kPspParent = 0x16;
constexpr uint16_t kPspEnvironment = 0x2C;
// This machine's loader keeps the paragraphs reserved for the program image
// (after the 100h-byte prefix) here; the run time places its data there.
constexpr uint16_t kPspImageParagraphs = 0x3C;
constexpr uint16_t kPspFcb1 = 0x5C;
constexpr uint16_t kPspFcb2 = 0x6C;
constexpr uint16_t kPspCommandTail = 0x80;
constexpr uint16_t kPspParagraphs = 0x10;

// The run time keeps its DOS transfer area and search record at the start of
// the image; a program file must reserve at least this much.
constexpr uint16_t kMinImageParagraphs = 0x20;

}  // namespace pc
