// unchain: starts another program so that every request it makes to set
// the 256-colour 320x200 mode (13h, or 93h keeping video memory) leaves the
// VGA in the unchained layout: four planes, byte addressing, four pages.
//
// The launcher shrinks its memory block to 40h paragraphs, installs a filter
// on interrupt 10h, runs the child named on its command line with the rest
// of the line as the child's command tail, removes the filter and ends with
// exit code 0. All its data lives in its own block, after the part of the
// image the run time keeps for itself.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/runtime/runtime.h"

namespace {

constexpr uint16_t kBlockParagraphs = 0x40;
constexpr uint16_t kPrefixParagraphs = 0x10;
constexpr uint16_t kRunTimeParagraphs = 0x20;  // the run time's transfer area
constexpr uint16_t kImageParagraphs = kBlockParagraphs - kPrefixParagraphs;
constexpr uint16_t kDataOffsetParagraphs = kPrefixParagraphs + kRunTimeParagraphs;

constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint16_t kTailLengthOffset = 0x80;
constexpr uint16_t kTailTextOffset = 0x81;
constexpr uint8_t kLongestDosTail = 126;
constexpr size_t kNameField = 80;
constexpr size_t kTailField = 80;
constexpr size_t kTextChunk = 58;

// The launcher's data as it lies in its memory block.
struct __attribute__((packed)) LauncherData {
  uint16_t previous_vector[2];  // offset, segment of the replaced handler
  uint8_t name_present;
  char name[kNameField];        // zero-terminated
  uint8_t tail_length;
  char tail[kTailField];        // carriage returns after the copied text
  uint8_t empty_fcb[16];
  struct __attribute__((packed)) {
    uint16_t environment;       // 0: the child inherits our environment
    uint16_t tail[2];
    uint16_t fcb1[2];
    uint16_t fcb2[2];
  } exec_params;
  char text[kTextChunk + 1];    // one "$" string on its way to DOS
};
static_assert(sizeof(LauncherData) <=
              (kBlockParagraphs - kDataOffsetParagraphs) * 16);

constexpr std::string_view kBanner =
    "\r\nRIVUROR -- 320x200x256x4 Enforcer!  Made by the Nightshift crew, "
    "1994.\r\nRelease 1.0: mode 13h requests become four unchained "
    "pages.\r\n";
constexpr std::string_view kUsage =
    "\r\nUsage: RIVUROR <Filename> <Parameters>\r\n";
constexpr std::string_view kFailure = "\r\nError: Can not execute file!\r\n";

uint16_t data_segment = 0;
LauncherData* data = nullptr;
bool filter_installed = false;

uint16_t OffsetOf(const void* field) {
  return uint16_t(static_cast<const uint8_t*>(field) -
                  reinterpret_cast<const uint8_t*>(data));
}

pc::FarPtr PreviousVector() {
  return pc::MakeFarPtr(data->previous_vector[1], data->previous_vector[0]);
}

// ---- DOS calls ----------------------------------------------------------------

pc::Registers Dos(uint16_t ax) {
  pc::Registers regs;
  regs.ax = ax;
  regs.ds = data_segment;
  return regs;
}

// Output through function 09h, in pieces that fit the text field.
void WriteText(std::string_view text) {
  while (!text.empty()) {
    size_t count = std::min(text.size(), kTextChunk);
    std::memcpy(data->text, text.data(), count);
    data->text[count] = '$';
    pc::Registers regs = Dos(0x0900);
    regs.dx = OffsetOf(data->text);
    rt::Intr(0x21, regs);
    text.remove_prefix(count);
  }
}

void ShrinkBlock() {
  pc::Registers regs = Dos(0x4A00);
  regs.es = rt::PspSegment();
  regs.bx = kBlockParagraphs;
  rt::Intr(0x21, regs);
}

// ---- The video-interrupt filter ---------------------------------------------------

void ReadModifyWrite(uint16_t index_port, uint8_t index, uint8_t and_mask,
                     uint8_t or_mask) {
  rt::OutPort(index_port, index);
  uint8_t value = rt::InPort(index_port + 1);
  rt::OutPort(index_port + 1, uint8_t((value & and_mask) | or_mask));
}

void UnchainAdapter() {
  ReadModifyWrite(0x3C4, 0x04, 0xF7, 0x04);  // chain-4 off, odd/even off
  ReadModifyWrite(0x3CE, 0x05, 0xEF, 0x00);  // no odd/even host addressing
  ReadModifyWrite(0x3CE, 0x06, 0xFD, 0x00);  // no chaining of odd maps
  ReadModifyWrite(0x3D4, 0x14, 0xBF, 0x00);  // doubleword addressing off
  ReadModifyWrite(0x3D4, 0x17, 0xFF, 0x40);  // byte addressing
}

void VideoFilter(pc::Registers& regs) {
  if (regs.ax != 0x0013 && regs.ax != 0x0093) {
    // Passed on as a jump would: the previous handler's results go straight
    // back to the caller, whose interrupt flag its return restores.
    uint16_t caller_interrupts = regs.flags & pc::kInterruptFlag;
    rt::CallHandler(PreviousVector(), regs);
    regs.flags = uint16_t((regs.flags & ~pc::kInterruptFlag) | caller_interrupts);
    return;
  }
  pc::Registers caller = regs;
  rt::CallHandler(PreviousVector(), regs);
  UnchainAdapter();
  regs.ax = caller.ax;
  regs.dx = caller.dx;
  regs.flags = caller.flags;
}

void InstallFilter() {
  pc::FarPtr previous = rt::GetIntVec(kVideoInterrupt);
  data->previous_vector[0] = previous.offset;
  data->previous_vector[1] = previous.segment;
  rt::SetIntVec(kVideoInterrupt, rt::MakeHandler(VideoFilter));
  filter_installed = true;
}

// Safe to call more than once: after the child ends and again from the exit
// chain, which covers a stop request while the child runs.
void RemoveFilter() {
  if (!filter_installed) return;
  rt::SetIntVec(kVideoInterrupt, PreviousVector());
  filter_installed = false;
}

// ---- Command line --------------------------------------------------------------

// Takes the child's name and command tail from our own command tail: the
// name runs from the second character to the first blank (the first is the
// blank DOS keeps after our name), the child's tail is the rest, starting
// with that blank. A name or tail too long for its field is refused, which
// leaves the name-present flag clear and so gives the usage text.
void ParseCommandLine() {
  uint16_t psp = rt::PspSegment();
  uint8_t length = rt::PeekB(psp, kTailLengthOffset);
  if (length == 0 || length > kLongestDosTail) return;
  char line[kLongestDosTail];
  for (uint8_t i = 0; i < length; ++i) line[i] = char(rt::PeekB(psp, kTailTextOffset + i));

  std::string_view rest(line + 1, length - 1);
  size_t name_length = std::min(rest.find(' '), rest.size());
  size_t tail_length = length - (name_length + 1);
  if (name_length >= kNameField || tail_length >= kTailField) return;

  std::memcpy(data->name, rest.data(), name_length);
  data->tail_length = uint8_t(tail_length);
  std::memcpy(data->tail, rest.data() + name_length, tail_length);
  data->name_present = 1;
}

// ---- Running the child ------------------------------------------------------------------

void PrepareData() {
  data_segment = uint16_t(rt::PspSegment() + kDataOffsetParagraphs);
  data = reinterpret_cast<LauncherData*>(rt::HostPtr(pc::MakeFarPtr(data_segment, 0)));
  std::memset(data, 0, sizeof *data);
  std::memset(data->tail, '\r', kTailField);
  data->exec_params.tail[0] = OffsetOf(&data->tail_length);
  data->exec_params.fcb1[0] = data->exec_params.fcb2[0] = OffsetOf(data->empty_fcb);
  data->exec_params.tail[1] = data->exec_params.fcb1[1] =
      data->exec_params.fcb2[1] = data_segment;
}

// Load and execute (4Bh/00h); true when DOS could start the child.
bool RunChild() {
  pc::Registers regs = Dos(0x4B00);
  regs.dx = OffsetOf(data->name);
  regs.es = data_segment;
  regs.bx = OffsetOf(&data->exec_params);
  rt::Intr(0x21, regs);
  return !regs.carry();
}

void Main() {
  ShrinkBlock();
  PrepareData();
  ParseCommandLine();
  WriteText(kBanner);
  if (!data->name_present) {
    WriteText(kUsage);
  } else {
    InstallFilter();
    rt::AddExitProc(RemoveFilter);
    if (!RunChild()) WriteText(kFailure);
    RemoveFilter();
  }
  rt::Halt(0);
}

}  // namespace

PC_PROGRAM(kImageParagraphs, Main)
