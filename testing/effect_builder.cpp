#include "testing/effect_builder.h"

namespace console::gfxutil::testdata {
namespace {

void Put(std::vector<u8>& out, size_t at, u32 v) {
  if (out.size() < at + 4) out.resize(at + 4);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<u8>(v >> (24 - 8 * i));
}

}  // namespace

std::vector<u8> BuildEffect(const EffectDescription& description) {
  std::string strings;
  auto name = [&](const std::string& s) -> u32 {
    const u32 at = static_cast<u32>(strings.size());
    strings += s;
    strings.push_back('\0');
    return at;
  };
  std::vector<u8> out(32);
  const u32 parameters_offset = 32;
  size_t at = parameters_offset;
  for (const EffectParameterDescription& p : description.parameters) {
    Put(out, at, name(p.name));
    Put(out, at + 4, p.klass);
    Put(out, at + 8, p.type);
    Put(out, at + 12, p.rows);
    Put(out, at + 16, p.columns);
    Put(out, at + 20, p.reg);
    Put(out, at + 24, p.words);
    Put(out, at + 28, p.shared ? 1 : 0);
    at += 32;
  }
  const u32 techniques_offset = static_cast<u32>(at);
  at += 12 * description.techniques.size();
  out.resize(at);
  for (size_t t = 0; t < description.techniques.size(); ++t) {
    const EffectTechniqueDescription& technique = description.techniques[t];
    const size_t record = techniques_offset + 12 * t;
    Put(out, record, name(technique.name));
    Put(out, record + 4, static_cast<u32>(technique.passes.size()));
    Put(out, record + 8, static_cast<u32>(at));
    const size_t passes = at;
    at += 24 * technique.passes.size();
    out.resize(at);
    for (size_t i = 0; i < technique.passes.size(); ++i) {
      const EffectPassDescription& pass = technique.passes[i];
      const size_t p = passes + 24 * i;
      Put(out, p, name(pass.name));
      Put(out, p + 4, pass.vertex.empty() ? 0xFFFFFFFF : name(pass.vertex));
      Put(out, p + 8, pass.pixel.empty() ? 0xFFFFFFFF : name(pass.pixel));
      Put(out, p + 12, static_cast<u32>(pass.assignments.size()));
      Put(out, p + 16, static_cast<u32>(at));
      Put(out, p + 20, 0);
      for (const EffectAssignmentDescription& a : pass.assignments) {
        Put(out, at, a.kind);
        Put(out, at + 4, a.sampler);
        Put(out, at + 8, a.state);
        Put(out, at + 12, a.value);
        at += 16;
      }
    }
  }
  const u32 strings_offset = static_cast<u32>(out.size());
  out.insert(out.end(), strings.begin(), strings.end());
  const u8 magic[4] = {'Q', 'F', 'X', '1'};
  for (int i = 0; i < 4; ++i) out[i] = magic[i];
  Put(out, 4, static_cast<u32>(description.techniques.size()));
  Put(out, 8, static_cast<u32>(description.parameters.size()));
  Put(out, 12, strings_offset);
  Put(out, 16, static_cast<u32>(strings.size()));
  Put(out, 20, techniques_offset);
  Put(out, 24, parameters_offset);
  Put(out, 28, 0);
  return out;
}

EffectDescription SampleEffectDescription() {
  EffectDescription description;
  description.parameters = {
      {"WorldViewProj", 3, 3, 4, 4, 0, 16, false},
      {"Tint", 1, 3, 1, 4, 0x8000 | 2, 4, false},
      {"Time", 0, 3, 1, 1, 0xFFFFFFFF, 1, false},
      {"FogColour", 1, 3, 1, 4, 8, 4, true},
  };
  description.techniques = {
      {"Main",
       {{"P0", "MainVS", "MainPS", {{0, 0, 60, 1}, {0, 0, 72, 6}, {1, 0, 16, 1}, {1, 5, 0, 2}}},
        {"P1", "MainVS", "AddPS", {{0, 0, 76, 1}}}}},
      {"Shadow", {{"P0", "ShadowVS", "", {}}}},
  };
  return description;
}

}  // namespace console::gfxutil::testdata
