// The OpenGL 3.3 backend: draws the device's work into textures with framebuffer objects and, at
// each present, reads the presented image back into a frame that another thread may take.
//
// All GL work happens on the thread that submits (the render thread); the context is made there
// at the first piece of work and stays current. Only LatestFrame() and ForgetImage() may be called
// from elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/system/graphics_backend.h"

struct SDL_Window;

namespace zix::system {

class GlGraphicsBackend final : public GraphicsBackend {
 public:
  // Draws through a context on `window` (made with SDL_WINDOW_OPENGL); the window outlives this
  // unless `owns_window`, when it goes with this.
  explicit GlGraphicsBackend(SDL_Window* window, bool owns_window = false);
  ~GlGraphicsBackend() override;

  // A hidden window an OpenGL 3.3 core context can be made on, or null with the reason in `error`.
  static SDL_Window* CreateHiddenWindow(std::string* error);
  // Whether a 3.3 core context can be made on `window` (made and dropped on the calling thread).
  static bool ProbeContext(SDL_Window* window, std::string* error);

  void Submit(const GraphicsEvent& event) override;
  void EndFrame() override {}
  bool WantsWork() const override { return true; }
  // Queues the image's texture and the framebuffers it is part of for deletion; the render thread
  // deletes them before its next piece of work.
  void ForgetImage(uint32_t id) override;

  // Makes the context on the calling thread now (it is otherwise made at the first work).
  bool MakeContext(std::string* error);

  // The last presented frame, or null before the first; safe from any thread.
  std::shared_ptr<const GpuFrame> LatestFrame() const;
  // RGBA8 rows, top first, of a surface or texture the backend holds (empty when it holds none).
  // Render thread only; for tests.
  std::vector<uint8_t> ReadImage(uint32_t id, uint32_t* width, uint32_t* height);
  // The textures and framebuffers held for the device's images, after the forgotten ones went.
  // Render thread only; for tests.
  size_t HeldImageObjects();

 private:
  struct State;
  // Deletes what ForgetImage queued; on the render thread, with the context current.
  void DeleteForgotten();

  SDL_Window* window_;
  bool owns_window_;
  std::unique_ptr<State> state_;
  mutable std::mutex frame_mutex_;
  std::shared_ptr<const GpuFrame> frame_;
  std::mutex forgotten_mutex_;
  std::vector<uint32_t> forgotten_;
};

}  // namespace zix::system
