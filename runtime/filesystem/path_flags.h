// The flags that name the program's folders.
#pragma once

#include <string>

#include "runtime/cvar/typed_flag.h"

ZIX_DECLARE_FLAG(std::string, game_data_root);
ZIX_DECLARE_FLAG(std::string, user_data_root);
ZIX_DECLARE_FLAG(std::string, update_data_root);
ZIX_DECLARE_FLAG(std::string, cache_root);
ZIX_DECLARE_FLAG(std::string, metadata_root);
