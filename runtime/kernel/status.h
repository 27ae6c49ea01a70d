// Console status codes returned by kernel calls. A value of 0x40000000 or more is a failure.
#pragma once

#include "runtime/base/types.h"

namespace zix::kernel {

inline constexpr u32 kStatusSuccess = 0x00000000;
inline constexpr u32 kStatusTimeout = 0x00000102;
inline constexpr u32 kStatusUserApc = 0x000000C0;  // an alertable wait ran completions
inline constexpr u32 kStatusInvalidHandle = 0xC0000008;
inline constexpr u32 kStatusInvalidParameter = 0xC000000D;
inline constexpr u32 kStatusSemaphoreLimitExceeded = 0xC0000047;
inline constexpr u32 kStatusUnsuccessful = 0xC0000001;
inline constexpr u32 kStatusInvalidImageFormat = 0xC000007B;
inline constexpr u32 kStatusNotSupported = 0xC00000BB;
inline constexpr u32 kStatusNotFound = 0xC0000225;

inline constexpr bool IsFailure(u32 status) { return status >= 0x40000000; }

}  // namespace zix::kernel
