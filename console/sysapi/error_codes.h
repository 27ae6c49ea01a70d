// The console system API's error codes, as its calls return them and completion routines receive
// them. One list, so that every call's header can offer the codes it answers with.
#pragma once

#include "runtime/base/types.h"

namespace console::sysapi {

inline constexpr u32 kErrorSuccess = 0;
inline constexpr u32 kErrorAccessDenied = 0x00000005;
inline constexpr u32 kErrorWriteFault = 0x0000001D;
// A read started at or past the end of the file.
inline constexpr u32 kErrorHandleEof = 38;
inline constexpr u32 kErrorInvalidParameter = 0x00000057;
inline constexpr u32 kErrorNotFound = 0x00000490;
// An asynchronous call was started; its overlapped record tells when it completes.
inline constexpr u32 kErrorIoPending = 997;
inline constexpr u32 kErrorDeviceNotConnected = 1167;
// No keystroke is waiting.
inline constexpr u32 kErrorEmpty = 4306;

}  // namespace console::sysapi
