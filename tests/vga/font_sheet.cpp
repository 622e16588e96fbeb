// Draws the 8x8 and 8x16 fonts as 16x16 character sheets, and a text
// screen through the adapter's scan-out, into PNG files for a person to
// look at: vga_font_sheet <output directory>.
#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/vga/fonts.h"
#include "platform/vga/vga.h"
#include "platform/vga/video_bios.h"

namespace {

// Renders pictures in memory and saves them as RGB PNG files. Both font sheets are painted
// straight from the glyph bytes, while the text screen is printed through BIOS calls on an
// emulated machine and read back from its adapter. All three end up as rows of packed pixels, top
// row first, which one writer enlarges and stores. The exit code tells whether every file was
// written.
struct Image {
  int width, height;
  std::vector<uint32_t> pixels;  // 0xFFRRGGBB
};

bool WritePng(const std::string& path, const Image& image, int scale) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, where setjmp then returns non-zero. This has to
  // be in place before the first call that writes.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  int width = image.width * scale, height = image.height * scale;
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Dividing by the scale repeats each pixel across and down: at scale 3, output columns 6 to
      // 8 all read source column 2.
      uint32_t p = image.pixels[size_t(y / scale) * image.width + x / scale];
      row[size_t(x) * 3] = png_byte(p >> 16);
      row[size_t(x) * 3 + 1] = png_byte(p >> 8);
      row[size_t(x) * 3 + 2] = png_byte(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered data, so a full disk may show up only here and must count as a
  // failure.
  return std::fclose(file) == 0;
}

// 16x16 characters with a one-pixel grid between them.
template <size_t N>
Image Sheet(const std::array<uint8_t, N>& font, int height) {
  int cell_w = 9, cell_h = height + 1;
  Image image{16 * cell_w + 1, 16 * cell_h + 1, {}};
  // The whole image starts in the grid colour; the glyph cells then cover everything but the lines
  // between and around them. The 8x8 sheet is 16 * 9 + 1 = 145 pixels square.
  image.pixels.assign(size_t(image.width) * image.height, 0xFF404060u);
  for (int code = 0; code < 256; ++code) {
    // Code 41h is in column 1 of row 4, so with 8-row glyphs its cell starts at left 10, top 37.
    int left = 1 + (code % 16) * cell_w, top = 1 + (code / 16) * cell_h;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Bit 7 is the leftmost pixel; shifting by x brings the bit for column x up to it.
        bool lit = (font[size_t(code) * height + y] << x) & 0x80;
        image.pixels[size_t(top + y) * image.width + left + x] = lit ? 0xFFFFFFFFu : 0xFF000000u;
      }
    }
  }
  return image;
}

void Print(pc::Machine& machine, const std::string& text) {
  // Unsigned, because a negative char such as 82h would extend its sign into the high byte and
  // overwrite function number 0Eh, the BIOS teletype output.
  for (unsigned char c : text) {
    pc::Registers r;
    r.ax = uint16_t(0x0E00 | c);
    machine.Interrupt(0x10, r);
  }
}

Image TextScreen() {
  pc::Machine machine(std::make_unique<pc::VirtualClock>());
  pc::Vga vga(machine);
  pc::VideoBios bios(machine, vga);
  Print(machine, "C:\\>dir /w\r\n\r\n Volume in drive C has no label.\r\n");
  Print(machine, " The quick brown fox jumps over the lazy dog. 0123456789\r\n");
  Print(machine, " THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG! (){}[]<>?@#$%&*\r\n");
  // The literal is split after \x87 because the letters "ade" are hex digits and would otherwise
  // be read as part of the escape.
  Print(machine, " \x82t\x82, na\x8bve, Fa\x87" "ade, \x8e\x99\x9a \x84\x94\x81 \x86\x91\x92 \xa4\xa5 \xe0\xe1\xe3\xe4\xe6\xea\xeb\xec\xee \xf1\xf2\xf3\xf6\xf7\xfb\xfd \x9c\x9d\x9f\r\n\r\n");
  Print(machine, " \xc9\xcd\xcd\xcd\xcb\xcd\xcd\xcd\xbb  \xda\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xbf  \xd5\xcd\xcd\xd1\xcd\xcd\xb8  \xd6\xc4\xc4\xd2\xc4\xc4\xb7  \xb0\xb0\xb1\xb1\xb2\xb2\xdb\xdb\xdc\xdf\xdd\xde\r\n");
  Print(machine, " \xba   \xba   \xba  \xb3   \xb3   \xb3  \xb3  \xb3  \xb3  \xba  \xba  \xba  \x01\x02\x03\x04\x05\x06 \x0b\x0c\x0e\x0f\r\n");
  Print(machine, " \xcc\xcd\xcd\xcd\xce\xcd\xcd\xcd\xb9  \xc3\xc4\xc4\xc4\xc5\xc4\xc4\xc4\xb4  \xc6\xcd\xcd\xd8\xcd\xcd\xb5  \xc7\xc4\xc4\xd7\xc4\xc4\xb6  \x10\x11\x18\x19\x1a\x1b\x1d\x12\x1e\x1f\r\n");
  Print(machine, " \xc8\xcd\xcd\xcd\xca\xcd\xcd\xcd\xbc  \xc0\xc4\xc4\xc4\xc1\xc4\xc4\xc4\xd9  \xd4\xcd\xcd\xcf\xcd\xcd\xbe  \xd3\xc4\xc4\xd0\xc4\xc4\xbd  \xf4\r\n");
  Print(machine, "                                                  \xf5\r\nC:\\>");
  // Each cell is a character byte and an attribute byte, 160 bytes to a row. Only the attributes
  // of row 20 change: background c with foreground 15 - c, so c = 1 stores 1Eh.
  for (int c = 0; c < 16; ++c) machine.memory().Write8(pc::Vga::kTextMemory + 160 * 20 + 2 * c + 1, uint8_t(c << 4 | (15 - c)));
  // The clock has to reach the retrace before Poll, which then brings the devices up to that time
  // for the scan-out.
  machine.clock().WaitUntil(pc::Vga::NextRetraceStart(0));
  machine.Poll();
  pc::Frame frame;
  vga.ScanOut(frame);
  return {frame.width, frame.height, frame.pixels};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vga_font_sheet <output directory>\n");
    return 2;
  }
  std::string dir = argv[1];
  // The first failure skips the remaining files. The directory must already exist, since opening a
  // file does not create it.
  bool ok = WritePng(dir + "/font8x8.png", Sheet(pc::fonts::Font8x8(), 8), 3) &&
            WritePng(dir + "/font8x16.png", Sheet(pc::fonts::Font8x16(), 16), 3) &&
            WritePng(dir + "/text_screen.png", TextScreen(), 1);
  if (!ok) std::fprintf(stderr, "vga_font_sheet: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
