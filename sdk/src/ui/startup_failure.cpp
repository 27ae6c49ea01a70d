#include "sdk/src/ui/startup_failure.h"

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/message_box.h"

namespace zix {

void ReportStartupFailure(std::string_view text) {
  GetLoggerRaw(log::core())->error("{}", text);
  ui::ShowSimpleMessageBox(ui::MessageBoxType::kError, text);
}

}  // namespace zix
