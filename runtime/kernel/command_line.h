// The command line the title was launched with, kept by the kernel in console memory where the
// console C runtime reads it at start-up.
#pragma once

#include <string>
#include <string_view>

#include "runtime/base/types.h"

namespace zix::kernel {

// Room for the text and its terminator.
inline constexpr u32 kCommandLineCapacity = 1024;

// Writes `text` (cut to kCommandLineCapacity - 1 bytes) with its terminator.
void SetLoadedCommandLine(std::string_view text);

// The console address of the terminated text.
u32 LoadedCommandLineAddress();

}  // namespace zix::kernel
