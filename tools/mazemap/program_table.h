// What vaultrun expects of its map, as far as the map's author must know:
// the texture numbers its load order gives, where it puts the eye, the
// creatures and the worms, and how much of its tables it takes for them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tools/mazemap/map_file.h"

namespace mazemap {

struct TextureName {
  uint8_t id;
  std::string_view name;
};

// Numbers 0..11 are wall textures; 12 is the one sprite texture.
inline constexpr std::array<TextureName, 13> kTextures = {{
    {0, "BRICK0"}, {1, "BRICK1"}, {2, "MARBLE0"}, {3, "MARBLE1"}, {4, "PLASMA"}, {5, "DARKPLASMA"},
    {6, "3DMANDEL"}, {7, "MURAL"}, {8, "CLOCK"}, {9, "BRICK2"}, {10, "BRICK3"}, {11, "3D"}, {12, "GHOST"},
}};
constexpr uint8_t kLastWallTexture = 11;
constexpr uint8_t kSpriteTexture = 12;

enum class Placed { kEye, kCreature, kWorm };

struct Placement {
  Placed what;
  int x, z;  // placement cell
};

// The program's fixed start-up placements. The eye looks north (+z).
inline constexpr std::array<Placement, 7> kPlacements = {{
    {Placed::kCreature, 2, 14},
    {Placed::kCreature, 14, 2},
    {Placed::kCreature, 22, 2},
    {Placed::kWorm, 6, 14},
    {Placed::kWorm, 24, 38},
    {Placed::kWorm, 32, 8},
    {Placed::kEye, 22, 28},
}};

constexpr std::string_view PlacedName(Placed what) {
  switch (what) {
    case Placed::kEye: return "eye";
    case Placed::kCreature: return "creature";
    case Placed::kWorm: return "worm";
  }
  return "";
}

// Each creature takes one point and one object, each worm 16 of each.
constexpr int kStartUpEntries = 3 * 1 + 3 * 16;
constexpr int kMapPointRoom = kTableCapacity - kStartUpEntries;
constexpr int kMapObjectRoom = kTableCapacity - kStartUpEntries;

// The map screen draws one pixel per map cell of the bounds on the 320 x 200
// screen; these spans keep its window on the screen.
constexpr int kMapScreenMaxWidth = 280;
constexpr int kMapScreenMaxDepth = 176;

}  // namespace mazemap
