#include "runtime/logging/logging_flags.h"

ZIX_DEFINE_FLAG(std::string, log_file, "", "Logging",
                "Log file to write; empty: a new file per run in the folder 'logs' beside the executable");
ZIX_DEFINE_FLAG(std::string, log_level, "info", "Logging",
                "Log level of every category: trace, debug, info, warn, error, critical or off");
ZIX_DEFINE_FLAG(bool, log_verbose, false, "Logging", "Log at level trace where the level is 'info'");
