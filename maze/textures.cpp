#include "maze/textures.h"

#include "maze/world.h"

namespace maze {

uint8_t* Skins[kMaxTextures];
uint8_t SkinKinds[kMaxTextures];
int16_t NumOfTxts = 0;

}  // namespace maze
