#include "platform/dos/program_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace pc {
namespace {

constexpr uint16_t kErrorFileNotFound = 2;
constexpr uint16_t kErrorInvalidFormat = 11;

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A copy of the file in an anonymous memory file.
int PrivateCopy(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) return -1;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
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

}  // namespace

std::unique_ptr<ProgramModule> ProgramModule::Load(const std::string& host_path,
                                                   uint16_t& error,
                                                   std::string& reason) {
  int fd = PrivateCopy(host_path);
  if (fd < 0) {
    error = kErrorFileNotFound;
    reason = "cannot read " + host_path;
    return nullptr;
  }
  void* handle = dlopen(FdPath(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    reason = host_path + " is not a program file (" + (why ? why : "") + ")";
    close(fd);
    error = kErrorInvalidFormat;
    return nullptr;
  }
  auto* info =
      static_cast<const ProgramInfo*>(dlsym(handle, kProgramInfoSymbol));
  auto entry = reinterpret_cast<ProgramEntry>(dlsym(handle, kProgramEntrySymbol));
  if (info == nullptr || entry == nullptr || !ValidInfo(info)) {
    reason = host_path + " has no valid program header";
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
