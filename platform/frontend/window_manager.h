// Whether a window manager looks after the window's full-screen state. On
// X without one, asking SDL for full screen changes nothing on the screen
// while SDL takes the window for screen-sized; the window then goes full
// screen by its own size and place instead.
#pragma once

#include <SDL.h>

namespace pc {

// True unless the window is on an X display that no window manager runs
// on (one that announces itself, as today's all do).
bool WindowManagerHandlesFullScreen(SDL_Window* window);

}  // namespace pc
