/*
 * Serves DOS calls in host code for programs that are loaded as host modules and run against a
 * simulated machine. Int21 picks a handler by AH; the handler takes its arguments from the
 * registers and machine memory and answers in registers, often with the carry flag as the error
 * sign. Handlers share the current PSP, the transfer address, the file table and the stack of
 * running programs. Execute loads a module, StartProgram builds its environment and prefix,
 * RunEntry calls it, and EndProgram then gives back its files, vectors and memory. A program ends
 * by an exception or by returning from its entry.
 */
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/dos/program_crash.h"
#include "platform/dos/program_module.h"

namespace pc {
namespace {

constexpr uint16_t kErrorInvalidAccess = 12;
constexpr uint16_t kFirstFileHandle = 5;  // 0-4: CON, CON, CON, AUX, PRN
// The count byte, 126 characters and the closing carriage return make 128 bytes, the room that
// BuildPsp fills from kPspCommandTail on.
constexpr uint16_t kMaxTail = 126;

// Offsets in the kernel segment of its host code.
constexpr uint16_t kInt20 = 0x0020, kInt21 = 0x0021, kInt22 = 0x0022,
                   kInt23 = 0x0023, kInt24 = 0x0024;

// The search state DOS keeps in the first 21 bytes of the transfer area.
constexpr uint32_t kFindPattern = 1;
constexpr uint32_t kFindAttributes = 12;
// The index is split around the listing's number: low word at 13-14, number at 15-18, high word at
// 19-20, the last of the 21 bytes.
constexpr uint32_t kFindIndex = 13;       // low word of the next index
constexpr uint32_t kFindDirectory = 15;   // the listing's number, 32 bits
constexpr uint32_t kFindIndexHigh = 19;   // high word of the next index
// The result fields start at 21, right behind the search state. The name at 30 takes 13 bytes, so
// a match writes up to byte 42.
constexpr uint32_t kFoundAttributes = 0x15;
constexpr uint32_t kFoundTime = 0x16;
constexpr uint32_t kFoundDate = 0x18;
constexpr uint32_t kFoundSize = 0x1A;
constexpr uint32_t kFoundName = 0x1E;

// The error code replaces AX, so a handler must have finished reading AX before it fails.
void Fail(Registers& r, uint16_t error) {
  r.ax = error;
  r.set_carry(true);
}

// Leaves AX alone, so a result stored there before or after the call reaches the program.
void Succeed(Registers& r) { r.set_carry(false); }

// A KiB is 64 paragraphs, so 640 KiB gives 40960 = A000h, the first segment past conventional
// memory. The clamp keeps a configured size between 64 and 640.
uint16_t TopSegment(uint16_t conventional_kib) {
  uint32_t kib = std::clamp<uint32_t>(conventional_kib, 64, 640);
  return uint16_t(kib * 64);
}

std::string StartDirectory(const DosConfig& config) {
  if (!config.start_directory.empty()) return config.start_directory;
  std::error_code error;
  // The error_code overload does not throw; if the host has no current directory to report, the
  // result is an empty string.
  return std::filesystem::current_path(error).string();
}

// EEXIST comes from the exclusive open in CreateFile and is told to the program as access denied.
// Codes without a case of their own, ENOENT among them, become file not found.
uint16_t HostErrorToDos(int host_errno) {
  switch (host_errno) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
    case ELOOP:
      return kErrorAccessDenied;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyFiles;
    default:
      return kErrorFileNotFound;
  }
}

std::string Upper(std::string text) {
  // toupper is undefined for negative values other than EOF, so characters above 7Fh must pass
  // through unsigned char first.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The name an MCB shows for a program: the base of its file name.
std::string ProgramName(const std::string& dos_name) {
  // "C:\TOOLS\editor12.exe" loses its path, then its extension, and gives "EDITOR12"; a longer
  // base is cut to eight characters. A name without a dot is kept whole, since find then returns
  // npos.
  std::string name = dos_name;
  size_t cut = name.find_last_of("\\/:");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  name = name.substr(0, name.find('.'));
  return Upper(name.substr(0, 8));
}

}  // namespace

Dos::Dos(Machine& machine, const DosConfig& config)
    : machine_(machine),
      config_(config),
      arena_(machine.memory(), kFirstMcbSegment,
             TopSegment(config.conventional_kib)),
      paths_(StartDirectory(config)),
      searches_(paths_) {
  OpenStandardHandles();
  InstallVectors();
  machine_.SetStopHook([this] { OnStop(); });
}

// The stop hook captures this object, so it is taken away before the members go. Files still open
// are closed whoever owns them.
Dos::~Dos() {
  machine_.SetStopHook(nullptr);
  for (OpenFile& file : files_) Close(file);
}

void Dos::InstallVectors() {
  // Ties host code to an address in the DOS segment and points the vector there. A program that
  // reads the old vector with function 35h and keeps it has an ordinary far address to go back to.
  auto bind = [&](uint8_t n, uint16_t offset, HostCode code) {
    FarPtr at = MakeFarPtr(kDosSegment, offset);
    machine_.BindHostCode(at, std::move(code));
    machine_.SetVector(n, at);
  };
  // The exception unwinds the program's host stack up to RunEntry, which turns it into the exit
  // code.
  bind(0x20, kInt20, [](Registers&) { throw ProgramTermination{0}; });
  bind(0x21, kInt21, [this](Registers& r) { Int21(r); });
  bind(0x22, kInt22, [](Registers&) {});
  // Ctrl-Break ends the program, as DOS's own handler does.
  bind(0x23, kInt23, [](Registers&) { throw ProgramTermination{0}; });
  // Critical errors fail the call.
  bind(0x24, kInt24, [](Registers& r) { r.set_al(3); });
  default_vectors_ = {machine_.Vector(0x22), machine_.Vector(0x23),
                      machine_.Vector(0x24)};
}

// Called by the machine when a stop is asked for. The flag is set before the throw, so each
// running program gets one StopRequest and can make calls while it cleans up. When a child has
// ended, its record is gone and the parent can still receive its own.
void Dos::OnStop() {
  if (running_.empty() || running_.back().stop_delivered) return;
  running_.back().stop_delivered = true;
  throw StopRequest{};
}

// Calls that use neither Succeed nor Fail leave the carry flag as the caller had it. A function
// number without a case fails as invalid.
void Dos::Int21(Registers& r) {
  Memory& memory = machine_.memory();
  switch (r.ah()) {
    case 0x02: {
      char c = char(r.dl());
      ConsoleWrite(std::string_view(&c, 1));
      r.set_al(r.dl());
      break;
    }
    case 0x09: {
      std::string text;
      // The 16-bit offset wraps within the segment, so text without a '$' would go round for ever;
      // the limit of 65535 characters ends the loop.
      for (uint16_t offset = r.dx;; ++offset) {
        char c = char(memory.Read8(MakeFarPtr(r.ds, offset)));
        if (c == '$' || text.size() == 0xFFFF) break;
        text += c;
      }
      ConsoleWrite(text);
      r.set_al('$');
      break;
    }
    case 0x0E:  // select drive: only C: exists; AL = number of drives
      r.set_al(3);
      break;
    case 0x19:
      // Drives count from 0 = A: here, so 2 is C:. Function 47h counts from 1 and takes 0 as the
      // default drive, hence its test for 0 and 3.
      r.set_al(2);
      break;
    case 0x1A:
      dta_ = MakeFarPtr(r.ds, r.dx);
      break;
    case 0x25:
      machine_.SetVector(r.al(), MakeFarPtr(r.ds, r.dx));
      break;
    case 0x2A:
      GetDate(r);
      break;
    case 0x2B:
    case 0x2D:  // the clock cannot be set
      // AL = 0 tells the program that the call succeeded; the date or time it passed is ignored.
      r.set_al(0);
      break;
    case 0x2C:
      GetTime(r);
      break;
    case 0x2F:
      r.es = dta_.segment;
      r.bx = dta_.offset;
      break;
    case 0x30:
      // AL holds the major version and AH the minor one, so this reports DOS 5.0.
      r.ax = 0x0005;
      r.bx = 0;
      r.cx = 0;
      break;
    case 0x35: {
      FarPtr vector = machine_.Vector(r.al());
      r.es = vector.segment;
      r.bx = vector.offset;
      break;
    }
    case 0x3B: {
      uint16_t error = paths_.ChangeDirectory(ReadAsciiz(MakeFarPtr(r.ds, r.dx)));
      error ? Fail(r, error) : Succeed(r);
      break;
    }
    case 0x3C:
      OpenFileHandle(r, /*create=*/true);
      break;
    case 0x3D:
      OpenFileHandle(r, /*create=*/false);
      break;
    case 0x3E:
      CloseHandle(r);
      break;
    case 0x3F:
      ReadHandle(r);
      break;
    case 0x40:
      WriteHandle(r);
      break;
    case 0x42:
      SeekHandle(r);
      break;
    case 0x47: {
      if (r.dl() != 0 && r.dl() != 3) return Fail(r, 15);  // invalid drive
      // 63 characters and the zero fill the 64-byte buffer that callers of this function provide,
      // so a longer path is cut.
      std::string dir = paths_.CurrentDosDirectory().substr(0, 63);
      memory.CopyIn(MakeFarPtr(r.ds, r.si).Linear(), dir.c_str(),
                    uint32_t(dir.size() + 1));
      Succeed(r);
      break;
    }
    case 0x48:
      Allocate(r);
      break;
    case 0x49:
      FreeBlock(r);
      break;
    case 0x4A:
      Resize(r);
      break;
    case 0x4B:
      Exec(r);
      break;
    case 0x4C:
      throw ProgramTermination{r.al()};
    case 0x4D:
      // Execute stores the child's code as a byte, so AH, which tells how the child ended, reads
      // as 0, a normal end. Reading the code does not clear it.
      r.ax = last_exit_;
      break;
    case 0x4E:
      FindFirst(r);
      break;
    case 0x4F:
      FindNext(r);
      break;
    case 0x50:
      // Memory allocated and files opened from now on belong to this PSP, and are released when
      // EndProgram runs for it.
      current_psp_ = r.bx;
      break;
    case 0x51:
    case 0x62:
      r.bx = current_psp_;
      break;
    default:
      Fail(r, kErrorInvalidFunction);
      break;
  }
}

// Returns the text without its zero. The offset wraps inside the segment, and `limit` ends the
// read when no zero turns up.
std::string Dos::ReadAsciiz(FarPtr at, size_t limit) {
  std::string text;
  while (text.size() < limit) {
    char c = char(machine_.memory().Read8(at));
    if (c == 0) break;
    text += c;
    at.offset = uint16_t(at.offset + 1);
  }
  return text;
}

// ---- Console ------------------------------------------------------------------

// Console output goes to the host (or the configured sink) byte for byte and
// to the text screen through the video BIOS teletype, once there is one.
void Dos::ConsoleWrite(std::string_view bytes) {
  if (config_.output) {
    config_.output(bytes);
  } else {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    // Flushed at once so that console text keeps its order with messages on stderr and is not lost
    // if the program crashes.
    std::fflush(stdout);
  }
  if (machine_.Vector(0x10).IsNull()) return;
  for (char c : bytes) {
    // A fresh register set for each character keeps the video handler from changing the caller's
    // registers or those of the next character. AH = 0Eh is teletype output; BX = 7 means page 0,
    // light grey.
    Registers teletype;
    teletype.ax = uint16_t(0x0E00 | uint8_t(c));
    teletype.bx = 0x0007;
    machine_.Interrupt(0x10, teletype);
  }
}

// ---- Files --------------------------------------------------------------------

// Handles 0-2 are the console, 3 AUX and 4 PRN (nothing attached); they
// stay open for good.
void Dos::OpenStandardHandles() {
  for (uint16_t handle = 0; handle < kFirstFileHandle; ++handle) {
    files_[handle].device =
        handle <= 2 ? dosname::Device::kConsole : dosname::Device::kNull;
  }
}

// A handle is a plain index into one table shared by the programs. Null stands for a number out of
// range as well as for a closed handle, so callers test once.
Dos::OpenFile* Dos::FileOf(uint16_t handle) {
  if (handle >= files_.size()) return nullptr;
  OpenFile& file = files_[handle];
  return file.IsOpen() ? &file : nullptr;
}

void Dos::OpenFileHandle(Registers& r, bool create) {
  std::string name = ReadAsciiz(MakeFarPtr(r.ds, r.dx));
  // The free slot is found before the host is touched: with a full table, function 3Ch must not
  // cut a file it cannot then give a handle for.
  auto slot = std::find_if(files_.begin() + kFirstFileHandle, files_.end(),
                           [](const OpenFile& f) { return !f.IsOpen(); });
  if (slot == files_.end()) return Fail(r, kErrorTooManyFiles);
  // Creating always opens for reading and writing. For function 3Dh the low three bits are the
  // access and the sharing bits above are dropped: 42h gives 2, read and write.
  uint8_t access = create ? 2 : r.al() & 0x07;
  if (access > 2) return Fail(r, kErrorInvalidAccess);
  DosPaths::Found found = paths_.FindEntry(name);
  // Device names are handled before any host file, for opening and creating alike, so creating
  // "NUL" makes no file on disk.
  if (found.device) {
    *slot = OpenFile{-1, found.device, current_psp_};
  } else {
    // Both functions put the descriptor straight into the slot. A failed open leaves -1 there, so
    // the slot can be used again; the owner is set on success.
    uint16_t error = create ? CreateFile(name, found, slot->fd)
                            : OpenExisting(found, access, slot->fd);
    if (error) return Fail(r, error);
    slot->owner = current_psp_;
  }
  r.ax = uint16_t(slot - files_.begin());
  Succeed(r);
}

// Function 3Dh on what `found` names.
uint16_t Dos::OpenExisting(const DosPaths::Found& found, uint8_t access,
                           int& fd) {
  // The entry is used only after this test, since a failed lookup has none to offer.
  if (found.error) return found.error;
  if (found.entry.attributes & kAttrDirectory) return kErrorAccessDenied;
  if (access != 0 && (found.entry.attributes & kAttrReadOnly)) {
    return kErrorAccessDenied;
  }
  // Indexed by the access code 0, 1 or 2; OpenFileHandle has already refused larger values.
  static constexpr int kModes[] = {O_RDONLY, O_WRONLY, O_RDWR};
  fd = open(found.entry.host_path.c_str(), kModes[access] | O_CLOEXEC);
  return fd < 0 ? HostErrorToDos(errno) : 0;
}

// Function 3Ch: an existing file is cut to nothing; a new one is made in
// the directory under its DOS name, and only where no host entry of that
// name stands (a link leading out of the drive, a pipe).
uint16_t Dos::CreateFile(const std::string& name, const DosPaths::Found& found,
                         int& fd) {
  if (found.error == 0) {
    if (found.entry.attributes & (kAttrDirectory | kAttrReadOnly)) {
      return kErrorAccessDenied;
    }
    fd = open(found.entry.host_path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    return fd < 0 ? HostErrorToDos(errno) : 0;
  }
  DosPaths::Split split = paths_.Resolve(name);
  auto entry_name = dosname::FromComponent(split.last);
  if (split.error || !entry_name || split.last == "." || split.last == "..") {
    return kErrorPathNotFound;
  }
  std::string host_path =
      paths_.HostPath(split.dir) + "/" + dosname::ToText(*entry_name);
  // O_EXCL makes the host refuse a name that already exists, even a dangling link, instead of
  // following it. The check and the creation are one step, so nothing can slip in between.
  fd = open(host_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  return fd < 0 ? HostErrorToDos(errno) : 0;
}

void Dos::ReadHandle(Registers& r) {
  OpenFile* file = FileOf(r.bx);
  if (file == nullptr) return Fail(r, kErrorInvalidHandle);
  std::vector<uint8_t> bytes(r.cx);
  size_t done = 0;
  if (file->device) {
    // Neither the console nor NUL has input to give.
    if (*file->device == dosname::Device::kClock) done = ClockRecord(bytes);
  } else {
    // A host read may return less than asked for before the end of the file. Programs take a short
    // count in AX as the end, so the loop goes on until the buffer is full or read returns 0.
    while (done < bytes.size()) {
      ssize_t n = read(file->fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(r, kErrorAccessDenied);
      if (n == 0) break;
      done += size_t(n);
    }
  }
  machine_.memory().CopyIn(MakeFarPtr(r.ds, r.dx).Linear(), bytes.data(),
                           uint32_t(done));
  r.ax = uint16_t(done);
  Succeed(r);
}

void Dos::WriteHandle(Registers& r) {
  OpenFile* file = FileOf(r.bx);
  if (file == nullptr) return Fail(r, kErrorInvalidHandle);
  std::vector<char> bytes(r.cx);
  machine_.memory().CopyOut(bytes.data(), MakeFarPtr(r.ds, r.dx).Linear(),
                            r.cx);
  if (file->device) {
    // NUL, PRN and AUX take everything; the clock cannot be set.
    if (*file->device == dosname::Device::kConsole) {
      ConsoleWrite(std::string_view(bytes.data(), bytes.size()));
    }
    r.ax = r.cx;
    return Succeed(r);
  }
  if (bytes.empty()) {  // a write of no bytes cuts the file here
    off_t here = lseek(file->fd, 0, SEEK_CUR);
    // With the position beyond the end this lengthens the file instead: 100 bytes, a seek to 300
    // and an empty write give 300 bytes. If lseek failed, `here` is -1 and ftruncate fails too.
    if (ftruncate(file->fd, here) != 0) return Fail(r, kErrorAccessDenied);
    r.ax = 0;
    return Succeed(r);
  }
  ssize_t n = write(file->fd, bytes.data(), bytes.size());
  if (n < 0) return Fail(r, kErrorAccessDenied);
  // The count may be below CX, and that is no error here; programs compare the two to notice a
  // full disk.
  r.ax = uint16_t(n);
  Succeed(r);
}

void Dos::SeekHandle(Registers& r) {
  OpenFile* file = FileOf(r.bx);
  if (file == nullptr) return Fail(r, kErrorInvalidHandle);
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (r.al() > 2) return Fail(r, kErrorInvalidFunction);
  off_t position = 0;  // a device stays at its start
  if (!file->device) {
    // From the start the offset is unsigned; from here or the end, signed.
    uint32_t raw = (uint32_t{r.cx} << 16) | r.dx;
    // CX:DX = FFFF:FFF0h with AL = 2 means 16 bytes before the end; with AL = 0 the same bits mean
    // position 4294967280.
    off_t offset = r.al() == 0 ? off_t(raw) : off_t(int32_t(raw));
    position = lseek(file->fd, offset, kWhence[r.al()]);
    // lseek refuses a position before the start of the file and leaves the old one in force.
    if (position < 0) return Fail(r, kErrorInvalidFunction);
  }
  // The new position goes back in DX:AX: 70000 = 11170h gives DX = 1 and AX = 1170h.
  r.ax = uint16_t(position);
  r.dx = uint16_t(uint32_t(position) >> 16);
  Succeed(r);
}

void Dos::CloseHandle(Registers& r) {
  OpenFile* file = FileOf(r.bx);
  if (file == nullptr) return Fail(r, kErrorInvalidHandle);
  // Closing a standard handle reports success but keeps it open, because later programs share the
  // same table.
  if (r.bx >= kFirstFileHandle) Close(*file);
  Succeed(r);
}

void Dos::Close(OpenFile& file) {
  if (file.fd >= 0) close(file.fd);
  // Resetting the entry frees the slot for the next open and keeps the descriptor from being
  // closed twice.
  file = OpenFile{};
}

void Dos::CloseFilesOf(uint16_t owner) {
  for (size_t handle = kFirstFileHandle; handle < files_.size(); ++handle) {
    OpenFile& file = files_[handle];
    if (file.IsOpen() && file.owner == owner) Close(file);
  }
}

// ---- Directory search -----------------------------------------------------------

void Dos::FindFirst(Registers& r) {
  // Only the directory part is resolved; the last component stays as written, since it may hold
  // wildcards.
  DosPaths::Split split = paths_.Resolve(ReadAsciiz(MakeFarPtr(r.ds, r.dx)));
  if (split.error) return Fail(r, kErrorPathNotFound);
  auto pattern = dosname::FromPattern(split.last);
  if (!pattern) return Fail(r, kErrorNoMoreFiles);
  Memory& memory = machine_.memory();
  uint32_t dta = dta_.Linear();
  // Clears the 21 bytes of search state, which also sets the stored index to 0. The search lives
  // in the program's transfer area, so a program can nest searches by giving each an area of its
  // own.
  memory.Fill(dta, 0, kFoundAttributes);
  // Drive number 3 is C:, counted from 1.
  memory.Write8(dta, 3);
  memory.CopyIn(dta + kFindPattern, pattern->data(), uint32_t(pattern->size()));
  memory.Write8(dta + kFindAttributes, r.cl());
  memory.Write32(dta + kFindDirectory, searches_.Begin(split.dir));
  uint16_t error = FindFrom(dta, 0);
  error ? Fail(r, error) : Succeed(r);
}

void Dos::FindNext(Registers& r) {
  uint32_t dta = dta_.Linear();
  Memory& memory = machine_.memory();
  // Position and listing number come from the transfer area as it is now, so the program must have
  // the area of its FindFirst call in force again.
  size_t index = memory.Read16(dta + kFindIndex) |
                 size_t{memory.Read16(dta + kFindIndexHigh)} << 16;
  uint16_t error = FindFrom(dta, index);
  error ? Fail(r, error) : Succeed(r);
}

// Takes the next admitted match from `index` on in the search's listing.
uint16_t Dos::FindFrom(uint32_t dta, size_t index) {
  Memory& memory = machine_.memory();
  const std::vector<HostEntry>* entries =
      searches_.Listing(memory.Read32(dta + kFindDirectory));
  // An area that names no known listing ends the search as if nothing were left.
  if (entries == nullptr) return kErrorNoMoreFiles;
  dosname::EntryName pattern;
  memory.CopyOut(pattern.data(), dta + kFindPattern, uint32_t(pattern.size()));
  uint8_t search = memory.Read8(dta + kFindAttributes);
  for (size_t i = index; i < entries->size(); ++i) {
    const HostEntry& entry = (*entries)[i];
    if (!dosname::Matches(pattern, entry.name) ||
        !SearchAdmits(search, entry.attributes)) {
      continue;
    }
    // The stored index is that of the entry after the match, so the next call does not return the
    // same one again.
    WriteFindIndex(dta, i + 1);
    memory.Write8(dta + kFoundAttributes, entry.attributes);
    memory.Write16(dta + kFoundTime, entry.time);
    memory.Write16(dta + kFoundDate, entry.date);
    memory.Write32(dta + kFoundSize, entry.size);
    std::string name = dosname::ToText(entry.name);
    // Eight characters, a dot, three more and a zero make 13. Padding with zeros ends short names
    // and overwrites what a longer earlier name left behind.
    name.resize(13, '\0');
    memory.CopyIn(dta + kFoundName, name.data(), 13);
    return 0;
  }
  // Parks the search at the end, so further calls report no more files without going through the
  // entries again.
  WriteFindIndex(dta, entries->size());
  return kErrorNoMoreFiles;
}

void Dos::WriteFindIndex(uint32_t dta, size_t index) {
  machine_.memory().Write16(dta + kFindIndex, uint16_t(index));
  machine_.memory().Write16(dta + kFindIndexHigh, uint16_t(index >> 16));
}

// ---- Time -------------------------------------------------------------------------

namespace {

// Day and time are taken from one reading of the clock, so they match around midnight.
struct Moment {
  std::chrono::sys_days day;
  int64_t hundredths;  // since midnight
};

// Host local time with a real clock; the configured start plus machine time
// with a virtual one.
Moment Now(Machine& machine, const DosConfig& config) {
  using namespace std::chrono;
  if (!machine.clock().IsVirtual()) {
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto day = sys_days(year(local.tm_year + 1900) / (local.tm_mon + 1) /
                        local.tm_mday);
    // The fraction comes from the same reading as the seconds: a count ending in 789 ms gives 78
    // hundredths.
    int64_t centis =
        duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    return {day, ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) *
                         int64_t{100} + centis};
  }
  const DosTime& t = config.start_time;
  int64_t start = ((t.hour * 60 + t.minute) * 60 + t.second) * int64_t{100} +
                  t.hundredths;
  // Machine time is divided down to hundredths of a second and added to the configured start.
  int64_t total = start + machine.Now() / (10 * kMillisecond);
  constexpr int64_t kDay = 24 * 60 * 60 * 100;
  auto first = sys_days(year(config.start_date.year) /
                        int(config.start_date.month) / int(config.start_date.day));
  // Whole days carry into the date. A start at 23:59:59.50 is 8639950; one second later the total
  // is 8640050, which gives the next day and 50 hundredths.
  return {first + days(total / kDay), total % kDay};
}

}  // namespace

void Dos::GetTime(Registers& r) {
  int64_t centis = Now(machine_, config_).hundredths;
  // An hour is 360000 hundredths and a minute 6000. For 4710925: hour 13, minute 785 % 60 = 5,
  // second 47109 % 60 = 9, hundredths 25, so 13:05:09.25.
  r.set_ch(uint8_t(centis / 360000));
  r.set_cl(uint8_t(centis / 6000 % 60));
  r.set_dh(uint8_t(centis / 100 % 60));
  r.set_dl(uint8_t(centis % 100));
}

void Dos::GetDate(Registers& r) {
  using namespace std::chrono;
  sys_days day = Now(machine_, config_).day;
  year_month_day date(day);
  r.cx = uint16_t(int(date.year()));
  r.set_dh(uint8_t(unsigned(date.month())));
  r.set_dl(uint8_t(unsigned(date.day())));
  // c_encoding counts from 0 = Sunday, the same numbering that function 2Ah returns in AL.
  r.set_al(uint8_t(weekday(day).c_encoding()));
}

size_t Dos::ClockRecord(std::vector<uint8_t>& bytes) {
  using namespace std::chrono;
  Moment now = Now(machine_, config_);
  // Days are counted from 1 January 1980 as 0, so 2 January 1980 is 1. The record holds them low
  // byte first, then minutes, hours, hundredths and seconds, in that order.
  auto days = uint16_t((now.day - sys_days(year(1980) / 1 / 1)).count());
  int64_t centis = now.hundredths;
  const uint8_t record[6] = {uint8_t(days),
                             uint8_t(days >> 8),
                             uint8_t(centis / 6000 % 60),
                             uint8_t(centis / 360000),
                             uint8_t(centis % 100),
                             uint8_t(centis / 100 % 60)};
  // A read of fewer than six bytes gets the front of the record; a longer one gets six bytes and a
  // short count.
  size_t count = std::min(bytes.size(), sizeof record);
  std::copy_n(record, count, bytes.begin());
  return count;
}

// ---- Memory -------------------------------------------------------------------------

void Dos::Allocate(Registers& r) {
  MemoryArena::Result result = arena_.Allocate(r.bx, current_psp_);
  // When memory is short, `value` is the size of the largest block instead of a segment. Programs
  // ask for FFFFh paragraphs on purpose to learn it from BX.
  if (result.error == kErrorNoMemory) r.bx = result.value;
  if (result.error) return Fail(r, result.error);
  r.ax = result.value;
  Succeed(r);
}

void Dos::FreeBlock(Registers& r) {
  uint16_t error = arena_.Free(r.es);
  error ? Fail(r, error) : Succeed(r);
}

void Dos::Resize(Registers& r) {
  MemoryArena::Result result = arena_.Resize(r.es, r.bx);
  // On this error BX tells how far the block could grow, so the caller can try again with that
  // size.
  if (result.error == kErrorNoMemory) r.bx = result.value;
  if (result.error) return Fail(r, result.error);
  Succeed(r);
}

// ---- Programs -------------------------------------------------------------------------

void Dos::Exec(Registers& r) {
  if (r.al() != 0) return Fail(r, kErrorInvalidFunction);
  ExecRequest request;
  request.dos_name = ReadAsciiz(MakeFarPtr(r.ds, r.dx));
  DosPaths::Found found = paths_.FindEntry(request.dos_name);
  // FindEntry also finds directories; one cannot be run, so it is reported as a missing file.
  if (found.error == 0 && (found.entry.attributes & kAttrDirectory)) {
    found.error = kErrorFileNotFound;
  }
  if (found.error) return Fail(r, found.error);
  request.host_path = found.entry.host_path;
  Memory& memory = machine_.memory();
  uint32_t block = MakeFarPtr(r.es, r.bx).Linear();
  request.environment = memory.Read16(block);
  // Braces take the offset first, the order in which a far pointer lies in memory, while
  // MakeFarPtr takes the segment first.
  FarPtr tail{memory.Read16(block + 2), memory.Read16(block + 4)};
  request.fcb1 = FarPtr{memory.Read16(block + 6), memory.Read16(block + 8)};
  request.fcb2 = FarPtr{memory.Read16(block + 10), memory.Read16(block + 12)};
  // The first byte of the tail is its length. A larger count than 126 is cut, or the tail and its
  // carriage return would run past the prefix.
  uint8_t length = std::min<uint8_t>(memory.Read8(tail), kMaxTail);
  request.command_tail.resize(length);
  memory.CopyOut(request.command_tail.data(), tail.Linear() + 1, length);
  // The child runs to its end inside this call, on top of the parent's host stack; the parent goes
  // on when Execute returns.
  RunResult result = Execute(request);
  if (result.error) return Fail(r, result.error);
  Succeed(r);
}

Dos::RunResult Dos::RunProgramFile(const std::string& host_path,
                                   std::string_view command_tail) {
  ExecRequest request;
  request.host_path = host_path;
  request.dos_name =
      "C:\\" + Upper(std::filesystem::path(host_path).filename().string());
  request.command_tail = std::string(command_tail.substr(0, kMaxTail));
  return Execute(request);
}

Dos::RunResult Dos::Execute(const ExecRequest& request) {
  uint16_t error = 0;
  std::string reason;
  std::unique_ptr<ProgramModule> module =
      ProgramModule::Load(request.host_path, error, reason);
  // Stored on success as well, so the text always belongs to the latest load and not to an older
  // failure.
  load_failure_ = reason;
  if (!module) return {error, 0};
  if (module->image_paragraphs() < kMinImageParagraphs) {
    load_failure_ = "the program file reserves too little memory for its image";
    return {kErrorInvalidFormat, 0};
  }
  uint16_t psp = StartProgram(request, module->image_paragraphs());
  if (psp == 0) {
    load_failure_ = "not enough memory";
    return {kErrorNoMemory, 0};
  }
  ProgramCrashWatch watch(request.dos_name, *module);
  int exit_code = RunEntry(*module, psp, request.dos_name);
  // Must come before the module is dropped: it unbinds host code set up in the program's memory,
  // which may lead into functions of that module.
  EndProgram(psp);
  module.reset();
  last_exit_ = uint8_t(exit_code);
  // DOS exit codes are one byte, so -1 is reported as 255 and 259 as 3.
  return {0, exit_code & 0xFF};
}

// The program's own run time turns every way out into an exit code; what
// still escapes it (a program file that does without it) is reported here.
int Dos::RunEntry(const ProgramModule& module, uint16_t psp,
                  const std::string& dos_name) {
  // No C++ exception may leave this function, or Execute would skip EndProgram and the program's
  // files, vectors and memory would stay taken.
  try {
    return module.entry()(&machine_, psp);
  } catch (const ProgramTermination& end) {
    return end.exit_code;
  } catch (const StopRequest&) {
    return kStoppedExitCode;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "dos: %s ended by an unexpected exception: %s\n",
                 dos_name.c_str(), failure.what());
  } catch (...) {
    std::fprintf(stderr, "dos: %s ended by an unexpected exception\n",
                 dos_name.c_str());
  }
  return kUnexpectedExceptionExitCode;
}

// The environment block: the strings (a copy of the parent's, or of the
// block the caller names), an empty string, a count of 1 and the program's
// name, as DOS 3 and later build it.
uint16_t Dos::BuildEnvironment(const ExecRequest& request, uint16_t owner) {
  Memory& memory = machine_.memory();
  uint16_t source = request.environment;
  // Segment 0 in the request means inherit. Without a parent there is nothing to copy, and the
  // block starts out empty.
  if (source == 0 && owner != 0) {
    source = memory.Read16((uint32_t{owner} << 4) + kPspEnvironment);
  }
  std::string strings;
  if (source != 0) {
    uint32_t at = uint32_t{source} << 4;
    while (strings.size() < 32767) {
      char c = char(memory.Read8(at + uint32_t(strings.size())));
      // Ends at a zero that follows a zero or comes first. "A=1", 0, "B=2", 0, 0 is copied up to
      // the zero behind "B=2"; the closing zero is added below.
      if (c == 0 && (strings.empty() || strings.back() == '\0')) break;
      strings += c;
    }
  }
  strings += '\0';
  if (strings.size() == 1) strings += '\0';  // an empty block: two zeros
  strings += '\1';
  strings += '\0';
  strings += Upper(request.dos_name);
  strings += '\0';
  // Rounded up to whole paragraphs: 33 bytes take 3.
  uint16_t paragraphs = uint16_t((strings.size() + 15) / 16);
  MemoryArena::Result block = arena_.Allocate(paragraphs, owner);
  // 0 can serve as the failure value because segment 0 holds the interrupt vectors and is never a
  // memory block.
  if (block.error) return 0;
  memory.CopyIn(uint32_t{block.value} << 4, strings.data(),
                uint32_t(strings.size()));
  return block.value;
}

void Dos::BuildPsp(uint16_t psp, uint16_t top, uint16_t environment,
                   uint16_t image_paragraphs, const ExecRequest& request) {
  Memory& memory = machine_.memory();
  uint32_t base = uint32_t{psp} << 4;
  memory.Fill(base, 0, 0x100);
  memory.Write16(base, 0x20CD);  // INT 20h
  memory.Write16(base + kPspTopOfMemory, top);
  // Saves vectors 22h to 24h as three far pointers, offset first. EndProgram puts them back, so a
  // program's own handlers for these do not outlive it.
  for (int i = 0; i < 3; ++i) {
    FarPtr vector = machine_.Vector(uint8_t(0x22 + i));
    memory.Write16(base + kPspTerminate + 4 * i, vector.offset);
    memory.Write16(base + kPspTerminate + 4 * i + 2, vector.segment);
  }
  // A program started with no other running is entered as its own parent; EndProgram reads that as
  // a return to no program.
  memory.Write16(base + kPspParent, current_psp_ ? current_psp_ : psp);
  static constexpr uint8_t kHandles[5] = {1, 1, 1, 0, 2};
  // The table has 20 entries and FFh marks a closed one. File calls here go by the file table of
  // this class and do not consult it.
  memory.Fill(base + 0x18, 0xFF, 20);
  memory.CopyIn(base + 0x18, kHandles, sizeof kHandles);
  memory.Write16(base + kPspEnvironment, environment);
  // The word at 32h is the size of the handle table, and the far pointer at 34h leads to it at
  // offset 18h of this prefix.
  memory.Write16(base + 0x32, 20);
  memory.Write16(base + 0x34, 0x18);
  memory.Write16(base + 0x36, psp);
  memory.Write16(base + kPspImageParagraphs, image_paragraphs);
  memory.Write8(base + 0x50, 0xCD);  // INT 21h, RETF
  memory.Write8(base + 0x51, 0x21);
  memory.Write8(base + 0x52, 0xCB);
  if (!request.fcb1.IsNull()) memory.Copy(base + kPspFcb1, request.fcb1.Linear(), 16);
  if (!request.fcb2.IsNull()) memory.Copy(base + kPspFcb2, request.fcb2.Linear(), 16);
  const std::string& tail = request.command_tail;
  memory.Write8(base + kPspCommandTail, uint8_t(tail.size()));
  memory.CopyIn(base + kPspCommandTail + 1, tail.data(), uint32_t(tail.size()));
  // The carriage return is not part of the count. With the longest tail it lands on offset 127 of
  // this area.
  memory.Write8(base + kPspCommandTail + 1 + uint32_t(tail.size()), 0x0D);
}

void Dos::BeginProgram(uint16_t psp) {
  uint16_t top = machine_.memory().Read16((uint32_t{psp} << 4) + kPspTopOfMemory);
  // The parent's transfer address is saved here, before the line below replaces it; EndProgram
  // restores it from this record.
  running_.push_back(Running{psp, top, dta_});
  current_psp_ = psp;
  // The default transfer area lies on top of the command tail, so a program must read its tail
  // before its first directory search.
  dta_ = MakeFarPtr(psp, kPspCommandTail);
  machine_.SetInterruptFlag(true);  // DOS runs the program with interrupts on
}

void Dos::EndProgram(uint16_t psp) {
  auto record = std::find_if(running_.begin(), running_.end(),
                             [&](const Running& r) { return r.psp == psp; });
  // An unknown PSP, such as one already ended, is ignored.
  if (record == running_.end()) return;
  Memory& memory = machine_.memory();
  uint32_t base = uint32_t{psp} << 4;
  CloseFilesOf(psp);
  for (int i = 0; i < 3; ++i) {
    FarPtr vector{memory.Read16(base + kPspTerminate + 4 * i),
                  memory.Read16(base + kPspTerminate + 4 * i + 2)};
    machine_.SetVector(uint8_t(0x22 + i), vector);
  }
  // Goes by the block's end as recorded at the start, so host code bound in a part that the
  // program has since given back with function 4Ah is removed too.
  machine_.UnbindHostCode(base, uint32_t{record->block_end} << 4);
  // Blocks the program allocated later are cleared while the arena still lists them under its PSP,
  // so this has to precede FreeAllOwnedBy.
  for (const MemoryArena::Block& block : arena_.Blocks()) {
    if (block.owner != psp) continue;
    machine_.UnbindHostCode(uint32_t{block.segment} << 4,
                            uint32_t(block.segment + block.paragraphs) << 4);
  }
  arena_.FreeAllOwnedBy(psp);
  uint16_t parent = memory.Read16(base + kPspParent);
  current_psp_ = parent == psp ? 0 : parent;
  // Copied out before erase, which makes `record` invalid.
  dta_ = record->parent_dta;
  running_.erase(record);
}

// Gives a new program its environment and all of the largest free block
// (at least room for the prefix and the image) and makes it the current
// program. 0 when memory is short.
uint16_t Dos::StartProgram(const ExecRequest& request,
                           uint16_t image_paragraphs) {
  uint16_t owner = current_psp_;
  // The environment is allocated first, so that the largest free block is measured with it already
  // taken.
  uint16_t environment = BuildEnvironment(request, owner);
  if (environment == 0) return 0;
  uint16_t largest = arena_.Largest();
  // The sum is made in 32 bits; in 16 bits a huge image size could wrap round and seem to fit.
  if (largest < kPspParagraphs + uint32_t{image_paragraphs}) {
    arena_.Free(environment);
    return 0;
  }
  // The program gets the whole block, as under DOS, and must shrink it with function 4Ah before it
  // can allocate memory or start a child there.
  uint16_t psp = arena_.Allocate(largest, owner).value;
  std::string name = ProgramName(request.dos_name);
  // A program owns its own block and its environment, but its PSP is known only after the
  // allocation. The ownership lets FreeAllOwnedBy release both at the end.
  arena_.SetOwner(psp, psp, name);
  arena_.SetOwner(environment, psp, name);
  // BuildPsp must run before BeginProgram: it enters the still current PSP as the parent, and
  // BeginProgram reads the top of memory that it writes.
  BuildPsp(psp, uint16_t(psp + largest), environment, image_paragraphs,
           request);
  BeginProgram(psp);
  return psp;
}

// Sets up a program's memory and makes it current without loading a module. Returns 0 when memory
// is short; otherwise the caller ends it with EndProgramBlock.
uint16_t Dos::CreateProgramBlock(std::string_view command_tail,
                                 uint16_t image_paragraphs,
                                 std::string_view name) {
  ExecRequest request;
  request.dos_name = std::string(name);
  request.command_tail = std::string(command_tail.substr(0, kMaxTail));
  return StartProgram(request, image_paragraphs);
}

void Dos::EndProgramBlock(uint16_t psp) { EndProgram(psp); }

}  // namespace pc
