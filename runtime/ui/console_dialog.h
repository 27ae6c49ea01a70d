// The log console: the records kept by the log capture sink, newest last, filtered by level.
#pragma once

#include <memory>
#include <vector>

#include "runtime/logging/log_capture_sink.h"
#include "runtime/ui/imgui_dialog.h"

namespace zix::ui {

class ConsoleDialog final : public ImGuiDialog {
 public:
  // `sink` may be null: the console is then empty.
  ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink);

  // Records below `level` (spdlog's levels, 0 trace to 5 critical) are hidden; all show at first.
  int min_level() const { return min_level_; }
  void set_min_level(int level) { min_level_ = level; }

  // The records shown now, oldest first.
  std::vector<LogEntry> VisibleEntries() const;

  void OnDraw(ImGuiIO& io) override;

 private:
  std::shared_ptr<LogCaptureSink> sink_;
  int min_level_ = 0;
  uint64_t shown_total_ = 0;  // scroll to the newest record when more arrived
};

}  // namespace zix::ui
