#include "runtime/system/achievement_manager.h"

#include <algorithm>
#include <vector>

namespace zix::system {

uint64_t AchievementManager::RegisterNotificationCallback(NotificationCallback callback) {
  std::lock_guard lock(mutex_);
  const uint64_t id = next_id_++;
  callbacks_.emplace(id, std::move(callback));
  return id;
}

void AchievementManager::UnregisterCallback(uint64_t id) {
  std::lock_guard lock(mutex_);
  callbacks_.erase(id);
}

void AchievementManager::Notify(const AchievementEvent& event) {
  std::vector<NotificationCallback> callbacks;
  {
    std::lock_guard lock(mutex_);
    const bool known = std::any_of(unlocked_.begin(), unlocked_.end(),
                                   [&event](const AchievementEvent& e) { return e.id == event.id; });
    if (!known) unlocked_.push_back(event);
    for (const auto& [id, callback] : callbacks_) callbacks.push_back(callback);
  }
  for (const auto& callback : callbacks) callback(event);
}

std::vector<AchievementEvent> AchievementManager::UnlockedAchievements() const {
  std::lock_guard lock(mutex_);
  return unlocked_;
}

}  // namespace zix::system
