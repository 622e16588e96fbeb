// The launcher on a headless PC, with two children: UCTAIL.EXE prints its
// command tail byte for byte, UCPROBE.EXE sets or programs a video mode and
// prints the VGA registers the launcher changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/pc/pc.h"

namespace {

const std::string kPrograms = DOSPC_PROGRAM_DIR;
const std::string kBanner =
    "\r\nRIVUROR -- 320x200x256x4 Enforcer!  Made by the Nightshift crew, "
    "1994.\r\nRelease 1.0: mode 13h requests become four unchained "
    "pages.\r\n";
const std::string kUsage = "\r\nUsage: RIVUROR <Filename> <Parameters>\r\n";
const std::string kFailure = "\r\nError: Can not execute file!\r\n";

// What the probe prints for the chained mode 13h the BIOS sets, and for the
// same mode after the launcher's changes.
const std::string kChainedRegisters = "SEQ4=0E GC5=40 GC6=05 CRTC14=40 CRTC17=A3";
const std::string kUnchainedRegisters = "SEQ4=06 GC5=40 GC6=05 CRTC14=00 CRTC17=E3";

class LauncherTest : public ::testing::Test {
 protected:
  LauncherTest() {
    pc::PcConfig config;
    config.real_time = false;
    config.dos.start_directory = kPrograms;
    config.dos.output = [this](std::string_view text) { output += text; };
    pc_ = std::make_unique<pc::Pc>(config);
    bios_video = pc_->machine().Vector(0x10);
  }

  int Unchain(const std::string& tail) {
    output.clear();
    return pc_->RunProgram(kPrograms + "/UNCHAIN.EXE", tail);
  }
  std::string Probe(const std::string& action) {
    output.clear();
    pc_->RunProgram(kPrograms + "/UCPROBE.EXE", " " + action);
    return output;
  }
  pc::Frame Screen() {
    pc::Frame frame;
    pc_->vga().ScanOut(frame);
    return frame;
  }

  std::string output;
  std::unique_ptr<pc::Pc> pc_;
  pc::FarPtr bios_video;
};

TEST_F(LauncherTest, WithoutANameShowsBannerAndUsage) {
  EXPECT_EQ(Unchain(""), 0);
  EXPECT_EQ(output, kBanner + kUsage);
  EXPECT_EQ(pc_->machine().Vector(0x10), bios_video);
  // A lone blank is a line with an empty name, which cannot be started.
  EXPECT_EQ(Unchain(" "), 0);
  EXPECT_EQ(output, kBanner + kFailure);
}

TEST_F(LauncherTest, RefusesNamesAndParametersTooLongForItsFields) {
  std::string name79(75, 'N');
  name79 += ".EXE";
  struct Case {
    std::string tail;
    std::string after_banner;
  };
  Case cases[] = {
      {" " + name79, kFailure},                      // fits, but no such file
      {" N" + name79, kUsage},                       // 80 characters
      {" UCTAIL.EXE " + std::string(78, 'p'), ""},   // 79 with the blank
      {" UCTAIL.EXE " + std::string(79, 'p'), kUsage},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Unchain(c.tail), 0);
    EXPECT_EQ(output.substr(0, kBanner.size() + c.after_banner.size()),
              kBanner + c.after_banner)
        << c.tail.size();
  }
}

TEST_F(LauncherTest, ChildGetsTheRestOfTheLineAsItsTail) {
  struct Case {
    const char* tail;
    const char* child_sees;
  };
  Case cases[] = {
      {" UCTAIL.EXE", "TAIL 00 0D"},
      {" UCTAIL.EXE -x 3", "TAIL 05 20 2D 78 20 33 0D"},
      {" UCTAIL.EXE  two\tblanks", "TAIL 0C 20 20 74 77 6F 09 62 6C 61 6E 6B 73 0D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Unchain(c.tail), 0) << "the child's exit code is not passed on";
    EXPECT_EQ(output, kBanner + c.child_sees + "\r\n") << c.tail;
    EXPECT_EQ(pc_->machine().Vector(0x10), bios_video) << "filter removed";
  }
}

TEST_F(LauncherTest, ChildThatCannotStartGivesTheFailureText) {
  for (const char* tail : {" UCTAIL", " NOSUCH.EXE", "  UCTAIL.EXE"}) {
    EXPECT_EQ(Unchain(tail), 0);
    EXPECT_EQ(output, kBanner + kFailure) << tail;
    EXPECT_EQ(pc_->machine().Vector(0x10), bios_video) << "filter removed";
  }
}

// The drive is the programs directory: the launcher runs a program file on
// it by any path that stays there, and none that leads out, even to the
// same file.
TEST_F(LauncherTest, RunsOnlyProgramFilesOnTheDrive) {
  std::string host_path = kPrograms + "/UCTAIL.EXE";
  for (char& c : host_path) c = c == '/' ? '\\' : c;
  struct Case {
    std::string tail;
    bool runs;
  } cases[] = {
      {" C:\\UCTAIL.EXE", true},
      {" .\\UCTAIL.EXE", true},
      {" ..\\PROGRAMS\\UCTAIL.EXE", false},
      {" C:..\\PROGRAMS\\UCTAIL.EXE", false},
      {" \\..\\PROGRAMS\\UCTAIL.EXE", false},
      {" " + host_path, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Unchain(c.tail), 0);
    EXPECT_EQ(output, kBanner + (c.runs ? "TAIL 00 0D\r\n" : kFailure)) << c.tail;
  }
}

TEST_F(LauncherTest, ModeThirteenRequestsLeaveTheAdapterUnchained) {
  std::string direct = Probe("direct");
  ASSERT_NE(direct.find(kChainedRegisters), std::string::npos) << direct;
  pc::Frame linear_picture = Screen();

  for (const char* mode : {"13", "93"}) {
    EXPECT_EQ(Unchain(std::string(" UCPROBE.EXE ") + mode), 0);
    EXPECT_NE(output.find(kUnchainedRegisters), std::string::npos) << output;
    EXPECT_NE(output.find("SET AX=00" + std::string(mode) + " DX=1234"), std::string::npos)
        << "the caller's AX and DX come back";
    EXPECT_EQ(Screen().pixels, linear_picture.pixels)
        << "the planar picture shows as the linear one does";
  }
  std::string chained = Probe("13");
  EXPECT_NE(chained.find(kChainedRegisters), std::string::npos) << chained;
  EXPECT_NE(Screen().pixels, linear_picture.pixels);
}

TEST_F(LauncherTest, OtherVideoCallsAndDirectProgrammingPassUntouched) {
  for (const char* action : {"03", "direct", "none"}) {
    std::string alone = Probe(action);
    EXPECT_EQ(Unchain(std::string(" UCPROBE.EXE ") + action), 0);
    EXPECT_EQ(output, kBanner + alone) << action;
  }
}

}  // namespace
