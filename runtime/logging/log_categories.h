// The category ids of the runtime's and shell's own categories, registered on first use.
#pragma once

#include <spdlog/logger.h>

#include "runtime/logging/fmt_instantiations.h"
#include "runtime/logging/logging.h"

namespace zix::log {

int core();  // "core": the shell and the runtime
int cpu();   // "cpu": traps and calls of the console code

}  // namespace zix::log

namespace zix {

// The logger of "core", where the shell and the runtime write.
spdlog::logger& CoreLog();

// The loggers of the other categories, one accessor each: every file of a category writes through it.
inline spdlog::logger& AppLog() { return Logger("app"); }
inline spdlog::logger& AudioLog() { return Logger("audio"); }
inline spdlog::logger& CrtLog() { return Logger("crt"); }
inline spdlog::logger& CtrpLog() { return Logger("ctrp"); }
inline spdlog::logger& EntityLog() { return Logger("entity"); }
inline spdlog::logger& FrameworkLog() { return Logger("framework"); }
inline spdlog::logger& GfxLog() { return Logger("gfx"); }
inline spdlog::logger& InputLog() { return Logger("input"); }
inline spdlog::logger& KernelLog() { return Logger("kernel"); }
inline spdlog::logger& RenderLog() { return Logger("render"); }
inline spdlog::logger& ScreensLog() { return Logger("screens"); }
inline spdlog::logger& ServicesLog() { return Logger("services"); }
inline spdlog::logger& SysapiLog() { return Logger("sysapi"); }
inline spdlog::logger& SystemLog() { return Logger("system"); }

}  // namespace zix
