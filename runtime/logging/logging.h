// The runtime's logging: spdlog loggers, one per category ("core", "cpu", and one per game area),
// all writing to one shared set of sinks.
#pragma once

#include <memory>
#include <string_view>

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

namespace zix {

// Registers a category (or finds it) and gives its id. Ids start at 0 and never change.
int RegisterLogCategory(std::string_view name);

// The logger of a category id, or null for an id that was never handed out.
spdlog::logger* GetLoggerRaw(int id);

// The logger of a category, registering the category on first use.
spdlog::logger& Logger(std::string_view category);

// Adds a sink that every category's logger writes to, from now on.
void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);

void FlushLogging();

}  // namespace zix
