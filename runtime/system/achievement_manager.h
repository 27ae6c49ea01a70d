// The kernel's achievements: who is told when one is unlocked.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zix::system {

// One achievement unlocked by the running title.
struct AchievementEvent {
  uint32_t id = 0;
  std::string name;
  std::string description;
};

class AchievementManager {
 public:
  using NotificationCallback = std::function<void(const AchievementEvent&)>;

  virtual ~AchievementManager() = default;

  // The id to unregister it with; never 0.
  virtual uint64_t RegisterNotificationCallback(NotificationCallback callback);
  virtual void UnregisterCallback(uint64_t id);

  // Records the achievement as unlocked (once per id) and tells every callback.
  void Notify(const AchievementEvent& event);

  // The achievements unlocked so far, in the order they were unlocked. Any thread.
  std::vector<AchievementEvent> UnlockedAchievements() const;

 private:
  mutable std::mutex mutex_;
  std::vector<AchievementEvent> unlocked_;
  uint64_t next_id_ = 1;
  std::map<uint64_t, NotificationCallback> callbacks_;
};

}  // namespace zix::system
