#include "runtime/kernel/notification.h"

#include <algorithm>
#include <vector>

namespace zix::kernel {

namespace {

std::mutex listenersMutex;
std::vector<std::weak_ptr<NotificationListener>>& Listeners() {
  static auto* listeners = new std::vector<std::weak_ptr<NotificationListener>>();
  return *listeners;
}

}  // namespace

u32 NotificationArea(u32) { return kNotifyAreaSystem; }

NotificationListener::NotificationListener(u32 area_mask)
    : KernelObject(Type::kNotificationListener, "notification listener"), area_mask_(area_mask) {}

void NotificationListener::Push(u32 id, u32 parameter) {
  std::lock_guard lock(mutex_);
  queue_.push_back({id, parameter});
}

bool NotificationListener::TakeNext(u32 filter, u32* id, u32* parameter) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(queue_.begin(), queue_.end(),
                               [filter](const Entry& e) { return filter == 0 || e.id == filter; });
  if (it == queue_.end()) return false;
  *id = it->id;
  *parameter = it->parameter;
  queue_.erase(it);
  return true;
}

size_t NotificationListener::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

std::shared_ptr<NotificationListener> CreateNotificationListener(u32 area_mask) {
  auto listener = std::make_shared<NotificationListener>(area_mask);
  std::lock_guard lock(listenersMutex);
  auto& listeners = Listeners();
  std::erase_if(listeners, [](const std::weak_ptr<NotificationListener>& l) { return l.expired(); });
  listeners.push_back(listener);
  return listener;
}

void PostNotification(u32 id, u32 parameter) {
  std::vector<std::shared_ptr<NotificationListener>> live;
  {
    std::lock_guard lock(listenersMutex);
    for (const auto& weak : Listeners()) {
      if (auto l = weak.lock()) live.push_back(std::move(l));
    }
  }
  for (const auto& l : live) {
    if ((l->area_mask() & NotificationArea(id)) != 0) l->Push(id, parameter);
  }
}

}  // namespace zix::kernel
