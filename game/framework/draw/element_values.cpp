#include "game/framework/draw/element_values.h"

#include <numbers>

#include "runtime/base/number.h"

namespace game {

// Anchored elements move by half the anchor's size.
GUEST_CONST(be<f32>, ElementAnchorFactor, guest::kDataSegment, 0.5f);
// Layouts give turns in degrees; render nodes take radians.
GUEST_CONST(be<f32>, ElementAngleFactor, guest::kDataSegment, std::numbers::pi_v<f32> / 180.0f);
// A channel of 1.0 is the full colour integer of a render node.
GUEST_CONST(be<f32>, ElementColourScale, guest::kDataSegment, 255.0f);
// Half a turn in radians: a picture turned so about one axis shows mirrored.
GUEST_CONST(be<f32>, ElementHalfTurn, guest::kDataSegment, std::numbers::pi_v<f32>);
// A frame's middle is what its two edges (each part 0's size) leave.
GUEST_CONST(be<f32>, CellEdgeFactor, guest::kDataSegment, 2.0f);
// A cell object's alpha of 256 is full.
GUEST_CONST(be<f32>, CellAlphaScale, guest::kDataSegment, 1.0f / 256.0f);

s32 ColourInteger(f32 channel) {
  const f32 scaled = channel * static_cast<f32>(*ElementColourScale);
  return guest::SaturatingCast<s32>(scaled);
}

}  // namespace game
