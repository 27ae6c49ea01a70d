// Records the log lines written while it lives, for tests that check what was logged; and sets a
// category's level for as long as a test needs it. Header-only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/logging/log_capture_sink.h"
#include "runtime/logging/logging.h"

namespace testing_support {

class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<zix::LogCaptureSink>()) {
    sink_->set_pattern("%v");  // the message alone
    zix::AddSink(sink_);
  }
  ~LogCapture() { zix::RemoveSink(sink_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Oldest first.
  std::vector<zix::LogEntry> Entries() const { return sink_->Snapshot(); }

  // The messages of one category, oldest first.
  std::vector<std::string> Messages(std::string_view category) const {
    std::vector<std::string> messages;
    for (const zix::LogEntry& entry : Entries()) {
      if (entry.logger == category) messages.push_back(entry.message);
    }
    return messages;
  }

  bool Has(spdlog::level::level_enum level, std::string_view category, std::string_view message) const {
    for (const zix::LogEntry& entry : Entries()) {
      if (entry.level == level && entry.logger == category && entry.message == message) return true;
    }
    return false;
  }

 private:
  std::shared_ptr<zix::LogCaptureSink> sink_;
};

// A category's level while it lives; the level it had comes back when it ends.
class ScopedLogLevel {
 public:
  ScopedLogLevel(std::string category, spdlog::level::level_enum level)
      : category_(std::move(category)), previous_(zix::Logger(category_).level()) {
    zix::Logger(category_).set_level(level);
  }
  ~ScopedLogLevel() { zix::Logger(category_).set_level(previous_); }
  ScopedLogLevel(const ScopedLogLevel&) = delete;
  ScopedLogLevel& operator=(const ScopedLogLevel&) = delete;

 private:
  std::string category_;
  spdlog::level::level_enum previous_;
};

}  // namespace testing_support
