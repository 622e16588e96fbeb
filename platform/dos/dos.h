// The machine's DOS: interrupts 20h and 21h (with default handlers for 22h,
// 23h and 24h), its file handles, directory search, console output, memory
// arena and program loader. Host code and kernel data live in segment 0070h;
// the memory arena starts at segment 0120h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_config.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/dos_search.h"
#include "platform/dos/memory_arena.h"
#include "platform/dos/program_end.h"
#include "platform/dos/psp.h"
#include "platform/machine/machine.h"

namespace pc {

class ProgramModule;

constexpr uint16_t kDosSegment = 0x0070;
constexpr uint16_t kFirstMcbSegment = 0x0120;

constexpr uint16_t kErrorTooManyFiles = 4;
constexpr uint16_t kErrorAccessDenied = 5;
constexpr uint16_t kErrorInvalidHandle = 6;
constexpr uint16_t kErrorInvalidFormat = 11;
constexpr uint16_t kErrorInvalidFunction = 1;
constexpr uint16_t kErrorNoMoreFiles = 18;

class Dos {
 public:
  Dos(Machine& machine, const DosConfig& config);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // Runs a program file as a program of this machine with `command_tail`
  // (the text after the program name, usually starting with a blank).
  struct RunResult {
    uint16_t error = 0;  // a DOS error code when the program could not start
    int exit_code = 0;
  };
  RunResult RunProgramFile(const std::string& host_path,
                           std::string_view command_tail);

  // A memory block with a program segment prefix for code that runs inside
  // the host process as if it were a program (the in-process test fixture):
  // the block becomes the current program. Returns the PSP segment, or 0
  // when memory is short.
  uint16_t CreateProgramBlock(std::string_view command_tail,
                              uint16_t image_paragraphs,
                              std::string_view name);
  // What DOS does when that program ends: its files are closed, its memory
  // is freed, its host code is unbound and vectors 22h-24h come back.
  void EndProgramBlock(uint16_t psp);

  // Why the last program file could not be started, for the user.
  const std::string& load_failure() const { return load_failure_; }

  uint16_t current_psp() const { return current_psp_; }
  MemoryArena& arena() { return arena_; }
  DosPaths& paths() { return paths_; }

 private:
  // A handle: a host file, or a device.
  struct OpenFile {
    int fd = -1;
    std::optional<dosname::Device> device;
    uint16_t owner = 0;
    bool IsOpen() const { return fd >= 0 || device.has_value(); }
  };
  // A program that runs: its prefix, the extent of its first block (unbound
  // at its end) and whether the stop request has reached it.
  struct Running {
    uint16_t psp;
    uint16_t block_end;
    FarPtr parent_dta;
    bool stop_delivered = false;
  };
  struct ExecRequest {
    std::string host_path;
    std::string dos_name;
    std::string command_tail;  // at most 126 characters
    uint16_t environment = 0;  // 0: a copy of the current program's
    FarPtr fcb1, fcb2;
  };

  void InstallVectors();
  void Int21(Registers& r);
  void OnStop();

  // Console and files.
  void ConsoleWrite(std::string_view bytes);
  void OpenStandardHandles();
  void OpenFileHandle(Registers& r, bool create);
  uint16_t OpenExisting(const DosPaths::Found& found, uint8_t access, int& fd);
  uint16_t CreateFile(const std::string& name, const DosPaths::Found& found,
                      int& fd);
  void ReadHandle(Registers& r);
  void WriteHandle(Registers& r);
  void SeekHandle(Registers& r);
  void CloseHandle(Registers& r);
  OpenFile* FileOf(uint16_t handle);
  void Close(OpenFile& file);
  void CloseFilesOf(uint16_t owner);

  // Directory search.
  void FindFirst(Registers& r);
  void FindNext(Registers& r);
  uint16_t FindFrom(uint32_t dta, size_t index);
  void WriteFindIndex(uint32_t dta, size_t index);

  // Time.
  void GetTime(Registers& r);
  void GetDate(Registers& r);
  // What reading CLOCK$ gives: days since 1 January 1980, minutes, hours,
  // hundredths, seconds; as much of it as `bytes` holds. Returns the count.
  size_t ClockRecord(std::vector<uint8_t>& bytes);

  // Memory.
  void Allocate(Registers& r);
  void FreeBlock(Registers& r);
  void Resize(Registers& r);

  // Programs.
  void Exec(Registers& r);
  RunResult Execute(const ExecRequest& request);
  int RunEntry(const ProgramModule& module, uint16_t psp,
               const std::string& dos_name);
  uint16_t BuildEnvironment(const ExecRequest& request, uint16_t owner);
  void BuildPsp(uint16_t psp, uint16_t top, uint16_t environment,
                uint16_t image_paragraphs, const ExecRequest& request);
  uint16_t StartProgram(const ExecRequest& request, uint16_t image_paragraphs);
  void BeginProgram(uint16_t psp);
  void EndProgram(uint16_t psp);

  std::string ReadAsciiz(FarPtr at, size_t limit = 128);

  Machine& machine_;
  DosConfig config_;
  MemoryArena arena_;
  DosPaths paths_;
  std::array<OpenFile, 20> files_{};
  SearchListings searches_;
  std::vector<Running> running_;
  uint16_t current_psp_ = 0;
  FarPtr dta_{};
  std::string load_failure_;
  uint16_t last_exit_ = 0;  // function 4Dh: type in AH, code in AL
  std::array<FarPtr, 3> default_vectors_{};  // 22h, 23h, 24h
};

}  // namespace pc
