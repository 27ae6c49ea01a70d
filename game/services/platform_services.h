// The platform services singleton as far as the screens use it: its provider answers whether a
// user is signed in, runs the sign-in request and the user check, hands records to its handler and
// tells whether a platform dialog is open. Without the singleton or its provider every query
// answers 0 and every request does nothing; the user check then counts as complete and failed.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The provider word of the services object.
inline constexpr u32 kPlatformServicesProviderOffset = 16;
// The provider's class-table slots.
inline constexpr u32 kPlatformProviderIsUserSignedInSlot = 2;
inline constexpr u32 kPlatformProviderBusySlot = 3;
inline constexpr u32 kPlatformProviderSigninRequestSlot = 4;
inline constexpr u32 kPlatformProviderPublishContextSlot = 5;
inline constexpr u32 kPlatformProviderStartUserCheckSlot = 6;
inline constexpr u32 kPlatformProviderUserCheckCompleteSlot = 7;
inline constexpr u32 kPlatformProviderUserCheckSucceededSlot = 8;
inline constexpr u32 kPlatformProviderSubmitRecordSlot = 12;

// The singleton, 0 while there is none.
extern guest::Global<be<u32>> PlatformServicesInstance;

// The provider's busy answer; 0 for a null object or one without a provider.
u32 InvokeMemberHandler(u32 services);

struct PlatformServices {
  // The services' provider, 0 without the singleton or a provider.
  static u32 GetProvider();
  static u32 IsUserSignedIn(u32 user);
  // Starts the provider's sign-in request; 1 when there is a provider.
  static u32 BeginProviderRequest(u32 panes, u32 mode);
  // Every signed-in user 0..3 is told `value`.
  static void NotifyActiveSlots(u32 value);
  // Hands the two-word record (or 0) to the provider's record handler.
  static void SubmitToProviderMember12(u32 record);
};

// The provider's check of the signed-in user that the start-up and the title run.
struct ProviderUserCheck {
  static void Start();
  // 1 once complete; a check with no provider to run it is complete at once.
  static u32 IsComplete();
  static u32 Succeeded();
};

}  // namespace game
