// Builds compiled-effect data of the effect framework's own format, for the tests and the fuzz
// seeds. The strings come last, so that every byte of the data is used.
#pragma once

#include <string>
#include <vector>

#include "runtime/base/types.h"

namespace console::gfxutil::testdata {

struct EffectAssignmentSpec {
  u32 kind, sampler, state, value;
};
struct EffectPassSpec {
  std::string name, vertex, pixel;  // an empty program name is "none"
  std::vector<EffectAssignmentSpec> assignments;
};
struct EffectTechniqueSpec {
  std::string name;
  std::vector<EffectPassSpec> passes;
};
struct EffectParameterSpec {
  std::string name;
  u32 klass = 1, type = 3, rows = 1, columns = 4, reg = 0xFFFFFFFF, words = 4;
  bool shared = false;
};
struct EffectSpec {
  std::vector<EffectTechniqueSpec> techniques;
  std::vector<EffectParameterSpec> parameters;
};

std::vector<u8> BuildEffect(const EffectSpec& spec);
// Two techniques ("Main" of two passes, "Shadow" of one), four parameters (one shared), render and
// sampler assignments.
EffectSpec SampleEffectSpec();

}  // namespace console::gfxutil::testdata
