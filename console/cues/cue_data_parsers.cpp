#include "console/cues/cue_data_parsers.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace console::cues {
namespace {

u16 BigEndian16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }
u32 BigEndian32(const u8* p) {
  return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]};
}

bool HasMagic(std::span<const u8> bytes, const std::array<u8, 4>& magic) {
  return bytes.size() >= 4 && std::equal(magic.begin(), magic.end(), bytes.begin());
}

std::string MagicText(std::span<const u8> bytes) {
  std::string text;
  for (size_t i = 0; i < std::min<size_t>(bytes.size(), 4); ++i) {
    text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
  }
  return text;
}

template <typename T>
std::optional<T> Refuse(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::optional<CueSettings> ParseCueSettings(std::span<const u8> block, std::string* error) {
  if (block.size() < kSettingsSize) {
    return Refuse<CueSettings>(error, fmt::format("{} bytes are fewer than the {} of the settings", block.size(),
                                                  kSettingsSize));
  }
  if (!HasMagic(block, kSettingsMagic)) {
    return Refuse<CueSettings>(error, fmt::format("the settings begin \"{}\", not \"QAS1\"", MagicText(block)));
  }
  const u32 size = BigEndian32(&block[4]);
  if (size < kSettingsSize || size > block.size()) {
    return Refuse<CueSettings>(error, fmt::format("the settings' size {} is not within 16 and the block's {} bytes",
                                                  size, block.size()));
  }
  CueSettings settings;
  settings.master_volume = BigEndian32(&block[8]);
  settings.cue_limit = BigEndian32(&block[12]);
  if (settings.master_volume > kMaxVolumePercent) {
    return Refuse<CueSettings>(error, fmt::format("master volume {} at 0x8 is above 100", settings.master_volume));
  }
  if (settings.cue_limit < 1 || settings.cue_limit > kMaxCueLimit) {
    return Refuse<CueSettings>(error, fmt::format("cue limit {} at 0xC is not 1 to {}", settings.cue_limit,
                                                  kMaxCueLimit));
  }
  return settings;
}

std::optional<LoopRegion> LoopRegionOf(const WaveEntry& wave, u64 frames) {
  const u64 begin = wave.loop_start;
  const u64 end = wave.loop_length == 0 ? frames : begin + wave.loop_length;
  if (begin >= end || end > frames) return std::nullopt;
  return LoopRegion{static_cast<u32>(begin), static_cast<u32>(end)};
}

std::optional<WaveBankLayout> ParseWaveBank(const BankReader& read, u64 bank_size, std::string* error) {
  using Layout = WaveBankLayout;
  u8 header[kWaveBankHeaderSize];
  if (bank_size < kWaveBankHeaderSize || !read(0, header)) {
    return Refuse<Layout>(error, fmt::format("{} bytes are fewer than the {} of a wave bank header", bank_size,
                                             kWaveBankHeaderSize));
  }
  if (!HasMagic(header, kWaveBankMagic)) {
    return Refuse<Layout>(error, fmt::format("the bank begins \"{}\", not \"QWB1\"", MagicText(header)));
  }
  Layout layout;
  layout.number = BigEndian16(&header[4]);
  const u32 count = BigEndian16(&header[6]);
  if (layout.number > kMaxWaveBankNumber) {
    return Refuse<Layout>(error, fmt::format("bank number {} at 0x4 is not 0 or 1", layout.number));
  }
  if (count < 1 || count > kMaxWaves) {
    return Refuse<Layout>(error, fmt::format("wave count {} at 0x6 is not 1 to {}", count, kMaxWaves));
  }
  const u64 table_end = kWaveBankHeaderSize + u64{count} * kWaveEntrySize;
  if (table_end > bank_size) {
    return Refuse<Layout>(error, fmt::format("the table of {} waves ends at 0x{:X}, past the bank's 0x{:X} bytes",
                                             count, table_end, bank_size));
  }
  std::vector<u8> table(static_cast<size_t>(table_end - kWaveBankHeaderSize));
  if (!read(kWaveBankHeaderSize, table)) {
    return Refuse<Layout>(error, fmt::format("the table of {} waves cannot be read", count));
  }
  for (u32 i = 0; i < count; ++i) {
    const u8* e = &table[size_t{i} * kWaveEntrySize];
    const u64 at = kWaveBankHeaderSize + u64{i} * kWaveEntrySize;
    WaveEntry wave;
    wave.offset = BigEndian32(e);
    wave.size = BigEndian32(e + 4);
    const u8 format = e[8];
    wave.channels = e[9];
    wave.sample_rate = BigEndian32(e + 12);
    wave.loop_start = BigEndian32(e + 16);
    wave.loop_length = BigEndian32(e + 20);
    if (wave.size == 0 || wave.offset < table_end || u64{wave.offset} + wave.size > bank_size) {
      return Refuse<Layout>(error, fmt::format("wave {} (entry at 0x{:X}): bytes 0x{:X} + 0x{:X} are not past the "
                                               "table (0x{:X}) and inside the bank's 0x{:X} bytes",
                                               i, at, wave.offset, wave.size, table_end, bank_size));
    }
    if (format > static_cast<u8>(WaveFormat::kVorbis)) {
      return Refuse<Layout>(error, fmt::format("wave {} (entry at 0x{:X}): format {} is neither PCM (0) nor "
                                               "Vorbis (1)", i, at, format));
    }
    wave.format = static_cast<WaveFormat>(format);
    if (wave.channels < 1 || wave.channels > 2) {
      return Refuse<Layout>(error, fmt::format("wave {} (entry at 0x{:X}): {} channels, not 1 or 2", i, at,
                                               wave.channels));
    }
    if (wave.sample_rate < kMinWaveRate || wave.sample_rate > kMaxWaveRate) {
      return Refuse<Layout>(error, fmt::format("wave {} (entry at 0x{:X}): rate {} Hz is not {} to {}", i, at,
                                               wave.sample_rate, kMinWaveRate, kMaxWaveRate));
    }
    if (wave.format == WaveFormat::kPcm16) {
      const u32 frame_bytes = 2 * wave.channels;
      if (wave.size % frame_bytes != 0) {
        return Refuse<Layout>(error, fmt::format("wave {} (entry at 0x{:X}): 0x{:X} bytes are not whole {}-byte "
                                                 "frames", i, at, wave.size, frame_bytes));
      }
      if (!LoopRegionOf(wave, wave.size / frame_bytes)) {
        return Refuse<Layout>(error, fmt::format("wave {} (entry at 0x{:X}): the loop {} + {} is not inside its "
                                                 "{} frames", i, at, wave.loop_start, wave.loop_length,
                                                 wave.size / frame_bytes));
      }
    }
    layout.waves.push_back(wave);
  }
  return layout;
}

std::optional<WaveBankLayout> ParseWaveBank(std::span<const u8> bank, std::string* error) {
  const BankReader read = [bank](u64 offset, std::span<u8> out) {
    if (offset > bank.size() || out.size() > bank.size() - offset) return false;
    std::memcpy(out.data(), bank.data() + offset, out.size());
    return true;
  };
  return ParseWaveBank(read, bank.size(), error);
}

std::optional<std::vector<CueEntry>> ParseSoundBank(std::span<const u8> block, std::string* error) {
  using Cues = std::vector<CueEntry>;
  if (block.size() < kSoundBankHeaderSize) {
    return Refuse<Cues>(error, fmt::format("{} bytes are fewer than the {} of a sound bank header", block.size(),
                                           kSoundBankHeaderSize));
  }
  if (!HasMagic(block, kSoundBankMagic)) {
    return Refuse<Cues>(error, fmt::format("the bank begins \"{}\", not \"QSB1\"", MagicText(block)));
  }
  const u32 count = BigEndian16(&block[4]);
  if (count < 1 || count > kMaxCues) {
    return Refuse<Cues>(error, fmt::format("cue count {} at 0x4 is not 1 to {}", count, kMaxCues));
  }
  const u64 table_end = kSoundBankHeaderSize + u64{count} * kCueEntrySize;
  if (table_end > block.size()) {
    return Refuse<Cues>(error, fmt::format("the table of {} cues ends at 0x{:X}, past the bank's 0x{:X} bytes", count,
                                           table_end, block.size()));
  }
  Cues cues;
  cues.reserve(count);
  for (u32 i = 0; i < count; ++i) {
    const size_t at = kSoundBankHeaderSize + size_t{i} * kCueEntrySize;
    const u8* e = &block[at];
    CueEntry cue;
    cue.wave_bank = e[0];
    cue.loop_count = e[1];
    cue.wave_index = BigEndian16(e + 2);
    cue.base_volume = e[4];
    if (cue.wave_bank > kMaxWaveBankNumber && cue.wave_bank != kNoWaveBank) {
      return Refuse<Cues>(error, fmt::format("cue {} (entry at 0x{:X}): wave bank {} is not 0, 1 or 0xFF", i, at,
                                             cue.wave_bank));
    }
    if (cue.base_volume > kMaxVolumePercent) {
      return Refuse<Cues>(error, fmt::format("cue {} (entry at 0x{:X}): base volume {} is above 100", i, at,
                                             cue.base_volume));
    }
    cues.push_back(cue);
  }
  return cues;
}

}  // namespace console::cues
