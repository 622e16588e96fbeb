#include "platform/frontend/x_connection.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/frontend/report.h"

namespace pc {
namespace {

std::atomic<bool> lost{false};
std::function<void()> lost_action;  // set before any X call can fail

#if defined(SDL_VIDEO_DRIVER_X11)

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using IoErrorHandler = int (*)(Display*);
using IoExitHandler = void (*)(Display*, void*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using SetIoExitHandler = void (*)(Display*, IoExitHandler, void*);


// Xlib's own handler would print its line and end the process; this one
// reports the loss once and hands it on.
int OnIoError(Display*) {
  if (!lost.exchange(true)) {
    Report("the connection to the X display was lost; the program is stopped "
           "as if its window had been closed");
    if (lost_action) lost_action();
  }
  return 0;
}

// Returning lets the process go on with the display marked dead.
void OnIoExit(Display*, void*) {}

ErrorHandler previous_error_handler = nullptr;

// While the server goes away, requests still under way on SDL's other
// connections come back as errors (a window already gone); Xlib's default
// handler would end the process for them. Before that, errors go where they
// went before.
int OnError(Display* display, XErrorEvent* error) {
  if (lost.load()) return 0;
  return previous_error_handler ? previous_error_handler(display, error) : 0;
}

// Without an exit handler Xlib ends the process once OnIoError returns:
// end it here, with a line and a code of its own.
int OnIoErrorWithoutExitHandler(Display*) {
  Report("the connection to the X display was lost; ending at once");
  std::fflush(stderr);
  _exit(kExitDisplayLost);
}

#endif

}  // namespace

void WatchDisplayConnection(SDL_Window* window, std::function<void()> on_lost) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  // SDL loads Xlib itself; its functions are taken from the loaded library.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  auto set_handler = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  auto set_error_handler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
  auto set_exit = reinterpret_cast<SetIoExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  if (set_handler == nullptr || set_error_handler == nullptr) return;
  lost_action = std::move(on_lost);
  if (set_exit != nullptr) {
    set_exit(info.info.x11.display, OnIoExit, nullptr);
    set_handler(OnIoError);
    previous_error_handler = set_error_handler(OnError);
  } else {
    set_handler(OnIoErrorWithoutExitHandler);
  }
#else
  (void)window;
  (void)on_lost;
#endif
}

bool DisplayConnectionLost() { return lost.load(); }

}  // namespace pc
