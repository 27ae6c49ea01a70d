#include "console/cues/streaming_wave_bank.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "runtime/kernel/file.h"
#include "runtime/kernel/status.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace console::cues {
namespace {

// Frames decoded at a time; the reader looks at its voices this often.
constexpr u32 kStreamChunkFrames = 2048;
constexpr std::chrono::milliseconds kReaderTick{5};

}  // namespace

struct StreamingWaveBank::Stream {
  std::shared_ptr<audio::SourceVoice> voice;
  u32 index = 0;
  WaveEntry wave;
  u64 frames = 0;
  LoopRegion loop;
  u32 loops_left = 0;
  u64 next = 0;  // the next frame to decode
  std::unique_ptr<VorbisStream> vorbis;
  bool ended = false;
};

StreamingWaveBank::StreamingWaveBank(Source source, u32 look_ahead_ms, std::string name)
    : source_(std::move(source)), look_ahead_ms_(look_ahead_ms), name_(std::move(name)) {}

StreamingWaveBank::~StreamingWaveBank() { Shutdown(); }

void StreamingWaveBank::Begin() {
  std::lock_guard lock(mutex_);
  if (!thread_.joinable() && !stop_) thread_ = std::thread([this] { Run(); });
}

u32 StreamingWaveBank::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

u32 StreamingWaveBank::number() const {
  std::lock_guard lock(mutex_);
  return state_ == kWaveBankPrepared ? layout_.number : 0;
}

std::optional<WaveEntry> StreamingWaveBank::wave(u32 index) const {
  std::lock_guard lock(mutex_);
  if (state_ != kWaveBankPrepared || index >= layout_.waves.size()) return std::nullopt;
  return layout_.waves[index];
}

bool StreamingWaveBank::Play(u32 index, const std::shared_ptr<audio::SourceVoice>& voice, u32 loop_count) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != kWaveBankPrepared || stop_ || index >= layout_.waves.size()) return false;
    auto stream = std::make_unique<Stream>();
    stream->voice = voice;
    stream->index = index;
    stream->wave = layout_.waves[index];
    stream->frames = frames_[index];
    stream->loop = LoopRegionOf(stream->wave, stream->frames).value_or(LoopRegion{});
    stream->loops_left = stream->loop.end > stream->loop.begin ? loop_count : 0;
    incoming_.push_back(std::move(stream));
  }
  wake_.notify_all();
  return true;
}

void StreamingWaveBank::Shutdown() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    thread.swap(thread_);
  }
  wake_.notify_all();
  if (thread.joinable()) thread.join();
  // The reader is gone: its streams are this thread's now.
  std::vector<std::unique_ptr<Stream>> incoming;
  {
    std::lock_guard lock(mutex_);
    incoming.swap(incoming_);
  }
  for (const auto& stream : incoming) stream->voice->Stop();
  for (const auto& stream : streams_) stream->voice->Stop();
  streams_.clear();
}

bool StreamingWaveBank::ReadAt(u64 offset, std::span<u8> out) {
  size_t done = 0;
  while (done < out.size()) {
    const u32 size = static_cast<u32>(std::min<size_t>(source_.buffer_size, out.size() - done));
    const zix::kernel::File::Transfer read = source_.file->Read(source_.buffer, size, source_.offset + offset + done);
    if (zix::kernel::IsFailure(read.status) || read.bytes != size) return false;
    std::memcpy(out.data() + done, guest::HostAddress(source_.buffer), size);
    done += size;
  }
  return true;
}

VorbisStream::Reader StreamingWaveBank::WaveReader(const WaveEntry& wave) {
  return [this, wave](u64 offset, void* out, size_t size) -> long {
    if (offset >= wave.size) return 0;
    const size_t n = static_cast<size_t>(std::min<u64>(size, wave.size - offset));
    return ReadAt(wave.offset + offset, {static_cast<u8*>(out), n}) ? static_cast<long>(n) : -1;
  };
}

bool StreamingWaveBank::Prepare(std::string* error) {
  u64 file_size = 0;
  if (zix::kernel::IsFailure(source_.file->QuerySize(&file_size)) || file_size < source_.offset) {
    *error = fmt::format("the file's size cannot be read or is below the bank's offset 0x{:X}", source_.offset);
    return false;
  }
  const BankReader read = [this](u64 offset, std::span<u8> out) { return ReadAt(offset, out); };
  std::optional<WaveBankLayout> layout = ParseWaveBank(read, file_size - source_.offset, error);
  if (!layout) return false;
  std::vector<u64> frames;
  for (size_t i = 0; i < layout->waves.size(); ++i) {
    const WaveEntry& wave = layout->waves[i];
    if (wave.format == WaveFormat::kPcm16) {
      frames.push_back(wave.size / (2 * wave.channels));
      continue;
    }
    std::string reason;
    const std::unique_ptr<VorbisStream> stream = VorbisStream::Open(WaveReader(wave), wave.size, &reason);
    if (stream && (stream->channels() != wave.channels || stream->sample_rate() != wave.sample_rate)) {
      reason = fmt::format("{} channels at {} Hz, the entry says {} at {}", stream->channels(), stream->sample_rate(),
                           wave.channels, wave.sample_rate);
    } else if (stream && (stream->frames() == 0 || !LoopRegionOf(wave, stream->frames()))) {
      reason = fmt::format("its loop {} + {} is not inside its {} frames", wave.loop_start, wave.loop_length,
                           stream->frames());
    } else if (stream) {
      frames.push_back(stream->frames());
      continue;
    }
    *error = fmt::format("wave {} (bytes 0x{:X} + 0x{:X}, Vorbis): {}", i, wave.offset, wave.size, reason);
    return false;
  }
  std::lock_guard lock(mutex_);
  layout_ = std::move(*layout);
  frames_ = std::move(frames);
  return true;
}

void StreamingWaveBank::EndStream(Stream& stream, const std::string& reason) {
  if (!reason.empty()) zix::AudioLog().warn("Cues: {}: wave {} ends early: {}", name_, stream.index, reason);
  stream.voice->EndOfStream();
  stream.ended = true;
}

void StreamingWaveBank::Feed(Stream& stream) {
  const WaveEntry& wave = stream.wave;
  const bool looping = stream.loops_left > 0;
  const u64 end = looping ? stream.loop.end : stream.frames;
  if (stream.next >= end) {
    if (!looping) {
      EndStream(stream, "");
      return;
    }
    stream.next = stream.loop.begin;
    if (stream.loops_left != audio::kLoopForever) --stream.loops_left;
    if (stream.vorbis && !stream.vorbis->Seek(stream.next)) EndStream(stream, "the loop's start cannot be found");
    return;
  }
  const u32 want = static_cast<u32>(std::min<u64>(kStreamChunkFrames, end - stream.next));
  auto samples = std::make_shared<std::vector<float>>();
  if (wave.format == WaveFormat::kPcm16) {
    std::vector<u8> bytes(size_t{want} * 2 * wave.channels);
    if (!ReadAt(wave.offset + stream.next * 2 * wave.channels, bytes)) return EndStream(stream, "the file cannot be read");
    AppendPcm16(bytes, *samples);
  } else {
    if (!stream.vorbis) {
      std::string reason;
      stream.vorbis = VorbisStream::Open(WaveReader(wave), wave.size, &reason);
      if (!stream.vorbis) return EndStream(stream, reason);
      if (stream.next != 0 && !stream.vorbis->Seek(stream.next)) return EndStream(stream, "its frames cannot be found");
    }
    samples->reserve(size_t{want} * wave.channels);
    while (samples->size() < size_t{want} * wave.channels) {
      std::string reason;
      const u32 have = static_cast<u32>(samples->size() / wave.channels);
      const std::optional<u32> got = stream.vorbis->Decode(*samples, want - have, &reason);
      if (!got) return EndStream(stream, reason);
      if (*got == 0) break;
    }
    if (samples->empty()) return EndStream(stream, "the stream ends before its declared length");
  }
  const u32 frames = static_cast<u32>(samples->size() / wave.channels);
  stream.voice->Submit(audio::VoiceBuffer{std::move(samples), frames});
  stream.next += frames;
}

void StreamingWaveBank::Run() {
  {
    std::string error;
    const bool prepared = Prepare(&error);
    if (!prepared) zix::AudioLog().error("Cues: {} cannot be read: {}", name_, error);
    std::lock_guard lock(mutex_);
    state_ = prepared ? kWaveBankPrepared : kWaveBankFailed;
    if (!prepared) return;
  }
  std::unique_lock lock(mutex_);
  while (!stop_) {
    wake_.wait_for(lock, kReaderTick, [this] { return stop_ || !incoming_.empty(); });
    if (stop_) break;
    for (auto& stream : incoming_) streams_.push_back(std::move(stream));
    incoming_.clear();
    lock.unlock();
    for (const auto& stream : streams_) {
      // Frames for the look-ahead, and at least a chunk ahead of the mixer.
      const u64 target = std::max<u64>(u64{look_ahead_ms_} * stream->voice->sample_rate() / 1000, kStreamChunkFrames);
      while (!stop_ && !stream->ended && !stream->voice->finished() && stream->voice->queued_frames() < target) {
        Feed(*stream);
      }
      if (stream->ended || stream->voice->queued_frames() >= target) stream->voice->Start();
    }
    // A stopped voice, or one whose stream has been queued whole, needs nothing more.
    std::erase_if(streams_, [](const std::unique_ptr<Stream>& s) { return s->voice->finished() || s->ended; });
    lock.lock();
  }
}

}  // namespace console::cues
