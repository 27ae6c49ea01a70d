// The stand-in kernel's state as the shell sees it: the running title and its achievements.
#pragma once

#include "runtime/system/achievement_manager.h"

namespace zix::system {

class KernelState {
 public:
  KernelState(const KernelState&) = delete;
  KernelState& operator=(const KernelState&) = delete;
  virtual ~KernelState() = default;

  // Ends the running title: its console threads stop running console code.
  virtual void TerminateTitle() = 0;

  AchievementManager* achievement_manager() { return achievement_manager_; }

 protected:
  explicit KernelState(AchievementManager* achievements) : achievement_manager_(achievements) {}

 private:
  AchievementManager* achievement_manager_;
};

}  // namespace zix::system
