/*
 * Writes a picture of colour numbers as an 8-bit palette PNG through libpng. The public function
 * checks the palette, prepares the colour and row arrays and owns the file and the libpng
 * structures, while the helper makes the calls that may fail and reports the outcome as a bool.
 * This split keeps clean-up and exceptions outside the reach of libpng's long jump.
 */
#include "tools/formats/indexed_png.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace formats {
namespace {

// std::unique_ptr calls this only for a non-null pointer, so a failed fopen does not reach fclose.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// libpng reports errors by a long jump back to the setjmp here, so this
// function keeps no objects of its own that the jump could skip.
bool WriteImage(png_structp png, png_infop info, FILE* file, const sprite_record::PixelGrid& picture,
                const std::vector<png_color>& colours, std::vector<png_bytep>& rows) {
  // Returns 0 when first called and non-zero when libpng jumps back after an error in one of the
  // calls below.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours.data(), int(colours.size()));
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

void WriteIndexedPng(const std::string& path, const sprite_record::PixelGrid& picture,
                     const std::vector<Rgb>& palette) {
  if (palette.empty() || palette.size() > 256) throw std::runtime_error(path + ": a PNG palette has 1 to 256 colours");
  // An empty picture has no maximum to dereference, so it counts as using colour 0.
  const uint8_t highest = picture.pixels.empty() ? 0 : *std::max_element(picture.pixels.begin(), picture.pixels.end());
  if (highest >= palette.size()) throw std::runtime_error(path + ": colour " + std::to_string(highest) + " has no palette entry");
  std::vector<png_color> colours;
  for (const Rgb& c : palette) colours.push_back({c[0], c[1], c[2]});
  std::vector<png_bytep> rows(picture.height);
  for (uint32_t y = 0; y < picture.height; ++y) {
    // libpng's row type is not const, though writing leaves the pixels unchanged. The rows point
    // into the picture, which must outlive the write.
    rows[y] = const_cast<png_bytep>(picture.pixels.data() + size_t{y} * picture.width);
  }
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot open " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Also covers a failed png, since info is then null too.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error(path + ": out of memory");
  }
  const bool written = WriteImage(png, info, file.get(), picture, colours, rows);
  // Freed before the result is examined, so both success and failure release the structures.
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error(path + ": cannot write PNG data");
}

}  // namespace formats
