// The size of the system library's file-system cache, as the title asks for it at start-up.
#pragma once

#include "runtime/base/types.h"

namespace console::sysapi {

inline constexpr u32 kFileCacheElementBytes = 4096;

// Gives the cache ceil(bytes / 4096) elements of 4 KiB. Returns 1.
u32 XSetFileCacheSize(u32 bytes);
// The element count last set; 0 before any call.
u32 FileCacheElementCount();

}  // namespace console::sysapi
