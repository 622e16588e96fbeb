// Drive C: is one host directory and nothing more: whatever path a program
// gives DOS, what lies beside the drive stays out of reach, and device
// names are devices, never host files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/dos_paths.h"
#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kCreate = 0x3C, kOpen = 0x3D, kChangeDirectory = 0x3B;

class DriveTest : public ::testing::Test {
 protected:
  static pctest::TestPcOptions InSubdirectory() {
    pctest::TestPcOptions options;
    options.drive_subdirectory = "DRIVE";
    return options;
  }

  // DRIVE is the drive; OUTSIDE lies beside it; links inside the drive lead
  // out of it and within it.
  DriveTest() : machine(InSubdirectory()) {
    machine.WriteFile("OUTSIDE/SECRET.TXT", "secret");
    machine.WriteFile("DRIVE/DATA/FILE.TXT", "inside");
    machine.WriteFile("DRIVE/nul.txt", "a host file named like a device");
    Link("../OUTSIDE", "DRIVE/OUTLINK");
    Link("../OUTSIDE/SECRET.TXT", "DRIVE/SECRET.LNK");
    Link("/", "DRIVE/ROOTLINK");
    Link("../OUTSIDE/NEW.TXT", "DRIVE/DANGLING.TXT");
    Link("DATA/FILE.TXT", "DRIVE/INLINK.TXT");
    Link("DATA", "DRIVE/INDIR");
  }
  void Link(const std::string& target, const std::string& at) {
    fs::create_symlink(target, machine.dir() / at);
  }

  pc::Registers Call(uint8_t function, pc::Registers r = {}) {
    r.set_ah(function);
    rt::Intr(0x21, r);
    return r;
  }
  // A call with DS:DX at the ASCIIZ `path`; the DOS error, or 0 with AX
  // as the call left it in `ax`.
  uint16_t PathCall(uint8_t function, const std::string& path, uint8_t al = 0,
                    uint16_t* ax = nullptr) {
    pc::FarPtr text = rt::GetMem(uint32_t(path.size() + 1));
    rt::Mem().CopyIn(text.Linear(), path.c_str(), uint32_t(path.size() + 1));
    pc::Registers r;
    r.set_al(al);
    r.ds = text.segment;
    r.dx = text.offset;
    r = Call(function, r);
    rt::FreeMem(text, uint32_t(path.size() + 1));
    if (ax) *ax = r.ax;
    return r.carry() ? r.ax : 0;
  }
  // Reads up to 64 bytes from a handle, or writes `text` to it.
  std::string Read(uint16_t handle) {
    pc::FarPtr buffer = rt::GetMem(64);
    pc::Registers r;
    r.bx = handle;
    r.cx = 64;
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    r = Call(0x3F, r);
    std::string bytes(reinterpret_cast<const char*>(rt::HostPtr(buffer)), r.carry() ? 0 : r.ax);
    rt::FreeMem(buffer, 64);
    return bytes;
  }
  uint16_t Write(uint16_t handle, const std::string& text) {
    pc::FarPtr buffer = rt::GetMem(uint32_t(text.size() + 1));
    rt::Mem().CopyIn(buffer.Linear(), text.data(), uint32_t(text.size()));
    pc::Registers r;
    r.bx = handle;
    r.cx = uint16_t(text.size());
    r.ds = buffer.segment;
    r.dx = buffer.offset;
    r = Call(0x40, r);
    rt::FreeMem(buffer, uint32_t(text.size() + 1));
    return r.carry() ? 0 : r.ax;
  }
  void Close(uint16_t handle) {
    pc::Registers r;
    r.bx = handle;
    Call(0x3E, r);
  }
  std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> names;
    rt::SearchRec rec;
    for (uint16_t error = rt::FindFirst(pattern, rt::kAnyFile, rec); error == 0;
         error = rt::FindNext(rec)) {
      names.push_back(rec.name);
    }
    return names;
  }
  std::string HostFile(const std::string& relative) {
    std::ifstream in(machine.dir() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  pctest::TestPc machine;
};

TEST_F(DriveTest, PathsThatLeadOutOfTheDriveAreRefusedWithDosErrors) {
  std::string host_root_path = machine.dir().string();
  for (char& c : host_root_path) c = c == '/' ? '\\' : c;
  struct Case {
    uint8_t function;
    std::string path;
    uint16_t error;
  } cases[] = {
      // ".." never climbs above the drive's root.
      {kOpen, "..\\OUTSIDE\\SECRET.TXT", 3},
      {kOpen, "C:..\\OUTSIDE\\SECRET.TXT", 3},
      {kOpen, "\\..\\OUTSIDE\\SECRET.TXT", 3},
      {kOpen, "DATA\\..\\..\\OUTSIDE\\SECRET.TXT", 3},
      {kChangeDirectory, "..", 3},
      {kChangeDirectory, "\\DATA\\..\\..", 3},
      // Absolute paths start at the drive, never at the host's root.
      {kOpen, "\\ETC\\HOSTNAME", 3},
      {kOpen, "/etc/hostname", 3},
      {kOpen, "\\PROC\\SELF\\MEM", 3},
      {kOpen, host_root_path + "\\OUTSIDE\\SECRET.TXT", 3},
      {kCreate, "\\TMP\\DOSPCESC.TXT", 3},
      {kCreate, "..\\OUTSIDE\\NEW.TXT", 3},
      // Links that lead out do not exist for DOS, and a new file is never
      // made through one.
      {kOpen, "OUTLINK\\SECRET.TXT", 3},
      {kOpen, "ROOTLINK\\ETC\\HOSTNAME", 3},
      {kChangeDirectory, "OUTLINK", 3},
      {kCreate, "OUTLINK\\NEW.TXT", 3},
      {kOpen, "SECRET.LNK", 2},
      {kCreate, "SECRET.LNK", 5},
      {kOpen, "DANGLING.TXT", 2},
      {kCreate, "DANGLING.TXT", 5},
      // Links that stay inside work as their targets.
      {kOpen, "INLINK.TXT", 0},
      {kOpen, "INDIR\\FILE.TXT", 0},
      {kOpen, "\\DATA\\FILE.TXT", 0},
  };
  for (const Case& c : cases) {
    uint16_t handle = 0;
    EXPECT_EQ(PathCall(c.function, c.path, 0, &handle), c.error)
        << int(c.function) << " " << c.path;
    if (c.error == 0 && c.function != kChangeDirectory) {
      EXPECT_EQ(Read(handle), "inside") << c.path;
      Close(handle);
    }
  }
  EXPECT_EQ(HostFile("OUTSIDE/SECRET.TXT"), "secret");
  EXPECT_FALSE(fs::exists(machine.dir() / "OUTSIDE/NEW.TXT"));
  EXPECT_FALSE(fs::exists("/tmp/DOSPCESC.TXT"));
  EXPECT_EQ(machine.dos().paths().CurrentDosDirectory(), "");
}

TEST_F(DriveTest, SearchesListOnlyTheDrive) {
  const std::vector<std::string> drive = {"DATA", "INDIR", "INLINK.TXT"};
  EXPECT_EQ(List("\\*.*"), drive);
  EXPECT_EQ(List("C:*.*"), drive);
  EXPECT_EQ(List("DATA\\..\\*.*"), drive);
  EXPECT_EQ(List("INDIR\\*.*"), (std::vector<std::string>{".", "..", "FILE.TXT"}));
  rt::SearchRec rec;
  EXPECT_EQ(rt::FindFirst("..\\*.*", rt::kAnyFile, rec), 3);
  EXPECT_EQ(rt::FindFirst("OUTLINK\\*.*", rt::kAnyFile, rec), 3);
  EXPECT_EQ(rt::FindFirst("ROOTLINK\\*.*", rt::kAnyFile, rec), 3);
}

TEST_F(DriveTest, DeviceNamesAreDevicesInEveryDirectory) {
  struct Case {
    uint8_t function;
    std::string path;
    std::string write;
    std::string console;  // what reaches the console
  } cases[] = {
      {kOpen, "NUL", "swallowed", ""},
      {kOpen, "nul.txt", "swallowed", ""},
      {kOpen, "DATA\\NUL.DAT", "swallowed", ""},
      {kCreate, "\\DATA\\NUL", "swallowed", ""},
      {kCreate, "PRN", "no printer", ""},
      {kOpen, "AUX.LOG", "no line", ""},
      {kOpen, "CON", "to the console", "to the console"},
      {kCreate, "DATA\\con.txt", "console too", "console too"},
  };
  for (const Case& c : cases) {
    uint16_t handle = 0;
    ASSERT_EQ(PathCall(c.function, c.path, 2, &handle), 0) << c.path;
    EXPECT_EQ(Read(handle), "") << c.path;
    EXPECT_EQ(Write(handle, c.write), c.write.size()) << c.path;
    Close(handle);
    EXPECT_EQ(machine.TakeOutput(), c.console) << c.path;
  }
  EXPECT_EQ(HostFile("DRIVE/nul.txt"), "a host file named like a device");
  for (const char* host_name : {"PRN", "DATA/NUL", "DATA/CON.TXT"}) {
    EXPECT_FALSE(fs::exists(machine.dir() / "DRIVE" / host_name)) << host_name;
  }
  // The directory must exist; a device is no directory and no listed entry.
  EXPECT_EQ(PathCall(kOpen, "NOSUCH\\NUL", 0), 3);
  EXPECT_EQ(PathCall(kChangeDirectory, "NUL", 0), 3);
  EXPECT_EQ(List("N*.*"), std::vector<std::string>{});
}

TEST_F(DriveTest, ClockDeviceGivesTheDateAndTimeRecord) {
  uint16_t handle = 0;
  ASSERT_EQ(PathCall(kOpen, "CLOCK$", 0, &handle), 0);
  std::string record = Read(handle);
  Close(handle);
  ASSERT_EQ(record.size(), 6u);
  auto byte = [&](int i) { return unsigned(uint8_t(record[size_t(i)])); };
  // 1 June 1994 is day 5265 after 1 January 1980; the virtual clock starts
  // at 12:00:00.00.
  EXPECT_EQ(byte(0) | byte(1) << 8, 5265u);
  EXPECT_EQ(byte(2), 0u);   // minutes
  EXPECT_EQ(byte(3), 12u);  // hours
  EXPECT_EQ(byte(4), 0u);   // hundredths
  EXPECT_EQ(byte(5), 0u);   // seconds
}

// A directory search reads the host directory once, however many entries
// it walks; with listings kept only for recent directories, a search that
// outlived its listing still goes on where it was.
TEST(DirectorySearchTest, ASearchReadsItsDirectoryOnce) {
  pctest::TestPc machine;
  constexpr int kFiles = 2000;
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.DAT", i);
    machine.WriteFile(std::string("BIG/") + name, "");
  }
  for (int i = 0; i < 40; ++i) machine.MakeDirectory("OTHER" + std::to_string(i));

  uint64_t reads_before = pc::HostDirectoryReads();
  rt::SearchRec rec;
  int found = 0;
  for (uint16_t error = rt::FindFirst("*.*", rt::kAnyFile, rec); error == 0;
       error = rt::FindNext(rec)) {
    ++found;
  }
  EXPECT_EQ(found, 41);
  EXPECT_EQ(pc::HostDirectoryReads() - reads_before, 1u);

  ASSERT_EQ(rt::FindFirst("BIG\\*.DAT", 0, rec), 0);
  reads_before = pc::HostDirectoryReads();
  std::vector<std::string> names = {rec.name};
  while (rt::FindNext(rec) == 0) names.push_back(rec.name);
  EXPECT_EQ(names.size(), size_t(kFiles));
  EXPECT_EQ(names.back(), "F01999.DAT");
  EXPECT_EQ(pc::HostDirectoryReads() - reads_before, 0u);

  rt::SearchRec outer;
  ASSERT_EQ(rt::FindFirst("BIG\\*.DAT", 0, outer), 0);
  ASSERT_EQ(rt::FindNext(outer), 0);
  for (int i = 0; i < 40; ++i) {
    rt::SearchRec inner;
    EXPECT_EQ(rt::FindFirst("OTHER" + std::to_string(i) + "\\*.*", rt::kDirectory, inner), 0);
  }
  ASSERT_EQ(rt::FindNext(outer), 0);
  EXPECT_EQ(outer.name, "F00002.DAT");
}

}  // namespace
