// Runs a child program file through DOS (function 4Bh/00h) the way a DOS
// program does: the file name, the command tail and the parameter block in
// the program's own memory. Shared by the test programs that exec.
#pragma once

#include <string>

#include "platform/runtime/runtime.h"

namespace testprog {

// The child's file name and its own command tail from this program's tail
// (" NAME REST"). Without a name the program says how to call it and ends
// with exit code 2.
struct ChildCommand {
  std::string name, tail;
};

inline ChildCommand ChildFromTail(const std::string& tail, const char* usage) {
  const size_t start = tail.find_first_not_of(' ');
  if (start == std::string::npos) {
    rt::WriteLn(usage);
    rt::Halt(2);
  }
  const size_t end = tail.find(' ', start);
  if (end == std::string::npos) return {tail.substr(start), ""};
  return {tail.substr(start, end - start), tail.substr(end)};
}

// The file name, command tail and parameter block of a child, placed in
// the program's heap (before the program shrinks its block).
struct ExecRequest {
  pc::FarPtr block, file;
};

inline ExecRequest PrepareExec(const std::string& name, const std::string& tail) {
  ExecRequest request{rt::GetMem(14), rt::GetMem(128)};
  pc::FarPtr text = rt::GetMem(128);
  pc::Memory& memory = rt::Mem();
  memory.CopyIn(request.file.Linear(), name.c_str(), uint32_t(name.size() + 1));
  memory.Write8(text.Linear(), uint8_t(tail.size()));
  memory.CopyIn(text.Linear() + 1, tail.data(), uint32_t(tail.size()));
  memory.Write8(text.Linear() + 1 + uint32_t(tail.size()), 0x0D);
  memory.Fill(request.block.Linear(), 0, 14);
  memory.Write16(request.block.Linear() + 2, text.offset);
  memory.Write16(request.block.Linear() + 4, text.segment);
  return request;
}

// The child's exit code (function 4Dh), or -1 with `dos_error` set when
// DOS refused to run it.
inline int Exec(const ExecRequest& request, uint16_t* dos_error = nullptr) {
  pc::Registers r;
  r.ax = 0x4B00;
  r.ds = request.file.segment;
  r.dx = request.file.offset;
  r.es = request.block.segment;
  r.bx = request.block.offset;
  rt::Intr(0x21, r);
  if (r.carry()) {
    if (dos_error) *dos_error = r.ax;
    return -1;
  }
  pc::Registers code;
  code.set_ah(0x4D);
  rt::Intr(0x21, code);
  return code.al();
}

// Shrinks the program's block to the prefix, the image and the heap used
// so far, so that a child fits into the memory freed.
inline void ShrinkToHeap() {
  pc::Registers r;
  r.set_ah(0x4A);
  r.es = rt::PspSegment();
  r.bx = uint16_t(rt::HeapMark().segment + 1 - rt::PspSegment());
  rt::Intr(0x21, r);
}

}  // namespace testprog
