// The processor options of the host commands and the machine they set up.
#include <gtest/gtest.h>

#include "platform/frontend/frontend.h"
#include "platform/frontend/options.h"

namespace pc {
namespace {

// Runs each argument list through ParseCommandLine and MakePcConfig, so it checks both parsing and
// the hand-over to the machine's configuration. A class brings its own default clock rate, and an
// explicit rate wins over it even when it comes first.
TEST(ProcessorOptionsTest, ClassAndClockRateReachTheMachine) {
  struct Case {
    std::vector<std::string> args;
    ProcessorKind kind;
    uint32_t clock_khz;
  };
  const Case cases[] = {
      {{}, ProcessorKind::k486, 66'000},
      {{"--cpu=8086"}, ProcessorKind::k8086, 4'770},
      {{"--cpu=286"}, ProcessorKind::k286, 12'000},
      {{"--cpu=386"}, ProcessorKind::k386, 33'000},
      {{"--cpu-mhz=100", "--cpu=386"}, ProcessorKind::k386, 100'000},
      {{"--cpu-mhz=4.77"}, ProcessorKind::k486, 4'770},
      {{"--cpu-mhz=7.5", "--cpu=8086"}, ProcessorKind::k8086, 7'500},
      {{"--cpu-mhz=2000"}, ProcessorKind::k486, 2'000'000},
      {{"--cpu-mhz=1"}, ProcessorKind::k486, 1'000},
  };
  for (const Case& c : cases) {
    std::string shown = c.args.empty() ? "(none)" : c.args[0];
    ParseResult r = ParseCommandLine(c.args, /*program_file_first=*/false);
    // Must stop the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(r.command_line) << shown << ": " << r.error;
    Processor processor = MakePcConfig(r.command_line->machine).processor;
    EXPECT_EQ(processor.kind, c.kind) << shown;
    EXPECT_EQ(processor.clock_khz, c.clock_khz) << shown;
  }
}

TEST(ProcessorOptionsTest, WrongValuesAreReported) {
  // Some entries sit just past a limit or precision: 0.999 is 999 kHz, below the 1 MHz accepted
  // above, and 4.7777 is 4777.7 kHz, which no whole clock_khz can hold.
  const char* const wrong[] = {
      "--cpu=586", "--cpu=", "--cpu=i486", "--cpu", "--cpu-mhz=0",
      "--cpu-mhz=0.999", "--cpu-mhz=4000.001", "--cpu-mhz=4.7777",
      "--cpu-mhz=.5", "--cpu-mhz=5.", "--cpu-mhz=1.2.3", "--cpu-mhz=-33",
      "--cpu-mhz=33MHz", "--cpu-mhz=1e3", "--cpu-mhz=",
      "--cpu-mhz=99999999999999999999999"};
  for (const char* arg : wrong) {
    ParseResult r = ParseCommandLine({arg}, /*program_file_first=*/false);
    EXPECT_FALSE(r.command_line) << arg;
    // The message has to name the option, not merely be present.
    EXPECT_NE(r.error.find("--cpu"), std::string::npos) << arg << ": " << r.error;
  }
}

}  // namespace
}  // namespace pc
