#include "runtime/logging/logging.h"

#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace zix {

namespace {

struct LogState {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks;
  std::vector<std::shared_ptr<spdlog::logger>> loggers;
  std::vector<std::string> names;

  LogState() : sinks(std::make_shared<spdlog::sinks::dist_sink_mt>()) {
    sinks->add_sink(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  }
};

// Never destroyed: threads and static destructors may still log during process exit.
LogState& State() {
  static auto* state = new LogState();
  return *state;
}

}  // namespace

int RegisterLogCategory(std::string_view name) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  for (size_t i = 0; i < s.names.size(); ++i) {
    if (s.names[i] == name) return static_cast<int>(i);
  }
  auto logger = std::make_shared<spdlog::logger>(std::string(name), s.sinks);
  logger->set_level(spdlog::level::info);
  s.loggers.push_back(std::move(logger));
  s.names.emplace_back(name);
  return static_cast<int>(s.names.size() - 1);
}

spdlog::logger* GetLoggerRaw(int id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (id < 0 || static_cast<size_t>(id) >= s.loggers.size()) return nullptr;
  return s.loggers[static_cast<size_t>(id)].get();
}

spdlog::logger& Logger(std::string_view category) { return *GetLoggerRaw(RegisterLogCategory(category)); }

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) { State().sinks->add_sink(std::move(sink)); }

void FlushLogging() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  for (auto& logger : s.loggers) logger->flush();
}

}  // namespace zix
