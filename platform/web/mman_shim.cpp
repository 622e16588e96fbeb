// Memory files and fixed mappings for the page's build (see mman_shim.h).
// A shown window is a copy: two windows showing the same page at once do
// not see each other's stores until one of them is mapped anew. The
// expanded-memory driver of this machine maps a page into one window at a
// time in every program here, so the copies never diverge in practice.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#undef mmap
#undef memfd_create
#undef ftruncate
#undef close
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
void* dospc_web_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int dospc_web_memfd_create(const char* name, unsigned flags);
int dospc_web_ftruncate(int fd, off_t length);
int dospc_web_close(int fd);
}

namespace {

// Far above the descriptors the file system hands out.
constexpr int kFirstMemoryFile = 1 << 20;

struct Window {
  uint8_t* at;
  size_t length;
  int fd;
  off_t offset;
};

std::map<int, std::vector<uint8_t>> memory_files;
std::vector<Window> windows;
int next_memory_file = kFirstMemoryFile;

void WriteBack(const Window& window) {
  auto file = memory_files.find(window.fd);
  if (file == memory_files.end()) return;
  std::memcpy(file->second.data() + window.offset, window.at, window.length);
}

// Writes back and forgets the windows that overlap [at, at + length).
void Unmap(uint8_t* at, size_t length) {
  for (size_t i = windows.size(); i-- > 0;) {
    const Window& w = windows[i];
    if (w.at < at + length && at < w.at + w.length) {
      WriteBack(w);
      windows.erase(windows.begin() + long(i));
    }
  }
}

}  // namespace

void* dospc_web_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  if (!(flags & MAP_FIXED)) return mmap(addr, length, prot, flags, fd, offset);
  auto* at = static_cast<uint8_t*>(addr);
  Unmap(at, length);
  if (flags & MAP_ANONYMOUS) {
    std::memset(at, 0, length);
    return addr;
  }
  auto file = memory_files.find(fd);
  if (file == memory_files.end() || offset < 0 ||
      size_t(offset) + length > file->second.size()) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  // Other windows of the file first, so that this copy has their stores.
  for (const Window& w : windows) {
    if (w.fd == fd) WriteBack(w);
  }
  std::memcpy(at, file->second.data() + offset, length);
  windows.push_back({at, length, fd, offset});
  return addr;
}

int dospc_web_memfd_create(const char*, unsigned) {
  int fd = next_memory_file++;
  memory_files[fd];
  return fd;
}

int dospc_web_ftruncate(int fd, off_t length) {
  auto file = memory_files.find(fd);
  if (file == memory_files.end()) return ftruncate(fd, length);
  file->second.resize(size_t(length));
  return 0;
}

int dospc_web_close(int fd) {
  auto file = memory_files.find(fd);
  if (file == memory_files.end()) return close(fd);
  for (size_t i = windows.size(); i-- > 0;) {
    if (windows[i].fd == fd) windows.erase(windows.begin() + long(i));
  }
  memory_files.erase(file);
  return 0;
}
