// The frame presenter: the surfaces into which the renderer draws a frame, the screen texture into
// which the frame is resolved and presented, and the tiling configuration that would split a
// multisampled frame into screen rectangles. Our configuration tables hold untiled entries only,
// so every configuration is one rectangle covering the screen. All device work runs on the thread
// that holds the device.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct TileRect {
  /*0x00*/ be<s32> left;
  /*0x04*/ be<s32> top;
  /*0x08*/ be<s32> right;
  /*0x0C*/ be<s32> bottom;
};
GUEST_SIZE(TileRect, 16);

struct TilingConfig {
  static constexpr u32 kMaxRects = 15;
  /*0x00*/ be<u32> width;
  /*0x04*/ be<u32> height;
  /*0x08*/ be<u32> multisample;
  /*0x0C*/ be<u32> rectCount;  // 1..15
  /*0x10*/ TileRect rects[kMaxRects];
};
GUEST_SIZE(TilingConfig, 256);

struct TiledScreenTarget {
  /*0x000*/ be<u32> heapIndex;
  /*0x004*/ be<u32> modeA;  // multisample type
  /*0x008*/ be<u32> modeB;  // selects one of the two configuration tables
  /*0x00C*/ TilingConfig config;
  /*0x10C*/ be<u32> screenTexture;
  /*0x110*/ be<u32> colourSurface;
  /*0x114*/ be<u32> depthSurface;
  /*0x118*/ be<u32> beginEnabled;    // target-surface word; BeginFrame does nothing while it is 0
  /*0x11C*/ be<u32> resolveTexture;  // target-surface word; receives the tiles
  /*0x120*/ be<u32> frameBegun;
  /*0x124*/ be<u32> tilesResolved;

  static constexpr u32 kConfigCount = 7;

  static void Init(u32 target, u32 heapIndex);
  static void ReleaseSurfaces(u32 target);
  static void CreateScreenTexture(u32 target, u32 renderer);
  static void CreateSurfaces(u32 target, u32 modeA, u32 modeB, u32 renderer);
  static void ChooseConfig(u32 target, u32 width, u32 height, u32 modeA, u32 modeB, u32 config);
  static void SurfaceSize(u32 config, u32 outWidth, u32 outHeight);
  static void LargestRect(u32 config, u32 outWidth, u32 outHeight);
  static void BeginFrame(u32 target);
  static void ResolveTiles(u32 target);
  static void Present(u32 target);
};
GUEST_OFFSET(TiledScreenTarget, screenTexture, 0x10C);
GUEST_SIZE(TiledScreenTarget, 296);

// The two configuration tables (modeB 0, then non-zero).
struct TilingConfigTableSet {
  /*0x000*/ TilingConfig tables[2][TiledScreenTarget::kConfigCount];
};
extern guest::Constant<TilingConfigTableSet> TilingConfigTables;

}  // namespace game
