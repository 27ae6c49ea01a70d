// Feeds untrusted bytes to everything that reads the cue engine's data: settings, in-memory wave
// banks with their PCM and Vorbis waves decoded, sound banks, a streaming bank's table read
// through a reader with its Vorbis waves opened, decoded and sought, and bare Vorbis streams. The
// first byte chooses the reader; the rest is the data. Checks that what is accepted holds what it
// claims. Shared by the fuzz target (cue_data_fuzz.cpp) and the bounded random-mutation test.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "console/cues/cue_data_parsers.h"
#include "console/cues/wave_bank.h"
#include "console/cues/wave_decoding.h"
#include "tools/cue_data_builder.h"

namespace console::cues::fuzzing {

inline constexpr u8 kReaders = 5;
// Frames decoded of each streamed Vorbis wave, and of a bare stream.
inline constexpr u32 kStreamedFrames = 8192;

inline std::string CheckStreamedVorbis(std::span<const u8> bank, const WaveEntry& wave) {
  const VorbisStream::Reader reader = [bank, wave](u64 offset, void* out, size_t size) -> long {
    if (offset >= wave.size) return 0;
    const size_t n = static_cast<size_t>(std::min<u64>(size, wave.size - offset));
    std::memcpy(out, bank.data() + wave.offset + offset, n);
    return static_cast<long>(n);
  };
  std::unique_ptr<VorbisStream> stream = VorbisStream::Open(reader, wave.size, nullptr);
  if (!stream) return "";
  if (stream->channels() < 1) return "a stream without channels";
  std::vector<float> out;
  while (out.size() < size_t{kStreamedFrames} * stream->channels()) {
    const std::optional<u32> got = stream->Decode(out, 1024, nullptr);
    if (!got || *got == 0) break;
    if (*got > 1024) return "more frames decoded than asked";
  }
  if (out.size() % stream->channels() != 0) return "a part of a frame decoded";
  if (const std::optional<LoopRegion> loop = LoopRegionOf(wave, stream->frames()); loop && stream->Seek(loop->begin)) {
    stream->Decode(out, 512, nullptr);
  }
  return "";
}

// Runs one input; "" when every check held, else what broke.
inline std::string RunCueDataInput(const u8* data, size_t size) {
  if (size < 1) return "";
  const std::span<const u8> bytes(data + 1, size - 1);
  switch (data[0] % kReaders) {
    case 0: {
      const std::optional<CueSettings> settings = ParseCueSettings(bytes, nullptr);
      if (settings && (settings->master_volume > 100 || settings->cue_limit < 1 || settings->cue_limit > kMaxCueLimit)) {
        return "settings out of range accepted";
      }
      return "";
    }
    case 1: {
      const std::shared_ptr<InMemoryWaveBank> bank = InMemoryWaveBank::Build(bytes, nullptr);
      if (!bank) return "";
      for (u32 i = 0;; ++i) {
        const std::optional<WaveEntry> wave = bank->wave(i);
        if (!wave) break;
        const std::shared_ptr<const std::vector<float>> samples = bank->samples(i);
        if (!samples || samples->empty() || samples->size() % wave->channels != 0) return fmt::format("wave {}", i);
        if (!LoopRegionOf(*wave, samples->size() / wave->channels)) return fmt::format("wave {}'s loop", i);
      }
      return "";
    }
    case 2: {
      const std::optional<std::vector<CueEntry>> cues = ParseSoundBank(bytes, nullptr);
      if (cues && (cues->empty() || cues->size() > kMaxCues || kSoundBankHeaderSize + cues->size() * kCueEntrySize > bytes.size())) {
        return "a sound bank larger than its bytes accepted";
      }
      return "";
    }
    case 3: {
      const std::optional<WaveBankLayout> layout = ParseWaveBank(
          [bytes](u64 offset, std::span<u8> out) {
            if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
            std::memcpy(out.data(), bytes.data() + offset, out.size());
            return true;
          },
          bytes.size(), nullptr);
      if (!layout) return "";
      for (const WaveEntry& wave : layout->waves) {
        if (u64{wave.offset} + wave.size > bytes.size()) return "a wave past the bank accepted";
        if (wave.format != WaveFormat::kVorbis) continue;
        if (std::string fault = CheckStreamedVorbis(bytes, wave); !fault.empty()) return fault;
      }
      return "";
    }
    default: {
      WaveEntry wave;
      wave.format = WaveFormat::kVorbis;
      wave.size = static_cast<u32>(bytes.size());
      if (wave.size == 0) return "";
      if (std::string fault = CheckStreamedVorbis(bytes, wave); !fault.empty()) return fault;
      u64 budget = u64{kStreamedFrames} * 64;
      for (const u32 channels : {1u, 2u}) {
        wave.channels = channels;
        wave.sample_rate = 48000;
        const std::optional<DecodedWave> decoded = DecodeWave(bytes, wave, budget, nullptr);
        if (decoded && decoded->samples->size() != size_t{decoded->frames} * channels) return "decoded size";
      }
      return "";
    }
  }
}

// Well-formed inputs: each reader's data, with PCM and Vorbis waves, loops and both channel counts.
inline std::vector<std::vector<u8>> SeedInputs() {
  using namespace sample_data;
  auto tagged = [](u8 tag, std::vector<u8> bytes) {
    bytes.insert(bytes.begin(), tag);
    return bytes;
  };
  WaveSpec pcm;
  pcm.channels = 2;
  pcm.sampleRate = 22050;
  pcm.loopStart = 10;
  pcm.loopLength = 40;
  pcm.bytes = Pcm16Bytes(ToPcm16(SineTone(300, 22050, 100, 0.5f, 2)));
  WaveSpec vorbis;
  vorbis.format = 1;
  vorbis.sampleRate = 16000;
  vorbis.loopStart = 100;
  vorbis.bytes = EncodeVorbis(SineTone(500, 16000, 2000, 0.5f), 1, 16000, 0.0f);
  const std::vector<u8> bank = WaveBankBlock(1, {pcm, vorbis});
  return {
      tagged(0, CueSettingsBlock(80, 32)),
      tagged(1, bank),
      tagged(2, SoundBankBlock({CueSpec{0, 0, 1, 100}, CueSpec{0xFF, 0, 0, 0}, CueSpec{1, 255, 0, 50}})),
      tagged(3, bank),
      tagged(4, vorbis.bytes),
  };
}

}  // namespace console::cues::fuzzing
