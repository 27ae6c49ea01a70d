#include "console/sysapi/notify.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/handle_table.h"
#include "runtime/kernel/notification.h"
#include "runtime/memory/guest_memory.h"

namespace console::sysapi {

u32 XNotifyCreateListener(u64 areaMask) {
  return zix::kernel::Handles().Insert(zix::kernel::CreateNotificationListener(static_cast<u32>(areaMask)));
}

u32 XNotifyGetNext(u32 listener, u32 filter, u32 idOut, u32 parameterOut) {
  const auto l = zix::kernel::Handles().LookupAs<zix::kernel::NotificationListener>(listener);
  if (l == nullptr) return 0;
  u32 id = 0;
  u32 parameter = 0;
  if (!l->TakeNext(filter, &id, &parameter)) return 0;
  if (idOut != 0) guest::Store32(idOut, id);
  if (parameterOut != 0) guest::Store32(parameterOut, parameter);
  return 1;
}

u32 XUserGetSigninState(u32 userIndex) {
  return userIndex == 0 ? kSigninStateSignedInLocally : kSigninStateNotSignedIn;
}

GUEST_FUNCTION_AUTO(XNotifyCreateListener);
GUEST_FUNCTION_AUTO(XNotifyGetNext);
GUEST_FUNCTION_AUTO(XUserGetSigninState);

}  // namespace console::sysapi
