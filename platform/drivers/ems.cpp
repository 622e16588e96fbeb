#include "platform/drivers/ems.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace pc {

namespace {

constexpr uint16_t kUnmap = 0xFFFF;
constexpr uint32_t kFrameLinear = uint32_t{Ems::kFrameSegment} << 4;

uint32_t WindowLinear(int window) {
  return kFrameLinear + uint32_t(window) * Ems::kPageBytes;
}

}  // namespace

Ems::Ems(Machine& machine, const EmsConfig& config)
    : machine_(machine), config_(config) {
  FarPtr entry = MakeFarPtr(kDriverSegment, kEntryOffset);
  if (config_.mode == EmsConfig::Mode::kAbsent) {
    // Interrupt 67h leads somewhere harmless, but no driver name is there.
    machine_.BindHostCode(entry, [](Registers&) {});
    machine_.SetVector(0x67, entry);
    return;
  }
  memory_fd_ = memfd_create("expanded-memory", MFD_CLOEXEC);
  if (memory_fd_ < 0 ||
      ftruncate(memory_fd_, off_t(config_.pages) * kPageBytes) != 0) {
    if (memory_fd_ >= 0) close(memory_fd_);
    throw std::runtime_error("expanded memory: cannot create its memory");
  }
  page_used_.assign(config_.pages, false);
  handles_[0] = PageList{};  // the system handle, owning no pages
  WriteDeviceHeader();
  machine_.BindHostCode(entry, [this](Registers& regs) { Call(regs); });
  machine_.SetVector(0x67, entry);
}

Ems::~Ems() {
  uint32_t driver = uint32_t{kDriverSegment} << 4;
  machine_.UnbindHostCode(driver, driver + 0x100);
  if (memory_fd_ < 0) return;
  machine_.memory().MapPrivate(kFrameLinear, kPhysicalPages * kPageBytes);
  close(memory_fd_);
}

// A character device header as DOS chains them: next pointer, attributes,
// strategy and interrupt entries, then the name programs test for.
void Ems::WriteDeviceHeader() {
  Memory& memory = machine_.memory();
  uint32_t header = uint32_t{kDriverSegment} << 4;
  memory.Write32(header + 0, 0xFFFFFFFF);
  memory.Write16(header + 4, 0x8000);
  memory.Write16(header + 6, kEntryOffset);
  memory.Write16(header + 8, kEntryOffset);
  memory.CopyIn(header + kNameOffset, "EMMXXXX0", 8);
}

uint16_t Ems::FreePages() const {
  return uint16_t(std::count(page_used_.begin(), page_used_.end(), false));
}

void Ems::Call(Registers& regs) {
  uint8_t status = kOk;
  switch (regs.ah()) {
    case 0x40:  // status
      break;
    case 0x41:  // page frame segment
      regs.bx = kFrameSegment;
      break;
    case 0x42:  // unallocated and total pages
      regs.bx = FreePages();
      regs.dx = TotalPages();
      break;
    case 0x43:
      return Allocate(regs);
    case 0x44:
      return MapOne(regs);
    case 0x45:
      return Release(regs);
    case 0x46:  // version, packed decimal
      regs.set_al(kVersion);
      break;
    case 0x50:
      return MapSeveral(regs);
    default:
      status = kUndefinedFunction;
  }
  regs.set_ah(status);
}

void Ems::Allocate(Registers& regs) {
  uint16_t wanted = regs.bx;
  bool refused = config_.mode == EmsConfig::Mode::kAllocationFails && wanted > 1;
  auto slot = std::find_if(handles_.begin() + 1, handles_.end(),
                           [](const auto& h) { return !h.has_value(); });
  uint8_t status = kOk;
  if (wanted == 0) {
    status = kZeroPages;
  } else if (refused || wanted > TotalPages()) {
    status = kMoreThanTotal;
  } else if (wanted > FreePages()) {
    status = kMoreThanFree;
  } else if (slot == handles_.end()) {
    status = kNoMoreHandles;
  }
  regs.set_ah(status);
  if (status != kOk) return;

  PageList pages;
  for (uint16_t page = 0; pages.size() < wanted; ++page) {
    if (page_used_[page]) continue;
    page_used_[page] = true;
    pages.push_back(page);
  }
  *slot = std::move(pages);
  regs.dx = uint16_t(slot - handles_.begin());
}

void Ems::Release(Registers& regs) {
  uint16_t handle = regs.dx;
  if (handle >= kHandles || !handles_[handle]) {
    regs.set_ah(kInvalidHandle);
    return;
  }
  for (uint16_t page : *handles_[handle]) {
    page_used_[page] = false;
    // A freed page must not stay visible to whoever is given it next.
    for (int window = 0; window < kPhysicalPages; ++window) {
      if (window_page_[window] == page) ShowInWindow(window, std::nullopt);
    }
  }
  if (handle == 0) {
    handles_[0]->clear();  // the system handle stays open with no pages
  } else {
    handles_[handle].reset();
  }
  regs.set_ah(kOk);
}

uint8_t Ems::CheckMapping(uint16_t handle, uint16_t logical, int window) const {
  if (handle >= kHandles || !handles_[handle]) return kInvalidHandle;
  if (window < 0 || window >= kPhysicalPages) return kPhysicalOutOfRange;
  if (logical != kUnmap && logical >= handles_[handle]->size()) {
    return kLogicalOutOfRange;
  }
  return kOk;
}

void Ems::Map(uint16_t handle, uint16_t logical, int window) {
  if (logical == kUnmap) return ShowInWindow(window, std::nullopt);
  ShowInWindow(window, (*handles_[handle])[logical]);
}

// Programs map the same pages again before every use of them; a window that
// already shows the page keeps its mapping, which spares the remapping.
void Ems::ShowInWindow(int window, std::optional<uint16_t> store_page) {
  if (store_page && window_page_[window] == store_page) return;
  Memory& memory = machine_.memory();
  bool shown =
      store_page ? memory.MapShared(WindowLinear(window), kPageBytes, memory_fd_,
                                    uint64_t{*store_page} * kPageBytes)
                 : memory.MapPrivate(WindowLinear(window), kPageBytes);
  if (!shown) throw std::runtime_error("expanded memory: page mapping failed");
  window_page_[window] = store_page;
}

void Ems::MapOne(Registers& regs) {
  int window = regs.al();
  uint8_t status = CheckMapping(regs.dx, regs.bx, window);
  if (status == kOk) Map(regs.dx, regs.bx, window);
  regs.set_ah(status);
}

int Ems::WindowOfSegment(uint16_t segment) {
  for (int window = 0; window < kPhysicalPages; ++window) {
    if (segment == kFrameSegment + window * (kPageBytes >> 4)) return window;
  }
  return -1;
}

// Function 50h: CX pairs at DS:SI, each a logical page word and then a
// physical page number (subfunction 00h) or window segment (01h). Every pair
// is checked before any is mapped, so a bad request changes nothing.
void Ems::MapSeveral(Registers& regs) {
  uint8_t subfunction = regs.al();
  if (subfunction > 0x01) {
    regs.set_ah(kInvalidSubfunction);
    return;
  }
  if (regs.cx > kPhysicalPages) {
    regs.set_ah(kPhysicalOutOfRange);
    return;
  }
  struct Pair {
    uint16_t logical;
    int window;
  };
  std::vector<Pair> pairs;
  Memory& memory = machine_.memory();
  for (uint16_t i = 0; i < regs.cx; ++i) {
    FarPtr at = MakeFarPtr(regs.ds, uint16_t(regs.si + 4 * i));
    uint16_t logical = memory.Read16(at);
    uint16_t physical = memory.Read16(FarPtr{uint16_t(at.offset + 2), at.segment});
    int window = subfunction == 0 ? (physical < kPhysicalPages ? physical : -1)
                                  : WindowOfSegment(physical);
    uint8_t status = CheckMapping(regs.dx, logical, window);
    if (status != kOk) {
      regs.set_ah(status);
      return;
    }
    pairs.push_back({logical, window});
  }
  size_t count = pairs.size();
  if (config_.mode == EmsConfig::Mode::kMapsFirstPairOnly) {
    count = std::min<size_t>(count, 1);
  }
  for (size_t i = 0; i < count; ++i) Map(regs.dx, pairs[i].logical, pairs[i].window);
  regs.set_ah(kOk);
}

}  // namespace pc
