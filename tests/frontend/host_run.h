// Running the host command in a test and reading the pictures it leaves.
#pragma once

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pc::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A fresh directory under the test's temporary directory.
inline std::filesystem::path TempDir(const std::string& name) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("dospc-frontend-" + std::to_string(getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

struct RunOutput {
  int exit_code = -1;
  std::string output;  // standard output and error
};

// Runs the generic host command with `args` (already quoted for the shell).
inline RunOutput RunDospc(const std::string& args, const std::filesystem::path& work) {
  std::filesystem::path out = work / "output.txt";
  std::string command = std::string(DOSPC_BIN_DIR) + "/dospc " + args + " > '" +
                        out.string() + "' 2>&1";
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out)};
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
