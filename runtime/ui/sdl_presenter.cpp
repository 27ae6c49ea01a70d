#include "runtime/ui/sdl_presenter.h"

#include <SDL2/SDL.h>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/sdl_window.h"

namespace zix::ui {

SDLPresenter::~SDLPresenter() { DetachWindow(); }

bool SDLPresenter::AttachWindow(Window& window) {
  DetachWindow();
  auto* sdl_window = dynamic_cast<SDLWindow*>(&window);
  if (sdl_window == nullptr) return false;
  // Any renderer SDL has for the window: accelerated where there is one, else its software renderer.
  SDL_Renderer* renderer = SDL_CreateRenderer(sdl_window->sdl_window(), -1, 0);
  if (renderer == nullptr) {
    GetLoggerRaw(log::core())->error("Cannot create a renderer for the window: {}", SDL_GetError());
    return false;
  }
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  renderer_ = std::shared_ptr<SDL_Renderer>(renderer, SDL_DestroyRenderer);
  return true;
}

void SDLPresenter::DetachWindow() { renderer_.reset(); }

bool SDLPresenter::Paint() { return PaintFrame(nullptr); }

bool SDLPresenter::PaintAndCapture(CapturedFrame& frame) { return PaintFrame(&frame); }

bool SDLPresenter::PaintFrame(CapturedFrame* capture) {
  if (!renderer_) return false;
  SDL_Renderer* renderer = renderer_.get();
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0) return false;

  SDL_RenderSetClipRect(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);

  UIDrawContext context{this, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  DrawOverlays(context);
  SDL_RenderSetClipRect(renderer, nullptr);

  if (capture != nullptr) {
    capture->width = static_cast<uint32_t>(width);
    capture->height = static_cast<uint32_t>(height);
    capture->rgba.assign(size_t{capture->width} * capture->height * 4, 0);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, capture->rgba.data(), width * 4) != 0) {
      GetLoggerRaw(log::core())->error("Cannot read the frame back: {}", SDL_GetError());
      return false;
    }
  }
  SDL_RenderPresent(renderer);
  return true;
}

}  // namespace zix::ui
