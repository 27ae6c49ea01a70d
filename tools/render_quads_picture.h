// Pictures in the window: the shell's presentation with the "gpu" plug-in, the renderer brought up
// on a main game thread of its own, a scene (the nodes of render_quads_scene.h for the render-node
// picture) recorded and replayed there frame after frame, and the window painted and read back at
// the end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/ui/sdl_presenter.h"

namespace render_quads {

struct Picture {
  zix::ui::CapturedFrame window;  // the painted window
  uint32_t frame_width = 0, frame_height = 0;  // the presented frame the window shows, scaled

  // R, G, B, A of the window at back-buffer point (x, y), through the presenter's scaling.
  std::array<uint8_t, 4> AtBackBufferPoint(int32_t x, int32_t y) const;
};

enum class PaintResult { kPainted, kNoPresentation, kFailed };

// What a picture draws, on the main game thread: `build` once the renderer, its handle tables, the
// command queue and the shader library are up (false stops the picture with `error`), `record`
// every frame after the frame's start, before its replay.
struct Scene {
  std::function<bool(std::string* error)> build;
  std::function<void()> record;
};

// Presents `frames` frames of `scene` over the clear colour of render_quads_scene.h and captures
// the window, as PaintRenderQuads does.
PaintResult PaintScene(int frames, const Scene& scene, Picture* picture, std::string* error,
                       const std::function<void()>& before_teardown = {});

// Presents `frames` frames of the scene and captures the window. kNoPresentation when the gpu
// plug-in cannot present here (no display, no OpenGL 3.3); `error` says why for either failure.
// `before_teardown` runs after the capture, while the window and the OpenGL driver are still there.
PaintResult PaintRenderQuads(int frames, Picture* picture, std::string* error,
                             const std::function<void()>& before_teardown = {});

}  // namespace render_quads
