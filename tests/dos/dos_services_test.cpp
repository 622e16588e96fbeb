/*
 * Exercises the DOS services of a simulated PC: file search, paths, handles, console output,
 * memory blocks, clock and interrupt vectors. A test usually puts host files into its machine,
 * then calls DOS either by interrupt 21h with loaded registers or through the run time's wrappers.
 * Strings for interrupt calls must first be copied into the program's memory and passed as segment
 * and offset. A failed interrupt call sets carry and leaves the DOS error code in AX, while file
 * operations of the run time report theirs through rt::IOResult(). The current directory and the
 * chain of memory blocks belong to the machine, so a change made by one call affects the later
 * calls of that test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/runtime/runtime.h"
#include "tests/support/test_pc.h"

namespace {

// DOS calls made the way a program makes them, in the fixture's program.
class DosServicesTest : public ::testing::Test {
 protected:
  // Works on a copy of the registers: a test sees results only in the returned set and can use its
  // own again for another call. AH is overwritten with the function number, while AL stays free
  // for a subfunction.
  pc::Registers Call(uint8_t function, pc::Registers r = {}) {
    r.set_ah(function);
    rt::Intr(0x21, r);
    return r;
  }
  // An ASCIIZ string in a heap block of the program.
  pc::FarPtr Text(const std::string& text) {
    pc::FarPtr at = rt::GetMem(uint32_t(text.size() + 1));
    // The count covers the closing zero, and going by length rather than by the first zero lets a
    // text contain zero bytes itself.
    rt::Mem().CopyIn(at.Linear(), text.c_str(), uint32_t(text.size() + 1));
    return at;
  }
  // Every entry find first/next gives, as "NAME attr size".
  std::vector<std::string> List(const std::string& pattern, uint8_t attributes) {
    std::vector<std::string> names;
    rt::SearchRec rec;
    // Any nonzero code ends the list, so an empty result can mean no match as well as a failed
    // search. Attributes are printed in decimal: 32 is archive, 33 archive plus read-only, 16 a
    // directory.
    for (uint16_t error = rt::FindFirst(pattern, attributes, rec); error == 0;
         error = rt::FindNext(rec)) {
      names.push_back(rec.name + " " + std::to_string(rec.attr) + " " +
                      std::to_string(rec.size));
    }
    return names;
  }

  pctest::TestPc machine;
};

TEST_F(DosServicesTest, FindListsSortedEightThreeNamesWithAttributes) {
  machine.WriteFile("zeta.txt", "12345");
  machine.WriteFile("Alpha.PAL", "1");
  machine.WriteFile("beta", "");
  machine.WriteFile("a-very-long-name.txt", "");  // no 8.3 name: not listed
  machine.WriteFile(".hidden", "");
  machine.WriteFile("locked.dat", "x");
  // Taking away write permission on the host is what turns the attribute from 32 into 33.
  chmod((machine.dir() / "locked.dat").c_str(), 0444);
  machine.MakeDirectory("data");
  machine.MakeDirectory("fire.fnt");  // a directory named like a file

  // With attributes 0 the two directories are left out, and so is .hidden. The files were created
  // in another order, so the result also shows the sorting.
  EXPECT_EQ(List("*.*", 0), (std::vector<std::string>{
                                "ALPHA.PAL 32 1", "BETA 32 0",
                                "LOCKED.DAT 33 1", "ZETA.TXT 32 5"}));
  // The drive's root has no "." and ".."; a subdirectory lists them first.
  EXPECT_EQ(List("*.*", rt::kDirectory),
            (std::vector<std::string>{"ALPHA.PAL 32 1", "BETA 32 0",
                                      "DATA 16 0", "FIRE.FNT 16 0",
                                      "LOCKED.DAT 33 1", "ZETA.TXT 32 5"}));
  // A pattern without an extension matches names without one, which drops FIRE.FNT although
  // directories are asked for.
  EXPECT_EQ(List("*", rt::kDirectory),
            (std::vector<std::string>{"BETA 32 0", "DATA 16 0"}));
  EXPECT_EQ(List("DATA\\*.*", rt::kDirectory),
            (std::vector<std::string>{". 16 0", ".. 16 0"}));
  // "?" matches the blanks of shorter names too.
  EXPECT_EQ(List("?????.*", 0),
            (std::vector<std::string>{"ALPHA.PAL 32 1", "BETA 32 0",
                                      "ZETA.TXT 32 5"}));
  EXPECT_EQ(List("*.FNT", rt::kAnyFile),
            (std::vector<std::string>{"FIRE.FNT 16 0"}));
  EXPECT_EQ(List("*.*", rt::kVolumeId), std::vector<std::string>{});
}

TEST_F(DosServicesTest, SearchesInDifferentDirectoriesInterleave) {
  machine.WriteFile("one.a", "");
  machine.WriteFile("two.a", "");
  machine.WriteFile("Sub/Inner/three.b", "");
  rt::SearchRec outer, inner;
  // Each SearchRec keeps its own place, so starting and stepping the inner search must not disturb
  // the outer one. A walk down a directory tree depends on this.
  ASSERT_EQ(rt::FindFirst("*.A", 0, outer), 0);
  ASSERT_EQ(rt::FindFirst("sub\\INNER/*.*", 0, inner), 0);
  EXPECT_EQ(inner.name, "THREE.B");
  EXPECT_EQ(rt::FindNext(outer), 0);
  EXPECT_EQ(outer.name, "TWO.A");
  EXPECT_EQ(rt::FindNext(outer), 18);
  EXPECT_EQ(rt::FindNext(inner), 18);
  // A missing directory gives 3, path not found, whereas an existing directory without a match
  // gives 18, no more files.
  EXPECT_EQ(rt::FindFirst("NONE\\*.*", 0, inner), 3);
  EXPECT_EQ(rt::FindFirst("*.ZZZ", 0, inner), 18);
}

TEST(DosPathsTest, PathsResolveCaseInsensitivelyFromCurrentDirectoryOrRoot) {
  pctest::TestPc machine;
  machine.WriteFile("Data/Fire.Pal", "pal");
  machine.WriteFile("Data/Sub/x.y", "");
  // The relative cases below start from \DATA\SUB. Code 2 means the file is missing, 3 that a
  // directory on the way is, and 5 that access is denied. "..\FIRE.PAL\X" gives 3 because it uses
  // a file as a directory.
  ASSERT_EQ(machine.dos().paths().ChangeDirectory("DATA\\SUB"), 0);
  struct Case {
    std::string path;
    uint16_t error;
  } cases[] = {
      {"..\\FIRE.PAL", 0},
      {"../fire.pal", 0},
      {"C:..\\FIRE.PAL", 0},
      {"\\DATA\\FIRE.PAL", 0},
      {"c:/data/fire.pal", 0},
      {"\\DATA\\.\\FIRE.PAL", 0},
      {"\\..\\DATA\\FIRE.PAL", 3},  // the root has no ".."
      {"..\\SUB\\..\\FIRE.PAL", 0},
      {"..\\FIRE.PALETTE", 0},  // DOS cuts the extension to three
      {"..\\FIRE.PAX", 2},
      {"..\\FIRE.PAL\\X", 3},
      {"\\NODATA\\FIRE.PAL", 3},
      {"D:\\DATA\\FIRE.PAL", 3},
      {"..\\FI<RE.PAL", 2},
      {"..\\SUB", 5},  // a directory is no file
  };
  for (const Case& c : cases) {
    rt::File f;
    rt::Assign(f, c.path);
    rt::Reset(f);
    // Reset leaves its error pending and IOResult fetches it, so it has to be read before the next
    // file operation.
    EXPECT_EQ(rt::IOResult(), c.error) << c.path;
    if (f.is_open) rt::Close(f);
  }
}

TEST_F(DosServicesTest, PathsFromTheHostRootNeedEightThreeComponents) {
  machine.WriteFile("fire.pal", "pal");
  std::string absolute = machine.dir().string();
  for (char& c : absolute) c = c == '/' ? '\\' : c;
  struct Case {
    std::string path;
    uint16_t error;
  } cases[] = {
      {"FIRE.PAL", 0},
      // The temporary directory's own name is no 8.3 name.
      {absolute + "\\FIRE.PAL", 3},
  };
  for (const Case& c : cases) {
    // Opens through interrupt 21h itself: 3Dh takes the name at DS:DX, 3Eh closes the handle in
    // BX.
    pc::Registers r;
    pc::FarPtr name = Text(c.path);
    r.ds = name.segment;
    r.dx = name.offset;
    r = Call(0x3D, r);
    // AX is an error code only when carry is set; otherwise it holds the new handle, so success is
    // mapped to 0 for the comparison.
    EXPECT_EQ(r.carry() ? r.ax : 0, c.error) << c.path;
    if (!r.carry()) {
      pc::Registers close;
      close.bx = r.ax;
      EXPECT_FALSE(Call(0x3E, close).carry());
    }
  }
}

TEST_F(DosServicesTest, ChangeAndGetCurrentDirectory) {
  machine.WriteFile("Sub/inner.txt", "x");
  pc::Registers r;
  pc::FarPtr name = Text("SUB");
  r.ds = name.segment;
  r.dx = name.offset;
  ASSERT_FALSE(Call(0x3B, r).carry());
  rt::File f;
  rt::Assign(f, "INNER.TXT");
  rt::Reset(f);
  EXPECT_EQ(rt::IOResult(), 0);
  // Function 47h fills a buffer of 64 bytes at DS:SI. The path comes back without drive letter or
  // leading backslash.
  pc::FarPtr buffer = rt::GetMem(64);
  r = {};
  r.ds = buffer.segment;
  r.si = buffer.offset;
  ASSERT_FALSE(Call(0x47, r).carry());
  std::string dir(reinterpret_cast<const char*>(rt::HostPtr(buffer)));
  EXPECT_EQ(dir, "SUB");
  name = Text("NOTHERE");
  r = {};
  r.ds = name.segment;
  r.dx = name.offset;
  r = Call(0x3B, r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 3);
}

TEST_F(DosServicesTest, HandleErrors) {
  machine.WriteFile("data.bin", "abc");
  rt::File f;
  rt::Assign(f, "DATA.BIN");
  rt::Reset(f);
  pc::Registers r;
  r.bx = 19;  // never opened
  // Call leaves r unchanged, so BX still holds 19 for the close that follows.
  EXPECT_EQ(Call(0x3F, r).ax, 6);
  EXPECT_EQ(Call(0x3E, r).ax, 6);
  r.bx = f.handle;
  // Seek methods run from 0 to 2; 3 is refused with error 1, invalid function, although the handle
  // is good.
  r.set_al(3);  // no such seek method
  r = Call(0x42, r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 1);
  r = {};
  r.bx = f.handle;
  r.set_al(2);
  // CX:DX is one signed 32-bit offset, here -1. Method 2 counts from the end, so in the 3-byte
  // file the new position is 3 - 1 = 2.
  r.cx = 0xFFFF;
  r.dx = 0xFFFF;  // one byte before the end
  r = Call(0x42, r);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 2);
  r = {};
  r.bx = 60000;
  EXPECT_EQ(Call(0x42, r).ax, 6);
}

TEST_F(DosServicesTest, ConsoleOutputFunctions) {
  // Function 09h prints up to the dollar sign, which is not printed itself.
  pc::FarPtr dollar = Text("Hello$ignored");
  pc::Registers r;
  r.ds = dollar.segment;
  r.dx = dollar.offset;
  Call(0x09, r);
  r = {};
  r.set_dl('!');
  Call(0x02, r);
  // The explicit length keeps the zero byte in the string. Function 40h goes by the count in CX,
  // so all four bytes must come out unchanged.
  pc::FarPtr raw = Text(std::string("\r\n\x00\x7f", 4));
  r = {};
  r.bx = 2;  // standard error is the console too
  r.cx = 4;
  r.ds = raw.segment;
  r.dx = raw.offset;
  r = Call(0x40, r);
  EXPECT_EQ(r.ax, 4);
  EXPECT_EQ(machine.TakeOutput(), std::string("Hello!\r\n\x00\x7f", 10));
}

TEST_F(DosServicesTest, MemoryBlocksAllocateFreeAndResize) {
  // The fixture's program owns all free memory, as a started program does.
  pc::Registers r;
  // Sizes are in paragraphs of 16 bytes. A failed request returns error 8 and the largest free
  // block in BX, here 0.
  r.bx = 0x10;
  r = Call(0x48, r);
  ASSERT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(r.bx, 0);
  // Shrink the program's block, then take blocks from what was freed.
  r = {};
  r.es = machine.psp();
  r.bx = 0x1000;
  ASSERT_FALSE(Call(0x4A, r).carry());
  r = {};
  // A request too large to meet is the usual way to ask for the largest free block.
  r.bx = 0xFFFF;
  r = Call(0x48, r);
  ASSERT_EQ(r.ax, 8);
  uint16_t largest = r.bx;
  // Conventional memory ends at segment A000h, and one paragraph goes to the header in front of
  // the free block. With a PSP at 1000h, for example, A000h - 2000h - 1 leaves 7FFFh paragraphs.
  EXPECT_EQ(largest, 0xA000 - (machine.psp() + 0x1000) - 1);
  r = {};
  r.bx = 0x100;
  r = Call(0x48, r);
  ASSERT_FALSE(r.carry());
  uint16_t block = r.ax;
  // The paragraph right after the shrunken program block holds the header, so the usable block
  // begins one further on.
  EXPECT_EQ(block, machine.psp() + 0x1000 + 1);
  // Growing it is bounded by what follows; a failed resize tells the most.
  r = {};
  r.es = block;
  r.bx = 0xFFFF;
  r = Call(0x4A, r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 8);
  // The rest of the freed memory lies right behind this block, so the most it could grow to is the
  // whole free area again.
  EXPECT_EQ(r.bx, largest);
  r = {};
  r.es = block;
  ASSERT_FALSE(Call(0x49, r).carry());
  r = {};
  r.es = 0x5000;  // not a block at all
  EXPECT_EQ(Call(0x49, r).ax, 9);
  EXPECT_EQ(Call(0x4A, r).ax, 9);
  // A damaged chain is reported as such.
  rt::PokeB(machine.psp() + 0x1000, 0, 'X');
  r = {};
  r.bx = 1;
  EXPECT_EQ(Call(0x48, r).ax, 7);
  rt::PokeB(machine.psp() + 0x1000, 0, 'Z');
}

TEST_F(DosServicesTest, VirtualClockGivesRepeatableTimeOfDayFromTheStartTime) {
  pc::Registers r = Call(0x2C);
  // CX holds hour and minute, DX second and hundredths, one byte each.
  EXPECT_EQ(r.cx, 0x0C00);  // 12:00
  EXPECT_EQ(r.dx, 0);
  // 25 hours and 1.234 seconds after noon is 13:00:01 on the next day, with the hundredths cut to
  // 23.
  machine.machine().clock().WaitUntil(25 * 3600 * pc::kSecond + 1234 * pc::kMillisecond);
  rt::TimeOfDay t = rt::GetTime();
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 1);
  EXPECT_EQ(t.hundredths, 23);
  r = Call(0x2A);
  EXPECT_EQ(r.cx, 1994);
  EXPECT_EQ(r.dx, 0x0602);  // a day later: 2 June
  EXPECT_EQ(r.al(), 4);     // a Thursday
}

TEST_F(DosServicesTest, VersionDriveAndVectors) {
  EXPECT_EQ(Call(0x30).al(), 5);
  // Drives count from 0 for A, so 2 is C.
  EXPECT_EQ(Call(0x19).al(), 2);
  pc::FarPtr handler = rt::MakeHandler([](pc::Registers& r) { r.ax = 0x1234; });
  rt::SetIntVec(0x66, handler);
  EXPECT_EQ(rt::GetIntVec(0x66), handler);
  pc::Registers r;
  // The handler is host code behind a far address and works on the caller's registers, so its AX
  // is visible here after the interrupt.
  rt::Intr(0x66, r);
  EXPECT_EQ(r.ax, 0x1234);
}

}  // namespace
