#include "console/cues/wave_decoding.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <vorbis/vorbisfile.h>

#include "console/cues/cue_data_parsers.h"

namespace console::cues {

struct VorbisStream::Source {
  Reader reader;
  u64 size = 0;
  u64 position = 0;
};

namespace {

constexpr float kPcm16Scale = 1.0f / 32768.0f;
// Frames asked of the decoder at a time while a whole wave is decoded.
constexpr u32 kDecodeStep = 4096;

size_t ReadSource(void* out, size_t size, size_t count, void* data) {
  auto* source = static_cast<VorbisStream::Source*>(data);
  if (size == 0 || count == 0 || source->position >= source->size) return 0;
  const u64 wanted = std::min<u64>(u64{size} * count, source->size - source->position);
  const long got = source->reader(source->position, out, static_cast<size_t>(wanted));
  if (got < 0) {
    errno = EIO;
    return 0;
  }
  source->position += static_cast<u64>(got);
  return static_cast<size_t>(got) / size;
}

int SeekSource(void* data, ogg_int64_t offset, int whence) {
  auto* source = static_cast<VorbisStream::Source*>(data);
  s64 base = 0;
  if (whence == SEEK_CUR) base = static_cast<s64>(source->position);
  if (whence == SEEK_END) base = static_cast<s64>(source->size);
  const s64 target = base + offset;
  if (target < 0 || static_cast<u64>(target) > source->size) return -1;
  source->position = static_cast<u64>(target);
  return 0;
}

long TellSource(void* data) { return static_cast<long>(static_cast<VorbisStream::Source*>(data)->position); }

}  // namespace

void AppendPcm16(std::span<const u8> bytes, std::vector<float>& out) {
  const size_t samples = bytes.size() / 2;
  const size_t at = out.size();
  out.resize(at + samples);
  for (size_t i = 0; i < samples; ++i) {
    const s16 value = static_cast<s16>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    out[at + i] = static_cast<float>(value) * kPcm16Scale;
  }
}

std::unique_ptr<VorbisStream> VorbisStream::Open(Reader reader, u64 size, std::string* error) {
  std::unique_ptr<VorbisStream> stream(new VorbisStream);
  stream->source_ = std::make_unique<Source>(Source{std::move(reader), size, 0});
  auto* file = new OggVorbis_File;
  const ov_callbacks callbacks = {&ReadSource, &SeekSource, nullptr, &TellSource};
  const int opened = ov_open_callbacks(stream->source_.get(), file, nullptr, 0, callbacks);
  if (opened != 0) {
    // A failed open leaves nothing to clear.
    delete file;
    if (error != nullptr) *error = fmt::format("not an Ogg Vorbis stream (libvorbisfile: {})", opened);
    return nullptr;
  }
  stream->file_ = file;
  const vorbis_info* info = ov_info(file, -1);
  const ogg_int64_t frames = ov_pcm_total(file, -1);
  if (info == nullptr || info->channels < 1 || info->rate <= 0 || frames < 0) {
    if (error != nullptr) *error = "an Ogg Vorbis stream without channels, rate or length";
    return nullptr;
  }
  stream->channels_ = static_cast<u32>(info->channels);
  stream->sample_rate_ = static_cast<u32>(info->rate);
  stream->frames_ = static_cast<u64>(frames);
  return stream;
}

VorbisStream::~VorbisStream() {
  if (file_ == nullptr) return;
  auto* file = static_cast<OggVorbis_File*>(file_);
  ov_clear(file);
  delete file;
}

std::optional<u32> VorbisStream::Decode(std::vector<float>& out, u32 frames, std::string* error) {
  auto* file = static_cast<OggVorbis_File*>(file_);
  float** pcm = nullptr;
  int link = 0;
  const long got = ov_read_float(file, &pcm, static_cast<int>(std::min<u32>(frames, 1u << 20)), &link);
  if (got < 0) {
    if (error != nullptr) *error = fmt::format("the Ogg Vorbis stream is damaged (libvorbisfile: {})", got);
    return std::nullopt;
  }
  if (got == 0) return 0u;
  const vorbis_info* info = ov_info(file, link);
  if (info == nullptr || static_cast<u32>(info->channels) != channels_) {
    if (error != nullptr) *error = "the Ogg Vorbis stream changes its channels";
    return std::nullopt;
  }
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(got) * channels_);
  for (long i = 0; i < got; ++i) {
    for (u32 c = 0; c < channels_; ++c) out[at + static_cast<size_t>(i) * channels_ + c] = pcm[c][i];
  }
  return static_cast<u32>(got);
}

bool VorbisStream::Seek(u64 frame) {
  return ov_pcm_seek(static_cast<OggVorbis_File*>(file_), static_cast<ogg_int64_t>(frame)) == 0;
}

std::optional<DecodedWave> DecodeWave(std::span<const u8> bytes, const WaveEntry& entry, u64& budget,
                                      std::string* error) {
  DecodedWave wave;
  wave.channels = entry.channels;
  wave.sample_rate = entry.sample_rate;
  auto samples = std::make_shared<std::vector<float>>();
  if (entry.format == WaveFormat::kPcm16) {
    if (bytes.size() / 2 > budget) {
      if (error != nullptr) *error = "the bank's waves are too long";
      return std::nullopt;
    }
    AppendPcm16(bytes, *samples);
  } else {
    const VorbisStream::Reader reader = [bytes](u64 offset, void* out, size_t size) -> long {
      if (offset >= bytes.size()) return 0;
      const size_t n = static_cast<size_t>(std::min<u64>(size, bytes.size() - offset));
      std::memcpy(out, bytes.data() + offset, n);
      return static_cast<long>(n);
    };
    std::unique_ptr<VorbisStream> stream = VorbisStream::Open(reader, bytes.size(), error);
    if (!stream) return std::nullopt;
    if (stream->channels() != entry.channels || stream->sample_rate() != entry.sample_rate) {
      if (error != nullptr) {
        *error = fmt::format("the Ogg Vorbis stream has {} channels at {} Hz, the entry says {} at {}",
                             stream->channels(), stream->sample_rate(), entry.channels, entry.sample_rate);
      }
      return std::nullopt;
    }
    if (stream->frames() > budget / entry.channels) {
      if (error != nullptr) *error = "the bank's waves are too long";
      return std::nullopt;
    }
    samples->reserve(static_cast<size_t>(stream->frames() * entry.channels));
    for (;;) {
      const std::optional<u32> got = stream->Decode(*samples, kDecodeStep, error);
      if (!got) return std::nullopt;
      if (*got == 0) break;
      // The length the stream declares bounds what it may decode to.
      if (samples->size() > stream->frames() * entry.channels) {
        if (error != nullptr) *error = "the Ogg Vorbis stream decodes past its declared length";
        return std::nullopt;
      }
    }
  }
  wave.frames = static_cast<u32>(samples->size() / entry.channels);
  if (wave.frames == 0) {
    if (error != nullptr) *error = "the wave has no frames";
    return std::nullopt;
  }
  if (!LoopRegionOf(entry, wave.frames)) {
    if (error != nullptr) {
      *error = fmt::format("the loop {} + {} is not inside its {} frames", entry.loop_start, entry.loop_length,
                           wave.frames);
    }
    return std::nullopt;
  }
  budget -= samples->size();
  wave.samples = std::move(samples);
  return wave;
}

}  // namespace console::cues
