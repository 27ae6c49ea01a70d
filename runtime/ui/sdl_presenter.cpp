#include "runtime/ui/sdl_presenter.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/sdl_window.h"
#include "runtime/ui/x11_display_loss.h"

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
  // On a lost display the renderer is left: freeing it would go through the GL library there.
  renderer_ = std::shared_ptr<SDL_Renderer>(renderer, [](SDL_Renderer* r) {
    if (!x11::Lost()) SDL_DestroyRenderer(r);
  });
  return true;
}

void SDLPresenter::DetachWindow() {
  frame_texture_.reset();
  frame_number_ = 0;
  renderer_.reset();
}

void SDLPresenter::DrawConsoleFrame(SDL_Renderer* renderer, int width, int height) {
  if (!frame_source_) return;
  const std::shared_ptr<const system::GpuFrame> frame = frame_source_();
  if (!frame || frame->width == 0 || frame->height == 0 ||
      frame->rgba.size() != size_t{frame->width} * frame->height * 4) {
    return;
  }
  if (!frame_texture_ || frame_width_ != frame->width || frame_height_ != frame->height) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                             static_cast<int>(frame->width), static_cast<int>(frame->height));
    if (texture == nullptr) return;
    frame_texture_ = std::shared_ptr<void>(texture, [](void* t) {
      if (!x11::Lost()) SDL_DestroyTexture(static_cast<SDL_Texture*>(t));
    });
    frame_width_ = frame->width;
    frame_height_ = frame->height;
    frame_number_ = 0;
  }
  auto* texture = static_cast<SDL_Texture*>(frame_texture_.get());
  if (frame_number_ != frame->number) {
    SDL_UpdateTexture(texture, nullptr, frame->rgba.data(), static_cast<int>(frame->width * 4));
    frame_number_ = frame->number;
  }
  // Scaled to fit, keeping the frame's shape.
  const double scale = std::min(static_cast<double>(width) / frame->width, static_cast<double>(height) / frame->height);
  const int w = static_cast<int>(frame->width * scale), h = static_cast<int>(frame->height * scale);
  const SDL_Rect to{(width - w) / 2, (height - h) / 2, w, h};
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(renderer, texture, nullptr, &to);
}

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
  DrawConsoleFrame(renderer, width, height);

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
