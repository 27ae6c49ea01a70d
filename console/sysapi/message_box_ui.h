// The console's system message box. The stand-in shows nothing: it logs the box's title and text
// and answers at once as if the first button had been pressed (result 0, the overlapped record
// completed). Tests install a hook that answers in their place (5: the box cannot be shown now).
#pragma once

#include <functional>

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace console::sysapi {

// The 28-byte overlapped record of an asynchronous call; its first word is kErrorIoPending while
// the call runs.
struct XOverlapped {
  be<u32> internalLow;
  be<u32> internalHigh;
  be<u32> internalContext;
  be<u32> event;
  be<u32> completionRoutine;
  be<u32> completionContext;
  be<u32> extendedError;
};
GUEST_SIZE(XOverlapped, 28);

// The message box's flags: its icon.
inline constexpr u32 kMessageBoxIconAlert = 3;

// Shows a box for `user` with UTF-16 `title` and `text` and `buttonCount` button texts (an array
// of text addresses at `buttons`). Answers kErrorIoPending once the box is up, or another code
// when it cannot be shown; the pressed button's index goes to `result`.
u32 XamShowMessageBoxUI(u32 user, u32 title, u32 text, u32 buttonCount, u32 buttons, u32 focusButton, u32 flags,
                        u32 result, u32 overlapped);

// Replaces the stand-in's answer while set (null: the stand-in's own); tests put it back.
using MessageBoxUiHook = std::function<u32(u32 user, u32 result, u32 overlapped)>;
void SetMessageBoxUiHook(MessageBoxUiHook hook);

}  // namespace console::sysapi
