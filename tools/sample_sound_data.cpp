#include "tools/sample_sound_data.h"

#include <cmath>

#include "tools/cue_data_builder.h"
#include "tools/pack_builder.h"

namespace sample_data {
namespace {

constexpr uint32_t kToneRate = 48000;
constexpr uint32_t kToneFrames = kToneRate / 8;  // 125 ms
constexpr uint32_t kMusicRate = 44100;
constexpr uint32_t kMusicFrames = kMusicRate * 2;

// A tone that starts and ends softly, so that it does not click.
std::vector<float> SoftTone(double frequency, uint32_t rate, uint32_t frames, float amplitude) {
  std::vector<float> tone = SineTone(frequency, rate, frames, amplitude);
  const uint32_t ramp = rate / 200;
  for (uint32_t i = 0; i < ramp && i < frames; ++i) {
    const float gain = static_cast<float>(i) / static_cast<float>(ramp);
    tone[i] *= gain;
    tone[frames - 1 - i] *= gain;
  }
  return tone;
}

}  // namespace

std::vector<std::string> SampleCueNames() {
  std::vector<std::string> names(kSampleMusicCue + 1);
  for (uint32_t i = 0; i < kSampleToneCues; ++i) names[i] = "tone " + std::to_string(i);
  names[kSampleMusicCue] = "music loop";
  return names;
}

namespace {

std::vector<uint8_t> BuildSampleSoundPack() {
  std::vector<WaveSpec> tones;
  for (uint32_t i = 0; i < kSampleToneCues; ++i) {
    // A rising scale of semitones from A4.
    const std::vector<float> tone = SoftTone(440.0 * std::pow(2.0, i / 12.0), kToneRate, kToneFrames, 0.4f);
    WaveSpec wave;
    wave.sampleRate = kToneRate;
    if (i % 2 == 0) {
      wave.bytes = Pcm16Bytes(ToPcm16(tone));
    } else {
      wave.format = 1;
      wave.bytes = EncodeVorbis(tone, 1, kToneRate);
    }
    tones.push_back(std::move(wave));
  }
  std::vector<CueSpec> cues(kSampleMusicCue + 1, CueSpec{0xFF, 0, 0, 100});
  for (uint32_t i = 0; i < kSampleToneCues; ++i) cues[i] = {0, 0, static_cast<uint16_t>(i), 80};
  cues[kSampleMusicCue] = {1, 255, 0, 60};
  return PackBuilder()
      .Add(kSoundSettingsKey, CueSettingsBlock())
      .Add(kSoundWaveBankKey, WaveBankBlock(0, tones))
      .Add(kSoundBankKey, SoundBankBlock(cues))
      .Add(kSoundCueNamesKey, CueNameTable(SampleCueNames()))
      .Build();
}

std::vector<uint8_t> BuildSampleStreamingBank() {
  // A two-second loop of a soft A-minor chord in stereo, the right channel a fifth below.
  std::vector<float> music(size_t{kMusicFrames} * 2);
  // Whole cycles of every tone in the two seconds, so that the loop joins without a click.
  const std::vector<float> a = SineTone(220.0, kMusicRate, kMusicFrames, 0.2f);
  const std::vector<float> c = SineTone(262.0, kMusicRate, kMusicFrames, 0.15f);
  const std::vector<float> e = SineTone(330.0, kMusicRate, kMusicFrames, 0.15f);
  const std::vector<float> low = SineTone(147.0, kMusicRate, kMusicFrames, 0.2f);
  for (uint32_t i = 0; i < kMusicFrames; ++i) {
    music[2 * i] = a[i] + c[i] + e[i];
    music[2 * i + 1] = low[i] + c[i] + e[i];
  }
  WaveSpec wave;
  wave.format = 1;
  wave.channels = 2;
  wave.sampleRate = kMusicRate;
  wave.bytes = EncodeVorbis(music, 2, kMusicRate, 0.3f);
  return WaveBankBlock(1, {wave});
}

}  // namespace

// Encoded once a process, as the font is rendered once: the bytes never change, a sample write
// asks for them several times, and the tests write the sample a hundred times.
std::vector<uint8_t> SampleSoundPack() {
  static const std::vector<uint8_t> pack = BuildSampleSoundPack();
  return pack;
}

std::vector<uint8_t> SampleStreamingBank() {
  static const std::vector<uint8_t> bank = BuildSampleStreamingBank();
  return bank;
}

}  // namespace sample_data
