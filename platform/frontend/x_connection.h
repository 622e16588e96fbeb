// The window's connection to its X display. When it breaks (the X server
// ends, the window manager kills the client), Xlib would end the process at
// once with exit code 1 and a line of its own, skipping the program's exit
// steps. Instead the loss is reported with one line, and where the display
// library lets the process go on (Xlib 1.7 and later) it is handled like a
// closed window: the caller stops the program, which ends through its exit
// steps with the code of a stopped program. With an older Xlib the process
// ends at once with kExitDisplayLost.
#pragma once

#include <SDL.h>

#include <functional>

namespace pc {

inline constexpr int kExitDisplayLost = 254;

// Watches the display of `window` when it is an X11 window (nothing to do
// for other video drivers). `on_lost` runs once, on the thread that made
// the X call that found the connection broken.
void WatchDisplayConnection(SDL_Window* window, std::function<void()> on_lost);

// Whether the connection of the watched window broke: nothing can be
// drawn there any more.
bool DisplayConnectionLost();

}  // namespace pc
