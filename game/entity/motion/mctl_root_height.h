// The root joint's height as the MCTL component scales it each frame: by the entity's height
// scale, eased in whenever the target scale changes; the target comes from the entity's scale
// words, a partner's or 1.0. Two modes instead scale the height about an offset height (easing into
// it over five frames when the root drops below a negative offset) or shift it by a per-class
// amount proportional to the scale's distance from 1.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kHeightScaleClassCount = 256;
inline constexpr u32 kHeightShapingRecordWords = 14;

// The class factor of each scaleClass, used when the component has no scale override.
struct HeightScaleClasses {
  be<f32> factors[kHeightScaleClassCount];
};
// Record 0 serves scale classes 0..4, record 1 the rest; words 10 and 11 summed are the amount the
// height is shifted by per unit of scale below 1.
struct HeightShapingRecords {
  be<f32> records[2][kHeightShapingRecordWords];
};
extern guest::Constant<HeightScaleClasses> HeightScaleClassTable;
extern guest::Constant<HeightShapingRecords> HeightShapingTable;
// The offset mode's transition: weight (A - n) x B on frame n = 4 .. 0 of its countdown.
extern guest::Constant<be<f32>> HeightTransitionA;
extern guest::Constant<be<f32>> HeightTransitionB;

// The root height to use for `height`; writes heightScale and the blend state. An entity that logs
// its states (stateLogMode non-zero) gets its height back unchanged and nothing is written.
f32 UpdateMctlRootHeight(u32 mctl, f32 height);

}  // namespace game
