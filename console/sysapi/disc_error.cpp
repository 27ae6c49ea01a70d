#include "console/sysapi/disc_error.h"

#include <string>

#include "runtime/kernel/bug_check.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/message_box.h"

namespace console::sysapi {

void ShowDiscErrorAndExit(u32 userIndex, std::string_view archive, std::string_view step) {
  const std::string text = "The disc is unreadable: " + std::string(step) + " of \"" + std::string(archive) +
                           "\" failed. The game will now close.";
  zix::KernelLog().error("Unreadable disc (user {}): {} of \"{}\" failed", userIndex, step, archive);
  zix::ui::ShowSimpleMessageBox(zix::ui::MessageBoxType::kError, text);
  zix::kernel::KeBugCheck(kUnreadableDiscStopCode);
}

}  // namespace console::sysapi
