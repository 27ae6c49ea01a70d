// Decoding of the cue engine's waves into float frames: 16-bit big-endian PCM, and Ogg Vorbis
// through libvorbisfile, read from memory or, frame by frame, from a streaming bank's file.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/cues/cue_data_formats.h"
#include "runtime/base/types.h"

namespace console::cues {

// Most samples (frames × channels) one wave bank may decode to: 256 MiB of floats.
inline constexpr u64 kMaxDecodedSamples = u64{64} << 20;

// Appends the frames of big-endian 16-bit samples to `out`, each sample / 32768.
void AppendPcm16(std::span<const u8> bytes, std::vector<float>& out);

struct DecodedWave {
  u32 channels = 1;
  u32 sample_rate = 48000;
  u32 frames = 0;
  std::shared_ptr<const std::vector<float>> samples;  // interleaved
};

// Decodes one wave of an in-memory bank whose bytes are `bytes`. `budget` is the samples the bank
// may still decode to; it is lowered by this wave's. Nothing, with the reason, for a Vorbis
// stream that does not decode, whose channels or rate are not the entry's, or that is too long.
std::optional<DecodedWave> DecodeWave(std::span<const u8> bytes, const WaveEntry& entry, u64& budget,
                                      std::string* error);

// An Ogg Vorbis stream decoded a little at a time from bytes it reads on demand.
class VorbisStream {
 public:
  // Reads up to `size` bytes at `offset` of the stream into `out`: the bytes read, 0 at the end,
  // or a negative value for a read that failed.
  using Reader = std::function<long(u64 offset, void* out, size_t size)>;

  // Nothing, with the reason, for bytes that are not an Ogg Vorbis stream.
  static std::unique_ptr<VorbisStream> Open(Reader reader, u64 size, std::string* error);
  ~VorbisStream();
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  u32 channels() const { return channels_; }
  u32 sample_rate() const { return sample_rate_; }
  // Frames in the whole stream.
  u64 frames() const { return frames_; }

  // Appends up to `frames` decoded frames to `out`: the frames appended (0 at the end), or
  // nothing, with the reason, when the stream is damaged or changes its channels.
  std::optional<u32> Decode(std::vector<float>& out, u32 frames, std::string* error);
  // Goes to frame `frame`; false when the stream cannot.
  bool Seek(u64 frame);

  // Where the decoder reads from (the reader and its position).
  struct Source;

 private:
  VorbisStream() = default;

  std::unique_ptr<Source> source_;
  void* file_ = nullptr;  // the OggVorbis_File, kept out of this header
  u32 channels_ = 0;
  u32 sample_rate_ = 0;
  u64 frames_ = 0;
};

}  // namespace console::cues
