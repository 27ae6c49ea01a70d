// Questions and actions on the asynchronous archive read that an IoRequestHandle names. A handle
// names a request while a record of the request queue carries its key and serial and is in use
// (neither Free nor Cached); a handle that names none gives 0 from every operation.
//
// The answers are advisory: the request machine may move the request on as soon as they are given.
// The state is read under the queue's lock together with the look-up, so a record that has been
// handed to another request is never read as the old one.
#pragma once

#include "runtime/base/types.h"

namespace game {

// The state of the request the handle names, or -1 when it names none.
s32 GetIoRequestStateByHandle(u32 handle);

// Ends the request, waiting (1 ms sleeps) while it is being delivered; returns at once when the
// handle names no request. Never called inside that request's own delivery, which it would wait
// for forever.
void WaitAndEndIoRequest(u32 handle);
// Asks for the request to be cancelled: 0 while it is being delivered (and for no request), else 1.
u32 CancelIoRequestByHandle(u32 handle);
// 1 after releasing a Cancelled request, else 0 (nothing changes).
u32 EndIoRequestInState16(u32 handle);
u32 IsIoRequestInStates1To5(u32 handle);
u32 IsIoRequestInState6(u32 handle);
u32 IsIoRequestInState9(u32 handle);

}  // namespace game
