/*
 * Prepares frames for files and for the window. PictureOf takes a frame's pixels, EnlargeTo4x3
 * scales them to 4:3 and WritePng stores either result, while PlacePicture computes a rectangle
 * and touches no pixels. The functions share no state.
 */
#include "platform/frontend/picture.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pc {

Picture PictureOf(const Frame& frame) {
  return {frame.width, frame.height, frame.pixels};
}

Picture EnlargeTo4x3(const Picture& picture, int n) {
  Picture out;
  out.width = picture.width * n;
  out.height = out.width * 3 / 4;
  out.pixels.resize(size_t(out.width) * out.height);
  const int64_t h = picture.height, oh = out.height;
  for (int y = 0; y < out.height; ++y) {
    // Output row y covers source rows [y·h/oh, (y+1)·h/oh); in units of
    // 1/oh of a source row, that is [y·h, (y+1)·h).
    int64_t from = y * h, to = (y + 1) * h;
    uint32_t* row = &out.pixels[size_t(y) * out.width];
    for (int x = 0; x < picture.width; ++x) {
      int64_t sum[3] = {0, 0, 0};
      for (int64_t r = from / oh; r * oh < to && r < h; ++r) {
        int64_t weight = std::min(to, (r + 1) * oh) - std::max(from, r * oh);
        uint32_t p = picture.pixels[size_t(r) * picture.width + x];
        for (int c = 0; c < 3; ++c) sum[c] += weight * ((p >> (16 - 8 * c)) & 0xFF);
      }
      uint32_t rgb = 0xFF000000;
      for (int c = 0; c < 3; ++c) {
        // The weights of a row add up to h, so dividing by h gives the mean; h / 2 rounds it to
        // the nearest value.
        rgb |= uint32_t((sum[c] + h / 2) / h) << (16 - 8 * c);
      }
      std::fill_n(row + x * n, n, rgb);
    }
  }
  return out;
}

namespace {

// Tries the full width first: an area of 1000x600 would need 750 rows, so the height decides and
// the result is 800x600 at x 100.
Placement FourToThreeFit(int area_w, int area_h) {
  int w = area_w, h = area_w * 3 / 4;
  if (h > area_h) {
    h = area_h;
    w = area_h * 4 / 3;
  }
  return {(area_w - w) / 2, (area_h - h) / 2, w, h};
}

}  // namespace

Placement PlacePicture(int frame_w, int area_w, int area_h, bool integer_only) {
  if (!integer_only || frame_w <= 0) return FourToThreeFit(area_w, area_h);
  // For 320 columns in 1000x800, both 1000 / 320 and 800 / 240 give 3: 960x720 at (20, 40).
  int n = std::min(area_w / frame_w, area_h / (frame_w * 3 / 4));
  if (n < 1) return FourToThreeFit(area_w, area_h);
  int w = frame_w * n, h = frame_w * 3 / 4 * n;
  return {(area_w - w) / 2, (area_h - h) / 2, w, h};
}

std::string WritePng(const std::string& path, const Picture& picture) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return "cannot write " + path + ": " + std::strerror(errno);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "cannot write " + path + ": out of memory";
  }
  std::vector<uint8_t> rgb(size_t(picture.width) * 3);
  // libpng reports errors by jumping back here. `file` and `rgb` are made before this point, so
  // the jump skips no destructor and both are released on return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot write " + path;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      uint32_t p = picture.pixels[size_t(y) * picture.width + x];
      rgb[x * 3] = uint8_t(p >> 16);
      rgb[x * 3 + 1] = uint8_t(p >> 8);
      rgb[x * 3 + 2] = uint8_t(p);
    }
    png_write_row(png, rgb.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return {};
}

}  // namespace pc
