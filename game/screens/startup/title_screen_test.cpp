#include "game/screens/startup/title_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/sysapi/error_codes.h"
#include "console/sysapi/message_box_ui.h"
#include "game/app/launch_data.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/flow/component_host.h"
#include "game/flow/flow_object_base.h"
#include "game/flow/hmcl.h"
#include "game/render/display_modes.h"
#include "game/render/startup/global_sub_object_owner.h"
#include "game/save/progress_model.h"
#include "game/save/save_state_words.h"
#include "game/screens/startup/platform_task_sequence.h"
#include "game/screens/startup/startup_test_support.h"
#include "game/services/platform_job.h"
#include "game/services/platform_task.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using startup_testing::Fakes;

class TitleScreenTest : public startup_testing::StartupScreenTest {
 protected:
  void SetUp() override {
    StartupScreenTest::SetUp();
    screen_ = Own(TitleScreen::Create());
    ASSERT_NE(screen_, 0u);
  }
  void TearDown() override {
    console::sysapi::SetMessageBoxUiHook({});
    DestroyComponentHostSingleton();
    StartupScreenTest::TearDown();
  }
  TitleScreen* T() const { return guest::View<TitleScreen>(screen_); }
  void Press(u32 pad) {
    FrameworkElement* e = &T()->element;
    e->pressed = kTitlePressInput;
    e->firstPlayer[14] = static_cast<s32>(pad);
  }
  // A platform job that runs until `Finish`.
  void PlantRunningJob() {
    const u32 job = OperatorNew(sizeof(PlatformJob));
    std::memset(guest::HostAddress(job), 0, sizeof(PlatformJob));
    guest::View<PlatformJob>(job)->base.classTable = PlatformJobTable.address();
    *PlatformJobInstance = job;
    fakeJob_ = job;
  }
  void FinishJob() { guest::View<PlatformJob>(fakeJob_)->finished = 1; }
  // Frames of the screen's stage-2 update until `done`, at most `limit`.
  u32 FramesUntil(const std::function<bool()>& done, u32 limit = 1000) {
    u32 frames = 0;
    while (!done() && frames < limit) {
      TitleScreen::Update(screen_);
      ++frames;
    }
    return frames;
  }
  u32 screen_ = 0;
  u32 fakeJob_ = 0;
};

TEST_F(TitleScreenTest, APressIsTakenOnlyWhileTheScreenIsReadyForInput) {
  EXPECT_EQ(T()->mode, 2u);
  Press(1);
  TitleScreen::Update(screen_);
  EXPECT_EQ(T()->mode, 2u) << "inputReady was 0 in the update's first frame";
  EXPECT_EQ(T()->inputReady, 1u);
  TitleScreen::Update(screen_);
  EXPECT_EQ(T()->mode, 3u);
  EXPECT_EQ(T()->player, 1);
  EXPECT_EQ(Header()->userSlot, 1);
  EXPECT_EQ(T()->countdown, kTitlePressCountdown);
}

TEST_F(TitleScreenTest, ASaveTaskInProgressStartsNoJobAndSkipsTheTaskSequence) {
  Header()->saveTaskFlag = 1;
  PlantRunningJob();
  FinishJob();
  T()->inputReady = 1;
  Press(0);
  TitleScreen::RunMode2(screen_);
  EXPECT_EQ(*PlatformJobInstance, fakeJob_) << "no new job";
  T()->mode = 6;
  T()->mode6Step = 1;
  T()->countdown = 0;
  TitleScreen::RunMode6(screen_);
  EXPECT_EQ(T()->mode6Step, 3u);
  EXPECT_EQ(T()->taskSequence, 0u);
  // Without it the sequence is made, with kind 0.
  Header()->saveTaskFlag = 0;
  T()->mode6Step = 1;
  TitleScreen::RunMode6(screen_);
  EXPECT_EQ(T()->mode6Step, 2u);
  ASSERT_NE(T()->taskSequence, 0u);
  EXPECT_EQ(guest::View<PlatformTaskSequence>(T()->taskSequence)->taskKind, 0u);
}

TEST_F(TitleScreenTest, Mode3MovesOn180FramesAfterThePlatformJobEnded) {
  PlantRunningJob();
  T()->mode = 3;
  T()->countdown = kTitlePressCountdown;
  for (int i = 0; i < 50; ++i) TitleScreen::RunMode3(screen_);
  EXPECT_EQ(T()->countdown, kTitlePressCountdown) << "the countdown waits for the job";
  FinishJob();
  u32 frames = 0;
  while (T()->mode == 3 && frames < 500) {
    TitleScreen::RunMode3(screen_);
    ++frames;
  }
  EXPECT_EQ(frames, 180u);
  EXPECT_EQ(T()->mode, 4u);
  EXPECT_EQ(T()->mode4Step, 1u);
  fakeJob_ = 0;
}

TEST_F(TitleScreenTest, APlayerStillSignedOutGetsMessage30528AndTheScreenWaitsForAPressAgain) {
  PlantProvider();
  const u32 dialog = PlantDialog(0);
  T()->mode = 4;
  T()->mode4Step = 1;
  T()->player = 2;
  Header()->userSlot = 2;
  TitleScreen::RunMode4(screen_);
  EXPECT_EQ(T()->mode4Step, 2u);
  TitleScreen::RunMode4(screen_);
  EXPECT_EQ(Fakes().signinRequests, 1u);
  EXPECT_EQ(Header()->userSlot, -1);
  Fakes().providerBusy = 1;
  TitleScreen::RunMode4(screen_);
  EXPECT_EQ(T()->mode4Step, 3u) << "waits while the provider is busy";
  Fakes().providerBusy = 0;
  TitleScreen::RunMode4(screen_);
  EXPECT_EQ(T()->mode4Step, 4u);
  EXPECT_EQ(T()->player, -1);
  TitleScreen::RunMode4(screen_);
  ASSERT_EQ(Fakes().dialogRequests.size(), 1u);
  EXPECT_EQ(Fakes().dialogRequests[0][1], 30528);
  EXPECT_EQ(Fakes().dialogRequests[0][5], -1);
  guest::Store32(dialog + RequestDialog::kQueueFlagOffset, 180);
  TitleScreen::RunMode4(screen_);
  EXPECT_EQ(T()->mode, 4u) << "the message is up";
  guest::Store32(dialog + RequestDialog::kQueueFlagOffset, 0);
  TitleScreen::RunMode4(screen_);
  EXPECT_EQ(T()->mode, 2u);

  // A player who signs in is taken on.
  T()->mode = 4;
  T()->mode4Step = 2;
  T()->player = 3;
  Fakes().signedInMask = 1u << 3;
  TitleScreen::RunMode4(screen_);
  TitleScreen::RunMode4(screen_);
  EXPECT_EQ(T()->mode, 5u);
  EXPECT_EQ(Header()->userSlot, 3);
}

TEST_F(TitleScreenTest, TheRelaunchMessageGoesToTheRightUserAndIsRetriedWhileTheBoxIsBusy) {
  struct Case {
    u32 kind;
    u32 user;
  };
  std::vector<u32> users;
  std::vector<u32> answers;
  console::sysapi::SetMessageBoxUiHook([&](u32 user, u32, u32 overlapped) {
    users.push_back(user);
    const u32 answer = answers.empty() ? console::sysapi::kErrorIoPending : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    guest::Store32(overlapped, answer == console::sysapi::kErrorIoPending ? 0 : console::sysapi::kErrorIoPending);
    return answer;
  });
  for (const Case& c : {Case{1, 2}, Case{3, 255}, Case{4, 255}}) {
    users.clear();
    *StartedByRelaunch = 1;
    Launch()->kind = c.kind;
    Launch()->userIndex = 2;
    EXPECT_EQ(TitleScreen::ShowRelaunchMessage(screen_), 1u);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0], c.user) << "kind " << c.kind;
    EXPECT_EQ(*StartedByRelaunch, 0u);
  }
  // Busy twice, then shown: three tries on three frames, the flag kept until then.
  *StartedByRelaunch = 1;
  answers = {console::sysapi::kErrorAccessDenied, console::sysapi::kErrorAccessDenied};
  users.clear();
  EXPECT_EQ(TitleScreen::ShowRelaunchMessage(screen_), 0u);
  EXPECT_EQ(*StartedByRelaunch, 1u);
  EXPECT_EQ(TitleScreen::ShowRelaunchMessage(screen_), 0u);
  EXPECT_EQ(TitleScreen::ShowRelaunchMessage(screen_), 1u);
  EXPECT_EQ(users.size(), 3u);
  // Without a relaunch nothing is shown.
  users.clear();
  EXPECT_EQ(TitleScreen::ShowRelaunchMessage(screen_), 1u);
  EXPECT_TRUE(users.empty());
}

TEST_F(TitleScreenTest, TheMessageBoxStandInAnswersTheFirstButtonAndSaysSo) {
  testing_support::LogCapture log;
  *StartedByRelaunch = 1;
  Launch()->kind = 1;
  EXPECT_EQ(TitleScreen::ShowRelaunchMessage(screen_), 1u);
  EXPECT_EQ(T()->messageResult, 0u);
  EXPECT_NE(T()->messageOverlapped.internalLow, console::sysapi::kErrorIoPending);
  bool logged = false;
  for (const std::string& m : log.Messages("sysapi")) logged |= m.find("answered with its first button") != std::string::npos;
  EXPECT_TRUE(logged);
}

// --- the check sequence ---

TEST_F(TitleScreenTest, State1ActsOnTheFrameTheCountdownRunsOut) {
  for (const s32 start : {180, 1, 0, -5}) {
    T()->mode = 7;
    T()->sequenceState = 1;
    T()->countdown = start;
    TitleScreen::DeleteFlowObject(screen_);
    u32 frames = 0;
    while (T()->sequenceState == 1 && frames < 400) {
      TitleScreen::RunCheckSequence(screen_);
      ++frames;
    }
    EXPECT_EQ(frames, start > 0 ? static_cast<u32>(start) : 1u) << start;
    EXPECT_EQ(T()->sequenceState, 2u);
    ASSERT_NE(T()->flowObject, 0u);
    EXPECT_EQ(guest::View<FlowObjectBase>(T()->flowObject)->heapIndex, TitleScreen::kFlowHeapIndex);
  }
}

TEST_F(TitleScreenTest, WithoutRoomForTheFlowObjectState1StaysAndActivatesNothing) {
  T()->mode = 7;
  T()->sequenceState = 1;
  T()->countdown = 0;
  std::vector<u32> fill;
  {
    const u32 saved = GetThreadHeapIndex();
    SetThreadHeapIndex(GetLastHeapIndex());
    for (u32 block; (block = AllocateHeapBlock(4096, 0)) != 0;) fill.push_back(block);
    SetThreadHeapIndex(saved);
  }
  TitleScreen::RunCheckSequence(screen_);
  TitleScreen::RunCheckSequence(screen_);
  EXPECT_EQ(T()->sequenceState, 1u);
  EXPECT_EQ(T()->flowObject, 0u);
  for (u32 block : fill) FreeHeapBlock(block, 0);
  TitleScreen::RunCheckSequence(screen_);
  EXPECT_EQ(T()->sequenceState, 2u);
}

TEST_F(TitleScreenTest, ATaskResultSendsTheScreenBackToThePressWithItsFlowObject) {
  T()->mode = 7;
  T()->sequenceState = 3;
  T()->flowObject = FlowObjectBase::Construct(OperatorNew(sizeof(FlowObjectBase)));
  guest::View<DualRegisteredObject>(T()->flowObject)->step = 1;
  CreateGlobalSubObjectOwner();
  TitleScreen::RunCheckSequence(screen_);
  EXPECT_EQ(T()->sequenceState, 8u);
  EXPECT_EQ(guest::View<GlobalSubObjectOwner>(*GlobalSubObjectOwnerInstance)->pendingTask, 0u)
      << "a usable flow result starts no global task";
  EXPECT_EQ(Header()->enabled, 1u);
  TitleScreen::RunCheckSequence(screen_);
  EXPECT_EQ(T()->sequenceState, 9u);
  PlatformTask::Update(screen_ + offsetof(TitleScreen, task));
  *PlatformTaskResult = 1;
  TitleScreen::RunCheckSequence(screen_);
  EXPECT_EQ(T()->mode, 2u);
  EXPECT_EQ(T()->sequenceState, 0u);
  EXPECT_NE(T()->flowObject, 0u);
  const u32 owner = *GlobalSubObjectOwnerInstance;
  const u32 task = guest::View<GlobalSubObjectOwner>(owner)->task;
  guest::CallVirtual<void>(owner, 0, 1u);
  guest::CallVirtual<void>(task, 0, 1u);
  *GlobalSubObjectOwnerInstance = 0;
}

TEST_F(TitleScreenTest, State17LeavesTheSavePresentByteAsItFoundIt) {
  PlantServiceManager();
  for (u32 present : {0u, 1u, 7u}) {
    SetSavePresentByte(present);
    T()->mode = 7;
    T()->sequenceState = 17;
    TitleScreen::RunCheckSequence(screen_);
    EXPECT_EQ(T()->sequenceState, 18u);
    EXPECT_EQ(GetSavePresentByte(), present);
    EXPECT_EQ(SaveDataA->words[1], 1u);
    ASSERT_NE(T()->flowObject, 0u);
    // The save task it started runs until the save data's task machine ends it.
    TitleScreen::RunCheckSequence(screen_);
    EXPECT_EQ(T()->sequenceState, 18u);
    guest::View<DualRegisteredObject>(T()->flowObject)->activated = 1;
    TitleScreen::RunCheckSequence(screen_);
    EXPECT_EQ(T()->sequenceState, 19u);
    EXPECT_EQ(T()->flowObject, 0u);
  }
}

TEST_F(TitleScreenTest, TheNoticeIsAskedForThreeSecondsOnlyWhenAContentEntryAnswers) {
  PlantDialog(0);
  T()->mode = 7;
  T()->sequenceState = 19;
  PlantContentService(0, false);
  TitleScreen::RunCheckSequence(screen_);
  EXPECT_EQ(T()->sequenceState, 21u);
  EXPECT_TRUE(Fakes().dialogRequests.empty());
  for (const auto& [rate, frames] : {std::pair<u32, s32>{60, 180}, std::pair<u32, s32>{50, 150}}) {
    DisplayRecordData->refreshRate = rate;
    PlantContentService(0, true);
    Header()->userSlot = 1;
    T()->sequenceState = 19;
    Fakes().dialogRequests.clear();
    TitleScreen::RunCheckSequence(screen_);
    EXPECT_EQ(T()->sequenceState, 20u);
    ASSERT_EQ(Fakes().dialogRequests.size(), 1u);
    const std::vector<s32>& r = Fakes().dialogRequests[0];
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 30526);
    EXPECT_EQ(r[5], 1);
    EXPECT_EQ(r[9], frames) << rate << " Hz";
  }
  Fakes().dialogDone = 1;
  TitleScreen::RunCheckSequence(screen_);
  EXPECT_EQ(T()->sequenceState, 21u);
  TitleScreen::Update(screen_);
  EXPECT_EQ(T()->base.stage, 3u) << "state 21 finishes the sequence: the fade-out";
}

}  // namespace
}  // namespace game
