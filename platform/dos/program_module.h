// A program file loaded for one run. Each run loads its own private copy of
// the file (an anonymous memory file opened by the dynamic loader), so two
// runs of a program, or a parent and a child of the same file, never share
// module-level state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/program_services.h"

namespace pc {

class ProgramModule {
 public:
  // Loads `host_path`; on failure gives null and the DOS error code (2: the
  // file cannot be read, 11: it is no program file of this machine) and why,
  // in the user's terms ("not a program file").
  static std::unique_ptr<ProgramModule> Load(const std::string& host_path,
                                             uint16_t& error,
                                             std::string& reason);
  ~ProgramModule();
  ProgramModule(const ProgramModule&) = delete;
  ProgramModule& operator=(const ProgramModule&) = delete;

  uint16_t image_paragraphs() const { return image_paragraphs_; }
  ProgramEntry entry() const { return entry_; }

  // Where the file's segments lie in the host's address space, so that an
  // address can be given as an offset into the file.
  struct Extent {
    uintptr_t begin = 0, end = 0;
  };
  const Extent& extent() const { return extent_; }

 private:
  ProgramModule(int fd, void* handle, ProgramEntry entry, uint16_t paragraphs);

  int fd_;
  void* handle_;
  ProgramEntry entry_;
  uint16_t image_paragraphs_;
  Extent extent_;
};

}  // namespace pc
