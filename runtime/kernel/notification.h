// System notifications: the system posts {id, parameter} pairs, and every listener whose area mask
// covers the notification's area keeps its own queue of them, oldest first. The shell posts the
// system-interface notification when an overlay that takes input opens (parameter 1) or closes (0).
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "runtime/base/types.h"
#include "runtime/kernel/kernel_object.h"

namespace zix::kernel {

// The system area and its system-interface notification.
inline constexpr u32 kNotifyAreaSystem = 1;
inline constexpr u32 kNotifySystemUi = 9;

// The area of a notification id: the system area for every id the stand-in posts.
u32 NotificationArea(u32 id);

class NotificationListener : public KernelObject {
 public:
  explicit NotificationListener(u32 area_mask);

  u32 area_mask() const { return area_mask_; }
  void Push(u32 id, u32 parameter);
  // Takes the oldest notification whose id is `filter` (any id for filter 0); others stay queued.
  bool TakeNext(u32 filter, u32* id, u32* parameter);
  size_t pending() const;

 private:
  struct Entry {
    u32 id;
    u32 parameter;
  };
  const u32 area_mask_;
  mutable std::mutex mutex_;
  std::deque<Entry> queue_;
};

// A new listener for the areas of `area_mask`, known to PostNotification from now on.
std::shared_ptr<NotificationListener> CreateNotificationListener(u32 area_mask);
// Queues the notification for every live listener whose mask covers its area.
void PostNotification(u32 id, u32 parameter);

}  // namespace zix::kernel
