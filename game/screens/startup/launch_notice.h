// The launch notice: a start-up step that reacts to the kind of launch the launch record holds.
// After a relaunch to resume (kind 2) it ends at once the other way (EndAlternative); after a
// resumed relaunch or a content or device relaunch (kinds 1, 3, 4) it waits for the text set its
// notice needs and ends; for other kinds it does nothing. It waits for the shared start-up pack
// first in every case.
#pragma once

#include "game/core/registered_object.h"
#include "game/framework/core/framework_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct LaunchNotice {
  /*0x00*/ StagedObject base;
  /*0x1C*/ RegisteredObjectSecondary secondary;

  static constexpr u32 kCategory = 3;
  static constexpr u32 kDrawCategory = 51;

  static u32 Create();
  static u32 Construct(u32 notice);
  static void Destruct(u32 notice);
  static u32 DeletingDestructor(u32 notice, u32 flags);
  static void Update(u32 notice);
  static void Draw(u32 secondary);
};
GUEST_SIZE(LaunchNotice, 0x2C);

// The text set the notice's texts come from.
inline constexpr s32 kLaunchNoticeTextSet = 56;

extern guest::ClassTable LaunchNoticeTable;
extern guest::ClassTable LaunchNoticeSecondaryTable;

}  // namespace game
