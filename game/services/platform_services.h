// The platform services singleton as far as the screens use it: the provider that answers whether
// a platform dialog is open.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The provider word of the services object; the provider's class-table slot 3 is its busy query.
inline constexpr u32 kPlatformServicesProviderOffset = 16;
inline constexpr u32 kPlatformProviderBusySlot = 3;

// The singleton, 0 while there is none.
extern guest::Global<be<u32>> PlatformServicesInstance;

// The provider's busy answer; 0 for a null object or one without a provider.
u32 InvokeMemberHandler(u32 services);

}  // namespace game
