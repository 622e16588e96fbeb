// Test program that walks through what a DOS program of this machine does:
// lists the text files of its directory and reads each, allocates memory,
// chains the timer-tick hook for a while, runs a child (its command tail
// names it) and ends with exit code 7.
#include <string>

#include "platform/runtime/runtime.h"
#include "tests/programs/exec_call.h"

namespace {

int ticks_seen = 0;
pc::FarPtr previous_tick_hook;

void ListAndReadTextFiles() {
  rt::SearchRec entry;
  for (uint16_t error = rt::FindFirst("*.TXT", rt::kArchive, entry); error == 0;
       error = rt::FindNext(entry)) {
    rt::File file;
    rt::Assign(file, entry.name);
    rt::Reset(file);
    char text[64] = {};
    uint16_t read = 0;
    rt::BlockRead(file, text, sizeof text - 1, &read);
    rt::Close(file);
    rt::WriteLn("file " + entry.name + " " + std::to_string(entry.size) + " bytes: " +
                std::string(text, read));
  }
}

void AllocateMemory() {
  uint32_t before = rt::MemAvail();
  pc::FarPtr block = rt::GetMem(40000);
  rt::WriteLn("allocated " + std::to_string(before - rt::MemAvail()) + " bytes" +
              (block.IsNull() ? " (refused)" : ""));
}

void ChainTheTimerHook() {
  previous_tick_hook = rt::GetIntVec(0x1C);
  rt::SetIntVec(0x1C, rt::MakeHandler([](pc::Registers& r) {
    ++ticks_seen;
    rt::CallHandler(previous_tick_hook, r);
  }));
  rt::AddExitProc([] { rt::SetIntVec(0x1C, previous_tick_hook); });
  rt::Delay(1000);
  rt::WriteLn("ticks in one second: " + std::to_string(ticks_seen));
}

void Main() {
  const testprog::ChildCommand child =
      testprog::ChildFromTail(rt::CommandTail(), "usage: TTOUR PROGRAM [ARGUMENTS]");

  ListAndReadTextFiles();
  testprog::ExecRequest request = testprog::PrepareExec(child.name, child.tail);
  AllocateMemory();
  ChainTheTimerHook();
  testprog::ShrinkToHeap();
  rt::WriteLn("child exit code " + std::to_string(testprog::Exec(request)));
  rt::Halt(7);
}

}  // namespace

PC_PROGRAM(0x40, Main)
