#include "runtime/logging/log_capture_sink.h"

namespace zix {

void LogCaptureSink::sink_it_(const spdlog::details::log_msg& msg) {
  std::string logger(msg.logger_name.data(), msg.logger_name.size());

  spdlog::memory_buf_t formatted;  // 250 characters inline, more on the heap
  formatter_->format(msg, formatted);
  size_t length = formatted.size();
  while (length > 0 && (formatted[length - 1] == '\r' || formatted[length - 1] == '\n')) --length;
  std::string text(formatted.data(), length);

  std::lock_guard lock(ring_mutex);
  LogEntry& entry = entries[head];
  entry.level = static_cast<int32_t>(msg.level);
  entry.logger = std::move(logger);
  entry.message = std::move(text);
  head = (head + 1) % kCapacity;
  if (count < kCapacity) ++count;
  ++total;
}

std::vector<LogEntry> LogCaptureSink::Snapshot() {
  std::lock_guard lock(ring_mutex);
  std::vector<LogEntry> copy;
  copy.reserve(count);
  const uint64_t first = (head + kCapacity - count) % kCapacity;
  for (uint64_t i = 0; i < count; ++i) copy.push_back(entries[(first + i) % kCapacity]);
  return copy;
}

}  // namespace zix
