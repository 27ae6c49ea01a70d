// Present of a 1280x720 frame through the OpenGL backend (read-back of the presented image and
// the hand-over to the presenter), against a bare read-back of the same size from the same
// context. Needs a display: run it under xvfb-run.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <vector>

#include "bench/bench_anchor.h"
#include "runtime/system/gl_graphics_backend.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr uint32_t kScreen = 0x1000;  // the image id of the presented surface

void BM_GpuPresent(benchmark::State& state) {
  std::string error;
  SDL_Window* window = zix::system::GlGraphicsBackend::CreateHiddenWindow(&error);
  if (window == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  zix::system::GlGraphicsBackend backend(window, /*owns_window=*/true);
  if (!backend.MakeContext(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  zix::system::GpuImage screen;
  screen.id = kScreen;
  screen.width = kWidth;
  screen.height = kHeight;
  zix::system::GpuClear clear;
  clear.flags = 0x0F;
  clear.colour = 0xFF336699;
  clear.targets.colour = screen;
  zix::system::GpuWork clear_work{nullptr, &clear, nullptr, nullptr};
  zix::system::GraphicsEvent clear_event;
  clear_event.kind = zix::system::GraphicsEvent::Kind::kClear;
  clear_event.work = &clear_work;
  backend.Submit(clear_event);

  zix::system::GpuPresent present;
  present.image = screen;
  zix::system::GpuWork present_work{nullptr, nullptr, nullptr, &present};
  zix::system::GraphicsEvent present_event;
  present_event.kind = zix::system::GraphicsEvent::Kind::kPresent;
  present_event.work = &present_work;

  // The anchor reads the same texture back through a framebuffer made once.
  GLint texture = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                        &texture);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
  std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
  auto bare_read = [&] {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  };

  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    backend.Submit(present_event);
    benchmark::DoNotOptimize(backend.LatestFrame());
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  const double anchor = bench::NanosPerRun(state.iterations(), bare_read);
  bench::ReportTimeRatio(state, ours, anchor, "present_over_readback");
  glDeleteFramebuffers(1, &fbo);
}
BENCHMARK(BM_GpuPresent)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
