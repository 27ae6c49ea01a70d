// The renderer's five standard off-screen targets, sized from the back buffer: a full-size and two
// quarter-size colour targets, a full-size and a quarter-size depth target, each a texture object
// held by handle in the render-object table. The render stages' one-off resolves into them skip
// once when their flag is set.
#pragma once

#include "game/render/handle_table.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct StandardRenderTargets {
  /*0x00*/ be<u32> words[2];
  /*0x08*/ Handle targets[5];

  static constexpr u32 kColourFormat = 0x18280186;
  static constexpr u32 kDepthFormat = 0x2D200196;

  static void Create(u32 targets);
  static void Destroy(u32 targets);
};
GUEST_OFFSET(StandardRenderTargets, targets, 0x08);
GUEST_SIZE(StandardRenderTargets, 48);

// The part of a render stage the resolve routines read.
struct ResolveOnceStage {
  /*0x00*/ be<u32> skipA;
  /*0x04*/ be<u32> skipB;
  /*0x08*/ Handle handleA;
  /*0x10*/ u8 pad_10[16];
  /*0x20*/ Handle handleB;
};
GUEST_OFFSET(ResolveOnceStage, handleB, 0x20);
GUEST_SIZE(ResolveOnceStage, 0x28);

// Record a resolve of the current target into handle A's (flags 0) or B's (flags 4) texture,
// unless the stage's skip flag is set, which they clear instead.
void RecordResolveOnceA(u32 stage);
void RecordResolveOnceB(u32 stage);

// Allocates and creates the targets and publishes them (0 when the allocation fails).
void CreateStandardRenderTargets();
extern guest::Global<be<u32>> StandardRenderTargetsInstance;

}  // namespace game
