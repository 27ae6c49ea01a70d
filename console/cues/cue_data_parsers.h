// Readers of the cue engine's data (cue_data_formats.h). Every count, offset and size is checked
// against the bytes that are really there before it is used; a refusal says what and where.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/cues/cue_data_formats.h"
#include "runtime/base/types.h"

namespace console::cues {

std::optional<CueSettings> ParseCueSettings(std::span<const u8> block, std::string* error);

// Reads `out.size()` bytes of the bank at `offset`; false when they are not all there.
using BankReader = std::function<bool(u64 offset, std::span<u8> out)>;

struct WaveBankLayout {
  u32 number = 0;
  std::vector<WaveEntry> waves;
};

// The header and wave table of a bank of `bank_size` bytes. Each wave's bytes lie past the table
// and inside the bank; a PCM wave is whole frames and its loop lies inside it (a Vorbis wave's
// loop is checked once its length is known).
std::optional<WaveBankLayout> ParseWaveBank(const BankReader& read, u64 bank_size, std::string* error);
std::optional<WaveBankLayout> ParseWaveBank(std::span<const u8> bank, std::string* error);

std::optional<std::vector<CueEntry>> ParseSoundBank(std::span<const u8> block, std::string* error);

// The loop region [begin, end) of a wave of `frames` frames; nothing when it does not lie inside.
struct LoopRegion {
  u32 begin = 0;
  u32 end = 0;
};
std::optional<LoopRegion> LoopRegionOf(const WaveEntry& wave, u64 frames);

}  // namespace console::cues
