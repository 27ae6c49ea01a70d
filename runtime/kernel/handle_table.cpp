#include "runtime/kernel/handle_table.h"

namespace zix::kernel {

u32 HandleTable::Insert(std::shared_ptr<KernelObject> object) {
  if (object == nullptr) return 0;
  std::lock_guard lock(mutex_);
  // The range holds far more handles than can be open at once, so a free value is always found.
  while (objects_.contains(next_)) Advance();
  const u32 handle = next_;
  Advance();
  objects_.emplace(handle, std::move(object));
  return handle;
}

void HandleTable::Advance() { next_ = next_ >= kLastHandle ? kFirstHandle : next_ + kHandleStep; }

std::shared_ptr<KernelObject> HandleTable::Lookup(u32 handle) const {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(handle);
  return it == objects_.end() ? nullptr : it->second;
}

bool HandleTable::Close(u32 handle) {
  std::shared_ptr<KernelObject> object;  // released after the table's lock
  std::lock_guard lock(mutex_);
  auto it = objects_.find(handle);
  if (it == objects_.end()) return false;
  object = std::move(it->second);
  objects_.erase(it);
  return true;
}

size_t HandleTable::open_count() const {
  std::lock_guard lock(mutex_);
  return objects_.size();
}

HandleTable& Handles() {
  // Never destroyed: objects may be closed from threads still running during process exit.
  static auto* table = new HandleTable();
  return *table;
}

}  // namespace zix::kernel
