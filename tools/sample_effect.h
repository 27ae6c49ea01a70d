// The sample's effect: one emitter of 32 elements with two tracks, in the effect pack
// "EFCT/SAMPLE" of the sample archive (tools/sample_game_data.h).
//
// Track 0 runs evaluator 0, the emitting one, on frames 0 to 89 with the parameters (elements a
// frame, their spread, lifetime in frames, its spread) = (2, 0, 12, 0); track 1 runs evaluator 1
// on every frame with an acceleration's parameters (x, y, z) = (0, 0.02, 0). The name table names
// one resource, "spark".
#pragma once

#include <cstdint>
#include <vector>

#include "tools/ctrp_builder.h"

namespace sample_data {

inline constexpr uint32_t kSampleEffectCapacity = 32;

CtrpBlockDescription SampleEffect();
std::vector<uint8_t> SampleEffectBlock();

// The effect pack: key 0 is the effect's instance entry, a pack whose key 0 is the block.
std::vector<uint8_t> SampleEffectPack();

}  // namespace sample_data
