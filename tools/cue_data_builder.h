// Writes the cue engine's data (console/cues/cue_data_formats.h): settings blocks, wave banks and
// sound banks, with 16-bit PCM and Ogg Vorbis waves made from generated tones. The sample's sound
// data and the tests, fuzz targets and benchmarks write their banks with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sample_data {

using CueBytes = std::vector<uint8_t>;

CueBytes CueSettingsBlock(uint32_t masterVolume = 100, uint32_t cueLimit = 256);

struct WaveSpec {
  uint8_t format = 0;  // 0 PCM, 1 Ogg Vorbis
  uint8_t channels = 1;
  uint32_t sampleRate = 48000;
  uint32_t loopStart = 0;
  uint32_t loopLength = 0;
  CueBytes bytes;  // the wave's bytes as stored
};

// A "QWB1" bank: header, table, then each wave's bytes in order.
CueBytes WaveBankBlock(uint16_t number, const std::vector<WaveSpec>& waves);

struct CueSpec {
  uint8_t waveBank = 0;  // 0xFF: no sound
  uint8_t loopCount = 0;
  uint16_t waveIndex = 0;
  uint8_t baseVolume = 100;
};
CueBytes SoundBankBlock(const std::vector<CueSpec>& cues);

// Samples as a PCM wave stores them: big-endian 16-bit.
CueBytes Pcm16Bytes(const std::vector<int16_t>& samples);
// Float samples (−1 to 1) rounded to 16 bits.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples);

// An Ogg Vorbis stream of interleaved samples, encoded at `quality` (−0.1 to 1); the same bytes
// for the same input.
CueBytes EncodeVorbis(const std::vector<float>& samples, uint32_t channels, uint32_t sampleRate,
                      float quality = 0.6f);

// `frames` frames of a sine tone (interleaved, the same in every channel).
std::vector<float> SineTone(double frequency, uint32_t sampleRate, uint32_t frames, float amplitude,
                            uint32_t channels = 1);

// The cue-name table of a sound pack (key 6000): a little-endian count, then 32-byte names.
CueBytes CueNameTable(const std::vector<std::string>& names);

}  // namespace sample_data
