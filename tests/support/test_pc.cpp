/*
 * Builds and takes down the PC that a test runs on. The constructor goes from the temporary
 * directory to the drive, the PC, the program block and last the run time's binding, as each step
 * needs what came before. The destructor ends the program block while the PC still exists and
 * deletes the directory only after the PC is gone. What the program prints gathers in one string
 * until TakeOutput empties it.
 */
#include "tests/support/test_pc.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/runtime/runtime.h"

namespace pctest {
namespace {

std::filesystem::path MakeTemporaryDirectory() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "dospc-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so the string then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary directory");
  }
  return pattern;
}

}  // namespace

TestPc::TestPc(const TestPcOptions& options) : dir_(MakeTemporaryDirectory()) {
  pc::PcConfig config;
  config.dos.conventional_kib = options.conventional_kib;
  std::filesystem::path drive = dir_ / options.drive_subdirectory;
  std::filesystem::create_directories(drive);
  config.dos.start_directory = drive.string();
  config.dos.output = [this](std::string_view bytes) { output_ += bytes; };
  pc_ = std::make_unique<pc::Pc>(config);
  psp_ = pc_->dos().CreateProgramBlock(options.command_tail,
                                       options.image_paragraphs, "TEST");
  if (psp_ == 0) throw std::runtime_error("no memory for the test program");
  rt::Bind(&pc_->machine(), psp_);
}

TestPc::~TestPc() {
  pc_->dos().EndProgramBlock(psp_);
  pc_.reset();
  // With an error code, remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TestPc::TakeOutput() {
  std::string taken;
  taken.swap(output_);
  return taken;
}

void TestPc::WriteFile(const std::string& relative_path, std::string_view bytes) {
  std::filesystem::path path = dir_ / relative_path;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

void TestPc::MakeDirectory(const std::string& relative_path) {
  std::filesystem::create_directories(dir_ / relative_path);
}

int TestPc::RunAsProgram(const std::function<void()>& body) {
  return rt::RunAsProgram(body);
}

std::string ProgramFile(const std::string& file_name) {
  return std::string(DOSPC_TEST_PROGRAM_DIR) + "/" + file_name;
}

}  // namespace pctest
