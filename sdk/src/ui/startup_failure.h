// A start-up failure the user must see: logged at error level in the "core" category and shown
// in a simple message box.
#pragma once

#include <string_view>

namespace zix {

void ReportStartupFailure(std::string_view text);

}  // namespace zix
