#include "runtime/logging/log_categories.h"

#include "runtime/logging/logging.h"

namespace zix::log {

int core() {
  static const int id = RegisterLogCategory("core");
  return id;
}

int cpu() {
  static const int id = RegisterLogCategory("cpu");
  return id;
}

}  // namespace zix::log

namespace zix {

spdlog::logger& CoreLog() { return *GetLoggerRaw(log::core()); }

}  // namespace zix
