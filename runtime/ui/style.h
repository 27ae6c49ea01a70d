// The overlays' own look, beside ImGui's style; the title's style hook may change both.
#pragma once

namespace zix::ui {

struct Style {
  float font_scale = 1.0f;  // multiplies every font size
  float overlay_alpha = 0.85f;  // background opacity of the overlay windows, so the game shows through
};

}  // namespace zix::ui
