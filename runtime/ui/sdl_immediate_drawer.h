// The immediate drawer over the SDL presenter's renderer: triangles go to SDL_RenderGeometryRaw.
#pragma once

#include "runtime/ui/drawers.h"

namespace zix::ui {

class SDLPresenter;

class SDLImmediateDrawer final : public ImmediateDrawer {
 public:
  SDLImmediateDrawer() = default;

  void SetPresenter(Presenter* presenter) override;
  std::unique_ptr<ImmediateTexture> CreateTexture(uint32_t width, uint32_t height, const uint8_t* rgba) override;
  bool Begin() override;
  void Draw(const ImmediateDraw& draw) override;
  void End() override;

 private:
  SDLPresenter* sdl_presenter_ = nullptr;  // the presenter when it is SDL's, else null
  bool drawing_ = false;
};

}  // namespace zix::ui
