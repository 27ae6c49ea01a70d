#include "runtime/ui/sdl_immediate_drawer.h"

#include <cstddef>

#include <SDL2/SDL.h>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/sdl_presenter.h"
#include "runtime/ui/x11_display_loss.h"

namespace zix::ui {

namespace {

class SDLImmediateTexture final : public ImmediateTexture {
 public:
  SDLImmediateTexture(uint32_t width, uint32_t height, std::weak_ptr<SDL_Renderer> renderer, SDL_Texture* texture)
      : ImmediateTexture(width, height), renderer_(std::move(renderer)), texture_(texture) {}
  ~SDLImmediateTexture() override {
    // A renderer frees its textures with it; free ours only while it lives (and its display does).
    if (!renderer_.expired() && !x11::Lost()) SDL_DestroyTexture(texture_);
  }
  bool valid() const override { return !renderer_.expired(); }
  bool MadeBy(const std::shared_ptr<SDL_Renderer>& renderer) const {
    return !renderer_.owner_before(renderer) && !renderer.owner_before(renderer_);
  }
  SDL_Texture* texture() const { return texture_; }

 private:
  std::weak_ptr<SDL_Renderer> renderer_;
  SDL_Texture* texture_;
};

}  // namespace

void SDLImmediateDrawer::SetPresenter(Presenter* presenter) {
  ImmediateDrawer::SetPresenter(presenter);
  sdl_presenter_ = dynamic_cast<SDLPresenter*>(presenter);
}

std::unique_ptr<ImmediateTexture> SDLImmediateDrawer::CreateTexture(uint32_t width, uint32_t height,
                                                                    const uint8_t* rgba) {
  if (sdl_presenter_ == nullptr || width == 0 || height == 0 || rgba == nullptr) return nullptr;
  std::shared_ptr<SDL_Renderer> renderer = sdl_presenter_->renderer();
  if (!renderer) return nullptr;
  SDL_Texture* texture = SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                           static_cast<int>(width), static_cast<int>(height));
  if (texture == nullptr) {
    GetLoggerRaw(log::core())->error("Cannot create a {}x{} texture: {}", width, height, SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(texture, nullptr, rgba, static_cast<int>(width * 4));
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return std::make_unique<SDLImmediateTexture>(width, height, renderer, texture);
}

bool SDLImmediateDrawer::Begin() {
  drawing_ = sdl_presenter_ != nullptr && sdl_presenter_->renderer() != nullptr;
  return drawing_;
}

void SDLImmediateDrawer::Draw(const ImmediateDraw& draw) {
  if (!drawing_ || draw.vertices == nullptr || draw.vertex_count <= 0) return;
  std::shared_ptr<SDL_Renderer> renderer = sdl_presenter_->renderer();
  if (!renderer) return;

  SDL_Texture* texture = nullptr;
  if (draw.texture != nullptr) {
    auto* sdl_texture = dynamic_cast<SDLImmediateTexture*>(draw.texture);
    if (sdl_texture == nullptr || !sdl_texture->MadeBy(renderer)) return;  // not drawable here
    texture = sdl_texture->texture();
  }
  if (draw.clip) {
    if (draw.clip_right <= draw.clip_left || draw.clip_bottom <= draw.clip_top) return;
    const SDL_Rect clip{draw.clip_left, draw.clip_top, draw.clip_right - draw.clip_left, draw.clip_bottom - draw.clip_top};
    SDL_RenderSetClipRect(renderer.get(), &clip);
  } else {
    SDL_RenderSetClipRect(renderer.get(), nullptr);
  }

  constexpr int stride = sizeof(ImmediateVertex);
  const ImmediateVertex* v = draw.vertices;
  // The colour field holds the bytes R, G, B, A in memory order, as SDL_Color does.
  static_assert(sizeof(SDL_Color) == sizeof(uint32_t));
  SDL_RenderGeometryRaw(renderer.get(), texture, &v->x, stride, reinterpret_cast<const SDL_Color*>(&v->color), stride,
                        &v->u, stride, draw.vertex_count, draw.indices, draw.indices != nullptr ? draw.index_count : 0,
                        sizeof(uint16_t));
}

void SDLImmediateDrawer::End() {
  if (drawing_ && sdl_presenter_ != nullptr && sdl_presenter_->renderer()) {
    SDL_RenderSetClipRect(sdl_presenter_->renderer().get(), nullptr);
  }
  drawing_ = false;
}

}  // namespace zix::ui
