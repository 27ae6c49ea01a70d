// The quad effects of the host effect manifest as a shader pack: both quad effects ("quadcolour"
// and "quadtexture") with every technique the manifest names, each pass drawn by the host program
// its pixel program names. The sample's start-up file carries it; the screenshot programs load it.
#pragma once

#include <cstdint>
#include <vector>

#include "testing/effect_bundle_builder.h"

namespace sample_data {

std::vector<testing_support::NamedEffectDescription> HostQuadEffects();
// The bundle of HostQuadEffects(), as entry 0 of a shader pack holds it.
std::vector<uint8_t> HostQuadEffectBundle();
// A pack whose entry 0 is that bundle.
std::vector<uint8_t> HostQuadShaderPack();

}  // namespace sample_data
