#include "tools/sample_effect.h"

#include "tools/pack_builder.h"

namespace sample_data {

CtrpBlockDescription SampleEffect() {
  CtrpEmitterDescription emitter;
  emitter.name = "sample";
  emitter.capacity = kSampleEffectCapacity;
  emitter.tracks = {CtrpTrack(0).First(0).End(90).Params({2.0f, 0.0f, 12.0f, 0.0f}),
                    CtrpTrack(1).First(0).Params({0.0f, 0.02f, 0.0f})};
  CtrpBlockDescription d;
  d.emitters = {emitter};
  d.names = {"spark"};
  return d;
}

std::vector<uint8_t> SampleEffectBlock() { return BuildCtrpBlock(SampleEffect()); }

std::vector<uint8_t> SampleEffectPack() {
  const std::vector<uint8_t> instance = PackBuilder().Add(0, SampleEffectBlock()).Build();
  return PackBuilder().Add(0, instance).Build();
}

}  // namespace sample_data
