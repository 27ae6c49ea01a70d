#include "testing/effect_bundle_builder.h"

#include <algorithm>
#include <cstring>

#include "testing/pack_builder.h"

namespace testing_support {

namespace {
void PutLittle32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

std::vector<uint8_t> BuildDataBundle(const std::vector<BundleEntry>& entries) {
  const size_t table = 16;
  size_t at = table + 32 * entries.size();
  std::vector<uint8_t> out(at, 0);
  PutLittle32(out, 0, static_cast<uint32_t>(entries.size()));
  PutLittle32(out, 12, static_cast<uint32_t>(table));
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t entry = table + 32 * i;
    std::memcpy(&out[entry], entries[i].name.data(), std::min<size_t>(entries[i].name.size(), 16));
    // Data 16-byte aligned, as the effect framework likes it.
    at = (out.size() + 15) & ~size_t{15};
    out.resize(at, 0);
    out.insert(out.end(), entries[i].data.begin(), entries[i].data.end());
    PutLittle32(out, entry + 20, static_cast<uint32_t>(entries[i].data.size()));
    PutLittle32(out, entry + 24, entries[i].data.empty() ? 0u : static_cast<uint32_t>(at));
  }
  return out;
}

std::vector<uint8_t> BuildEffectBundle(const std::vector<NamedEffectDescription>& effects) {
  std::vector<BundleEntry> entries;
  for (const auto& e : effects) entries.push_back({e.name, console::gfxutil::testdata::BuildEffect(e.effect)});
  return BuildDataBundle(entries);
}

std::vector<uint8_t> BuildShaderPack(const std::vector<NamedEffectDescription>& effects, bool coded) {
  const std::vector<uint8_t> bundle = BuildEffectBundle(effects);
  PackBuilder pack;
  pack.Add(0, coded ? ZlibEntry(bundle) : bundle);
  return pack.Build();
}

}  // namespace testing_support
