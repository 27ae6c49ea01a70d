// The cue engine's wave banks: the waves that sound banks' cues play, by bank number and index.
// An in-memory bank decodes every wave when it is made; a streaming bank (streaming_wave_bank.h)
// reads and decodes its file while its cues play.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/audio/mixer.h"
#include "console/cues/cue_data_formats.h"
#include "console/cues/wave_decoding.h"
#include "runtime/base/types.h"

namespace console::cues {

// A bank's state word.
inline constexpr u32 kWaveBankPreparing = 0x2;
inline constexpr u32 kWaveBankPrepared = 0x4;
// Its data could not be read: it never becomes prepared.
inline constexpr u32 kWaveBankFailed = 0x8000'0000;

class WaveBank {
 public:
  virtual ~WaveBank() = default;

  virtual u32 state() const = 0;
  // The number sound banks name it by, and its waves: known once prepared.
  virtual u32 number() const = 0;
  virtual std::optional<WaveEntry> wave(u32 index) const = 0;

  // Plays wave `index` on `voice`, made for its channels and rate, with its loop repeated
  // `loop_count` times (audio::kLoopForever: until stopped). The voice starts once enough of the
  // wave is ready. False when the wave cannot play.
  virtual bool Play(u32 index, const std::shared_ptr<audio::SourceVoice>& voice, u32 loop_count) = 0;

  // Stops every voice it feeds and joins every thread it has.
  virtual void Shutdown() = 0;
};

class InMemoryWaveBank final : public WaveBank {
 public:
  // Every wave decoded; nothing, with the reason, for a bank whose header, table or waves are not
  // what they claim.
  static std::shared_ptr<InMemoryWaveBank> Build(std::span<const u8> bytes, std::string* error);

  u32 state() const override { return kWaveBankPrepared; }
  u32 number() const override { return number_; }
  std::optional<WaveEntry> wave(u32 index) const override;
  bool Play(u32 index, const std::shared_ptr<audio::SourceVoice>& voice, u32 loop_count) override;
  void Shutdown() override {}

  // The decoded frames of a wave (interleaved), or null.
  std::shared_ptr<const std::vector<float>> samples(u32 index) const;

 private:
  u32 number_ = 0;
  std::vector<WaveEntry> entries_;
  std::vector<DecodedWave> waves_;
};

// What a voice plays of a wave of `frames` frames, with its loop (when it has one and the cue
// loops) repeated `loop_count` times.
audio::VoiceBuffer WaveBuffer(std::shared_ptr<const std::vector<float>> samples, u32 frames, const WaveEntry& wave,
                              u32 loop_count);

}  // namespace console::cues
