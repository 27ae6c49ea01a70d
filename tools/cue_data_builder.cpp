#include "tools/cue_data_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <vorbis/vorbisenc.h>

namespace sample_data {
namespace {

void PutU16(CueBytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void PutU32(CueBytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutText(CueBytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

constexpr uint32_t kWaveEntrySize = 24;
// The Ogg stream's serial number: fixed, so that the same samples give the same bytes.
constexpr int kVorbisSerial = 0x5157;
constexpr int kVorbisBlock = 1024;

void AppendPage(const ogg_page& page, CueBytes& out) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

CueBytes CueSettingsBlock(uint32_t masterVolume, uint32_t cueLimit) {
  CueBytes out;
  PutText(out, "QAS1");
  PutU32(out, 16);
  PutU32(out, masterVolume);
  PutU32(out, cueLimit);
  return out;
}

CueBytes WaveBankBlock(uint16_t number, const std::vector<WaveSpec>& waves) {
  CueBytes out;
  PutText(out, "QWB1");
  PutU16(out, number);
  PutU16(out, static_cast<uint16_t>(waves.size()));
  uint32_t offset = static_cast<uint32_t>(8 + waves.size() * kWaveEntrySize);
  for (const WaveSpec& wave : waves) {
    PutU32(out, offset);
    PutU32(out, static_cast<uint32_t>(wave.bytes.size()));
    out.push_back(wave.format);
    out.push_back(wave.channels);
    PutU16(out, 0);
    PutU32(out, wave.sampleRate);
    PutU32(out, wave.loopStart);
    PutU32(out, wave.loopLength);
    offset += static_cast<uint32_t>(wave.bytes.size());
  }
  for (const WaveSpec& wave : waves) out.insert(out.end(), wave.bytes.begin(), wave.bytes.end());
  return out;
}

CueBytes SoundBankBlock(const std::vector<CueSpec>& cues) {
  CueBytes out;
  PutText(out, "QSB1");
  PutU16(out, static_cast<uint16_t>(cues.size()));
  PutU16(out, 0);
  for (const CueSpec& cue : cues) {
    out.push_back(cue.waveBank);
    out.push_back(cue.loopCount);
    PutU16(out, cue.waveIndex);
    out.push_back(cue.baseVolume);
    out.insert(out.end(), 3, 0);
  }
  return out;
}

CueBytes Pcm16Bytes(const std::vector<int16_t>& samples) {
  CueBytes out;
  out.reserve(samples.size() * 2);
  for (const int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
  return out;
}

std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
  std::vector<int16_t> out;
  out.reserve(samples.size());
  for (const float s : samples) {
    out.push_back(static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)));
  }
  return out;
}

CueBytes EncodeVorbis(const std::vector<float>& samples, uint32_t channels, uint32_t sampleRate, float quality) {
  vorbis_info info;
  vorbis_info_init(&info);
  CueBytes out;
  if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(sampleRate), quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, kVorbisSerial);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(page, out);

  const size_t frames = samples.size() / channels;
  size_t done = 0;
  bool ended = false;
  while (!ended) {
    const size_t count = std::min<size_t>(kVorbisBlock, frames - done);
    if (count == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (size_t i = 0; i < count; ++i) {
        for (uint32_t c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c];
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      done += count;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(page, out);
          if (ogg_page_eos(&page) != 0) ended = true;
        }
      }
    }
    if (count == 0 && !ended) {
      while (ogg_stream_flush(&stream, &page) != 0) AppendPage(page, out);
      ended = true;
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<float> SineTone(double frequency, uint32_t sampleRate, uint32_t frames, float amplitude,
                            uint32_t channels) {
  std::vector<float> out;
  out.reserve(size_t{frames} * channels);
  for (uint32_t i = 0; i < frames; ++i) {
    const float value =
        amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate));
    for (uint32_t c = 0; c < channels; ++c) out.push_back(value);
  }
  return out;
}

CueBytes CueNameTable(const std::vector<std::string>& names) {
  CueBytes out;
  const uint32_t count = static_cast<uint32_t>(names.size());
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(count >> shift));
  for (const std::string& name : names) {
    CueBytes field(32, 0);
    std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 31));
    out.insert(out.end(), field.begin(), field.end());
  }
  return out;
}

}  // namespace sample_data
