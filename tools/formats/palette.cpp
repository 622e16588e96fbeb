/*
 * Builds palettes of 6-bit colours from text, PNG strips and PCX files, converts them to and from
 * raw palette bytes, and finds the nearest entry to a given colour. The text parser splits each
 * line into words and hands them to helpers that append colours; errors carry the line number down
 * to the point where they are raised. Sources with 8-bit components are reduced through one
 * rounding function, so equal inputs give equal entries whichever source they come from.
 */
#include "tools/formats/palette.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "tools/formats/tool_support.h"

namespace formats {
namespace {

// Splits at white space, so tabs, repeated blanks and the carriage return of a CRLF line do not
// end up in a word.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Callers go on as if their test had passed, so this must not return.
[[noreturn]] void BadLine(int line, const std::string& what) { formats::BadSourceLine(line, what); }

// The whole word must be a decimal integer: "12a" and a value too large for int are both rejected.
// A minus sign is accepted, so callers check the range themselves.
int Number(const std::string& word, int line) {
  int value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) BadLine(line, "not a number: " + word);
  return value;
}

// One colour given on the scale of `bits`, as 6-bit components.
Rgb Colour(const std::vector<std::string>& words, size_t first, int bits, int line) {
  const int top = bits == 8 ? 255 : kMaxComponent;
  Rgb colour{};
  for (int i = 0; i < 3; ++i) {
    const int v = Number(words[first + i], line);
    if (v < 0 || v > top) BadLine(line, "component outside 0.." + std::to_string(top));
    colour[i] = bits == 8 ? To6Bit(uint8_t(v)) : uint8_t(v);
  }
  return colour;
}

// Single colours and ramps both grow the palette through here, which keeps it at 256 entries or
// fewer. A ramp with a huge count therefore stops at the first colour too many.
void Append(Palette& palette, Rgb colour, int line) {
  if (palette.size() >= kMaxColours) BadLine(line, "more than 256 colours");
  palette.push_back(colour);
}

void AppendRamp(Palette& palette, const std::vector<std::string>& words, int bits, int line) {
  if (words.size() != 8) BadLine(line, "ramp takes a count and two colours");
  const int count = Number(words[1], line);
  // One colour would make count - 1 zero in the division below.
  if (count < 2) BadLine(line, "a ramp has at least 2 colours");
  // Interpolate on the scale given, so an 8-bit ramp keeps its precision.
  const int top = bits == 8 ? 255 : kMaxComponent;
  int from[3], to[3];
  for (int i = 0; i < 3; ++i) {
    // The first colour is in words 2 to 4 and the second in words 5 to 7, after "ramp" and the
    // count.
    from[i] = Number(words[2 + i], line);
    to[i] = Number(words[5 + i], line);
    if (from[i] < 0 || from[i] > top || to[i] < 0 || to[i] > top) BadLine(line, "component out of range");
  }
  for (int k = 0; k < count; ++k) {
    Rgb colour{};
    for (int i = 0; i < 3; ++i) {
      // The double factor keeps the division from truncating. An 8-bit ramp of 3 from 0 to 255 has
      // 127.5 in the middle, which rounds to 128 and becomes 32 on the 6-bit scale.
      const int v = int(std::lround(from[i] + (to[i] - from[i]) * double(k) / (count - 1)));
      colour[i] = bits == 8 ? To6Bit(uint8_t(v)) : uint8_t(v);
    }
    Append(palette, colour, line);
  }
}

}  // namespace

// Adding about half the divisor rounds to the nearest value: 128 gives (8064 + 127) / 255 = 32.
// The arithmetic is done in int, so it does not overflow a byte.
uint8_t To6Bit(uint8_t component8) { return uint8_t((component8 * 63 + 127) / 255); }
// 32 gives (8160 + 31) / 63 = 130, and the ends 0 and 63 map to 0 and 255.
uint8_t To8Bit(uint8_t component6) { return uint8_t((component6 * 255 + 31) / 63); }

Palette ParsePaletteText(std::string_view text, int bits) {
  if (bits != 6 && bits != 8) throw std::invalid_argument("component scale must be 6 or 8 bits");
  Palette palette;
  int line = 0;
  // The <= lets the text after the last newline count as a line, even if empty. Setting start to
  // end + 1 then moves it past the size and ends the loop.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    start = end + 1;
    ++line;
    // Without a ';' find returns npos and substr keeps the whole line.
    content = content.substr(0, content.find(';'));
    const std::vector<std::string> words = Words(content);
    if (words.empty()) continue;
    if (words[0] == "ramp") {
      AppendRamp(palette, words, bits, line);
    } else if (words[0] == "at") {
      if (words.size() != 2) BadLine(line, "at takes a colour number");
      const int index = Number(words[1], line);
      // The number may equal the current size, which adds nothing, but may not go back over
      // colours already listed. After 3 colours, "at 5" adds black entries 3 and 4, and the next
      // colour becomes number 5.
      if (index < int(palette.size()) || index >= kMaxColours) BadLine(line, "colour number behind the list or above 255");
      palette.resize(index, Rgb{0, 0, 0});
    } else if (words.size() == 3) {
      Append(palette, Colour(words, 0, bits, line), line);
    } else {
      BadLine(line, "expected three components, 'ramp' or 'at'");
    }
  }
  if (palette.empty()) throw std::invalid_argument("no colours given");
  return palette;
}

Palette PaletteFromPng(const PngImage& image) {
  // One factor is widened to size_t first, so the product is not computed in 32 bits where size_t
  // is larger.
  const size_t count = size_t{image.width} * image.height;
  if (count == 0 || count > kMaxColours) throw std::invalid_argument("a palette strip holds 1 to 256 pixels");
  Palette palette;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const Rgb c = image.RgbAt(x, y);
      palette.push_back({To6Bit(c[0]), To6Bit(c[1]), To6Bit(c[2])});
    }
  }
  return palette;
}

Palette PaletteFromPcx(std::span<const uint8_t> file) {
  constexpr size_t kHeader = 128, kTail = 769;
  // The minimum length guarantees that the header and the palette tail do not overlap, and that
  // the reads below stay inside the file.
  if (file.size() < kHeader + kTail || file[0] != 0x0A) throw std::invalid_argument("not a PCX file");
  if (file[1] != 5) throw std::invalid_argument("PCX file of a version without a 256-colour palette");
  const std::span<const uint8_t> tail = file.subspan(file.size() - kTail);
  if (tail[0] != 0x0C) throw std::invalid_argument("PCX file without a 256-colour palette");
  Palette palette(kMaxColours);
  for (int i = 0; i < kMaxColours; ++i) {
    // The marker takes byte 0 of the tail, so colour i starts at 1 + 3 * i.
    for (int k = 0; k < 3; ++k) palette[i][k] = To6Bit(tail[1 + i * 3 + k]);
  }
  return palette;
}

std::vector<uint8_t> EncodePalette(const Palette& palette) {
  if (palette.empty() || palette.size() > kMaxColours) throw std::invalid_argument("a palette has 1 to 256 colours");
  std::vector<uint8_t> bytes;
  for (const Rgb& c : palette) {
    for (uint8_t v : c) {
      // Throws instead of clamping, so 8-bit components passed by mistake are reported once one
      // exceeds 63.
      if (v > kMaxComponent) throw std::invalid_argument("colour component above 63");
      bytes.push_back(v);
    }
  }
  return bytes;
}

Palette DecodePalette(std::span<const uint8_t> data) {
  if (data.size() < 3 || data.size() > 3 * kMaxColours || data.size() % 3 != 0) {
    throw std::invalid_argument("palette data must be 3 to 768 bytes, a multiple of 3");
  }
  Palette palette(data.size() / 3);
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] > kMaxComponent) throw std::invalid_argument("colour component above 63");
    // Byte 7, for example, is component 1 (green) of colour 2.
    palette[i / 3][i % 3] = data[i];
  }
  return palette;
}

// Compares squared distances on the 8-bit scale, with the palette entries widened by To8Bit. If
// first is at or beyond the end of the palette, nothing is compared and first itself is returned.
uint8_t NearestColour(const Palette& palette, Rgb colour8, int first) {
  int best = first;
  long best_distance = -1;
  for (int i = first; i < int(palette.size()); ++i) {
    long distance = 0;
    for (int k = 0; k < 3; ++k) {
      const long d = long(To8Bit(palette[i][k])) - colour8[k];
      distance += d * d;
    }
    // A negative distance means that no colour has been examined yet. The strict < keeps the lower
    // number on a tie.
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return uint8_t(best);
}

}  // namespace formats
