// The expanded-memory driver (LIM EMS 4.0 subset) behind interrupt 67h.
//
// The expanded memory is a shared memory object of 16 KiB pages; the page
// frame at D000h is four 16 KiB windows, each of which shows one logical page
// of a handle by mapping that page of the memory object over the window. The
// same page may show in several windows at once, exactly as on an EMS board.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine/machine.h"

namespace pc {

struct EmsConfig {
  enum class Mode {
    kAbsent,             // no driver: interrupt 67h is a plain handler
    kPresent,            // a working driver with `pages` pages
    kAllocationFails,    // function 43h fails with 87h for more than 1 page
    kMapsFirstPairOnly,  // function 50h maps only the first pair it is given
  };
  Mode mode = Mode::kPresent;
  uint16_t pages = 64;  // 1 MiB
};

class Ems {
 public:
  static constexpr uint16_t kDriverSegment = 0x0100;
  static constexpr uint16_t kNameOffset = 10;
  static constexpr uint16_t kEntryOffset = 0x0020;
  static constexpr uint16_t kFrameSegment = 0xD000;
  static constexpr uint32_t kPageBytes = 0x4000;
  static constexpr int kPhysicalPages = 4;
  static constexpr int kHandles = 255;  // handle 0 is the system handle
  static constexpr uint8_t kVersion = 0x40;

  // Status codes returned in AH.
  enum Status : uint8_t {
    kOk = 0x00,
    kInvalidHandle = 0x83,
    kUndefinedFunction = 0x84,
    kNoMoreHandles = 0x85,
    kMoreThanTotal = 0x87,
    kMoreThanFree = 0x88,
    kZeroPages = 0x89,
    kLogicalOutOfRange = 0x8A,
    kPhysicalOutOfRange = 0x8B,
    kInvalidSubfunction = 0x8F,
  };

  Ems(Machine& machine, const EmsConfig& config);
  ~Ems();
  Ems(const Ems&) = delete;
  Ems& operator=(const Ems&) = delete;

  uint16_t TotalPages() const { return uint16_t(page_used_.size()); }
  uint16_t FreePages() const;

 private:
  // One handle's logical pages: indices of pages of the memory object.
  using PageList = std::vector<uint16_t>;

  void WriteDeviceHeader();
  void Call(Registers& regs);
  void Allocate(Registers& regs);
  void MapOne(Registers& regs);
  void MapSeveral(Registers& regs);
  void Release(Registers& regs);

  // Checks one mapping request; kOk when `window` can show `logical`.
  uint8_t CheckMapping(uint16_t handle, uint16_t logical, int window) const;
  // Shows page `logical` of `handle` in `window` (logical FFFFh: no page).
  void Map(uint16_t handle, uint16_t logical, int window);
  void ShowInWindow(int window, std::optional<uint16_t> store_page);
  // Window number of a segment given to function 50h/01h, or -1.
  static int WindowOfSegment(uint16_t segment);

  Machine& machine_;
  EmsConfig config_;
  int memory_fd_ = -1;
  std::vector<bool> page_used_;
  std::array<std::optional<PageList>, kHandles> handles_;
  std::array<std::optional<uint16_t>, kPhysicalPages> window_page_;
};

}  // namespace pc
