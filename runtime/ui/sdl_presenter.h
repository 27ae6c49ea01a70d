// The presenter over SDL's 2-D renderer: it clears the window's frame, draws the console's last
// presented frame scaled into it when it has a frame source (a GPU plug-in), lets the overlays
// draw, and shows the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/system/gpu_work.h"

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
  // The last finished console frame, or null; called on the UI thread, so it hands over a
  // finished frame under its own lock and never touches GL or console memory.
  using FrameSource = std::function<std::shared_ptr<const system::GpuFrame>()>;

  SDLPresenter() = default;
  explicit SDLPresenter(FrameSource source) : frame_source_(std::move(source)) {}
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
  void DrawConsoleFrame(SDL_Renderer* renderer, int width, int height);

  std::shared_ptr<SDL_Renderer> renderer_;
  FrameSource frame_source_;
  std::shared_ptr<void> frame_texture_;  // SDL_Texture of the console frame
  uint64_t frame_number_ = 0;
  uint32_t frame_width_ = 0, frame_height_ = 0;
};

}  // namespace zix::ui
