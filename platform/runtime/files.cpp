// The pending I/O result, untyped files and the directory search, all
// through DOS. File calls with an error pending do nothing, as in the
// classic run time with I/O checking off.
#include <algorithm>
#include <cstring>

#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"

namespace rt {
namespace {

constexpr uint16_t kReadError = 100;
constexpr uint16_t kFileNotOpen = 103;

using detail::state;

bool ErrorPending() { return state().io_result != 0; }

// Runs a DOS file call; a failure becomes the pending I/O result.
bool FileCall(uint8_t function, pc::Registers& r) {
  // The reply replaces the caller's registers, so callers read AX and DX from r afterwards. With
  // carry set, AX is the error code.
  r = detail::Dos(function, r);
  if (r.carry()) state().io_result = r.ax;
  return !r.carry();
}

// A call on a file: nothing while an error is pending, error 103 when the
// file is not open.
bool Usable(const File& file) {
  // Tested before the open check, so the first error stays in place until IOResult fetches it and
  // is not overwritten by 103.
  if (ErrorPending()) return false;
  if (!file.is_open) {
    state().io_result = kFileNotOpen;
    return false;
  }
  return true;
}

// Method 0 counts from the start of the file, 1 from the current position, 2 from the end. The
// offset travels in CX:DX, so 0x12345 goes out as CX = 1 and DX = 0x2345; the new position comes
// back in DX:AX. Method 1 with offset 0 therefore reports the position without moving it.
bool SeekTo(const File& file, uint8_t method, int32_t offset, uint32_t* result) {
  pc::Registers r;
  r.set_al(method);
  r.bx = file.handle;
  r.cx = uint16_t(uint32_t(offset) >> 16);
  r.dx = uint16_t(offset);
  if (!FileCall(0x42, r)) return false;
  if (result) *result = (uint32_t{r.dx} << 16) | r.ax;
  return true;
}

}  // namespace

uint16_t IOResult() {
  uint16_t result = state().io_result;
  state().io_result = 0;
  return result;
}

void Assign(File& file, std::string_view name) {
  file.name = std::string(name);
  file.is_open = false;
}

void Reset(File& file) {
  if (ErrorPending()) return;
  if (file.is_open) Close(file);
  // The name goes through the shared transfer buffer and overwrites what was there.
  detail::PutAsciiz(file.name);
  pc::Registers r;
  r.set_al(0);  // read access
  r.ds = state().transfer.segment;
  r.dx = state().transfer.offset;
  if (!FileCall(0x3D, r)) return;
  file.handle = r.ax;
  file.is_open = true;
}

void BlockRead(File& file, pc::FarPtr dest, uint16_t count, uint16_t* delivered) {
  if (delivered) *delivered = 0;
  if (!Usable(file)) return;
  pc::Registers r;
  r.bx = file.handle;
  r.cx = count;
  r.ds = dest.segment;
  r.dx = dest.offset;
  if (!FileCall(0x3F, r)) return;
  // DOS does not count a short read as a failure. A caller that passes delivered judges the count
  // itself; otherwise it becomes error 100.
  if (delivered) {
    *delivered = r.ax;
  } else if (r.ax < count) {
    state().io_result = kReadError;
  }
}

void BlockRead(File& file, void* dest, uint16_t count, uint16_t* delivered) {
  if (delivered) *delivered = 0;
  auto* bytes = static_cast<uint8_t*>(dest);
  uint16_t total = 0;
  while (total < count) {
    uint16_t chunk = std::min<uint16_t>(uint16_t(count - total),
                                        state().transfer_size);
    uint16_t got = 0;
    // Passing got keeps a short chunk from raising error 100 in the inner call; the total is
    // judged once, after the loop.
    BlockRead(file, state().transfer, chunk, &got);
    // After an error delivered stays 0, even if earlier chunks have already reached dest.
    if (ErrorPending()) return;
    Mem().CopyOut(bytes + total, state().transfer.Linear(), got);
    total = uint16_t(total + got);
    // A short chunk means the end of the file, and this is also what ends the loop when nothing at
    // all is read.
    if (got < chunk) break;
  }
  if (delivered) {
    *delivered = total;
  } else if (total < count) {
    state().io_result = kReadError;
  }
}

void Seek(File& file, uint32_t position) {
  if (Usable(file)) SeekTo(file, 0, int32_t(position), nullptr);
}

uint32_t FilePos(File& file) {
  uint32_t position = 0;
  if (Usable(file)) SeekTo(file, 1, 0, &position);
  return position;
}

uint32_t FileSize(File& file) {
  uint32_t here = 0, size = 0;
  // DOS has no direct size call for a handle, so the size is the position at the end; the old
  // position is noted first and restored below.
  if (!Usable(file) || !SeekTo(file, 1, 0, &here) || !SeekTo(file, 2, 0, &size)) {
    return 0;
  }
  SeekTo(file, 0, int32_t(here), nullptr);
  return size;
}

void Close(File& file) {
  if (!Usable(file)) return;
  pc::Registers r;
  r.bx = file.handle;
  // A failed close leaves the file marked open, with the error pending.
  if (FileCall(0x3E, r)) file.is_open = false;
}

// ---- Directory search ----------------------------------------------------------

namespace {

constexpr uint32_t kRecordBytes = 43;  // DOS's search record in the DTA

// DOS writes search results to its current transfer area, so both search calls point it at the
// program's own area first.
void SetSearchArea() {
  pc::Registers r;
  r.ds = state().search_area.segment;
  r.dx = state().search_area.offset;
  detail::Dos(0x1A, r);
}

void ReadSearchRecord(SearchRec& rec) {
  uint8_t raw[kRecordBytes];
  Mem().CopyOut(raw, state().search_area.Linear(), kRecordBytes);
  // These 21 bytes are DOS's own state for continuing the search. FindNext puts them back before
  // its call, so searches with separate records can be interleaved.
  std::memcpy(rec.reserved, raw, sizeof rec.reserved);
  rec.attr = raw[0x15];
  rec.size = raw[0x1A] | (raw[0x1B] << 8) | (raw[0x1C] << 16) |
             (uint32_t{raw[0x1D]} << 24);
  const char* name = reinterpret_cast<const char*>(raw + 0x1E);
  // A name takes at most 8 + 1 + 3 characters and a zero byte, which is 13, and 0x1E + 13 is
  // exactly the end of the 43-byte record.
  rec.name.assign(name, strnlen(name, 13));
}

}  // namespace

uint16_t FindFirst(std::string_view pattern, uint8_t attributes, SearchRec& rec) {
  SetSearchArea();
  detail::PutAsciiz(pattern.substr(0, 127));
  pc::Registers r;
  r.cx = attributes;
  r.ds = state().transfer.segment;
  r.dx = state().transfer.offset;
  r = detail::Dos(0x4E, r);
  // Search errors go straight back to the caller: the pending I/O result and rec are left as they
  // were.
  if (r.carry()) return r.ax;
  ReadSearchRecord(rec);
  return 0;
}

uint16_t FindNext(SearchRec& rec) {
  SetSearchArea();
  Mem().CopyIn(state().search_area.Linear(), rec.reserved, sizeof rec.reserved);
  pc::Registers r = detail::Dos(0x4F);
  if (r.carry()) return r.ax;
  ReadSearchRecord(rec);
  return 0;
}

}  // namespace rt
