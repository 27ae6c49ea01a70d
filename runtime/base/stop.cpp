#include "runtime/base/stop.h"

#include <atomic>
#include <cstdlib>

#include "runtime/logging/logging.h"

namespace zix {

namespace {
std::atomic<StopTitleHandler> g_handler{nullptr};
}

void StopTitle(std::string_view reason) {
  Logger("cpu").error("Title stopped: {}", reason);
  FlushLogging();
  if (StopTitleHandler handler = g_handler.load()) handler(reason);
  std::_Exit(EXIT_FAILURE);
}

void SetStopTitleHandler(StopTitleHandler handler) { g_handler.store(handler); }

}  // namespace zix
