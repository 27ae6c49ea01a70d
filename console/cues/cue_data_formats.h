// The data the cue engine is handed: the settings block, wave banks (in memory, or a streaming
// file laid out the same way) and sound banks. All numbers are big-endian, as the console wrote
// them; offsets count from the first byte of the block (of the bank in a streaming file).
//
// Settings "QAS1" (16 bytes or more):
//   0x00 "QAS1"
//   0x04 u32 size of the settings in bytes: 16 to the size of the block
//   0x08 u32 master volume in percent, 0 to 100: every cue's gain is scaled by it
//   0x0C u32 cue limit: cues that may exist at once, 1 to 256
//
// Wave bank "QWB1": a header, a table of waves, then the waves' bytes.
//   0x00 "QWB1"
//   0x04 u16 bank number, 0 or 1: what a sound bank's cues name it by
//   0x06 u16 wave count, 1 to 4096
//   0x08 wave count × 24-byte entries:
//        0x00 u32 offset of the wave's bytes (past the table)
//        0x04 u32 size of the wave's bytes (not 0)
//        0x08 u8  format: 0 PCM, 16-bit big-endian samples, channels interleaved; 1 Ogg Vorbis
//        0x09 u8  channels, 1 or 2
//        0x0A u16 0
//        0x0C u32 sample rate, 8,000 to 48,000 Hz
//        0x10 u32 loop start, in frames
//        0x14 u32 loop length, in frames; 0 repeats the whole wave. The loop lies inside the wave.
//   A PCM wave's size is a whole number of frames; a Vorbis wave is one Ogg Vorbis stream whose
//   channels and rate are the entry's.
//
// Sound bank "QSB1": a header and a table of cues, indexed from 0.
//   0x00 "QSB1"
//   0x04 u16 cue count, 1 to 4096
//   0x06 u16 0
//   0x08 cue count × 8-byte entries:
//        0x00 u8  wave bank number, 0 or 1; 0xFF: no sound (such a cue does not play)
//        0x01 u8  loop count: times the wave's loop repeats; 255 repeats it until the cue is stopped
//        0x02 u16 wave index in that bank
//        0x04 u8  base volume in percent, 0 to 100
//        0x05 3 bytes 0
//
// A cue's gain is base volume × variable 7 (a volume in percent, 0 to 100, clamped; 100 until set)
// × the master volume, each / 100.
#pragma once

#include <array>

#include "runtime/base/types.h"

namespace console::cues {

inline constexpr std::array<u8, 4> kSettingsMagic = {'Q', 'A', 'S', '1'};
inline constexpr std::array<u8, 4> kWaveBankMagic = {'Q', 'W', 'B', '1'};
inline constexpr std::array<u8, 4> kSoundBankMagic = {'Q', 'S', 'B', '1'};

inline constexpr u32 kSettingsSize = 16;
inline constexpr u32 kMaxCueLimit = 256;
inline constexpr u32 kDefaultCueLimit = 256;

inline constexpr u32 kWaveBankHeaderSize = 8;
inline constexpr u32 kWaveEntrySize = 24;
inline constexpr u32 kMaxWaves = 4096;
inline constexpr u32 kMaxWaveBankNumber = 1;
inline constexpr u32 kMinWaveRate = 8000;
inline constexpr u32 kMaxWaveRate = 48000;

inline constexpr u32 kSoundBankHeaderSize = 8;
inline constexpr u32 kCueEntrySize = 8;
inline constexpr u32 kMaxCues = 4096;
inline constexpr u8 kNoWaveBank = 0xFF;
inline constexpr u32 kMaxVolumePercent = 100;
// The cue variable that carries the volume.
inline constexpr u32 kVolumeVariable = 7;

enum class WaveFormat : u8 {
  kPcm16 = 0,
  kVorbis = 1,
};

struct CueSettings {
  u32 master_volume = kMaxVolumePercent;
  u32 cue_limit = kDefaultCueLimit;
};

struct WaveEntry {
  u32 offset = 0;
  u32 size = 0;
  WaveFormat format = WaveFormat::kPcm16;
  u32 channels = 1;
  u32 sample_rate = 48000;
  u32 loop_start = 0;
  u32 loop_length = 0;
};

struct CueEntry {
  u8 wave_bank = kNoWaveBank;
  u8 loop_count = 0;
  u16 wave_index = 0;
  u8 base_volume = kMaxVolumePercent;
};

}  // namespace console::cues
