// The in-process test fixture: a headless PC whose current program is a
// memory block owned by the test itself, with the run time bound to it, so
// that tests drive units exactly as a program would, without a program
// file. Standard output is captured and drive C: is a fresh temporary host
// directory (its root is the current directory), removed afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/pc/pc.h"

namespace pctest {

struct TestPcOptions {
  std::string command_tail;         // as DOS passes it: usually " ARGS"
  uint16_t conventional_kib = 640;  // less: a machine short of memory
  uint16_t image_paragraphs = 0x40;
  // Drive C: is this subdirectory of dir() (made when missing) instead of
  // dir() itself, so that a test can put host files beside the drive.
  std::string drive_subdirectory;
};

class TestPc {
 public:
  explicit TestPc(const TestPcOptions& options = {});
  ~TestPc();
  TestPc(const TestPc&) = delete;
  TestPc& operator=(const TestPc&) = delete;

  pc::Pc& pc() { return *pc_; }
  pc::Machine& machine() { return pc_->machine(); }
  pc::Dos& dos() { return pc_->dos(); }
  uint16_t psp() const { return psp_; }

  // Everything written to standard output so far; Take also forgets it.
  const std::string& output() const { return output_; }
  std::string TakeOutput();

  // The test's temporary host directory: drive C:, and the machine's
  // current directory at start, unless the drive is a subdirectory of it.
  const std::filesystem::path& dir() const { return dir_; }
  // Creates a file (and the directories on its way) below dir().
  void WriteFile(const std::string& relative_path, std::string_view bytes);
  void MakeDirectory(const std::string& relative_path);

  // Runs `body` as the program's main part (Halt, RunError and stop
  // requests end it) and then the exit procedures; gives the exit code.
  int RunAsProgram(const std::function<void()>& body);
  // Runs the exit procedures as a program end does.
  int RunExitChain() { return RunAsProgram([] {}); }

 private:
  std::filesystem::path dir_;
  std::string output_;
  std::unique_ptr<pc::Pc> pc_;
  uint16_t psp_ = 0;
};

// Host path of a program file the build put into its program directory.
std::string ProgramFile(const std::string& file_name);

}  // namespace pctest
