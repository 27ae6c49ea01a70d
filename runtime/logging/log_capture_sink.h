// Keeps the most recent log records for the log console overlay.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

namespace zix {

struct LogEntry {
  int32_t level = 2;  // spdlog's level; 2 is info
  std::string logger;
  std::string message;  // the formatted line without its trailing line ends
};

class LogCaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr uint64_t kCapacity = 2048;

  // The ring and its counters, guarded by `ring_mutex`. When `count` is kCapacity the oldest entry
  // is the one at `head`. Readers copy what they need while holding the lock.
  std::array<LogEntry, kCapacity> entries;
  uint64_t head = 0;
  uint64_t count = 0;
  uint64_t total = 0;
  std::mutex ring_mutex;

  // A copy of the captured entries, oldest first; takes `ring_mutex`.
  std::vector<LogEntry> Snapshot();

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}
};

}  // namespace zix
