#include "runtime/system/xobject.h"

#include "runtime/kernel/dispatcher.h"
#include "runtime/kernel/kernel_object.h"

namespace zix::system {

XObject::XObject(std::shared_ptr<kernel::WaitableObject> object) : object_(std::move(object)) {}

XObject::~XObject() = default;

void XObject::Retain() { references_.fetch_add(1, std::memory_order_relaxed); }

void XObject::Release() {
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

u32 XObject::Wait(u32 /*wait_reason*/, u32 /*processor_mode*/, u32 alertable, const s64* timeout) {
  u32 timeout_ms = kernel::kInfiniteTimeout;
  if (timeout != nullptr) {
    // 100-ns units; a non-negative (absolute) time is not waited for.
    const s64 ticks = *timeout < 0 ? -*timeout : 0;
    const s64 ms = (ticks + 9999) / 10000;
    timeout_ms = ms >= kernel::kInfiniteTimeout ? kernel::kInfiniteTimeout - 1 : static_cast<u32>(ms);
  }
  const std::shared_ptr<kernel::WaitableObject> objects[] = {object_};
  return kernel::WaitForObjects(objects, false, timeout_ms, alertable != 0);
}

}  // namespace zix::system
