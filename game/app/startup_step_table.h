// The first mode's step table: the start-up steps and screens in the order of the road, each with
// the step that follows it (by the finished step's result: its close flag) and none with a hook.
//
//   0 renderer bring-up, 1 load start, 2 skippable splash, 3 and 4 the load-wait splashes (one of
//   the two shows), 5 start-up check: after a plain launch 7, after a relaunch 6 the launch notice
//   (kinds 1, 3, 4: 7; a relaunch to resume: 10 the progress reload, 11 a platform task sequence,
//   then 7), 7 the start-up sequence, 8 the title screen, 9 the end of the road so far: no step
//   object, so the sequence stays there (the menu's mode entries follow here once they exist).
#pragma once

#include <vector>

#include "runtime/base/types.h"

namespace game {

inline constexpr u32 kStartupRoadEndStep = 9;

struct StartupStepRow {
  const void* create;  // a registered creator u32 (), or null
  u32 nextWhenNonZero;
  u32 nextWhenZero;
};

// The rows from step 0 on.
const std::vector<StartupStepRow>& StartupStepRows();

}  // namespace game
