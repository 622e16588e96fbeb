// Running the host command in a test and reading the pictures it leaves.
#pragma once

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pc::testing {

// Whether the shell finds `tool` (the window tests skip without it).
inline bool Have(const char* tool) {
  std::string command = std::string("command -v ") + tool + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A fresh directory in the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dospc-frontend-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::string string() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

struct RunOutput {
  int exit_code = -1;
  std::string output;  // standard output and error
};

// Runs a host command with `args`, already quoted for the shell, for at
// most 60 s (a command still running then ends with 124).
// The tests' own program files are found through DOSPC_PATH.
inline const std::string kFindTestPrograms = "DOSPC_PATH='" DOSPC_PROGRAM_DIR "'";

inline RunOutput RunCommand(const std::string& command, const std::string& args,
                            const std::filesystem::path& work) {
  std::filesystem::path out = work / "output.txt";
  std::string line = kFindTestPrograms + " timeout 60 " + std::string(DOSPC_BIN_DIR) + "/" + command + " " + args +
                     " > '" + out.string() + "' 2>&1";
  int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out)};
}

inline RunOutput RunDospc(const std::string& args, const std::filesystem::path& work) {
  return RunCommand("dospc", args, work);
}

// Runs dospc with `args` in the background, with the environment
// assignments `environment` and at most 60 s, while the shell commands
// `then` run ($pid is the command's process: timeout in the foreground
// hands a signal sent to it on to dospc once, and to nothing else).
inline RunOutput RunDospcWhile(const std::string& environment, const std::string& args,
                               const std::string& then, const std::filesystem::path& work) {
  std::filesystem::path out = work / "output.txt", exit_file = work / "exit.txt";
  std::string script = kFindTestPrograms + " " + environment +
                       " timeout --foreground 60 '" DOSPC_BIN_DIR "/dospc' " + args + " > '" +
                       out.string() + "' 2>&1 &\npid=$!\n" + then + "\nwait $pid\necho $? > '" +
                       exit_file.string() + "'\n";
  std::ofstream(work / "run.sh") << script;
  std::system(("sh '" + (work / "run.sh").string() + "'").c_str());
  return {std::atoi(ReadFile(exit_file).c_str()), ReadFile(out)};
}

// TPOLL.EXE in its loop that only reads memory, sent SIGTERM once it has
// said that it waits.
inline RunOutput RunMemoryPollerUntilSignal(const std::string& environment,
                                            const std::string& frontend,
                                            const std::filesystem::path& work) {
  return RunDospcWhile(environment, frontend + " TPOLL.EXE memory",
                       "for i in $(seq 300); do grep -q waits '" + (work / "output.txt").string() +
                           "' && break; sleep 0.1; done\nkill -TERM $pid",
                       work);
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

inline Image ReadPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Image result;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return result;
  result.width = int(image.width);
  result.height = int(image.height);
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    result.rgb.push_back(uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
  }
  return result;
}

}  // namespace pc::testing
