// What the audio engine's mixer costs per video frame: one 60 Hz frame (800 output frames at
// 48 kHz) of 32 playing voices, half of them at 44.1 kHz, resampled, scaled by their gains and
// summed, beside a plain loop doing the same resampling, gains and sum over the same decoded
// buffers in the same run. Goal: at most 2 times the plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/bench_anchor.h"
#include "console/audio/mixer.h"

namespace {

constexpr u32 kOutputRate = 48000;
constexpr u32 kFrames = 800;
constexpr u32 kVoices = 32;
constexpr u32 kWaveFrames = 48000;

struct VoiceData {
  std::shared_ptr<const std::vector<float>> samples;
  u32 rate;
  float gain;
};

std::vector<VoiceData> MakeVoices() {
  std::vector<VoiceData> voices;
  for (u32 v = 0; v < kVoices; ++v) {
    auto samples = std::make_shared<std::vector<float>>(kWaveFrames);
    for (u32 i = 0; i < kWaveFrames; ++i) (*samples)[i] = static_cast<float>((i * (v + 3)) % 2000) / 2000.0f - 0.5f;
    voices.push_back({std::move(samples), v % 2 == 0 ? 44100u : 48000u, 0.02f + 0.001f * static_cast<float>(v)});
  }
  return voices;
}

// The plain loop: each voice stepped through its looping buffer in 32.32 fixed point, linearly
// interpolated, scaled, added to both channels; then the sum clamped.
double PlainLoopNanos(int64_t iterations, const std::vector<VoiceData>& voices) {
  std::vector<u64> positions(voices.size(), 0);
  std::vector<float> out(kFrames * 2);
  const double nanos = bench::NanosPerRun(iterations, [&] {
    std::fill(out.begin(), out.end(), 0.0f);
    for (size_t v = 0; v < voices.size(); ++v) {
      const float* data = voices[v].samples->data();
      const u64 step = (u64{voices[v].rate} << 32) / kOutputRate;
      const u64 end = u64{kWaveFrames} << 32;
      const float gain = voices[v].gain;
      u64 position = positions[v];
      for (u32 k = 0; k < kFrames; ++k) {
        const u32 i = static_cast<u32>(position >> 32);
        const u32 next = i + 1 < kWaveFrames ? i + 1 : 0;
        const float f = static_cast<float>(position & 0xFFFF'FFFFu) * (1.0f / 4294967296.0f);
        const float s = (data[i] + (data[next] - data[i]) * f) * gain;
        out[2 * k] += s;
        out[2 * k + 1] += s;
        position += step;
        if (position >= end) position -= end;
      }
      positions[v] = position;
    }
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
    benchmark::DoNotOptimize(out.data());
  });
  return nanos;
}

void BM_MixFrame(benchmark::State& state) {
  const std::vector<VoiceData> voices = MakeVoices();
  console::audio::Mixer mixer(kOutputRate);
  std::vector<std::shared_ptr<console::audio::SourceVoice>> playing;
  for (const VoiceData& data : voices) {
    auto voice = mixer.CreateVoice(1, data.rate);
    voice->Submit({data.samples, kWaveFrames, 0, kWaveFrames, console::audio::kLoopForever});
    voice->SetGain(data.gain);
    voice->Start();
    playing.push_back(std::move(voice));
  }
  std::vector<float> out(kFrames * 2);
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    mixer.Render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  bench::ReportTimeRatio(state, ours, PlainLoopNanos(state.iterations(), voices), "ratio_to_loop");
}
BENCHMARK(BM_MixFrame);

}  // namespace
