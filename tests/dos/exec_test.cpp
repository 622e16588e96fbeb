/*
 * Runs small DOS programs on an emulated PC and checks the text they print and the exit code that
 * comes back, both when started directly and when a parent program runs a child. The fixture
 * copies the programs into a temporary host directory, and MakePc gives that directory to a new
 * machine as its start directory. Console bytes of every such machine are appended to one string
 * in the fixture, so a test that uses several machines either compares the joined text or clears
 * it between runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/pc/pc.h"
#include "tests/support/test_pc.h"

namespace {

namespace fs = std::filesystem;

// A headless PC whose current directory holds copies of the test programs.
class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This form of copy_file throws when the source cannot be read or the target exists, so a
    // missing program stops the test here and not as a puzzling DOS error later.
    for (const char* name : {"TCHILD.EXE", "TPARENT.EXE", "TWAITER.EXE",
                             "TMEMHOG.EXE", "TNOINFO.EXE"}) {
      fs::copy_file(pctest::ProgramFile(name), dir.dir() / name);
    }
    // The name looks like a program but the content is plain text, so a refusal has to come from
    // reading the file. The temporary stream closes at the end of the statement, which puts the
    // text on disk before a machine starts.
    std::ofstream(dir.dir() / "NOTPROG.EXE") << "just text";
  }
  // The output callback keeps a pointer to the fixture, so the machine must not outlive it; the
  // tests hold their machines in locals or temporaries.
  std::unique_ptr<pc::Pc> MakePc(uint16_t conventional_kib = 640) {
    pc::PcConfig config;
    config.dos.conventional_kib = conventional_kib;
    config.dos.start_directory = dir.dir().string();
    config.dos.output = [this](std::string_view bytes) {
      output += bytes;
      if (bytes.find("waiting") != std::string_view::npos) waiting = true;
    };
    return std::make_unique<pc::Pc>(config);
  }
  // Each call builds its own machine, so DOS state does not carry over to the next call, while the
  // collected output does.
  int Run(const std::string& program, const std::string& tail) {
    std::unique_ptr<pc::Pc> machine = MakePc();
    return machine->RunProgram((dir.dir() / program).string(), tail);
  }

  pctest::TestPc dir;  // only for its temporary directory
  std::string output;
  // Atomic because the output callback sets it while the stopping thread polls it.
  std::atomic<bool> waiting{false};
};

TEST_F(ExecTest, ChildGetsItsTailAndReturnsItsCodeToTheHookingParent) {
  // The parent takes the first word as the program to run and hands on the rest unchanged, with
  // the leading space, the tab and the control byte. In the literal, \x01 ends before y, which is
  // no hex digit.
  int code = Run("TPARENT.EXE", " TCHILD.EXE 42 \tx\x01y");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output,
            "[ 42 \tx\x01y] run 1\r\n"
            "child exit 42, version calls 1, vector 61h restored\r\n"
            "parent exit proc\r\n");
}

TEST_F(ExecTest, EmptyTailAndRunErrorInTheChild) {
  EXPECT_EQ(Run("TPARENT.EXE", " TCHILD.EXE"), 0);
  // Keeps the first line with its line end. Without a newline, npos + 1 wraps to 0 and the empty
  // result fails the comparison.
  EXPECT_EQ(output.substr(0, output.find('\n') + 1), "[] run 1\r\n");
  output.clear();
  EXPECT_EQ(Run("TPARENT.EXE", " tchild.exe fail"), 0);
  EXPECT_NE(output.find("Runtime error 250\r\nchild exit 250"), std::string::npos);
}

TEST_F(ExecTest, EveryRunStartsWithFreshProgramState) {
  // One machine serves all three runs, so data left over from an earlier run would show as a run
  // number above 1.
  std::unique_ptr<pc::Pc> machine = MakePc();
  std::string child = (dir.dir() / "TCHILD.EXE").string();
  EXPECT_EQ(machine->RunProgram(child, " 1"), 1);
  EXPECT_EQ(machine->RunProgram(child, " 2"), 2);
  // A parent running a copy of itself that runs the child: every copy is
  // fresh, and the outer parent's DOS hook sees the grandchild's call.
  EXPECT_EQ(machine->RunProgram((dir.dir() / "TPARENT.EXE").string(),
                                " TPARENT.EXE TCHILD.EXE 5"), 0);
  // The inner parent reports first, with the child's code 5; the outer one then reports the inner
  // parent, which ended with 0.
  EXPECT_EQ(output,
            "[ 1] run 1\r\n[ 2] run 1\r\n[ 5] run 1\r\n"
            "child exit 5, version calls 1, vector 61h restored\r\n"
            "parent exit proc\r\n"
            "child exit 0, version calls 1, vector 61h restored\r\n"
            "parent exit proc\r\n");
}

TEST_F(ExecTest, ExecFailuresSetCarryWithTheDosError) {
  // DOS error 2 is a missing file, 3 a missing path, 8 too little memory and 11 a bad format. The
  // parent prints the error and ends with 1, still passing through its exit procedure.
  struct Case {
    const char* tail;
    const char* report;
  } cases[] = {
      {" MISSING.EXE", "exec error 2"},
      {" NOSUCH\\TCHILD.EXE", "exec error 3"},
      {" NOTPROG.EXE", "exec error 11"},
      {" TNOINFO.EXE", "exec error 11"},
      {" -noshrink TCHILD.EXE", "exec error 8"},
  };
  for (const Case& c : cases) {
    output.clear();
    EXPECT_EQ(Run("TPARENT.EXE", c.tail), 1) << c.tail;
    EXPECT_EQ(output, std::string(c.report) + "\r\nparent exit proc\r\n")
        << c.tail;
  }
}

TEST_F(ExecTest, FirstProgramThatCannotStartIsReportedWithANonZeroCode) {
  // With no parent to report the failure, the DOS error itself becomes the result and the console
  // stays empty.
  EXPECT_EQ(Run("NOTPROG.EXE", ""), 11);
  EXPECT_EQ(Run("NOTHERE.EXE", ""), 2);
  EXPECT_EQ(output, "");
}

TEST_F(ExecTest, ProgramWithTooLittleMemoryTakesItsOutOfMemoryPath) {
  std::string hog = (dir.dir() / "TMEMHOG.EXE").string();
  // Each machine is a temporary that is gone after its line; the shared output then holds the
  // success text of the first and the failure text of the second.
  EXPECT_EQ(MakePc(640)->RunProgram(hog, ""), 0);
  EXPECT_EQ(MakePc(128)->RunProgram(hog, ""), 8);
  EXPECT_EQ(output, "got it\r\nNot enough memory\r\n");
}

// A stop request (window closed, SIGINT) from another thread ends the
// waiting child through its exit procedures, then its parent the same way.
TEST_F(ExecTest, StopRequestEndsChildThenParentThroughTheirExitProcedures) {
  std::unique_ptr<pc::Pc> machine = MakePc();
  std::thread stopper([&] {
    // Waiting for the child's own text makes sure the request arrives while the child runs, not
    // while the parent is still loading it.
    while (!waiting) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    machine->machine().RequestStop();
  });
  int code = machine->RunProgram((dir.dir() / "TPARENT.EXE").string(),
                                 " TWAITER.EXE");
  // The thread uses the machine by reference and must be joined before either goes out of scope;
  // destroying a joinable std::thread terminates the process.
  stopper.join();
  EXPECT_EQ(code, 255);
  EXPECT_EQ(output, "waiting\r\nwaiter exit proc\r\nparent exit proc\r\n");
}

}  // namespace
