// The scissor operations of the kind-12 marker object: a rectangle in layout coordinates mapped to
// the screen and clamped to it, and the scissor test of the calling thread's render context.
#pragma once

#include "runtime/base/types.h"

namespace game {

inline constexpr s32 kScissorScreenWidth = 1280;
inline constexpr s32 kScissorScreenHeight = 720;

// Maps (x, y) .. (x + width, y + height) through the current ScreenTransform (each part only while
// its flag is 1, as render nodes are mapped), clamps it to the screen, switches the scissor test on
// and sets the rectangle. The marker is not read.
void SetScissorRect(u32 marker, s32 x, s32 y, s32 width, s32 height);
// Switches the scissor test off.
void DisableScissor(u32 marker);

}  // namespace game
