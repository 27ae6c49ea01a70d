#include "runtime/system/achievement_manager.h"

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
    for (const auto& [id, callback] : callbacks_) callbacks.push_back(callback);
  }
  for (const auto& callback : callbacks) callback(event);
}

}  // namespace zix::system
