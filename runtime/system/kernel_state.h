// The stand-in kernel's state as the shell sees it: the loaded executable, the running title and
// its achievements.
#pragma once

#include <memory>
#include <mutex>

#include "runtime/base/types.h"
#include "runtime/system/achievement_manager.h"
#include "runtime/system/xex_module.h"

namespace zix::system {

class KernelState {
 public:
  // The runtime's kernel state, with an achievement manager of its own.
  KernelState();
  KernelState(const KernelState&) = delete;
  KernelState& operator=(const KernelState&) = delete;
  virtual ~KernelState();

  // Ends the running title: its console threads stop running console code and are joined (a
  // console thread that calls this is left to return by itself).
  virtual void TerminateTitle();
  // Asks the running title to exit by itself: its frame loop ends and its threads are joined.
  virtual void RequestTitleExit();

  AchievementManager* achievement_manager() { return achievement_manager_; }

  // The loaded executable, or null before one was loaded.
  XexModule* GetExecutableModule();
  void SetExecutableModule(std::unique_ptr<XexModule> module);

  // The loaded executable's title id; 0 without one.
  u32 title_id();

 protected:
  // A kernel state whose achievements another object owns (tests).
  explicit KernelState(AchievementManager* achievements) : achievement_manager_(achievements) {}

 private:
  std::unique_ptr<AchievementManager> owned_achievements_;
  AchievementManager* achievement_manager_;
  std::mutex mutex_;
  std::unique_ptr<XexModule> executable_module_;
};

}  // namespace zix::system
