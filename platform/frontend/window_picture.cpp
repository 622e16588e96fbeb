#include "platform/frontend/window_picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/frontend/picture.h"
#include "platform/frontend/window_scale.h"

namespace pc {
namespace {

// A renderer with a graphics processor behind it: the frame goes into a
// texture, which the renderer enlarges by whole multiples (nearest) into a
// render target and scales from there to the window (linear).
class RendererPicture final : public WindowPicture {
 public:
  RendererPicture(SDL_Renderer* renderer, bool integer_scale_only)
      : renderer_(renderer), integer_scale_only_(integer_scale_only) {}
  ~RendererPicture() override {
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  // The renderer is fast enough to draw everything every time.
  void Show(const Frame& frame, const std::vector<bool>*) override {
    if (!Upload(frame)) return;
    int area_w = 0, area_h = 0;
    SDL_GetRendererOutputSize(renderer_, &area_w, &area_h);
    Placement place = PlacePicture(frame.width, area_w, area_h, integer_scale_only_);
    SDL_Rect dest{place.x, place.y, place.w, place.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, integer_scale_only_ ? texture_ : Prescale(dest), nullptr, &dest);
    SDL_RenderPresent(renderer_);
  }

 private:
  bool Upload(const Frame& frame) {
    if (!texture_ || frame.width != texture_w_ || frame.height != texture_h_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   frame.width, frame.height);
      if (!texture_) return false;
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      texture_w_ = frame.width;
      texture_h_ = frame.height;
    }
    SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(), frame.width * 4);
    return true;
  }

  // The texture enlarged by whole multiples to at least the size of `dest`.
  SDL_Texture* Prescale(const SDL_Rect& dest) {
    if (!SDL_RenderTargetSupported(renderer_)) return texture_;
    int kx = std::max(1, (dest.w + texture_w_ - 1) / texture_w_);
    int ky = std::max(1, (dest.h + texture_h_ - 1) / texture_h_);
    int w = texture_w_ * kx, h = texture_h_ * ky;
    if (!prescaled_ || w != prescaled_w_ || h != prescaled_h_) {
      if (prescaled_) SDL_DestroyTexture(prescaled_);
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_TARGET, w, h);
      if (!prescaled_) return texture_;
      SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
      prescaled_w_ = w;
      prescaled_h_ = h;
    }
    SDL_SetRenderTarget(renderer_, prescaled_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    return prescaled_;
  }

  SDL_Renderer* renderer_;
  bool integer_scale_only_;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0, prescaled_w_ = 0, prescaled_h_ = 0;
};

// The window's own surface, which the video driver shows as it is (X11's
// shared-memory image): the scaler writes the picture there at its final
// size, and only the rows it wrote go to the display. A surface whose
// pixels are not 32-bit xRGB words gets the picture through a copy of that
// form, converted by SDL's blit.
class SurfacePicture final : public WindowPicture {
 public:
  SurfacePicture(SDL_Window* window, bool integer_scale_only)
      : window_(window), integer_scale_only_(integer_scale_only) {}
  ~SurfacePicture() override {
    if (staging_) SDL_FreeSurface(staging_);
  }

  void Show(const Frame& frame, const std::vector<bool>* changed_rows) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    Placement place = PlacePicture(frame.width, surface->w, surface->h, integer_scale_only_);
    // A new surface (after a resize) or a new place holds nothing of the
    // picture shown before.
    bool whole = !changed_rows || surface != shown_on_ || !(place == shown_at_);
    shown_on_ = nullptr;
    if (place.w <= 0 || place.h <= 0 || !PrepareStaging(surface, place)) return;
    if (whole) {
      ShowWhole(frame, surface, place);
    } else {
      ShowChangedRows(frame, *changed_rows, surface, place);
    }
    shown_on_ = surface;
    shown_at_ = place;
  }

 private:
  static bool TakesScalerPixels(const SDL_Surface* surface) {
    Uint32 format = surface->format->format;
    return (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
           !SDL_MUSTLOCK(surface);
  }

  // A staging surface of the picture's size where the window's surface
  // cannot take the scaler's pixels; none where it can.
  bool PrepareStaging(SDL_Surface* surface, const Placement& place) {
    bool wanted = !TakesScalerPixels(surface);
    if (staging_ && (!wanted || staging_->w != place.w || staging_->h != place.h)) {
      SDL_FreeSurface(staging_);
      staging_ = nullptr;
    }
    if (!wanted || staging_) return true;
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, place.w, place.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!staging_) return false;
    SDL_SetSurfaceBlendMode(staging_, SDL_BLENDMODE_NONE);  // a copy, not a blend
    return true;
  }

  // Where the scaler writes the picture's top left pixel, and its pitch.
  std::pair<uint32_t*, int> Canvas(SDL_Surface* surface, const Placement& place) const {
    if (staging_) return {static_cast<uint32_t*>(staging_->pixels), staging_->pitch / 4};
    int pitch = surface->pitch / 4;
    return {static_cast<uint32_t*>(surface->pixels) + size_t(place.y) * pitch + place.x, pitch};
  }

  // Rows [first, first + count) of the picture, from the staging surface
  // into the window's, where there is one.
  void CopyRows(SDL_Surface* surface, const Placement& place, int first, int count) const {
    if (!staging_) return;
    SDL_Rect from{0, first, place.w, count};
    SDL_Rect to{place.x, place.y + first, place.w, count};
    SDL_BlitSurface(staging_, &from, surface, &to);
  }

  void ShowWhole(const Frame& frame, SDL_Surface* surface, const Placement& place) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    auto [pixels, pitch] = Canvas(surface, place);
    scaler_.Scale(frame, place.w, place.h, pixels, pitch);
    CopyRows(surface, place, 0, place.h);
    SDL_UpdateWindowSurface(window_);
  }

  void ShowChangedRows(const Frame& frame, const std::vector<bool>& changed_rows,
                       SDL_Surface* surface, const Placement& place) {
    auto [pixels, pitch] = Canvas(surface, place);
    rects_.clear();
    for (auto span : scaler_.ScaleChangedRows(frame, place.w, place.h, pixels, pitch, changed_rows)) {
      CopyRows(surface, place, span.first, span.count);
      rects_.push_back({place.x, place.y + span.first, place.w, span.count});
    }
    if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
  }

  SDL_Window* window_;
  bool integer_scale_only_;
  WindowScaler scaler_;
  SDL_Surface* staging_ = nullptr;
  // The surface and place of the picture last shown whole or in part; no
  // surface when nothing could be drawn.
  SDL_Surface* shown_on_ = nullptr;
  Placement shown_at_;
  std::vector<SDL_Rect> rects_;
};

// An OpenGL renderer whose driver names itself a software one (Mesa's
// llvmpipe, softpipe, swrast), or SDL's software renderer. A renderer the
// user chose (SDL_RENDER_DRIVER) is kept, unless it is the software one.
bool RendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (std::strcmp(info.name, "software") == 0) return true;
  if (std::getenv("SDL_RENDER_DRIVER") || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
  if (!name) return false;
  std::string text(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (text.find(software) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// A software rasteriser's scaling costs far more than the window's own
// scaler, and SDL's software renderer would only copy the scaler's picture
// once more into the surface the scaler can write itself.
std::unique_ptr<WindowPicture> OpenWindowPicture(SDL_Window* window, bool integer_scale_only) {
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer && !RendersInSoftware(renderer)) {
    return std::make_unique<RendererPicture>(renderer, integer_scale_only);
  }
  if (renderer) SDL_DestroyRenderer(renderer);
  // The window's own surface, not one that SDL would draw through OpenGL
  // again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SDL_GetWindowSurface(window)) return nullptr;
  return std::make_unique<SurfacePicture>(window, integer_scale_only);
}

}  // namespace pc
