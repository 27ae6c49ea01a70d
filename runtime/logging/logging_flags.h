// The flags that configure logging.
#pragma once

#include <string>

#include "runtime/cvar/typed_flag.h"

ZIX_DECLARE_FLAG(std::string, log_file);
ZIX_DECLARE_FLAG(std::string, log_level);
ZIX_DECLARE_FLAG(bool, log_verbose);
