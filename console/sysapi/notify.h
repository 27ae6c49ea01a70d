// The console's system notifications and users, as the stand-in has them: listeners over the
// queue the shell fills (runtime/kernel/notification.h), and one signed-in user, user 0.
#pragma once

#include "runtime/base/types.h"

namespace console::sysapi {

inline constexpr u32 kUserCount = 4;
inline constexpr u32 kSigninStateNotSignedIn = 0;
inline constexpr u32 kSigninStateSignedInLocally = 1;

// A listener handle for the areas of `areaMask`, or 0.
u32 XNotifyCreateListener(u64 areaMask);
// Takes the oldest notification of id `filter` (any id for 0) queued to the listener; writes its
// id and parameter to the out words. 1 when one was taken, else 0 (a bad handle included).
u32 XNotifyGetNext(u32 listener, u32 filter, u32 idOut, u32 parameterOut);
// User 0 is signed in; the others are not.
u32 XUserGetSigninState(u32 userIndex);

}  // namespace console::sysapi
