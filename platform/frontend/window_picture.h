// How the window puts the frames it takes on the screen: 4:3, centred in
// the window's drawing area, crisp by a whole-multiple enlargement and then
// one smooth scale to the final size (or whole multiples only). A renderer
// with a graphics processor behind it scales the picture itself; where
// OpenGL is only a software rasteriser (virtual machines, remote desktops,
// no GPU driver) or there is none, the window's own scaler makes the
// picture at its final size straight in the window's surface, and only in
// the rows that changed.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/vga/frame.h"

namespace pc {

class WindowPicture {
 public:
  virtual ~WindowPicture() = default;

  // Shows `frame`: the rows `changed_rows` marks changed since the frame
  // shown before, or the whole window again when it is null (the window was
  // exposed, resized or has just opened).
  virtual void Show(const Frame& frame, const std::vector<bool>* changed_rows) = 0;
};

// The way of showing that suits the window's host; null (SDL's error set)
// when there is none. `integer_scale_only`: whole multiples of the frame,
// at 4:3.
std::unique_ptr<WindowPicture> OpenWindowPicture(SDL_Window* window, bool integer_scale_only);

}  // namespace pc
