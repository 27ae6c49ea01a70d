// A wave bank read from a file while its cues play. A reader thread of the bank's own first reads
// the bank's header and table (and opens each Vorbis wave once to check it): the bank is then
// prepared, or failed, with the reason logged. While cues play, it keeps each voice fed with the
// look-ahead's worth of decoded frames and starts the voice once the first of them are queued.
// Files are read through a buffer in console memory, as the kernel's file objects move bytes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/cues/cue_data_parsers.h"
#include "console/cues/wave_bank.h"

namespace zix::kernel {
class File;
}

namespace console::cues {

class StreamingWaveBank final : public WaveBank {
 public:
  struct Source {
    std::shared_ptr<zix::kernel::File> file;
    u64 offset = 0;        // of the bank in the file
    u32 buffer = 0;        // console memory the file is read through
    u32 buffer_size = 0;
  };

  StreamingWaveBank(Source source, u32 look_ahead_ms, std::string name);
  ~StreamingWaveBank() override;

  // Starts the reader.
  void Begin();

  u32 state() const override;
  u32 number() const override;
  std::optional<WaveEntry> wave(u32 index) const override;
  bool Play(u32 index, const std::shared_ptr<audio::SourceVoice>& voice, u32 loop_count) override;
  void Shutdown() override;

 private:
  struct Stream;

  void Run();
  bool Prepare(std::string* error);
  bool ReadAt(u64 offset, std::span<u8> out);
  // Reads a wave's bytes from the file, for its Vorbis decoder.
  VorbisStream::Reader WaveReader(const WaveEntry& wave);
  void Feed(Stream& stream);
  void EndStream(Stream& stream, const std::string& reason);

  const Source source_;
  const u32 look_ahead_ms_;
  const std::string name_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> stop_{false};
  u32 state_ = kWaveBankPreparing;
  // Written by the reader before the bank is prepared, read-only after.
  WaveBankLayout layout_;
  std::vector<u64> frames_;
  std::vector<std::unique_ptr<Stream>> incoming_;  // under mutex_
  std::vector<std::unique_ptr<Stream>> streams_;   // the reader's own
  std::thread thread_;
};

}  // namespace console::cues
