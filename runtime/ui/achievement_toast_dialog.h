// The achievement notification: each unlocked achievement shows for a few seconds in a corner.
// Achievements may be unlocked on any thread; the dialog draws on the UI thread.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "runtime/ui/imgui_dialog.h"

namespace zix {
class Runtime;
}

namespace zix::ui {

class ImmediateDrawer;

class AchievementToastDialog final : public AchievementNotificationDialog {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // How long each achievement shows.
  static constexpr std::chrono::seconds kShowTime{5};

  // `clock` tells the time; empty: the steady clock.
  AchievementToastDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer, Runtime* runtime, Clock clock = {});

  void ShowAchievement(const system::AchievementEvent& event) override;

  // The achievements showing now, oldest first; those shown long enough are dropped.
  std::vector<system::AchievementEvent> Showing();

  void OnDraw(ImGuiIO& io) override;

 private:
  struct Toast {
    system::AchievementEvent event;
    std::chrono::steady_clock::time_point until;
  };

  ImmediateDrawer* immediate_drawer_;
  Runtime* runtime_;
  Clock clock_;
  std::mutex mutex_;
  std::vector<Toast> toasts_;
};

}  // namespace zix::ui
