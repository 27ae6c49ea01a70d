#include "console/sysapi/system_ui.h"

#include "console/sysapi/async_call.h"
#include "console/sysapi/error_codes.h"
#include "console/sysapi/notify.h"
#include "console/sysapi/storage_devices.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/console_range.h"
#include "runtime/kernel/notification.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace console::sysapi {

namespace {

constexpr u32 kSystemUiShown = 1;
constexpr u32 kSystemUiHidden = 0;

}  // namespace

u32 XamShowDeviceSelectorUI(u32 userIndex, u32 /*contentType*/, u32 /*flags*/, u64 requiredBytes, u32 deviceIdOut,
                            u32 overlapped) {
  if (userIndex >= kUserCount || !zix::kernel::IsAccessibleRange(deviceIdOut, 4) || !StartOverlapped(overlapped)) {
    return kErrorInvalidParameter;
  }
  zix::kernel::PostNotification(zix::kernel::kNotifySystemUi, kSystemUiShown);
  u32 chosen = 0;
  for (const StorageDevice& device : AttachedStorageDevices()) {
    const std::optional<DeviceSpace> space = StorageDeviceSpace(device);
    if (space && space->free >= requiredBytes) {
      chosen = device.id;
      break;
    }
  }
  if (chosen != 0) {
    guest::Store32(deviceIdOut, chosen);
    zix::KernelLog().info("Device selector: device {} has the {} bytes asked for", chosen, requiredBytes);
  } else {
    zix::KernelLog().warn("Device selector: no device has {} bytes free", requiredBytes);
  }
  zix::kernel::PostNotification(zix::kernel::kNotifySystemUi, kSystemUiHidden);
  CompleteOverlapped(overlapped, chosen != 0 ? kErrorSuccess : kErrorCancelled, 0);
  return kErrorIoPending;
}

u32 XamShowSigninUI(u32 /*paneCount*/, u32 /*flags*/) {
  zix::kernel::PostNotification(zix::kernel::kNotifySystemUi, kSystemUiShown);
  zix::kernel::PostNotification(zix::kernel::kNotifySystemUi, kSystemUiHidden);
  return kErrorSuccess;
}

GUEST_FUNCTION_AUTO(XamShowDeviceSelectorUI);
GUEST_FUNCTION_AUTO(XamShowSigninUI);

}  // namespace console::sysapi
