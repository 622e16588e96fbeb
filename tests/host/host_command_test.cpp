// The generic host command run as a user runs it: a program file that
// cannot start, that crashes, or that ends the process itself must give
// one line that names it and says what happened, and an exit code that
// tells the cases apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/wait.h>
#include <string>

#include <sstream>
#include <stdexcept>

#include "platform/dos/program_crash.h"
#include "platform/dos/program_end.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

const std::string kPrograms = DOSPC_PROGRAM_DIR;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A fresh temporary directory, removed with all in it at the end.
class WorkDir {
 public:
  WorkDir() {
    std::string pattern = (fs::temp_directory_path() / "dospc-host-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    path_ = pattern;
  }
  ~WorkDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct RunOutput {
  int exit_code = -1;
  std::string output;  // standard output and error
};

// Runs the generic host command with `args` (quoted for the shell).
RunOutput RunDospc(const std::string& args, const fs::path& work) {
  fs::path out = work / "output.txt";
  // The tests' own program files are found through DOSPC_PATH.
  std::string command = "DOSPC_PATH='" + kPrograms + "' " + std::string(DOSPC_BIN_DIR) + "/dospc " + args +
                        " > '" + out.string() + "' 2>&1";
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out)};
}

// A directory holding the program files the cases run.
void AddPrograms(const fs::path& work) {
  for (const char* program : {"TCRASH.EXE", "TPARENT.EXE", "TNOINFO.EXE"}) {
    fs::copy_file(kPrograms + "/" + program, work / program);
  }
  std::ofstream(work / "NOTPROG.EXE") << "root:x:0:0:root:/root:/bin/sh\n";
}

RunOutput RunHeadless(const fs::path& work, const std::string& program_and_tail) {
  return RunDospc("--frontend=headless --dir='" + work.string() + "' " + program_and_tail, work);
}

TEST(HostCommandTest, AProgramFileThatCrashesIsNamedWithWhatHappened) {
  WorkDir dir;
  const fs::path& work = dir.path();
  AddPrograms(work);
  struct Case {
    std::string run;
    int exit_code;
    std::string line;  // a regular expression for the line that says it
    bool exit_procs_run;
  } cases[] = {
      {"TCRASH.EXE pointer", kExitProtectionFault,
       "TCRASH.EXE crashed: Runtime error 216 at [0-9A-F]{8}: general protection "
       "fault \\(segmentation fault\\)",
       false},
      {"TCRASH.EXE stack", kExitStackOverflow,
       "TCRASH.EXE crashed: Runtime error 202 at [0-9A-F]{8}: stack overflow", false},
      {"TCRASH.EXE past", kExitProtectionFault,
       "TCRASH.EXE crashed: Runtime error 216 at [0-9A-F]{8}: general protection", false},
      {"TCRASH.EXE divide", kExitDivisionByZero,
       "TCRASH.EXE crashed: Runtime error 200 at [0-9A-F]{8}: division by zero", false},
      {"TCRASH.EXE abort", kExitAbnormalTermination,
       "TCRASH.EXE crashed: Runtime error 227: abnormal program termination \\(abort\\)",
       false},
      // The child, not its parent, is named.
      {"TPARENT.EXE TCRASH.EXE pointer", kExitProtectionFault,
       "TCRASH.EXE crashed: Runtime error 216 at", false},
      // exit() keeps its status; the exit procedures still run.
      {"TCRASH.EXE exit", 3,
       "TCRASH.EXE ended the process through exit\\(3\\) without returning to DOS", true},
      {"TCRASH.EXE quick", 4,
       "TCRASH.EXE ended the process through quick_exit\\(\\) without returning to DOS",
       true},
      {"TCRASH.EXE throw", kUnexpectedExceptionExitCode,
       "Runtime error 217: ended by an unexpected exception", true},
      {"TCRASH.EXE failure", kUnexpectedExceptionExitCode,
       "Runtime error 217: the host said no", true},
  };
  for (const Case& c : cases) {
    RunOutput run = RunHeadless(work, c.run);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.run << "\n" << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex(c.line))) << c.run << "\n" << run.output;
    EXPECT_EQ(run.output.find("crash exit proc") != std::string::npos, c.exit_procs_run)
        << c.run << "\n" << run.output;
  }
}

TEST(HostCommandTest, AFileThatIsNoProgramFileIsSaidToBeOneInTheUsersTerms) {
  WorkDir dir;
  const fs::path& work = dir.path();
  AddPrograms(work);
  struct Case {
    std::string file;
    int exit_code;
    std::string says;
  } cases[] = {
      {"NOTPROG.EXE", 11, "not a program file (DOS error 11)"},
      {"TNOINFO.EXE", 11, "not a program file of this machine (no valid program header) (DOS error 11)"},
  };
  for (const Case& c : cases) {
    std::string path = (work / c.file).string();
    RunOutput run = RunHeadless(work, "'" + path + "'");
    EXPECT_EQ(run.exit_code, c.exit_code) << c.file;
    EXPECT_NE(run.output.find("dospc: cannot start " + path + ": " + c.says), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("/proc/self"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ELF"), std::string::npos) << run.output;
  }
}

bool Have(const char* tool) {
  std::string command = std::string("command -v ") + tool + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Runs `program_and_tail` in a window on a display of its own; once the
// output shows `ready`, `then` (shell commands, with $server the display
// server's process) happens. Gives the exit code and the output.
RunOutput RunInWindow(const fs::path& work, const std::string& program_and_tail,
                      const std::string& ready, const std::string& then) {
  fs::path script = work / "window.sh";
  fs::path output = work / "output.txt";
  std::ofstream(script)
      << "server=$(tr -d ' ' < /tmp/.X${DISPLAY#:}-lock)\n"
      << "ASAN_OPTIONS=detect_leaks=0 timeout 60 '" DOSPC_BIN_DIR "/dospc' --frontend=window --dir=. "
      << program_and_tail << " > '" << output.string() << "' 2>&1 &\n"
      << "pid=$!\n"
      << "for i in $(seq 300); do grep -q '" << ready << "' '" << output.string()
      << "' && break; sleep 0.1; done\n"
      << then << "\n"
      << "wait $pid\n"
      << "echo $? > exit.txt\n";
  std::string command = "cd '" + work.string() +
                        "' && xvfb-run -a -s '-screen 0 800x600x24' sh window.sh > /dev/null 2>&1";
  std::system(command.c_str());
  return {std::atoi(ReadFile(work / "exit.txt").c_str()), ReadFile(output)};
}

TEST(HostCommandTest, InTheWindowACrashIsReportedTooAndALostDisplayStopsTheProgram) {
  if (!Have("xvfb-run")) GTEST_SKIP() << "xvfb-run is missing";
  WorkDir dir;
  const fs::path& work = dir.path();
  AddPrograms(work);
  fs::copy_file(kPrograms + "/TWAITER.EXE", work / "TWAITER.EXE");

  RunOutput crash = RunInWindow(work, "TCRASH.EXE pointer", "", "");
  EXPECT_EQ(crash.exit_code, kExitProtectionFault) << crash.output;
  EXPECT_NE(crash.output.find("TCRASH.EXE crashed: Runtime error 216"), std::string::npos)
      << crash.output;

  // The display server ends under the waiting program: it is stopped as by
  // a closed window, through its exit procedure.
  RunOutput lost = RunInWindow(work, "TWAITER.EXE", "waiting", "kill $server");
  EXPECT_EQ(lost.exit_code, kStoppedExitCode) << lost.output;
  EXPECT_NE(lost.output.find("the connection to the X display was lost"), std::string::npos)
      << lost.output;
  EXPECT_NE(lost.output.find("waiter exit proc"), std::string::npos) << lost.output;
  EXPECT_EQ(lost.output.find("X connection to"), std::string::npos) << lost.output;
}

}  // namespace
}  // namespace pc
