// The presenter over SDL's 2-D renderer: it clears the window's frame (there is no console picture
// to show without a GPU back end), lets the overlays draw, and shows the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/ui/presenter.h"

struct SDL_Renderer;
struct SDL_Window;

namespace zix::ui {

// A painted frame read back: width × height pixels of four bytes R, G, B, A, row by row.
struct CapturedFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

class SDLPresenter final : public Presenter {
 public:
  SDLPresenter() = default;
  ~SDLPresenter() override;

  bool AttachWindow(Window& window) override;
  void DetachWindow() override;
  bool Paint() override;

  // Paints a frame and reads it back before showing it; false when nothing could be painted.
  bool PaintAndCapture(CapturedFrame& frame);

  // The renderer of the attached window; null while detached. Textures keep a weak reference, so
  // that one outliving its renderer is never freed twice.
  std::shared_ptr<SDL_Renderer> renderer() const { return renderer_; }

 private:
  bool PaintFrame(CapturedFrame* capture);

  std::shared_ptr<SDL_Renderer> renderer_;
};

}  // namespace zix::ui
