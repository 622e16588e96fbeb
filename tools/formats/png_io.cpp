/*
 * Reads PNG files into RGBA, with colour numbers kept for palette images, and draws and writes RGB
 * canvases, using libpng. ReadPng and WritePng own the file, the buffers and the libpng structs,
 * while ReadImage and WriteImage hold the setjmp and make the calls that may jump. Those two
 * report failure as false, so the structs are destroyed in ordinary code before an exception is
 * thrown.
 */
#include "tools/formats/png_io.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace formats {
namespace {

struct FileCloser {
  // unique_ptr does not call its deleter for a null pointer, so a failed open never gets here.
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File OpenFile(const std::string& path, const char* mode) {
  File file(std::fopen(path.c_str(), mode));
  if (!file) throw std::runtime_error("cannot open " + path);
  return file;
}

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw std::runtime_error(path + ": " + what);
}

void ReadIndexed(png_structp png, png_infop info, PngImage& image) {
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  // The entries are copied because libpng's array goes away with the info struct.
  image.palette.resize(count);
  for (int i = 0; i < count; ++i) image.palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
}

// libpng's errors end in a long jump back to ReadImage/WriteImage; its
// message is kept for our own one-line report instead of being printed.
void KeepPngError(png_structp png, png_const_charp message) {
  auto* kept = static_cast<std::string*>(png_get_error_ptr(png));
  // Writing passes no string, so there the message is dropped.
  if (kept) *kept = message;
  // libpng requires that an error handler does not return.
  png_longjmp(png, 1);
}
void IgnorePngWarning(png_structp, png_const_charp) {}

// Runs libpng's reading; false when it reported an error. libpng reports
// errors by a long jump back to the setjmp here, so this function keeps no
// objects of its own that the jump could skip or clobber.
bool ReadImage(png_structp png, png_infop info, FILE* file, PngImage& image, std::vector<uint8_t>& raw,
               std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // ReadPng has already consumed the eight signature bytes; libpng must be told, or it would look
  // for them in the data that follows.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  const int colour_type = png_get_color_type(png, info);
  image.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (image.indexed) ReadIndexed(png, info, image);
  png_set_packing(png);  // 1, 2 and 4-bit samples as one byte each
  // Keeps the high byte of each 16-bit sample.
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  if (!image.indexed) {
    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
      png_set_expand_gray_1_2_4_to_8(png);
      png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    // Pixels still without alpha get an opaque fourth byte, so all images without a palette end up
    // with four bytes per pixel.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  // Must follow the settings above and precede the row size query, which then describes the
  // converted rows: ten RGB pixels take 40 bytes instead of 30.
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  raw.resize(row_bytes * image.height);
  rows.resize(image.height);
  // The pointers lead into `raw`, which must not be resized from here until reading is done.
  for (uint32_t y = 0; y < image.height; ++y) rows[y] = raw.data() + y * row_bytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return true;
}

bool WriteImage(png_structp png, png_infop info, FILE* file, const RgbCanvas& canvas, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, canvas.width, canvas.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// The position is not checked; x and y must lie inside the image.
Rgb PngImage::RgbAt(uint32_t x, uint32_t y) const {
  const size_t at = (size_t{y} * width + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

PngImage ReadPng(const std::string& path) {
  File file = OpenFile(path, "rb");
  png_byte signature[8];
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    Fail(path, "not a PNG file");
  }
  // The handler writes through this address, so the string has to outlive the png struct.
  std::string png_message;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &png_message, KeepPngError, IgnorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // info is null if either creation failed, so one test covers both.
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    Fail(path, "out of memory");
  }
  // These live here and not in ReadImage so that a long jump skips neither their construction nor
  // their destruction.
  PngImage image;
  std::vector<uint8_t> raw;
  std::vector<png_bytep> rows;
  const bool read = ReadImage(png, info, file.get(), image, raw, rows);
  // No destructor frees the structs, so this comes before any throw.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!read) Fail(path, png_message.empty() ? "damaged PNG data" : "damaged PNG data (" + png_message + ")");

  const size_t pixels = size_t{image.width} * image.height;
  image.rgba.resize(pixels * 4);
  if (image.indexed) {
    // Packing left one byte per pixel, so the raw rows already are the colour numbers.
    image.indices = std::move(raw);
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t index = image.indices[i];
      // A palette may have fewer than 256 entries: with 16, the numbers 0 to 15 pass.
      if (index >= image.palette.size()) Fail(path, "colour number outside the PNG palette");
      const Rgb& c = image.palette[index];
      image.rgba[i * 4] = c[0];
      image.rgba[i * 4 + 1] = c[1];
      image.rgba[i * 4 + 2] = c[2];
      image.rgba[i * 4 + 3] = 0xFF;
    }
  } else {
    image.rgba = std::move(raw);
  }
  return image;
}

// The size_t factor comes first so that the product is not computed in 32 bits.
RgbCanvas::RgbCanvas(uint32_t w, uint32_t h, Rgb fill) : width(w), height(h), rgb(size_t{w} * h * 3) {
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    rgb[i * 3] = fill[0];
    rgb[i * 3 + 1] = fill[1];
    rgb[i * 3 + 2] = fill[2];
  }
}

void RgbCanvas::Set(uint32_t x, uint32_t y, Rgb colour) {
  // Points outside are ignored; Fill and Paste rely on this for their clipping.
  if (x >= width || y >= height) return;
  const size_t at = (size_t{y} * width + x) * 3;
  rgb[at] = colour[0];
  rgb[at + 1] = colour[1];
  rgb[at + 2] = colour[2];
}

void RgbCanvas::Fill(int x, int y, int w, int h, Rgb colour) {
  for (int yy = y; yy < y + h; ++yy) {
    for (int xx = x; xx < x + w; ++xx) {
      // Left and top are clipped here, right and bottom in Set: x = -2 with w = 5 fills columns 0
      // to 2.
      if (xx >= 0 && yy >= 0) Set(uint32_t(xx), uint32_t(yy), colour);
    }
  }
}

void RgbCanvas::Paste(const RgbCanvas& other, uint32_t x, uint32_t y) {
  for (uint32_t yy = 0; yy < other.height; ++yy) {
    for (uint32_t xx = 0; xx < other.width; ++xx) {
      const uint8_t* p = &other.rgb[(size_t{yy} * other.width + xx) * 3];
      Set(x + xx, y + yy, {p[0], p[1], p[2]});
    }
  }
}

void WritePng(const std::string& path, const RgbCanvas& canvas) {
  File file = OpenFile(path, "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, KeepPngError, IgnorePngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    Fail(path, "out of memory");
  }
  std::vector<png_bytep> rows(canvas.height);
  for (uint32_t y = 0; y < canvas.height; ++y) {
    // libpng's interface takes non-const row pointers; the cast lets the canvas rows be passed
    // without a copy.
    rows[y] = const_cast<png_bytep>(canvas.rgb.data() + size_t{y} * canvas.width * 3);
  }
  const bool written = WriteImage(png, info, file.get(), canvas, rows);
  png_destroy_write_struct(&png, &info);
  if (!written) Fail(path, "cannot write PNG data");
}

}  // namespace formats
