// Effect bundles for tests and fuzz seeds: a little-endian bundle of named entries (header {count,
// 0, 0, entry-table offset}, 32-byte entries {name, 0, size, data offset, 0}, then the data), and
// the shader pack whose entry 0 is such a bundle of compiled effects of the framework's own format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/effect_builder.h"

namespace testing_support {

struct BundleEntry {
  std::string name;  // at most 16 bytes are written
  std::vector<uint8_t> data;
};

std::vector<uint8_t> BuildDataBundle(const std::vector<BundleEntry>& entries);

struct NamedEffectDescription {
  std::string name;
  console::gfxutil::testdata::EffectDescription effect;
};
// A bundle of compiled effects.
std::vector<uint8_t> BuildEffectBundle(const std::vector<NamedEffectDescription>& effects);
// A pack whose entry 0 is the bundle (zlib-coded when `coded`).
std::vector<uint8_t> BuildShaderPack(const std::vector<NamedEffectDescription>& effects, bool coded = false);

}  // namespace testing_support
