// Bad values in loaded save or catalogue data (a slot number, a column, a count out of range) are
// bounded where they would index and reported here, once per place that meets them, so that a bad
// save does not flood the log frame after frame.
#pragma once

#include <atomic>
#include <utility>

#include "runtime/logging/logging.h"

namespace game {

class SaveDataFaultLog {
 public:
  template <typename... Args>
  void Warn(spdlog::format_string_t<Args...> format, Args&&... args) {
    if (!logged_.exchange(true)) zix::Logger("save").warn(format, std::forward<Args>(args)...);
  }

 private:
  std::atomic<bool> logged_{false};
};

}  // namespace game
