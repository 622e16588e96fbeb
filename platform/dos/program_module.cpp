#include "platform/dos/program_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace pc {
namespace {

constexpr uint16_t kErrorFileNotFound = 2;
constexpr uint16_t kErrorInvalidFormat = 11;
// Far beyond any program file; a larger file is no program of this machine,
// and is not read into memory whole.
constexpr size_t kMaxProgramFileBytes = size_t{256} << 20;

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The file's bytes, or nothing when it cannot be read or is far too large.
bool ReadWhole(const std::string& host_path, std::vector<char>& bytes,
               uint16_t& error, std::string& reason) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) {
    error = kErrorFileNotFound;
    reason = "cannot be read";
    return false;
  }
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.insert(bytes.end(), block, block + in.gcount());
    if (bytes.size() > kMaxProgramFileBytes) {
      error = kErrorInvalidFormat;
      reason = "not a program file (too large)";
      return false;
    }
  }
  return true;
}

// A copy of the bytes in an anonymous memory file.
int PrivateCopy(const std::vector<char>& bytes) {
  int fd = memfd_create("dospc-program", MFD_CLOEXEC);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += size_t(n);
  }
  return fd;
}

bool ValidInfo(const ProgramInfo* info) {
  return std::memcmp(info->magic, kProgramMagic, sizeof kProgramMagic) == 0;
}

// The address range of the loaded object that was opened as `path`.
ProgramModule::Extent ExtentOf(const std::string& path) {
  struct Search {
    const std::string* path;
    ProgramModule::Extent extent;
  } search{&path, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name == nullptr || *s->path != info->dlpi_name) return 0;
        uintptr_t end = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const auto& header = info->dlpi_phdr[i];
          if (header.p_type == PT_LOAD) {
            end = std::max<uintptr_t>(end, header.p_vaddr + header.p_memsz);
          }
        }
        s->extent = {info->dlpi_addr, info->dlpi_addr + end};
        return 1;
      },
      &search);
  return search.extent;
}

}  // namespace

ProgramModule::ProgramModule(int fd, void* handle, ProgramEntry entry,
                             uint16_t paragraphs)
    : fd_(fd),
      handle_(handle),
      entry_(entry),
      image_paragraphs_(paragraphs),
      extent_(ExtentOf(FdPath(fd))) {}

std::unique_ptr<ProgramModule> ProgramModule::Load(const std::string& host_path,
                                                   uint16_t& error,
                                                   std::string& reason) {
  std::vector<char> bytes;
  if (!ReadWhole(host_path, bytes, error, reason)) return nullptr;
  int fd = PrivateCopy(bytes);
  if (fd < 0) {
    error = kErrorFileNotFound;
    reason = "cannot be read";
    return nullptr;
  }
  // What the dynamic loader says about a file that is not one of ours
  // (its own paths, ELF details) means nothing to the user.
  void* handle = dlopen(FdPath(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    reason = "not a program file";
    close(fd);
    error = kErrorInvalidFormat;
    return nullptr;
  }
  auto* info =
      static_cast<const ProgramInfo*>(dlsym(handle, kProgramInfoSymbol));
  auto entry = reinterpret_cast<ProgramEntry>(dlsym(handle, kProgramEntrySymbol));
  if (info == nullptr || entry == nullptr || !ValidInfo(info)) {
    reason = "not a program file of this machine (no valid program header)";
    dlclose(handle);
    close(fd);
    error = kErrorInvalidFormat;
    return nullptr;
  }
  return std::unique_ptr<ProgramModule>(
      new ProgramModule(fd, handle, entry, info->image_paragraphs));
}

// The descriptor stays open while the module is loaded, so that no other run
// can be handed the same /proc/self/fd path (the dynamic loader matches
// loaded objects by path). Should the module outlive dlclose, the path stays
// reserved for good.
ProgramModule::~ProgramModule() {
  dlclose(handle_);
  std::string path = FdPath(fd_);
  if (void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(still);
    return;
  }
  close(fd_);
}

}  // namespace pc
