// The texture table and its loaders (raw and PCX), the generated textures,
// the program palette, the stone frame of the start screen and the clock.
#include "maze/textures.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "maze/program_state.h"
#include "maze/video.h"
#include "maze/work.h"
#include "maze/world.h"
#include "platform/runtime/runtime.h"

namespace maze {

uint8_t* Skins[kMaxTextures];
uint8_t SkinKinds[kMaxTextures];
int16_t NumOfTxts = 0;
uint8_t MazePalette[257 * 3];
uint16_t LastClockSecond = 0;
int16_t HourX = 0, HourY = 0, MinuteX = 0, MinuteY = 0, SecondX = 0, SecondY = 0;

namespace {

// Where LoadPCX draws.
uint16_t PcxLineWidth = 320;
uint16_t PcxRows = 200;
uint8_t* PcxPixels = kScreen;

// Rough 486 figures for the long loops, charged to machine time.
constexpr uint32_t kPcxByteCycles = 6;
constexpr uint32_t kPlasmaPixelCycles = 10;
constexpr uint32_t kDarkenPixelCycles = 30;  // a multiplication and a division

[[noreturn]] void CannotLoad(std::string_view file_name) {
  FatalError("Cannot load file " + std::string(file_name) + "!");
}

void OpenOrFail(rt::File& file, std::string_view file_name) {
  if (!OpenDataFile(file, file_name)) CannotLoad(file_name);
}

// ---- PCX decoding ---------------------------------------------------------------

constexpr uint16_t kPcxHeaderSize = 128;
constexpr uint16_t kPcxBlockSize = 2048;
constexpr uint16_t kPcxPaletteSize = 769;
constexpr uint8_t kPcxPaletteMark = 12;

uint16_t HeaderWord(const uint8_t* header, int at) {
  return uint16_t(header[at] | header[at + 1] << 8);
}

// The decoder's write position walks the picture row by row; runs may run
// past a row's end, and the next row then starts that much further in, as
// in linear memory. Every store is kept inside the target: a picture that
// fits the target's width lands as linear memory would place it (a run
// past the row's end continues on the next row), one that does not fit is
// clipped to the target's columns. Nothing lands above the first row or
// below the last.
class PcxWriter {
 public:
  PcxWriter(int x, int y, int width, int height)
      : x_end_(x + width), y_end_(y + height), width_(width), column_(x), row_(y),
        fits_(x >= 0 && x + width <= PcxLineWidth) {}

  bool Done() const { return row_ >= y_end_; }

  void Put(uint8_t value, int count) {
    if (fits_)
      StoreLinear(int64_t(row_) * PcxLineWidth + column_, count, value);
    else
      StoreClipped(count, value);
    column_ += count;
    if (column_ >= x_end_) {
      column_ -= width_;
      ++row_;
    }
  }

 private:
  void StoreLinear(int64_t from, int count, uint8_t value) {
    const int64_t end = std::min<int64_t>(from + count, int64_t(PcxLineWidth) * PcxRows);
    from = std::max<int64_t>(from, 0);
    if (from < end) FillRun(PcxPixels, uint32_t(from), uint16_t(end - from), value);
  }
  void StoreClipped(int count, uint8_t value) {
    if (row_ < 0 || row_ >= PcxRows) return;
    const int from = std::max(column_, 0), end = std::min(column_ + count, int{PcxLineWidth});
    if (from < end)
      FillRun(PcxPixels, uint32_t(row_) * PcxLineWidth + uint32_t(from), uint16_t(end - from), value);
  }

  const int x_end_, y_end_, width_;
  int column_, row_;
  const bool fits_;
};

void DecodePcx(rt::File& file, PcxWriter& writer) {
  uint8_t block[kPcxBlockSize];
  int run = 0;
  while (!writer.Done()) {
    uint16_t delivered = 0;
    rt::BlockRead(file, block, kPcxBlockSize, &delivered);
    if (delivered == 0) return;
    uint16_t used = 0;
    for (; used < delivered && !writer.Done(); ++used) {
      const uint8_t b = block[used];
      if (run != 0) {
        writer.Put(b, run);
        run = 0;
      } else if ((b & 0xC0) == 0xC0) {
        run = b & 0x3F;  // a count of 0 sets no run
      } else {
        writer.Put(b, 1);
      }
    }
    Spend(kPcxByteCycles * used);
  }
}

// The 256 colours at the file's end, when the file is long enough to hold
// them after its header and they carry their mark.
void SendPcxPalette(rt::File& file) {
  const uint32_t size = rt::FileSize(file);
  if (size < kPcxHeaderSize + kPcxPaletteSize) return;
  uint8_t palette[kPcxPaletteSize];
  uint16_t delivered = 0;
  rt::Seek(file, size - kPcxPaletteSize);
  rt::BlockRead(file, palette, kPcxPaletteSize, &delivered);
  if (delivered != kPcxPaletteSize || palette[0] != kPcxPaletteMark) return;
  for (int i = 1; i < kPcxPaletteSize; ++i) palette[i] >>= 2;
  SetDAC(0, 256, palette + 1);
}

// ---- Fractal images ------------------------------------------------------------

// A byte image (a texture or the screen) on which the midpoint displacement
// works; 0 marks a pixel not yet computed.
struct PlasmaImage {
  uint8_t* pixels;
  uint16_t width;
  uint8_t roughness;  // shift of the displacement range
  uint32_t computed = 0;

  uint8_t Get(uint16_t x, uint16_t y) const {
    const uint32_t at = uint32_t(y) * width + x;
    return pixels == kScreen ? ScreenGet(uint16_t(at)) : pixels[at];
  }
  void Set(uint16_t x, uint16_t y, uint8_t value) {
    StoreByte(pixels, uint32_t(y) * width + x, value);
    ++computed;
  }
  // The value of the midpoint of an edge: the mean of its ends moved at
  // random by up to the edge's length shifted right by the roughness, kept
  // in the grey ramp 192..255.
  uint8_t Displace(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) const {
    const uint16_t range = uint16_t(x2 - x1 + y2 - y1) >> roughness;
    const int r = Random16() % (2 * range + 1);
    const int value = ((Get(x2, y2) + Get(x1, y1)) >> 1) + r - range;
    return uint8_t((value & 63) + 192);
  }
  void SetIfEmpty(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
    if (Get(x, y) == 0) Set(x, y, Displace(x1, y1, x2, y2));
  }
  void Subdivide(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
    if (uint16_t(x2 - x1) < 2 && uint16_t(y2 - y1) < 2) return;
    const uint16_t mx = uint16_t((x1 + x2) / 2), my = uint16_t((y1 + y2) / 2);
    if (Get(mx, my) == 0)
      Set(mx, my, uint8_t((Get(x1, y2) + Get(x2, y1) + Get(x2, y2) + Get(x1, y1)) / 4));
    SetIfEmpty(mx, y1, x1, y1, x2, y1);
    SetIfEmpty(x2, my, x2, y1, x2, y2);
    SetIfEmpty(mx, y2, x1, y2, x2, y2);
    SetIfEmpty(x1, my, x1, y1, x1, y2);
    Subdivide(x1, y1, mx, my);
    Subdivide(mx, my, x2, y2);
    Subdivide(mx, y1, x2, my);
    Subdivide(x1, my, mx, y2);
  }
};

// ---- Clock ----------------------------------------------------------------------

constexpr int16_t kClockCentre = 64;
constexpr int16_t kHourHand = 32, kMinuteHand = 42;

int16_t Degrees(int angle) {
  angle %= 360;
  return int16_t(angle < 0 ? angle + 360 : angle);
}

// The end of a hand of `length` pointing at `angle` (0 = three o'clock,
// counter-clockwise, y down).
void HandEnd(int16_t angle, int16_t length, int16_t& x, int16_t& y) {
  x = int16_t(kClockCentre + CosTable[size_t(angle)] * length / 256);
  y = int16_t(kClockCentre - SinTable[size_t(angle)] * length / 256);
}

}  // namespace

// ---- Texture table --------------------------------------------------------------------

uint16_t TextureSize(uint8_t kind, bool want_columns, bool want_rows) {
  uint16_t rows = 0, columns = 0;
  switch (kind) {
    case kWallTexture: rows = 128, columns = 128; break;
    case kSpriteTexture: rows = 64, columns = 48; break;
    default: FatalError("Illegal Texture type!");
  }
  if (want_columns && want_rows) return uint16_t(rows * columns);
  return want_columns ? columns : rows;
}

int16_t AllocTexture(uint8_t kind) {
  if (NumOfTxts >= kMaxTextures) FatalError("\"Skins\"-table full");
  const uint16_t size = TextureSize(kind, true, true);
  Skins[NumOfTxts] = AllocateBlock(size);
  SkinKinds[NumOfTxts] = kind;
  return NumOfTxts++;
}

void LoadTexture(std::string_view file_name, uint8_t* pixels, uint8_t kind, uint8_t file_kind) {
  if (file_kind == kPcxFile) {
    SetPCXTarget(TextureSize(kind, true, false), TextureSize(kind, false, false), pixels);
    LoadPCX(file_name, 0, 0, false);
  } else if (file_kind == kRawFile) {
    const uint16_t size = TextureSize(kind, true, true);
    rt::File file;
    OpenOrFail(file, file_name);
    uint16_t delivered = 0;  // a short file leaves the rest as it was
    rt::BlockRead(file, pixels, size, &delivered);
    rt::Close(file);
  } else {
    FatalError("Illegal file-type!");
  }
}

int16_t AddTexture(std::string_view file_name, uint8_t kind, uint8_t file_kind) {
  if (NumOfTxts >= kMaxTextures) return -1;
  const int16_t n = AllocTexture(kind);
  LoadTexture(file_name, Skins[n], kind, file_kind);
  return n;
}

void LoadTextures() {
  TextureIds.Brick0 = uint8_t(AddTexture("BRICK0.PCX", kWallTexture, kPcxFile));
  TextureIds.Brick1 = uint8_t(AddTexture("BRICK1.PCX", kWallTexture, kPcxFile));
  TextureIds.Marble0 = uint8_t(AddTexture("MARBLE0.DAT", kWallTexture, kRawFile));
  TextureIds.Marble1 = uint8_t(AddTexture("MARBLE1.DAT", kWallTexture, kRawFile));
  TextureIds.Plasma = uint8_t(PlasmaTexture());
  TextureIds.DarkPlasma = uint8_t(DarkTexture(TextureIds.Plasma));
  TextureIds.Mandel = uint8_t(AddTexture("3DMANDEL.DAT", kWallTexture, kRawFile));
  TextureIds.Mural = uint8_t(AddTexture("MURAL.PCX", kWallTexture, kPcxFile));
  TextureIds.Clock = uint8_t(AddTexture("CLOCK.PCX", kWallTexture, kPcxFile));
  TextureIds.Brick2 = uint8_t(AddTexture("BRICK2.PCX", kWallTexture, kPcxFile));
  TextureIds.Brick3 = uint8_t(AddTexture("BRICK3.PCX", kWallTexture, kPcxFile));
  TextureIds.Logo3D = uint8_t(AddTexture("3D.PCX", kWallTexture, kPcxFile));
  TextureIds.Ghost = uint8_t(AddTexture("GHOST.PCX", kSpriteTexture, kPcxFile));
}

// ---- PCX ------------------------------------------------------------------------------

void SetPCXTarget(uint16_t line_width, uint16_t rows, uint8_t* pixels) {
  PcxLineWidth = line_width;
  PcxRows = rows;
  PcxPixels = pixels;
}

// A file without the 8-bit PCX signature is skipped silently; one that ends
// early leaves the rest of the target as it was.
void LoadPCX(std::string_view file_name, int16_t x, int16_t y, bool set_palette) {
  rt::File file;
  OpenOrFail(file, file_name);
  uint8_t header[kPcxHeaderSize];
  uint16_t delivered = 0;
  rt::BlockRead(file, header, kPcxHeaderSize, &delivered);
  if (delivered != kPcxHeaderSize || header[0] != 10 || header[3] != 8) {
    rt::Close(file);
    return;
  }
  const int width = int16_t(HeaderWord(header, 8) - HeaderWord(header, 4) + 1);
  const int height = int16_t(HeaderWord(header, 10) - HeaderWord(header, 6) + 1);
  if (width > 0 && height > 0) {
    PcxWriter writer(x, y, width, height);
    DecodePcx(file, writer);
  }
  if (set_palette) SendPcxPalette(file);
  rt::Close(file);
}

// ---- Palette ---------------------------------------------------------------------------

void BuildPalette(uint8_t* palette) {
  for (int n = 0; n <= 256; ++n) {
    uint8_t* rgb = palette + 3 * n;
    if (n < 64) {
      rgb[0] = uint8_t(16 * (n & 3));
      rgb[1] = uint8_t(16 * (n >> 2 & 3));
      rgb[2] = uint8_t(16 * (n >> 4 & 3));
    } else if (n < 96) {
      rgb[0] = uint8_t(2 * (n - 64)), rgb[1] = 0, rgb[2] = 0;
    } else if (n < 128) {
      rgb[0] = 0, rgb[1] = uint8_t(2 * (n - 96)), rgb[2] = 0;
    } else if (n < 192) {
      rgb[0] = 0, rgb[1] = 0, rgb[2] = uint8_t(n - 128);
    } else {
      rgb[0] = rgb[1] = rgb[2] = uint8_t(n - 192);
    }
  }
}

// ---- Generated textures -------------------------------------------------------------------

int16_t PlasmaTexture() {
  const int16_t n = AllocTexture(kWallTexture);
  std::memset(Skins[n], 0, TextureSize(kWallTexture, true, true));
  PlasmaImage image{Skins[n], 128, 3};
  for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}})
    image.Set(uint16_t(x), uint16_t(y), 224);
  image.Subdivide(0, 0, 127, 127);
  Spend(kPlasmaPixelCycles * image.computed);
  return n;
}

int16_t DarkTexture(int16_t source) {
  if (source < 0 || source >= NumOfTxts || SkinKinds[source] != kWallTexture)
    FatalError("Illegal Texture type!");
  const int16_t n = AllocTexture(kWallTexture);
  const uint16_t size = TextureSize(kWallTexture, true, true);
  for (uint16_t i = 0; i < size; ++i) Skins[n][i] = uint8_t(Skins[source][i] * 19 / 20 + 1);
  Spend(kDarkenPixelCycles * size);
  return n;
}

// The frame between the two bevels, grown from the bevel lines as seeds.
void StoneFrame() {
  static constexpr uint16_t kRectangles[8][4] = {
      {0, 0, 30, 34},    {289, 0, 319, 34},   {0, 165, 30, 199}, {289, 165, 319, 199},
      {30, 0, 289, 34},  {30, 165, 289, 199}, {0, 34, 30, 165},  {289, 34, 319, 165}};
  PlasmaImage screen{kScreen, 320, 2};
  for (const auto& r : kRectangles) screen.Subdivide(r[0], r[1], r[2], r[3]);
  Spend(kPlasmaPixelCycles * screen.computed);
}

// ---- Clock ------------------------------------------------------------------------------

void ResetHands() {
  HourX = kClockCentre, HourY = 32;
  MinuteX = kClockCentre, MinuteY = 42;
  SecondX = kClockCentre, SecondY = 42;
}

void DrawHands(uint8_t hour_colour, uint8_t minute_colour, uint8_t second_colour) {
  PenSize = 3;
  PlotLine(kClockCentre, kClockCentre, HourX, HourY, hour_colour);
  PlotLine(kClockCentre, kClockCentre, MinuteX, MinuteY, minute_colour);
  PlotLine(kClockCentre, kClockCentre, SecondX, SecondY, second_colour);
  PenSize = 1;
}

// Redrawn only when the second has changed: the old hands are erased in the
// face colour and the new ones drawn.
void UpdateClock() {
  const rt::TimeOfDay now = rt::GetTime();
  if (now.second == LastClockSecond) return;
  SetTarget(128, 128, Skins[TextureIds.Clock]);
  DrawHands(20, 20, 20);
  LastClockSecond = now.second;
  HandEnd(Degrees(90 - (now.hour % 12) * 30 - (now.minute / 12) * 6), kHourHand, HourX, HourY);
  HandEnd(Degrees(90 - now.minute * 6), kMinuteHand, MinuteX, MinuteY);
  HandEnd(Degrees(90 - now.second * 6), kMinuteHand, SecondX, SecondY);
  DrawHands(63, 63, 127);
  SetTarget(320, 200, kScreen);
}

}  // namespace maze
