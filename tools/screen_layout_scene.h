// The sample's screen layout (tools/sample_screen_layout.h) drawn through the game's own path: the
// layout file parsed into a slot table, its layout data built from its pack, the font of the
// sample font pack loaded into a font set that the text slots are bound to, the element draw list
// built, and every frame the table's top-level groups drawn into the command list.
//
// Used by tools/screen_screenshot and by the test that checks its picture.
#pragma once

#include <string>

#include "runtime/base/types.h"
#include "tools/render_quads_picture.h"

namespace screen_layout {

struct SampleScreen {
  u32 layout = 0;  // Layout2D
  u32 data = 0;    // Layout2DData
  u32 fonts = 0;   // FontSet of one font
};

// On the thread that holds the renderer, after the render tables are made. False with the reason
// when a step fails.
bool BuildSampleScreen(SampleScreen* screen, std::string* error);
// Records one frame of the screen on the calling thread's command list.
void RecordSampleScreen(const SampleScreen& screen);

// Both as a picture's scene.
render_quads::Scene SampleScreenScene();

}  // namespace screen_layout
