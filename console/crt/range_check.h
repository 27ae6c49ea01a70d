// The range check every C runtime routine makes before touching console memory.
#pragma once

#include <string_view>

#include "runtime/base/types.h"

namespace console::crt {

// True when [address, address + size) lies inside the 4 GiB console space. Otherwise logs the
// routine and the range (category "crt") and returns false: the routine then touches nothing.
bool CheckRange(std::string_view routine, u32 address, u64 size);

// Bytes from `address` to the end of the console space: the most any scan may cover.
inline u64 BytesToEnd(u32 address) { return 0x1'0000'0000ull - address; }

}  // namespace console::crt
