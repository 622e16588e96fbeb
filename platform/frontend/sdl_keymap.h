// Host keys by physical position (SDL scancodes) as PC keyboard keys.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/bios/scan_key.h"

namespace pc {

std::optional<ScanKey> ScanKeyForSdl(SDL_Scancode scancode);

}  // namespace pc
