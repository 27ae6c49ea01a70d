#include "console/gfxutil/host_effect_manifest.h"

namespace console::gfxutil {

const std::vector<HostTechnique>& HostEffectManifest() {
  // The axis blurs draw twice: along x into the intermediate target, then along y to the screen.
  // The blurred and filtered quads share their programs; only their names differ.
  static const std::vector<HostTechnique> manifest = [] {
    std::vector<HostTechnique> m = {
        {"PlainQuad", {{"screen", "plain"}}},
        {"GradientQuad", {{"screen", "corner"}}},
        {"ThreeTexture", {{"screen", "textured"}}},
        {"FourTexture", {{"screen", "textured"}}},
    };
    for (std::string_view kind : {"Blur", "Filter"}) {
      const bool blur = kind == "Blur";
      m.push_back({blur ? "BlurAxis" : "FilterAxis", {{"screen", "blur_x"}, {"screen", "blur_y"}}});
      m.push_back({blur ? "BlurAxisTint" : "FilterAxisTint", {{"screen", "blur_x_tint"}, {"screen", "blur_y_tint"}}});
      m.push_back({blur ? "BlurDirTint" : "FilterDirTint", {{"screen", "blur_dir_tint"}}});
      m.push_back({blur ? "BlurDir" : "FilterDir", {{"screen", "blur_dir"}}});
      m.push_back({blur ? "BlurTint" : "FilterTint", {{"screen", "tint"}}});
      m.push_back({blur ? "BlurPlain" : "FilterPlain", {{"screen", "textured"}}});
    }
    return m;
  }();
  return manifest;
}

}  // namespace console::gfxutil
