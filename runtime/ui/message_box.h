// A simple modal message for the user, for failures that a log line alone would hide.
#pragma once

#include <functional>
#include <string_view>

namespace zix::ui {

enum class MessageBoxType : int {
  kInformation = 0,
  kWarning = 1,
  kError = 2,
};

// Shows `text` and waits until the user closes it. Without a display to show it on (no video
// driver, or SDL's dummy or offscreen driver, as in tests and headless runs) nothing is shown and
// the result is false; the caller has logged the text anyway.
bool ShowSimpleMessageBox(MessageBoxType type, std::string_view text);

// While a sink is set (tests), every message goes to it instead of the display and counts as
// shown. An empty function removes it.
using MessageBoxSink = std::function<void(MessageBoxType type, std::string_view text)>;
void SetMessageBoxSink(MessageBoxSink sink);

}  // namespace zix::ui
