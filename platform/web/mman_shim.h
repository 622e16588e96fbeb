// Forced into the machine's memory and expanded-memory units in the page's
// build. WebAssembly has one linear memory and no page tables: a fixed
// mapping cannot show another object's pages, and there are no anonymous
// memory files. These stand-ins keep the units' code as it is: a memory
// file is a block of the module's memory, and a fixed shared mapping copies
// the file's bytes in and writes them back when the place is mapped again.
#pragma once

#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#ifdef __cplusplus
extern "C" {
#endif
void* dospc_web_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int dospc_web_memfd_create(const char* name, unsigned flags);
int dospc_web_ftruncate(int fd, off_t length);
int dospc_web_close(int fd);
#ifdef __cplusplus
}
#endif

#define mmap dospc_web_mmap
#define memfd_create dospc_web_memfd_create
#define ftruncate dospc_web_ftruncate
#define close dospc_web_close
