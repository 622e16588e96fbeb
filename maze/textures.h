// The texture table, raw and PCX texture files, the PCX loader of the
// start-up pictures, the generated textures (plasma and its dark copy), the
// program palette, the stone frame of the start screen and the clock hands.
#pragma once

#include <cstdint>
#include <string_view>

namespace maze {

constexpr int16_t kMaxTextures = 32;

enum TextureKind : uint8_t { kWallTexture = 0, kSpriteTexture = 1 };
enum TextureFileKind : uint8_t { kRawFile = 0, kPcxFile = 1 };

extern uint8_t* Skins[kMaxTextures];
// The kind each texture was allocated with, so that the map loader can
// refuse an object whose texture is not of the size its kind draws.
extern uint8_t SkinKinds[kMaxTextures];

// 257 entries of red, green, blue (0..63).
extern uint8_t MazePalette[257 * 3];

extern uint16_t LastClockSecond;
extern int16_t HourX, HourY, MinuteX, MinuteY, SecondX, SecondY;

uint16_t TextureSize(uint8_t kind, bool want_columns, bool want_rows);
int16_t AllocTexture(uint8_t kind);
void LoadTexture(std::string_view file_name, uint8_t* pixels, uint8_t kind,
                 uint8_t file_kind);
int16_t AddTexture(std::string_view file_name, uint8_t kind, uint8_t file_kind);
// Loads the start-up textures in their fixed order and notes their numbers
// in TextureIds.
void LoadTextures();

// Where LoadPCX draws: `line_width` bytes per row, `rows` rows (nothing is
// drawn below them), from `pixels` (kScreen: the screen).
void SetPCXTarget(uint16_t line_width, uint16_t rows, uint8_t* pixels);
void LoadPCX(std::string_view file_name, int16_t x, int16_t y, bool set_palette);

void BuildPalette(uint8_t* palette);
int16_t PlasmaTexture();
int16_t DarkTexture(int16_t source);
void StoneFrame();

void ResetHands();
void DrawHands(uint8_t hour_colour, uint8_t minute_colour, uint8_t second_colour);
void UpdateClock();

}  // namespace maze
