#include "console/cues/wave_bank.h"

#include <fmt/format.h>

#include "console/cues/cue_data_parsers.h"

namespace console::cues {

audio::VoiceBuffer WaveBuffer(std::shared_ptr<const std::vector<float>> samples, u32 frames, const WaveEntry& wave,
                              u32 loop_count) {
  audio::VoiceBuffer buffer;
  buffer.samples = std::move(samples);
  buffer.frames = frames;
  if (loop_count != 0) {
    if (const std::optional<LoopRegion> loop = LoopRegionOf(wave, frames)) {
      buffer.loop_begin = loop->begin;
      buffer.loop_end = loop->end;
      buffer.loop_count = loop_count;
    }
  }
  return buffer;
}

std::shared_ptr<InMemoryWaveBank> InMemoryWaveBank::Build(std::span<const u8> bytes, std::string* error) {
  std::optional<WaveBankLayout> layout = ParseWaveBank(bytes, error);
  if (!layout) return nullptr;
  auto bank = std::make_shared<InMemoryWaveBank>();
  bank->number_ = layout->number;
  u64 budget = kMaxDecodedSamples;
  for (size_t i = 0; i < layout->waves.size(); ++i) {
    const WaveEntry& entry = layout->waves[i];
    std::string reason;
    std::optional<DecodedWave> decoded = DecodeWave(bytes.subspan(entry.offset, entry.size), entry, budget, &reason);
    if (!decoded) {
      if (error != nullptr) {
        *error = fmt::format("wave {} (bytes 0x{:X} + 0x{:X}, {}): {}", i, entry.offset, entry.size,
                             entry.format == WaveFormat::kVorbis ? "Vorbis" : "PCM", reason);
      }
      return nullptr;
    }
    bank->waves_.push_back(std::move(*decoded));
  }
  bank->entries_ = std::move(layout->waves);
  return bank;
}

std::optional<WaveEntry> InMemoryWaveBank::wave(u32 index) const {
  if (index >= entries_.size()) return std::nullopt;
  return entries_[index];
}

std::shared_ptr<const std::vector<float>> InMemoryWaveBank::samples(u32 index) const {
  return index < waves_.size() ? waves_[index].samples : nullptr;
}

bool InMemoryWaveBank::Play(u32 index, const std::shared_ptr<audio::SourceVoice>& voice, u32 loop_count) {
  if (index >= waves_.size()) return false;
  const DecodedWave& wave = waves_[index];
  if (!voice->Submit(WaveBuffer(wave.samples, wave.frames, entries_[index], loop_count))) return false;
  voice->EndOfStream();
  voice->Start();
  return true;
}

}  // namespace console::cues
