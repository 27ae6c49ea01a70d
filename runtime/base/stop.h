// Ending the title on a fatal condition of the console code.
#pragma once

#include <string_view>

namespace zix {

// Logs `reason` at error level in the "cpu" category and ends the title. Never returns.
[[noreturn]] void StopTitle(std::string_view reason);

// The kernel installs how a title is ended; the handler must not return. Without one, the process
// exits with status 1 after the log is flushed.
using StopTitleHandler = void (*)(std::string_view reason);
void SetStopTitleHandler(StopTitleHandler handler);

}  // namespace zix
