#include "console/sysapi/message_box_ui.h"

#include <mutex>
#include <string>
#include <utility>

#include "console/crt/utf.h"
#include "console/sysapi/error_codes.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace console::sysapi {

namespace {

// Texts of the box are at most this long.
constexpr u32 kMessageBoxTextLimit = 1024;

std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}
MessageBoxUiHook& Hook() {
  static MessageBoxUiHook hook;
  return hook;
}

std::string BoxText(u32 address) {
  if (address == 0) return {};
  std::u16string text;
  for (u32 i = 0; i < kMessageBoxTextLimit; ++i) {
    const u16 c = guest::Load16(address + 2 * i);
    if (c == 0) break;
    text.push_back(static_cast<char16_t>(c));
  }
  return crt::Utf16ToUtf8(text, false).value_or("?");
}

}  // namespace

u32 XamShowMessageBoxUI(u32 user, u32 title, u32 text, u32 buttonCount, u32 buttons, u32, u32, u32 result,
                        u32 overlapped) {
  MessageBoxUiHook hook;
  {
    std::lock_guard lock(HookMutex());
    hook = Hook();
  }
  if (hook) return hook(user, result, overlapped);
  const std::string first = buttonCount > 0 && buttons != 0 ? BoxText(guest::Load32(buttons)) : std::string();
  zix::SysapiLog().info("Message box for user {}: \"{}\": \"{}\"; answered with its first button \"{}\"", user,
                        BoxText(title), BoxText(text), first);
  if (result != 0) guest::Store32(result, 0);
  if (overlapped != 0) {
    guest::Store32(overlapped, kErrorSuccess);
    guest::Store32(overlapped + 4, 0);
  }
  return kErrorIoPending;
}

void SetMessageBoxUiHook(MessageBoxUiHook hook) {
  std::lock_guard lock(HookMutex());
  Hook() = std::move(hook);
}

}  // namespace console::sysapi
