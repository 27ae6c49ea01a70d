// Values of the customisation menus that the screens share: the highlight pulse, the build limit,
// the preview colour, the colour scale and the number format. One place, so every screen agrees.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The highlight pulse of the selected row swings from fully dark to fully lit.
extern guest::Constant<be<f32>> FamilyAPulseStart;  // 0.0
extern guest::Constant<be<f32>> FamilyAPulseEnd;    // 1.0
// A build whose evaluation ratio goes above this has exceeded what its parts allow.
extern guest::Constant<be<f32>> FamilyABuildLimit;  // 1.0
// The green of the item preview colour {0, G, 0, 1}: the preview is drawn at full green.
extern guest::Constant<be<f32>> FamilyAPreviewGreen;  // 1.0
// Integer colour components 0..255 become the slot tints' 0.0..1.0.
extern guest::Constant<be<f32>> FamilyAColourScale;  // 1/255
// Counters and numbers are plain decimals.
extern guest::Constant<char[3]> FamilyANumberFormat;  // "%d"
// Updates a screen's show and hide fade takes: a quarter of a second at 60 frames.
extern guest::Constant<be<f32>> FamilyAFadeDuration;  // 15.0

}  // namespace game
