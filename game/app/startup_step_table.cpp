#include "game/app/startup_step_table.h"

#include "game/app/mode_sequence.h"
#include "game/screens/startup/launch_notice.h"
#include "game/screens/startup/load_start_step.h"
#include "game/screens/startup/platform_task_sequence.h"
#include "game/screens/startup/progress_reload_sequence.h"
#include "game/screens/startup/renderer_bring_up_step.h"
#include "game/screens/startup/splash_screens.h"
#include "game/screens/startup/startup_check_step.h"
#include "game/screens/startup/startup_sequence.h"
#include "game/screens/startup/title_screen.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"

namespace game {

namespace {

// The creators the table reaches that say nothing themselves: each names its step in the log.
u32 CreateLaunchNoticeStep() {
  zix::ScreensLog().info("Start-up step: launch notice");
  return LaunchNotice::Create();
}
u32 CreateStartupSequenceStep() {
  zix::ScreensLog().info("Start-up step: start-up sequence");
  return StartupSequence::Create();
}
u32 CreateProgressReloadStep() {
  zix::ScreensLog().info("Start-up step: progress reload sequence");
  return ProgressReloadSequence::Create();
}
u32 CreatePlatformTaskSequenceStep() {
  zix::ScreensLog().info("Start-up step: platform task sequence");
  return PlatformTaskSequence::Create();
}

}  // namespace

const std::vector<StartupStepRow>& StartupStepRows() {
  auto c = [](auto function) { return reinterpret_cast<const void*>(function); };
  static const std::vector<StartupStepRow> rows = {
      {c(&RendererBringUpStep::Create), 1, 1},
      {c(&LoadStartStep::Create), 2, 2},
      {c(&SkippableSplashScreen::Create), 3, 3},
      {c(&LoadWaitSplashScreen::Create), 4, 4},
      {c(&LoadWaitSplashScreen::CreateAlt), 5, 5},
      {c(&StartupCheckStep::Create), 7, 6},
      {c(&CreateLaunchNoticeStep), 7, 10},
      {c(&CreateStartupSequenceStep), 8, 8},
      {c(&TitleScreen::Create), kStartupRoadEndStep, kStartupRoadEndStep},
      {nullptr, kStartupRoadEndStep, kStartupRoadEndStep},
      {c(&CreateProgressReloadStep), 11, 11},
      {c(&CreatePlatformTaskSequenceStep), 7, 7},
  };
  return rows;
}

GUEST_FUNCTION_AUTO(CreateLaunchNoticeStep);
GUEST_FUNCTION_AUTO(CreateStartupSequenceStep);
GUEST_FUNCTION_AUTO(CreateProgressReloadStep);
GUEST_FUNCTION_AUTO(CreatePlatformTaskSequenceStep);

}  // namespace game
