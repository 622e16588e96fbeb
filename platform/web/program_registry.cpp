// Program files in the page. The page has no dynamic loader that could
// give each run a private copy of a shared object, so the programs are
// linked into the page and a program file on the page's disk is a short
// text naming the linked program ("PCWEB1 NOVAPEEK"). Every page load is a
// fresh instance of the module, and each program is started once per load
// (unchain's child is a different program with its own copy of the run
// time), so module-level state is still fresh for every run.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos/program_module.h"

extern "C" {
extern const pc::ProgramInfo PcProgramInfo_NOVAPEEK, PcProgramInfo_GHOSTJMP,
    PcProgramInfo_VAULTRUN, PcProgramInfo_UNCHAIN;
int PcProgramEntry_NOVAPEEK(pc::ProgramServices*, uint16_t);
int PcProgramEntry_GHOSTJMP(pc::ProgramServices*, uint16_t);
int PcProgramEntry_VAULTRUN(pc::ProgramServices*, uint16_t);
int PcProgramEntry_UNCHAIN(pc::ProgramServices*, uint16_t);
}

namespace pc {
namespace {

constexpr uint16_t kErrorFileNotFound = 2;
constexpr uint16_t kErrorInvalidFormat = 11;
constexpr char kLinkMagic[] = "PCWEB1 ";
// A program link is one short line; anything longer is no link.
constexpr size_t kMaxLinkBytes = 64;

struct LinkedProgram {
  const char* name;
  const ProgramInfo* info;
  ProgramEntry entry;
};

const LinkedProgram kLinked[] = {
    {"NOVAPEEK", &PcProgramInfo_NOVAPEEK, PcProgramEntry_NOVAPEEK},
    {"GHOSTJMP", &PcProgramInfo_GHOSTJMP, PcProgramEntry_GHOSTJMP},
    {"VAULTRUN", &PcProgramInfo_VAULTRUN, PcProgramEntry_VAULTRUN},
    {"UNCHAIN", &PcProgramInfo_UNCHAIN, PcProgramEntry_UNCHAIN},
};

// The linked program a link file names, or null.
const LinkedProgram* FindLinked(const std::string& text) {
  std::string name = text.substr(0, text.find_first_of("\r\n"));
  if (name.rfind(kLinkMagic, 0) != 0) return nullptr;
  name.erase(0, sizeof kLinkMagic - 1);
  for (const LinkedProgram& program : kLinked) {
    if (name == program.name) return &program;
  }
  return nullptr;
}

}  // namespace

ProgramModule::ProgramModule(int fd, void* handle, ProgramEntry entry, uint16_t paragraphs)
    : fd_(fd), handle_(handle), entry_(entry), image_paragraphs_(paragraphs) {}

std::unique_ptr<ProgramModule> ProgramModule::Load(const std::string& host_path,
                                                   uint16_t& error, std::string& reason) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) {
    error = kErrorFileNotFound;
    reason = "cannot be read";
    return nullptr;
  }
  std::string text(kMaxLinkBytes + 1, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(size_t(in.gcount()));
  const LinkedProgram* program = text.size() <= kMaxLinkBytes ? FindLinked(text) : nullptr;
  if (program == nullptr ||
      std::memcmp(program->info->magic, kProgramMagic, sizeof kProgramMagic) != 0) {
    error = kErrorInvalidFormat;
    reason = "not a program file";
    return nullptr;
  }
  return std::unique_ptr<ProgramModule>(
      new ProgramModule(-1, nullptr, program->entry, program->info->image_paragraphs));
}

ProgramModule::~ProgramModule() = default;

}  // namespace pc
