// The kernel's one handle table: u32 handles naming reference-counted kernel objects. Handle
// values are handed out in turn and come round again only after some 33 million handles, so a
// stale handle fails instead of naming a newer object.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "runtime/base/types.h"
#include "runtime/kernel/kernel_object.h"

namespace zix::kernel {

class HandleTable {
 public:
  // A new handle for `object`; 0 for a null object.
  u32 Insert(std::shared_ptr<KernelObject> object);

  // The object a handle names, or null for a handle that is not open.
  std::shared_ptr<KernelObject> Lookup(u32 handle) const;

  // The object if it is a T, else null.
  template <typename T>
  std::shared_ptr<T> LookupAs(u32 handle) const {
    return std::dynamic_pointer_cast<T>(Lookup(handle));
  }

  // Closes a handle: the table lets go of its reference (the object lives on while others hold
  // it; closing a thread's handle does not stop the thread). False for a handle that is not open.
  bool Close(u32 handle);

  size_t open_count() const;

 private:
  // Handles are multiples of 4 in this range, as the console's were; never 0 or 0xFFFFFFFF.
  static constexpr u32 kFirstHandle = 0xF800'0004;
  static constexpr u32 kLastHandle = 0xFFFF'FFF8;
  static constexpr u32 kHandleStep = 4;

  void Advance();

  mutable std::mutex mutex_;
  std::unordered_map<u32, std::shared_ptr<KernelObject>> objects_;
  u32 next_ = kFirstHandle;
};

HandleTable& Handles();

}  // namespace zix::kernel
