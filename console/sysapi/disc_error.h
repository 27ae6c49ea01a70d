// The console's unreadable-disc message: shown when the disc cannot be read, after which the title
// ends. The console showed it to the given user; here it names the archive and the step that
// failed, so the log and the message say what went wrong.
#pragma once

#include <string_view>

#include "runtime/base/types.h"

namespace console::sysapi {

// The stop code with which the title ends after the message.
inline constexpr u32 kUnreadableDiscStopCode = 0x000000FA;

// Logs, shows the message (a message box where there is a display) and ends the title through
// the stop-error service. Never returns.
[[noreturn]] void ShowDiscErrorAndExit(u32 userIndex, std::string_view archive, std::string_view step);

}  // namespace console::sysapi
