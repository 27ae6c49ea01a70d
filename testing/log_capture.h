// Records the log lines written while it lives, for tests that check what was logged. Header-only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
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

}  // namespace testing_support
