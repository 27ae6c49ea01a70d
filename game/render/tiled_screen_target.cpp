#include "game/render/tiled_screen_target.h"

#include <cstddef>
#include <cstring>

#include "console/graphics/device.h"
#include "console/graphics/resource.h"
#include "game/core/thread_heap_scope.h"
#include "game/render/renderer.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

namespace gfx = console::graphics;

constexpr u32 kColourFormat = 0x18280186;
constexpr u32 kDepthFormat = 0x2D200196;
constexpr u32 kScreenTextureFormat = 0x28280106;
constexpr u32 kEdramTileBytes = 5120;
constexpr u32 kClearAll = 63;
constexpr u32 kResolveTileFlags = 20;


// One untiled screen-sized entry per common screen size; multisample 0 makes no surfaces of its
// own, so the frame is drawn into the renderer's targets.
TilingConfig Untiled(u32 width, u32 height) {
  TilingConfig c{};
  c.width = width;
  c.height = height;
  c.multisample = 0;
  c.rectCount = 1;
  c.rects[0].right = static_cast<s32>(width);
  c.rects[0].bottom = static_cast<s32>(height);
  return c;
}

TilingConfigTableSet MakeTables() {
  TilingConfigTableSet t{};
  const u32 sizes[TiledScreenTarget::kConfigCount][2] = {{1280, 720}, {640, 480}, {640, 576}, {720, 480},
                                                         {720, 576},  {1920, 1080}, {640, 360}};
  for (u32 table = 0; table < 2; ++table) {
    for (u32 i = 0; i < TiledScreenTarget::kConfigCount; ++i) t.tables[table][i] = Untiled(sizes[i][0], sizes[i][1]);
  }
  return t;
}

TiledScreenTarget* TiledScreenTargetAt(u32 target) { return guest::View<TiledScreenTarget>(target); }
u32 ConfigAddress(u32 target) { return target + offsetof(TiledScreenTarget, config); }

void ReleaseWord(be<u32>& word) {
  if (word != 0) gfx::GfxResource_Release(word);
  word = 0;
}

u32 RoundUp(u32 value, u32 multiple) {
  return static_cast<u32>((static_cast<u64>(value) + multiple - 1) / multiple * multiple);
}
u32 RectAddress(u32 target, u32 index) {
  return target + offsetof(TiledScreenTarget, config) + offsetof(TilingConfig, rects) + index * sizeof(TileRect);
}

}  // namespace

// The clear colour's 0..255 to 0..1 scale.
GUEST_CONST(be<f32>, ClearColourScale, guest::kDataSegment, 1.0f / 255.0f);
GUEST_CONST(TilingConfigTableSet, TilingConfigTables, guest::kDataSegment, MakeTables());

void TiledScreenTarget::Init(u32 target, u32 heapIndex) {
  std::memset(static_cast<void*>(TiledScreenTargetAt(target)), 0, sizeof(TiledScreenTarget));
  TiledScreenTargetAt(target)->heapIndex = heapIndex;
}

void TiledScreenTarget::ReleaseSurfaces(u32 target) {
  ReleaseWord(TiledScreenTargetAt(target)->screenTexture);
  ReleaseWord(TiledScreenTargetAt(target)->colourSurface);
  ReleaseWord(TiledScreenTargetAt(target)->depthSurface);
  TiledScreenTargetAt(target)->beginEnabled = 0;
  TiledScreenTargetAt(target)->resolveTexture = 0;
}

void TiledScreenTarget::CreateScreenTexture(u32 target, u32 renderer) {
  ThreadHeapScope heap(TiledScreenTargetAt(target)->heapIndex);
  ReleaseSurfaces(target);
  const Renderer* r = guest::View<Renderer>(renderer);
  TiledScreenTargetAt(target)->screenTexture =
      gfx::CreateTextureResource(r->backBufferWidth, r->backBufferHeight, 1, 1, 0, kScreenTextureFormat, 0, 3);
}

void TiledScreenTarget::CreateSurfaces(u32 target, u32 modeA, u32 modeB, u32 renderer) {
  ThreadHeapScope heap(TiledScreenTargetAt(target)->heapIndex);
  ReleaseWord(TiledScreenTargetAt(target)->colourSurface);
  ReleaseWord(TiledScreenTargetAt(target)->depthSurface);
  const Renderer* r = guest::View<Renderer>(renderer);
  const u32 width = r->backBufferWidth, height = r->backBufferHeight;
  ChooseConfig(target, width, height, modeA, modeB, ConfigAddress(target));
  guest::StackFrame frame;
  const u32 size = frame.Alloc(8);
  guest::Store32(size, width);
  guest::Store32(size + 4, height);
  SurfaceSize(ConfigAddress(target), size, size + 4);
  const u32 multisample = TiledScreenTargetAt(target)->config.multisample;
  if (multisample != 0) {
    const u32 parameters = frame.Alloc(16);
    std::memset(guest::HostAddress(parameters), 0, 16);
    const u32 w = guest::Load32(size), h = guest::Load32(size + 4);
    TiledScreenTargetAt(target)->colourSurface =
        gfx::CreateBufferResource(w, h, kColourFormat, multisample, parameters);
    gfx::ResourceInfo info{};
    const u32 colourBytes =
        gfx::DescribeResource(TiledScreenTargetAt(target)->colourSurface, &info) ? info.storage_size : 0;
    guest::Store32(parameters, colourBytes / kEdramTileBytes);
    TiledScreenTargetAt(target)->depthSurface = gfx::CreateBufferResource(w, h, kDepthFormat, multisample, parameters);
  }
  TiledScreenTargetAt(target)->modeA = modeA;
  TiledScreenTargetAt(target)->modeB = modeB;
}

void TiledScreenTarget::ChooseConfig(u32, u32 width, u32 height, u32 modeA, u32 modeB, u32 config) {
  const TilingConfig* table = TilingConfigTables->tables[modeB == 0 ? 0 : 1];
  for (u32 i = 0; i < kConfigCount; ++i) {
    const TilingConfig& c = table[i];
    if (c.width == width && c.height == height && c.multisample == modeA) {
      std::memcpy(guest::HostAddress(config), &c, sizeof(TilingConfig));
      return;
    }
  }
  TilingConfig* c = guest::View<TilingConfig>(config);
  std::memset(static_cast<void*>(c), 0, sizeof(TilingConfig));
  c->width = width;
  c->height = height;
  c->multisample = modeA;
  c->rectCount = 1;
  c->rects[0].right = static_cast<s32>(width);
  c->rects[0].bottom = static_cast<s32>(height);
}

void TiledScreenTarget::LargestRect(u32 config, u32 outWidth, u32 outHeight) {
  const TilingConfig* c = guest::View<TilingConfig>(config);
  s32 w = 0, h = 0;
  const u32 count = c->rectCount < TilingConfig::kMaxRects ? static_cast<u32>(c->rectCount) : TilingConfig::kMaxRects;
  for (u32 i = 0; i < count; ++i) {
    const s32 rw = c->rects[i].right - c->rects[i].left;
    const s32 rh = c->rects[i].bottom - c->rects[i].top;
    if (rw > w) w = rw;
    if (rh > h) h = rh;
  }
  guest::Store32(outWidth, static_cast<u32>(w));
  guest::Store32(outHeight, static_cast<u32>(h));
}

void TiledScreenTarget::SurfaceSize(u32 config, u32 outWidth, u32 outHeight) {
  const TilingConfig* c = guest::View<TilingConfig>(config);
  if (c->rectCount < 2) {
    guest::Store32(outWidth, c->width);
    guest::Store32(outHeight, c->height);
    return;
  }
  guest::StackFrame frame;
  const u32 largest = frame.Alloc(8);
  LargestRect(config, largest, largest + 4);
  const u32 ew = guest::Load32(largest), eh = guest::Load32(largest + 4);
  u32 w = guest::Load32(outWidth), h = guest::Load32(outHeight);
  const u32 multisample = c->multisample;
  if (multisample <= 1) {
    w = RoundUp(ew, 80);
    h = RoundUp(eh, multisample == 0 ? 16 : 8);
  } else if (multisample == 2) {
    w = RoundUp(ew, 40);
    h = RoundUp(eh, 8);
  }
  guest::Store32(outWidth, RoundUp(w, 32));
  guest::Store32(outHeight, RoundUp(h, 32));
}

void TiledScreenTarget::BeginFrame(u32 target) {
  if (TiledScreenTargetAt(target)->beginEnabled == 0) return;
  const Renderer* r = guest::View<Renderer>(*RendererInstance);
  const f32 scale = *ClearColourScale;
  guest::StackFrame frame;
  const u32 colour = frame.Alloc(16);
  guest::StoreF32(colour, static_cast<f32>(r->clearRed) * scale);
  guest::StoreF32(colour + 4, static_cast<f32>(r->clearGreen) * scale);
  guest::StoreF32(colour + 8, static_cast<f32>(r->clearBlue) * scale);
  guest::StoreF32(colour + 12, static_cast<f32>(r->clearAlpha) * scale);
  const u32 device = RendererDevice();
  gfx::GfxDevice::SetRegisterShadow(device, 0, TiledScreenTargetAt(target)->colourSurface);
  gfx::GfxDevice::SetBoundSurface(device, TiledScreenTargetAt(target)->depthSurface);
  const TilingConfig& c = TiledScreenTargetAt(target)->config;
  if (c.rectCount >= 2) {
    gfx::GfxDevice::BeginTiling(device, 0, c.rectCount, RectAddress(target, 0), colour, 1.0f, 0);
  } else {
    const u32 packed = ((r->clearAlpha & 0xFF) << 24) | ((r->clearRed & 0xFF) << 16) | ((r->clearGreen & 0xFF) << 8) |
                       (r->clearBlue & 0xFF);
    gfx::GfxDevice::Clear(device, 0, 0, kClearAll, packed, 1.0f, 0, 0);
  }
  TiledScreenTargetAt(target)->frameBegun = 1;
}

void TiledScreenTarget::ResolveTiles(u32 target) {
  const u32 device = RendererDevice();
  const TilingConfig& c = TiledScreenTargetAt(target)->config;
  const u32 count = c.rectCount < TilingConfig::kMaxRects ? static_cast<u32>(c.rectCount) : TilingConfig::kMaxRects;
  if (TiledScreenTargetAt(target)->resolveTexture != 0 && count != 0) {
    for (u32 i = 0; i < count; ++i) {
      gfx::GfxDevice::SetPredication(device, i < 32 ? (3u << i) : 0);
      const u32 rect = RectAddress(target, i);
      // The destination point is the rectangle's top-left corner: its first two words.
      gfx::GfxDevice::ForwardCall(device, kResolveTileFlags, rect, TiledScreenTargetAt(target)->resolveTexture, rect, 0,
                                  0, 0, 1.0f, 0, 0);
    }
  }
  gfx::GfxDevice::SetPredication(device, 0);
  if (c.rectCount >= 2) gfx::GfxDevice::EndTiling(device, 0, 0, 0, 0, 1.0f, 0, 0);
  const Renderer* r = guest::View<Renderer>(*RendererInstance);
  gfx::GfxDevice::SetRegisterShadow(device, 0, r->backBufferSurface);
  gfx::GfxDevice::SetBoundSurface(device, r->depthSurface);
  TiledScreenTargetAt(target)->tilesResolved = 1;
}

void TiledScreenTarget::Present(u32 target) {
  if (TiledScreenTargetAt(target)->frameBegun == 1 && TiledScreenTargetAt(target)->tilesResolved == 0)
    ResolveTiles(target);
  const u32 device = RendererDevice();
  gfx::GfxDevice::ForwardCall(device, 0, 0, TiledScreenTargetAt(target)->screenTexture, 0, 0, 0, 0, 0.0f, 0, 0);
  gfx::GfxDevice::Swap(device, TiledScreenTargetAt(target)->screenTexture, 0);
  TiledScreenTargetAt(target)->frameBegun = 0;
  TiledScreenTargetAt(target)->tilesResolved = 0;
}

}  // namespace game
