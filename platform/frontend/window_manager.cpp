#include "platform/frontend/window_manager.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace pc {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

using InternAtomFn = Atom (*)(Display*, const char*, Bool);
using GetWindowPropertyFn = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*,
                                    int*, unsigned long*, unsigned long*, unsigned char**);
using FreeFn = int (*)(void*);
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandlerFn = ErrorHandler (*)(ErrorHandler);
using SyncFn = int (*)(Display*, Bool);

struct Xlib {
  InternAtomFn intern_atom;
  GetWindowPropertyFn get_window_property;
  FreeFn free;
  SetErrorHandlerFn set_error_handler;
  SyncFn sync;
};

// Asking about a window that has gone is an X error, which Xlib's own
// handler would end the process for.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// SDL loads Xlib itself; its functions are taken from the loaded library.
bool LoadXlib(Xlib& x) {
  void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return false;
  x.intern_atom = reinterpret_cast<InternAtomFn>(dlsym(library, "XInternAtom"));
  x.get_window_property =
      reinterpret_cast<GetWindowPropertyFn>(dlsym(library, "XGetWindowProperty"));
  x.free = reinterpret_cast<FreeFn>(dlsym(library, "XFree"));
  x.set_error_handler = reinterpret_cast<SetErrorHandlerFn>(dlsym(library, "XSetErrorHandler"));
  x.sync = reinterpret_cast<SyncFn>(dlsym(library, "XSync"));
  return x.intern_atom && x.get_window_property && x.free && x.set_error_handler && x.sync;
}

// The window a property names, or 0.
Window WindowProperty(const Xlib& x, Display* display, Window of, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  Window value = 0;
  if (x.get_window_property(display, of, property, 0, 1, False, XA_WINDOW, &type, &format,
                            &count, &remaining, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1) {
    value = *reinterpret_cast<Window*>(data);
  }
  if (data) x.free(data);
  return value;
}

}  // namespace

// A window manager of today names a window of its own on the root window,
// and names it again on that window; a name left behind by a manager that
// has gone points at a window that no longer has it.
bool WindowManagerHandlesFullScreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Xlib x;
  if (!LoadXlib(x)) return true;
  Display* display = info.info.x11.display;
  Atom check = x.intern_atom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Window manager = WindowProperty(x, display, DefaultRootWindow(display), check);
  if (manager == 0) return false;
  x.sync(display, False);
  ErrorHandler previous = x.set_error_handler(IgnoreError);
  bool alive = WindowProperty(x, display, manager, check) == manager;
  x.sync(display, False);
  x.set_error_handler(previous);
  return alive;
}

#else

bool WindowManagerHandlesFullScreen(SDL_Window*) { return true; }

#endif

}  // namespace pc
