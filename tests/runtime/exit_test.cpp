/*
 * Checks how a program ends: the exit code and output it leaves, and that its exit procedures run.
 * The parameterised test registers two procedures, replaces interrupt vector 60h and then runs the
 * body of one EndCase, which returns or leaves in its own way. A separate test halts again from
 * inside an exit procedure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace {

struct EndCase {
  // Becomes part of the test's name, so only letters, digits and underscores will do.
  const char* name;
  std::function<void(pctest::TestPc&)> body;
  int exit_code;
  const char* output;
};

class ExitChainTest : public ::testing::TestWithParam<EndCase> {};

// Every way out runs the exit procedures, last linked first, and puts back
// a vector the program replaced. The abnormal ends happen with interrupts
// off, as from inside a handler: the program still ends with them on.
TEST_P(ExitChainTest, ExitProceduresRunInReverseOnEveryWayOut) {
  pctest::TestPc machine;
  const EndCase& c = GetParam();
  pc::FarPtr original = rt::GetIntVec(0x60);
  std::string order;
  int code = machine.RunAsProgram([&] {
    rt::AddExitProc([&] { order += "1"; });
    rt::SetIntVec(0x60, rt::MakeHandler([](pc::Registers&) {}));
    // Added last, so it runs first, and it holds its own copy of the old vector to put back.
    rt::AddExitProc([&, original] {
      order += "2";
      rt::SetIntVec(0x60, original);
    });
    c.body(machine);
  });
  EXPECT_EQ(order, "21");
  EXPECT_EQ(code, c.exit_code);
  EXPECT_EQ(machine.TakeOutput(), c.output);
  EXPECT_EQ(rt::GetIntVec(0x60), original);
  EXPECT_TRUE(machine.machine().InterruptFlag());
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, ExitChainTest,
    ::testing::Values(
        EndCase{"NormalEnd", [](pctest::TestPc&) {}, 0, ""},
        EndCase{"Halt", [](pctest::TestPc&) {
                  rt::DisableInterrupts();
                  rt::Halt(7);
                }, 7, ""},
        EndCase{"RunError", [](pctest::TestPc&) { rt::RunError(201); }, 201,
                "Runtime error 201\r\n"},
        EndCase{"MachineFault",
                [](pctest::TestPc&) {
                  pc::Registers r;
                  rt::DisableInterrupts();
                  // No handler was made for 9000:1234, so the call is a machine fault, which ends
                  // the program as run error 216.
                  rt::CallHandler(pc::MakeFarPtr(0x9000, 0x1234), r);
                },
                216,
                "Runtime error 216: call to 9000:1234, where no code lives\r\n"},
        EndCase{"StopRequest",
                [](pctest::TestPc& m) {
                  rt::DisableInterrupts();
                  m.machine().RequestStop();
                  rt::InPort(0x61);  // a delivery point
                  FAIL() << "the stop request did not end the program";
                },
                255, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExitChainTest, HaltInsideAnExitProcedureSetsTheExitCode) {
  pctest::TestPc machine;
  bool first_ran = false;
  int code = machine.RunAsProgram([&] {
    rt::AddExitProc([&] { first_ran = true; });
    // Runs before the procedure added above. Its Halt replaces the code 0 of the normal end, and
    // the remaining procedure must still run.
    rt::AddExitProc([] { rt::Halt(3); });
  });
  EXPECT_TRUE(first_ran);
  EXPECT_EQ(code, 3);
}

}  // namespace
