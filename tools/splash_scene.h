// The first start-up splash screen (the skippable one) drawn through the game's own path: the
// screen constructed, the sample's picture pack ("SYST/SPL0") delivered to its picture request as
// the request service would, both fades at their full value, and every frame the screen's draw.
//
// Used by tools/splash_screenshot and by the test that checks its picture.
#pragma once

#include <cstdint>

#include "tools/render_quads_picture.h"

namespace splash_picture {

// Where the picture shows (its centre) and a point of the black background beside it.
inline constexpr int32_t kPictureX = 640, kPictureY = 360;
inline constexpr int32_t kBackgroundX = 60, kBackgroundY = 60;
// The picture's colour (R G B), the sample's.
uint32_t PictureRgb();

render_quads::Scene SkippableSplashScene();

}  // namespace splash_picture
