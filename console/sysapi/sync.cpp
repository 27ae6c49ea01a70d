#include "console/sysapi/sync.h"

#include <memory>
#include <vector>

#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/console_range.h"
#include "runtime/kernel/dispatcher.h"
#include "runtime/kernel/event.h"
#include "runtime/kernel/handle_table.h"
#include "runtime/kernel/semaphore.h"
#include "runtime/kernel/status.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace console::sysapi {

namespace {

namespace kernel = zix::kernel;

u32 ToWaitResult(u32 status) {
  if (status < kernel::kMaxWaitObjects || status == kernel::kStatusTimeout || status == kernel::kStatusUserApc) {
    return status;
  }
  return kWaitFailed;
}

u32 WaitForHandles(const std::vector<u32>& handles, bool wait_all, u32 timeout_ms, bool alertable,
                   const char* operation) {
  std::vector<std::shared_ptr<kernel::WaitableObject>> objects;
  for (u32 handle : handles) {
    auto object = kernel::Handles().LookupAs<kernel::WaitableObject>(handle);
    if (object == nullptr) {
      zix::KernelLog().error("{}: {:08X} is not a handle that can be waited on", operation, handle);
      return kWaitFailed;
    }
    objects.push_back(std::move(object));
  }
  const u32 status = kernel::WaitForObjects(objects, wait_all, timeout_ms, alertable);
  if (kernel::IsFailure(status)) zix::KernelLog().error("{}: the wait failed with {:08X}", operation, status);
  return ToWaitResult(status);
}

// SetEvent and ResetEvent: 1, or 0 for a handle that is not an event.
u32 ChangeEvent(u32 handle, bool set) {
  auto event = kernel::Handles().LookupAs<kernel::Event>(handle);
  if (event == nullptr) {
    zix::KernelLog().error("{}: {:08X} is not an event", set ? "SetEvent" : "ResetEvent", handle);
    return 0;
  }
  if (set) {
    event->Set();
  } else {
    event->Reset();
  }
  return 1;
}

}  // namespace

u32 CreateEvent(u32 security, u32 manual_reset, u32 initial_state, u32 name) {
  (void)security;
  auto event = std::make_shared<kernel::Event>(manual_reset != 0, initial_state != 0, kernel::ReadObjectName(name));
  return kernel::Handles().Insert(std::move(event));
}
GUEST_FUNCTION_AUTO(CreateEvent);

u32 SetEvent(u32 handle) { return ChangeEvent(handle, true); }
GUEST_FUNCTION_AUTO(SetEvent);

u32 ResetEvent(u32 handle) { return ChangeEvent(handle, false); }
GUEST_FUNCTION_AUTO(ResetEvent);

u32 CreateSemaphore(u32 security, s32 initial, s32 maximum, u32 name) {
  (void)security;
  if (!kernel::Semaphore::IsValidSemaphore(initial, maximum)) {
    zix::KernelLog().error("CreateSemaphore: counts {} of at most {} are not valid", initial, maximum);
    return 0;
  }
  return kernel::Handles().Insert(std::make_shared<kernel::Semaphore>(initial, maximum, kernel::ReadObjectName(name)));
}
GUEST_FUNCTION_AUTO(CreateSemaphore);

u32 ReleaseSemaphore(u32 handle, s32 count, u32 previous_out) {
  auto semaphore = kernel::Handles().LookupAs<kernel::Semaphore>(handle);
  if (semaphore == nullptr) {
    zix::KernelLog().error("ReleaseSemaphore: {:08X} is not a semaphore", handle);
    return 0;
  }
  if (previous_out != 0 && !kernel::IsAccessibleRange(previous_out, 4)) {
    zix::KernelLog().error("ReleaseSemaphore: cannot write the previous count to {:08X}", previous_out);
    return 0;
  }
  s32 previous = 0;
  const u32 status = semaphore->Release(count, &previous);
  if (kernel::IsFailure(status)) {
    zix::KernelLog().error("ReleaseSemaphore: releasing {} on {:08X} failed with {:08X}", count, handle, status);
    return 0;
  }
  if (previous_out != 0) guest::Store32(previous_out, static_cast<u32>(previous));
  return 1;
}
GUEST_FUNCTION_AUTO(ReleaseSemaphore);

u32 WaitForSingleObjectEx(u32 handle, u32 timeout_ms, u32 alertable) {
  return WaitForHandles({handle}, false, timeout_ms, alertable != 0, "WaitForSingleObject");
}
GUEST_FUNCTION_AUTO(WaitForSingleObjectEx);

u32 WaitForSingleObject(u32 handle, u32 timeout_ms) { return WaitForSingleObjectEx(handle, timeout_ms, 0); }
GUEST_FUNCTION_AUTO(WaitForSingleObject);

u32 WaitForMultipleObjectsEx(u32 count, u32 handles_address, u32 wait_all, u32 timeout_ms, u32 alertable) {
  if (count == 0 || count > kernel::kMaxWaitObjects || !kernel::IsAccessibleRange(handles_address, 4ull * count)) {
    zix::KernelLog().error("WaitForMultipleObjects: {} handles at {:08X} cannot be waited on", count, handles_address);
    return kWaitFailed;
  }
  std::vector<u32> handles(count);
  for (u32 i = 0; i < count; ++i) handles[i] = guest::Load32(handles_address + 4 * i);
  return WaitForHandles(handles, wait_all != 0, timeout_ms, alertable != 0, "WaitForMultipleObjects");
}
GUEST_FUNCTION_AUTO(WaitForMultipleObjectsEx);

u32 WaitForMultipleObjects(u32 count, u32 handles_address, u32 wait_all, u32 timeout_ms) {
  return WaitForMultipleObjectsEx(count, handles_address, wait_all, timeout_ms, 0);
}
GUEST_FUNCTION_AUTO(WaitForMultipleObjects);

u32 CloseHandle(u32 handle) {
  if (kernel::Handles().Close(handle)) return 1;
  zix::KernelLog().error("CloseHandle: {:08X} is not an open handle", handle);
  return 0;
}
GUEST_FUNCTION_AUTO(CloseHandle);

}  // namespace console::sysapi
