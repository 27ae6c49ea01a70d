// The low-level 2-D drawer of the graphics provider: textured, coloured triangles into the frame
// its presenter is painting. The ImGui drawer (imgui_drawer.h) draws the overlays through it.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/ui/imgui_drawer.h"

namespace zix::ui {

class Presenter;

// A texture made by an immediate drawer; drawn only by the drawer that made it.
class ImmediateTexture {
 public:
  ImmediateTexture(const ImmediateTexture&) = delete;
  ImmediateTexture& operator=(const ImmediateTexture&) = delete;
  virtual ~ImmediateTexture() = default;

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // False once the surface it was made for is gone (the window's presenter changed); make it again.
  virtual bool valid() const { return true; }

 protected:
  ImmediateTexture(uint32_t width, uint32_t height) : width_(width), height_(height) {}

 private:
  uint32_t width_;
  uint32_t height_;
};

struct ImmediateVertex {
  float x = 0;  // pixels from the frame's top left
  float y = 0;
  float u = 0;  // texture coordinates, 0 to 1
  float v = 0;
  uint32_t color = 0xFFFFFFFF;  // bytes R, G, B, A in memory order
};

// Triangles: every three indices name one.
struct ImmediateDraw {
  const ImmediateVertex* vertices = nullptr;
  int vertex_count = 0;
  const uint16_t* indices = nullptr;
  int index_count = 0;
  ImmediateTexture* texture = nullptr;  // null: the vertex colours alone
  bool clip = false;  // draw only inside the clip rectangle
  int clip_left = 0;
  int clip_top = 0;
  int clip_right = 0;
  int clip_bottom = 0;
};

class ImmediateDrawer {
 public:
  ImmediateDrawer(const ImmediateDrawer&) = delete;
  ImmediateDrawer& operator=(const ImmediateDrawer&) = delete;
  virtual ~ImmediateDrawer() = default;

  Presenter* presenter() const { return presenter_; }
  virtual void SetPresenter(Presenter* presenter) { presenter_ = presenter; }

  // A texture from `width` × `height` pixels of four bytes R, G, B, A; null when the drawer cannot
  // make one now (no presenter, or its window has no surface).
  virtual std::unique_ptr<ImmediateTexture> CreateTexture(uint32_t /*width*/, uint32_t /*height*/,
                                                          const uint8_t* /*rgba*/) {
    return nullptr;
  }
  // Draws into the frame the presenter is painting: Begin, any number of Draw, End. Begin is false
  // when there is no frame to draw into.
  virtual bool Begin() { return false; }
  virtual void Draw(const ImmediateDraw& /*draw*/) {}
  virtual void End() {}

 protected:
  ImmediateDrawer() = default;

 private:
  Presenter* presenter_ = nullptr;
};

}  // namespace zix::ui
