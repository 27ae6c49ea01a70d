// The record of the system services' asynchronous calls (the selector, the message box, ...): the
// call answers 997 (kErrorIoPending) and writes the record's result word when it is done; the
// caller polls that word or asks XGetOverlappedResult, which can wait for it.
#pragma once

#include "console/sysapi/error_codes.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace console::sysapi {

struct XOverlapped {
  /*0x00*/ be<u32> result;             // 997 while the call goes on, then its error code
  /*0x04*/ be<u32> length;             // what the call gives besides (its result value)
  /*0x08*/ be<u32> context;
  /*0x0C*/ be<u32> event;              // signalled when the call is done, when not 0
  /*0x10*/ be<u32> completionRoutine;  // not used by the stand-in's calls
  /*0x14*/ be<u32> completionContext;
  /*0x18*/ be<u32> extendedError;
};
GUEST_OFFSET(XOverlapped, event, 0x0C);
GUEST_SIZE(XOverlapped, 28);

// Marks the record at `overlapped` as pending. False when it is not writable console memory.
bool StartOverlapped(u32 overlapped);
// Finishes the call: `length`, then the result word (last, so that a poller that sees the result
// sees the rest), and the event.
void CompleteOverlapped(u32 overlapped, u32 result, u32 length);

// The call's result (0 on success) and its length word (to `lengthOut` when not 0). While it is
// pending: kErrorIoPending, or with `wait` non-zero a wait until it is done. kErrorInvalidParameter
// for a record that is not console memory.
u32 XGetOverlappedResult(u32 overlapped, u32 lengthOut, u32 wait);

}  // namespace console::sysapi
