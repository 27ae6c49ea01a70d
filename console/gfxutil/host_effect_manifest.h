// The host effect manifest: for each technique the game's quad effects ask for by name, the
// program names of its passes. The GPU backend draws a pass with the host program its pixel
// program name names (runtime/system/gl_graphics_backend.cpp); other names get its fallback.
#pragma once

#include <string_view>
#include <vector>

namespace console::gfxutil {

struct HostPass {
  std::string_view vertex, pixel;
};
struct HostTechnique {
  std::string_view name;
  std::vector<HostPass> passes;
};

// The techniques an effect built from data this framework cannot read carries after "Default".
const std::vector<HostTechnique>& HostEffectManifest();

}  // namespace console::gfxutil
