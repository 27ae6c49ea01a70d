// The device's work in a form a GPU backend draws without knowing console memory: vertices
// already converted to host floats, indices rebased to the vertices carried, textures with a
// generation and a decoder that yields RGBA8 rows only when the backend's copy is stale.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zix::system {

inline constexpr uint32_t kGpuSamplers = 16;
inline constexpr uint32_t kGpuConstants = 256;
inline constexpr uint32_t kGpuRenderStates = 128;  // one word per render-state identifier / 4
inline constexpr uint32_t kGpuSamplerStates = 16;  // one word per sampler-state identifier / 4

// An image the backend may keep: the id is the resource's console address, and a copy made at
// `generation` stays good until the generation changes.
struct GpuImage {
  uint32_t id = 0;
  uint64_t generation = 0;
  uint32_t width = 0, height = 0;
  bool depth = false;  // a depth-stencil surface
  // RGBA8 bytes, rows top first; null for a surface (its contents live on the GPU only).
  std::function<std::vector<uint8_t>()> pixels;
};

// One attribute of every vertex the draw carries, as floats.
struct GpuAttribute {
  uint32_t usage = 0, usage_index = 0;
  uint32_t components = 4;
  std::vector<float> values;  // vertex_count x components
};

struct GpuTargets {
  GpuImage colour;  // id 0: none
  GpuImage depth;
};

struct GpuDraw {
  uint32_t primitive = 0;  // the device's primitive type
  uint32_t vertex_count = 0;
  std::vector<GpuAttribute> attributes;
  std::vector<uint32_t> indices;  // into the carried vertices; empty: 0 .. vertex_count - 1
  std::string vertex_program, pixel_program;
  std::array<std::array<float, 4>, kGpuConstants> vertex_constants{}, pixel_constants{};
  std::array<uint32_t, kGpuRenderStates> render_states{};
  std::array<std::array<uint32_t, kGpuSamplerStates>, kGpuSamplers> sampler_states{};
  std::array<GpuImage, kGpuSamplers> textures{};
  std::array<uint32_t, 4> viewport{};  // x, y, width, height
  std::array<float, 2> depth_range{0.0f, 1.0f};
  std::array<int32_t, 4> scissor{};  // left, top, right, bottom
  GpuTargets targets;
};

struct GpuClear {
  uint32_t flags = 0;  // 0x0F colour, 0x10 depth, 0x20 stencil
  uint32_t colour = 0;  // A R G B
  float depth = 1.0f;
  uint32_t stencil = 0;
  std::vector<std::array<int32_t, 4>> rects;  // empty: the whole target
  GpuTargets targets;
};

struct GpuResolve {
  GpuImage source;       // the colour target
  GpuImage destination;  // the texture the copy goes into
  std::array<int32_t, 4> rect{};  // source rectangle
  std::array<int32_t, 2> point{};  // where it lands
};

struct GpuPresent {
  GpuImage image;  // the screen texture of a swap, or the back buffer
  std::vector<uint8_t> gamma;  // 3 x 256 16-bit big-endian ramps, or empty
};

// Exactly one member is set, matching the event's kind.
struct GpuWork {
  const GpuDraw* draw = nullptr;
  const GpuClear* clear = nullptr;
  const GpuResolve* resolve = nullptr;
  const GpuPresent* present = nullptr;
};

// A presented frame handed from the render thread to the presenter: RGBA8 rows, top first.
struct GpuFrame {
  uint32_t width = 0, height = 0;
  uint64_t number = 0;  // 1 for the first frame presented
  std::vector<uint8_t> rgba;
};

}  // namespace zix::system
