// Test parent: "[-noshrink] CHILD [tail...]". Hooks DOS (counting the
// version calls that pass through it), shrinks its memory block to what it
// uses (unless told not to), runs CHILD with the rest of its tail and
// reports the outcome. An exit procedure shows it ran.
#include <string>

#include "platform/runtime/runtime.h"

namespace {

int version_calls = 0;
pc::FarPtr previous_dos;

// Parameter block, child name and command tail in the program's memory.
struct ExecData {
  pc::FarPtr block, name, tail;
};

ExecData PlaceExecData(const std::string& name, const std::string& tail) {
  ExecData data{rt::GetMem(14), rt::GetMem(128), rt::GetMem(128)};
  pc::Memory& memory = rt::Mem();
  memory.CopyIn(data.name.Linear(), name.c_str(), uint32_t(name.size() + 1));
  memory.Write8(data.tail.Linear(), uint8_t(tail.size()));
  memory.CopyIn(data.tail.Linear() + 1, tail.data(), uint32_t(tail.size()));
  memory.Write8(data.tail.Linear() + 1 + uint32_t(tail.size()), 0x0D);
  uint32_t block = data.block.Linear();
  memory.Fill(block, 0, 14);
  memory.Write16(block + 2, data.tail.offset);
  memory.Write16(block + 4, data.tail.segment);
  return data;
}

// The block keeps the prefix, the image and the heap used so far.
void ShrinkBlock() {
  pc::Registers r;
  r.set_ah(0x4A);
  r.es = rt::PspSegment();
  r.bx = uint16_t(rt::HeapMark().segment + 1 - rt::PspSegment());
  rt::Intr(0x21, r);
}

void Main() {
  std::string args = rt::CommandTail();
  bool shrink = true;
  if (args.rfind(" -noshrink", 0) == 0) {
    shrink = false;
    args.erase(0, 10);
  }
  size_t end = args.find(' ', 1);
  std::string name = args.substr(1, end == std::string::npos ? end : end - 1);
  std::string tail = end == std::string::npos ? "" : args.substr(end);

  rt::AddExitProc([] { rt::WriteLn("parent exit proc"); });
  previous_dos = rt::GetIntVec(0x21);
  rt::SetIntVec(0x21, rt::MakeHandler([](pc::Registers& r) {
    if (r.ah() == 0x30) ++version_calls;
    rt::CallHandler(previous_dos, r);
  }));
  rt::AddExitProc([] { rt::SetIntVec(0x21, previous_dos); });

  ExecData data = PlaceExecData(name, tail);
  if (shrink) ShrinkBlock();
  pc::FarPtr vector61 = rt::GetIntVec(0x61);
  pc::Registers r;
  r.ax = 0x4B00;
  r.ds = data.name.segment;
  r.dx = data.name.offset;
  r.es = data.block.segment;
  r.bx = data.block.offset;
  rt::Intr(0x21, r);
  if (r.carry()) {
    rt::WriteLn("exec error " + std::to_string(r.ax));
    rt::Halt(1);
  }
  pc::Registers code;
  code.set_ah(0x4D);
  rt::Intr(0x21, code);
  rt::WriteLn("child exit " + std::to_string(code.al()) + ", version calls " +
              std::to_string(version_calls) + ", vector 61h " +
              (rt::GetIntVec(0x61) == vector61 ? "restored" : "changed"));
}

}  // namespace

PC_PROGRAM(0x40, Main)
