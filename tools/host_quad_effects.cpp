#include "tools/host_quad_effects.h"

#include <string>

#include "console/gfxutil/host_effect_manifest.h"
#include "game/render/render_node_classes.h"

namespace sample_data {

std::vector<testing_support::NamedEffectDescription> HostQuadEffects() {
  console::gfxutil::testdata::EffectDescription effect;
  for (const auto& technique : console::gfxutil::HostEffectManifest()) {
    console::gfxutil::testdata::EffectTechniqueDescription t{std::string(technique.name), {}};
    for (const auto& pass : technique.passes) {
      t.passes.push_back({"pass", std::string(pass.vertex), std::string(pass.pixel), {}});
    }
    effect.techniques.push_back(std::move(t));
  }
  return {{game::kUntexturedEffectName, effect}, {game::kTexturedEffectName, effect}};
}

std::vector<uint8_t> HostQuadEffectBundle() { return testing_support::BuildEffectBundle(HostQuadEffects()); }

std::vector<uint8_t> HostQuadShaderPack() { return testing_support::BuildShaderPack(HostQuadEffects()); }

}  // namespace sample_data
