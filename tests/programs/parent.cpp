// Test parent: "[-noshrink] CHILD [tail...]". Hooks DOS (counting the
// version calls that pass through it), shrinks its memory block to what it
// uses (unless told not to), runs CHILD with the rest of its tail and
// reports the outcome. An exit procedure shows it ran.
#include <string>

#include "platform/runtime/runtime.h"
#include "tests/programs/exec_call.h"

namespace {

int version_calls = 0;
pc::FarPtr previous_dos;

void Main() {
  std::string args = rt::CommandTail();
  bool shrink = true;
  if (args.rfind(" -noshrink", 0) == 0) {
    shrink = false;
    args.erase(0, 10);
  }
  const testprog::ChildCommand child_command =
      testprog::ChildFromTail(args, "usage: TPARENT [-noshrink] PROGRAM [ARGUMENTS]");

  rt::AddExitProc([] { rt::WriteLn("parent exit proc"); });
  previous_dos = rt::GetIntVec(0x21);
  rt::SetIntVec(0x21, rt::MakeHandler([](pc::Registers& r) {
    if (r.ah() == 0x30) ++version_calls;
    rt::CallHandler(previous_dos, r);
  }));
  rt::AddExitProc([] { rt::SetIntVec(0x21, previous_dos); });

  testprog::ExecRequest child = testprog::PrepareExec(child_command.name, child_command.tail);
  if (shrink) testprog::ShrinkToHeap();
  pc::FarPtr vector61 = rt::GetIntVec(0x61);
  uint16_t error = 0;
  int exit_code = testprog::Exec(child, &error);
  if (exit_code < 0) {
    rt::WriteLn("exec error " + std::to_string(error));
    rt::Halt(1);
  }
  rt::WriteLn("child exit " + std::to_string(exit_code) + ", version calls " +
              std::to_string(version_calls) + ", vector 61h " +
              (rt::GetIntVec(0x61) == vector61 ? "restored" : "changed"));
}

}  // namespace

PC_PROGRAM(0x40, Main)
