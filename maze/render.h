// The view: an off-screen buffer of 256 x 128 pixels with the horizon at
// row 64, cleared only in the band the last frames drew into, painted far
// to near with texture-mapped wall columns, transparent sprites and
// floating balls, and copied to the screen (columns 32..287, rows 36..163)
// only in the rows of each 32-column group that can have changed.
#pragma once

#include <cstdint>

namespace maze {

constexpr int16_t kViewWidth = 256;
constexpr int16_t kViewHeight = 128;
constexpr uint16_t kViewScreenOffset = 36 * 320 + 32;

extern uint8_t* ViewBuffer;  // 32768 bytes, row after row
extern uint16_t ColumnHeights[258];
extern uint16_t PrevColumnHeights[258];
extern int16_t GroupTop[8];
extern int16_t ClearFrom;
extern int16_t CopyFrom;

using ProjectRoutine = void (*)();
using WallRoutine = void (*)(int16_t xa, int16_t xb, int16_t ha, int16_t hb,
                             const uint8_t* texture);
using SpriteRoutine = void (*)(int16_t x, int16_t h, const uint8_t* texture);
using CopyRoutine = void (*)();
extern ProjectRoutine ProjectSlot;
extern WallRoutine WallSlot;
extern SpriteRoutine SpriteSlot;
extern CopyRoutine CopySlot;

// Unit set-up: the routine slots by processor class, the view buffer, the
// starting column heights.
void RendererSetUp();

void RenderView();
void ClearView();
void DrawTxtObjs();
void DrawWallColumns32(int16_t xa, int16_t xb, int16_t ha, int16_t hb,
                       const uint8_t* texture);
void DrawWallColumns16(int16_t xa, int16_t xb, int16_t ha, int16_t hb,
                       const uint8_t* texture);
void DrawSprite(int16_t x, int16_t h, const uint8_t* texture);
void DrawBall(int16_t x, int16_t phase, int16_t h, uint8_t colour);
void CopyChangedView();
void CopyWholeView();

}  // namespace maze
