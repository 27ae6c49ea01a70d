// The console system API's error codes, as its calls return them and completion routines receive
// them. One list, so that every call's header can offer the codes it answers with.
#pragma once

#include "runtime/base/types.h"

namespace console::sysapi {

inline constexpr u32 kErrorSuccess = 0;
inline constexpr u32 kErrorFileNotFound = 2;
inline constexpr u32 kErrorPathNotFound = 3;
inline constexpr u32 kErrorAccessDenied = 0x00000005;
inline constexpr u32 kErrorInvalidHandle = 6;
inline constexpr u32 kErrorNoMoreFiles = 18;
inline constexpr u32 kErrorNotReady = 21;
inline constexpr u32 kErrorWriteFault = 0x0000001D;
inline constexpr u32 kErrorGenFailure = 31;
// A read started at or past the end of the file.
inline constexpr u32 kErrorHandleEof = 38;
inline constexpr u32 kErrorInvalidParameter = 0x00000057;
inline constexpr u32 kErrorDiskFull = 112;
inline constexpr u32 kErrorAlreadyExists = 183;
// An asynchronous call goes on after it returned; its record tells when it is done.
inline constexpr u32 kErrorIoPending = 997;
inline constexpr u32 kErrorMediaChanged = 1110;
inline constexpr u32 kErrorNotFound = 0x00000490;
inline constexpr u32 kErrorDeviceNotConnected = 1167;
inline constexpr u32 kErrorCancelled = 1223;
inline constexpr u32 kErrorFileCorrupt = 1392;
inline constexpr u32 kErrorDiskCorrupt = 1393;
inline constexpr u32 kErrorDeviceRemoved = 1617;
// Result-code forms of invalid arguments, a device not ready and a changed medium.
inline constexpr u32 kResultInvalidArgument = 0x80070057;
inline constexpr u32 kResultNotReady = 0x80070015;
inline constexpr u32 kResultMediaChanged = 0x80070456;
// No keystroke is waiting.
inline constexpr u32 kErrorEmpty = 4306;

}  // namespace console::sysapi
