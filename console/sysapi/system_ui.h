// The console's system interface for saved games, as the stand-in has it: the storage-device
// selector chooses without asking, and the sign-in interface finds user 0 signed in already. Both
// post the system-interface notification (shown, then hidden) as the console does around them.
#pragma once

#include "runtime/base/types.h"

namespace console::sysapi {

// kErrorIoPending; the asynchronous-call record at `overlapped` then completes with 0 and the id of
// the first attached device with at least `requiredBytes` free in `deviceIdOut`, or with
// kErrorCancelled and no id when none has. kErrorInvalidParameter (the record untouched) for a
// record or out word that is not console memory or a user index out of range.
u32 XamShowDeviceSelectorUI(u32 userIndex, u32 contentType, u32 flags, u64 requiredBytes, u32 deviceIdOut,
                            u32 overlapped);
// 0: user 0 is signed in; nothing changes.
u32 XamShowSigninUI(u32 paneCount, u32 flags);

}  // namespace console::sysapi
