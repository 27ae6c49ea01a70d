// Builds compiled-effect data of the effect framework's own format, for the tests and the fuzz
// seeds. The strings come last, so that every byte of the data is used.
#pragma once

#include <string>
#include <vector>

#include "runtime/base/types.h"

namespace console::gfxutil::testdata {

struct EffectAssignmentDescription {
  u32 kind, sampler, state, value;
};
struct EffectPassDescription {
  std::string name, vertex, pixel;  // an empty program name is "none"
  std::vector<EffectAssignmentDescription> assignments;
};
struct EffectTechniqueDescription {
  std::string name;
  std::vector<EffectPassDescription> passes;
};
struct EffectParameterDescription {
  std::string name;
  u32 klass = 1, type = 3, rows = 1, columns = 4, reg = 0xFFFFFFFF, words = 4;
  bool shared = false;
};
struct EffectDescription {
  std::vector<EffectTechniqueDescription> techniques;
  std::vector<EffectParameterDescription> parameters;
};

std::vector<u8> BuildEffect(const EffectDescription& description);
// Two techniques ("Main" of two passes, "Shadow" of one), four parameters (one shared), render and
// sampler assignments.
EffectDescription SampleEffectDescription();

}  // namespace console::gfxutil::testdata
