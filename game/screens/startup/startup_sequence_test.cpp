#include "game/screens/startup/startup_sequence.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/app/game_instance.h"
#include "game/app/launch_data.h"
#include "game/app/startup_file_loader.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/entity/actions/scene_host.h"
#include "game/entity/stage/object_sequencer.h"
#include "game/entity/tables/id_records.h"
#include "game/entity/tables/item_id_table.h"
#include "game/flow/component_host.h"
#include "game/flow/hmcl.h"
#include "game/render/entry_record.h"
#include "game/render/startup/global_sub_object_owner.h"
#include "game/save/progress_model.h"
#include "game/screens/startup/startup_test_support.h"
#include "game/services/platform_job.h"
#include "game/services/service_task_object.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game {

namespace startup_testing {

GUEST_FUNCTION_AUTO(FakeProviderSignedIn);
GUEST_FUNCTION_AUTO(FakeProviderBusy);
GUEST_FUNCTION_AUTO(FakeProviderSignin);
GUEST_FUNCTION_AUTO(FakeProviderPublish);
GUEST_FUNCTION_AUTO(FakeProviderStartCheck);
GUEST_FUNCTION_AUTO(FakeProviderCheckComplete);
GUEST_FUNCTION_AUTO(FakeProviderCheckSucceeded);
GUEST_FUNCTION_AUTO(FakeProviderSubmit);
GUEST_FUNCTION_AUTO(FakeDialogNotify);
GUEST_FUNCTION_AUTO(FakeDialogFinished);
GUEST_FUNCTION_AUTO(FakeDialogOpen);
GUEST_FUNCTION_AUTO(FakeManagerStartCheck);
GUEST_FUNCTION_AUTO(FakeManagerCheckRunning);
GUEST_FUNCTION_AUTO(FakeManagerNeedsCheck);
GUEST_FUNCTION_AUTO(FakeManagerBusy);
GUEST_FUNCTION_AUTO(FakeManagerHasWork);
GUEST_FUNCTION_AUTO(FakeManagerStartWork);
GUEST_FUNCTION_AUTO(FakeManagerWorking);
GUEST_FUNCTION_AUTO(FakeRequestRun);
GUEST_FUNCTION_AUTO(FakeSceneState);
GUEST_FUNCTION_AUTO(FakeContentAnswers);

GUEST_CLASS_TABLE(FakeProviderTable,
                  {nullptr, nullptr, FakeProviderSignedIn, FakeProviderBusy, FakeProviderSignin, FakeProviderPublish,
                   FakeProviderStartCheck, FakeProviderCheckComplete, FakeProviderCheckSucceeded, nullptr, nullptr,
                   nullptr, FakeProviderSubmit});
GUEST_CLASS_TABLE(FakeDialogTable,
                  {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FakeDialogNotify, FakeDialogNotify, nullptr,
                   FakeDialogFinished, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FakeDialogOpen});
GUEST_CLASS_TABLE(FakeServiceManagerTable,
                  {nullptr, FakeManagerStartCheck, FakeManagerCheckRunning, FakeManagerNeedsCheck, FakeManagerBusy,
                   FakeManagerHasWork, FakeManagerStartWork, FakeManagerWorking});
GUEST_CLASS_TABLE(FakePlatformRequestTable, {nullptr, FakeRequestRun});
GUEST_CLASS_TABLE(FakeSceneTable, {nullptr, nullptr, nullptr, nullptr, nullptr, FakeSceneState});
GUEST_CLASS_TABLE(FakeContentPolicyTable, {nullptr, nullptr, nullptr, FakeContentAnswers});

}  // namespace startup_testing

namespace {

using startup_testing::Fakes;

// A service task's second object: counts its service calls.
u32 serviceCalls = 0;
void StartupTestCountService(u32) { ++serviceCalls; }
GUEST_FUNCTION_AUTO(StartupTestCountService);
GUEST_CLASS_TABLE(StartupTestServiceCounterTable,
                  {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   StartupTestCountService});

class StartupSequenceTest : public startup_testing::StartupScreenTest {
 protected:
  void SetUp() override {
    StartupScreenTest::SetUp();
    serviceCalls = 0;
  }
  void TearDown() override {
    DestroyComponentHostSingleton();
    StartupScreenTest::TearDown();
  }

  u32 Make() {
    const u32 sequence = StartupSequence::Create();
    EXPECT_NE(sequence, 0u);
    return Own(sequence);
  }
  static StartupSequence* S(u32 sequence) { return guest::View<StartupSequence>(sequence); }
  static u32 FlowOf(u32 sequence) { return sequence + offsetof(StartupSequence, flow); }
  // Runs the host's machines until it is ready.
  static void RunHostToReady() {
    for (int i = 0; i < 4 && IsComponentHostReady() == 0; ++i) ComponentHost::Update(*ComponentHostInstance);
    ASSERT_EQ(IsComponentHostReady(), 1u);
  }
  // An item-id table whose ready bit is `ready`.
  static void PlantIdTable(u32 ready) {
    const u32 table = OperatorNew(sizeof(IdTable));
    std::memset(guest::HostAddress(table), 0, sizeof(IdTable));
    guest::View<IdTable>(table)->flags = ready;
    *ItemIdTable = table;
  }
  // The sub-states the sequence passes through until it is finished or `frames` have run.
  static std::vector<u32> Walk(u32 sequence, int frames) {
    std::vector<u32> seen{S(sequence)->subState};
    for (int i = 0; i < frames && StagedObject::IsFinished(sequence) == 0; ++i) {
      StartupSequence::UpdateSubStates(sequence);
      // The flow's task and the user task end as their machines would.
      DualRegisteredObject* flow = guest::View<DualRegisteredObject>(FlowOf(sequence));
      if (S(sequence)->subState == 8 && flow->activated == 0) {
        flow->activated = 1;
        flow->step = 1;
      }
      PlatformFlowTask::Update(sequence + offsetof(StartupSequence, userTask));
      if (S(sequence)->subState != seen.back()) seen.push_back(S(sequence)->subState);
    }
    return seen;
  }
};

TEST_F(StartupSequenceTest, ARelaunchWhoseUserSignedOutIsFinishedAtConstruction) {
  Launch()->kind = kLaunchSessionRelaunch;
  Launch()->sessionUser = 3;
  const u32 sequence = Make();
  EXPECT_EQ(*StartupSkipped, 1u);
  EXPECT_EQ(StagedObject::IsFinished(sequence), 1u);
  EXPECT_EQ(S(sequence)->base.closeFlag, 1u);
  EXPECT_EQ(*ComponentHostInstance, 0u) << "a skipped sequence makes no host";
  EXPECT_EQ(Launch()->kind, 1u);
  *StartedByRelaunch = 0;

  // A relaunch whose user is still signed in runs.
  Launch()->kind = kLaunchSessionRelaunch;
  Launch()->sessionUser = 0;
  const u32 second = Make();
  EXPECT_EQ(*StartupSkipped, 0u);
  EXPECT_EQ(StagedObject::IsFinished(second), 0u);
  EXPECT_NE(*ComponentHostInstance, 0u);
  EXPECT_EQ(Header()->userSlot, 0);
  EXPECT_EQ(Header()->enabled, 1u);
}

TEST_F(StartupSequenceTest, WaitsInPhase0ForAHostThatNeverBecomesReady) {
  const u32 sequence = Make();
  DestroyComponentHostSingleton();
  for (int i = 0; i < 5; ++i) StartupSequence::UpdateWaiting(sequence);
  EXPECT_EQ(S(sequence)->phase, 0u);
  EXPECT_EQ(*PlatformJobInstance, 0u);
}

TEST_F(StartupSequenceTest, InPhase1WithoutTheGlobalTaskItCallsTheServiceEachFrameUntilItIsReady) {
  const u32 sequence = Make();
  RunHostToReady();
  StartupSequence::UpdateWaiting(sequence);
  EXPECT_EQ(S(sequence)->phase, 1u);
  EXPECT_EQ(IsPlatformJobIdle(), 1u) << "without a work queue the job ran at once";
  CreateGlobalSubObjectOwner();
  GlobalSubObjectOwner* owner = guest::View<GlobalSubObjectOwner>(*GlobalSubObjectOwnerInstance);
  // A pending run that has not ended, and a second object that counts the service calls.
  const u32 pending = OperatorNew(sizeof(ServiceTaskObject));
  std::memset(guest::HostAddress(pending), 0, sizeof(ServiceTaskObject));
  guest::View<ServiceTaskObject>(pending)->busy = 1;
  owner->pendingTask = pending;
  owner->secondObject = startup_testing::StartupScreenTest::FakeObject(StartupTestServiceCounterTable, 16);
  for (int i = 0; i < 3; ++i) StartupSequence::UpdateWaiting(sequence);
  EXPECT_EQ(serviceCalls, 3u);
  EXPECT_EQ(S(sequence)->phase, 1u);
  guest::View<ServiceTaskObject>(pending)->busy = 0;
  guest::View<ServiceTaskObject>(pending)->status = 5;
  StartupSequence::UpdateWaiting(sequence);
  EXPECT_EQ(serviceCalls, 3u);
  EXPECT_EQ(S(sequence)->phase, 2u);
  EXPECT_EQ(S(sequence)->base.stage, 2u);
  EXPECT_EQ(guest::View<PlatformFlowTask>(sequence + offsetof(StartupSequence, userTask))->kind, 3u);
  owner->pendingTask = 0;
  owner->secondObject = 0;
  guest::CallVirtual<void>(*GlobalSubObjectOwnerInstance, 0, 1u);
  *GlobalSubObjectOwnerInstance = 0;
}

TEST_F(StartupSequenceTest, TheContentNoticeWaitsForTheDialogToAnswerExactlyOne) {
  const u32 sequence = Make();
  startup_testing::StartupScreenTest::PlantContentService(1);
  PlantDialog(0);
  S(sequence)->subState = 5;
  StartupSequence::UpdateSubStates(sequence);
  ASSERT_EQ(Fakes().dialogRequests.size(), 1u);
  EXPECT_EQ(Fakes().dialogRequests[0][0], 0);
  EXPECT_EQ(Fakes().dialogRequests[0][1], 30211);
  EXPECT_EQ(Fakes().dialogRequests[0][9], 180);
  EXPECT_EQ(S(sequence)->subState, 6u);
  Fakes().dialogDone = 2;
  StartupSequence::UpdateSubStates(sequence);
  EXPECT_EQ(S(sequence)->subState, 6u);
  Fakes().dialogDone = 1;
  StartupSequence::UpdateSubStates(sequence);
  EXPECT_EQ(S(sequence)->subState, 7u);
}

TEST_F(StartupSequenceTest, TheSubStatesFollowTheIdTable) {
  PlantProvider();
  PlantServiceManager();
  PlantSceneHost();
  CreateGlobalSubObjectOwner();
  struct Case {
    bool idTableReady;
    u32 checkStarted;
    std::vector<u32> path;
  };
  const Case cases[] = {
      {true, 1, {0, 1, 2, 3, 4, 5, 7, 8, 12, 13, 14, 15}},
      {true, 0, {0, 1, 2, 4, 5, 7, 8, 12, 13, 14, 15}},
      {false, 1, {0, 1, 2, 3, 12, 13, 14, 15}},
      {false, 0, {0, 1, 2, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) {
    PlantIdTable(0);
    Fakes().userCheckSucceeded = c.idTableReady ? 1 : 0;
    Fakes().checkStarted = c.checkStarted;
    Fakes().sceneState = 12;
    const u32 sequence = Make();
    PlatformFlowTask::Start(sequence + offsetof(StartupSequence, userTask), 3);
    StagedObject::SetStage2(sequence);
    EXPECT_EQ(Walk(sequence, 40), c.path) << "id table ready " << c.idTableReady << ", check " << c.checkStarted;
    EXPECT_EQ(StagedObject::IsFinished(sequence), 1u);
    EXPECT_EQ(S(sequence)->base.closeFlag, 1u);
    EXPECT_EQ(*SceneModeWord, kTitleSceneMode);
    EXPECT_EQ(guest::Load32(guest::View<SceneHost>(*SceneHostInstance)->scene + SceneHost::kSceneCommandOffset), 3u);
    // The ready path handed the provider the save worker's block for the usable load.
    if (c.idTableReady) {
      ASSERT_FALSE(Fakes().providerRecords.empty());
      EXPECT_EQ(Fakes().providerRecords.back().size(), 2u);
    }
    Fakes().providerRecords.clear();
    if (const u32 sequencer = *ActiveObjectSequencer) {
      guest::CallVirtual<void>(sequencer, 0, 1u);
    }
    Release(sequence);
  }
}

TEST_F(StartupSequenceTest, RecordZerosResourceIdFollowsTheSavedProgressOnlyWhileTheIdTableIsReady) {
  const u32 record = GetGameInstanceRecord(0);
  const u32 original = guest::View<EntryRecord>(record)->id;
  const u32 sequence = Make();
  // Ready, no save slot in use: the record keeps its id.
  PlantIdTable(1);
  S(sequence)->subState = 12;
  StartupSequence::UpdateSubStates(sequence);
  EXPECT_EQ(guest::View<EntryRecord>(record)->id, original);
  EXPECT_EQ(S(sequence)->subState, 13u);
  guest::CallVirtual<void>(*ActiveObjectSequencer, 0, 1u);
  // Not ready: the group is 100.
  guest::View<IdTable>(*ItemIdTable)->flags = 0;
  S(sequence)->subState = 12;
  StartupSequence::UpdateSubStates(sequence);
  EXPECT_EQ(guest::View<EntryRecord>(record)->id, ResolveArchiveResourceId(100, 0, 1));
  guest::CallVirtual<void>(*ActiveObjectSequencer, 0, 1u);
}

TEST_F(StartupSequenceTest, AFlowResultOfZeroClearsProgressAndTheEndFlagAndStillReachesTheEnd) {
  PlantProvider();
  PlantSceneHost();
  Fakes().sceneState = 12;
  const u32 sequence = Make();
  StagedObject::SetStage2(sequence);
  S(sequence)->base.closeFlag = 1;
  DualRegisteredObject* flow = guest::View<DualRegisteredObject>(FlowOf(sequence));
  flow->activated = 1;
  flow->step = 0;
  S(sequence)->subState = 8;
  StartupSequence::UpdateSubStates(sequence);
  EXPECT_EQ(S(sequence)->subState, 12u);
  EXPECT_EQ(S(sequence)->base.closeFlag, 0u);
  EXPECT_EQ(Header()->enabled, 0u);
  ASSERT_EQ(Fakes().providerRecords.size(), 1u);
  EXPECT_TRUE(Fakes().providerRecords[0].empty()) << "no record for an unusable load";
  for (int i = 0; i < 5 && StagedObject::IsFinished(sequence) == 0; ++i) StartupSequence::UpdateSubStates(sequence);
  EXPECT_EQ(StagedObject::IsFinished(sequence), 1u);
  EXPECT_EQ(S(sequence)->base.closeFlag, 1u);
  guest::CallVirtual<void>(*ActiveObjectSequencer, 0, 1u);
}

TEST_F(StartupSequenceTest, WithoutRoomForTheTitleSequenceSubState12StoresNothingAndTriesAgain) {
  testing_support::LogCapture log;
  const u32 sequence = Make();
  // Heap 0 full: nothing of the sequencer's size is left.
  std::vector<u32> fill;
  for (u32 block; (block = AllocateHeapBlock(64, 0)) != 0;) fill.push_back(block);
  S(sequence)->subState = 12;
  StartupSequence::UpdateSubStates(sequence);
  StartupSequence::UpdateSubStates(sequence);
  EXPECT_EQ(S(sequence)->subState, 12u);
  EXPECT_EQ(*ActiveObjectSequencer, 0u);
  u32 reports = 0;
  for (const std::string& m : log.Messages("screens")) reports += m.find("no room in heap 0") != std::string::npos;
  EXPECT_LE(reports, 1u) << "reported once a run, not once a frame";
  for (u32 block : fill) FreeHeapBlock(block, 0);
  StartupSequence::UpdateSubStates(sequence);
  EXPECT_EQ(S(sequence)->subState, 13u);
  const u32 sequencer = *ActiveObjectSequencer;
  ASSERT_NE(sequencer, 0u);
  EXPECT_NE(guest::View<ObjectSequencer>(sequencer)->next, 0u);
  guest::CallVirtual<void>(sequencer, 0, 1u);
}

// --- the component host, the global task owner and the object sequencer ---

using ComponentHostTest = startup_testing::StartupScreenTest;

TEST_F(ComponentHostTest, ItsMachinesRunToReadyAndThroughTheSixFrameTeardown) {
  CreateComponentHostSingleton(0);
  const u32 host = *ComponentHostInstance;
  ASSERT_NE(host, 0u);
  CreateComponentHostSingleton(0);
  EXPECT_EQ(*ComponentHostInstance, host) << "a second create does nothing";
  ComponentHost* h = guest::View<ComponentHost>(host);
  EXPECT_EQ(h->params.serviceEnabled, 1u) << "mode 0 keeps the service machine";
  EXPECT_EQ(ComponentHost::StartService(host), 0u);
  for (int i = 0; i < 2; ++i) ComponentHost::Update(host);
  EXPECT_EQ(IsComponentHostReady(), 1u);
  EXPECT_EQ(ComponentHost::RequestStop(host), 1u);
  std::vector<u32> phases;
  for (int i = 0; i < 7; ++i) {
    ComponentHost::Update(host);
    phases.push_back(guest::View<ComponentHost>(host)->hostPhase);
  }
  EXPECT_EQ(phases, (std::vector<u32>{5, 5, 5, 5, 5, 5, 6}));
  EXPECT_EQ(ComponentHost::IsStopped(host), 1u);
  DestroyComponentHostSingleton();
  EXPECT_EQ(*ComponentHostInstance, 0u);
}

TEST_F(ComponentHostTest, WithoutTheServiceMachineAStopNeedsOnlyTheRunningLifecycle) {
  CreateComponentHostSingleton(1);
  const u32 host = *ComponentHostInstance;
  EXPECT_EQ(guest::View<ComponentHost>(host)->params.serviceEnabled, 0u);
  EXPECT_EQ(ComponentHost::RequestStop(host), 0u) << "not running yet";
  ComponentHost::Update(host);
  ComponentHost::Update(host);
  EXPECT_EQ(ComponentHost::RequestStop(host), 1u);
  EXPECT_EQ(guest::View<ComponentHost>(host)->servicePhase, 0u);
  EXPECT_EQ(ComponentHost::StartService(host), 1u);
  EXPECT_EQ(ComponentHost::StartService(host), 0u);
  DestroyComponentHostSingleton();
}

TEST_F(ComponentHostTest, TheGlobalTaskOwnerIgnoresARepeatedStartOfARunningTask) {
  // Making the owner disposes of the loader's record.
  const u32 loader = AllocateHeapBlock(sizeof(StartupFileLoader), 1);
  std::memset(guest::HostAddress(loader), 0, sizeof(StartupFileLoader));
  guest::View<StartupFileLoader>(loader)->data = AllocateHeapBlock(64, 0);
  *StartupFileLoaderInstance = loader;
  CreateGlobalSubObjectOwner();
  EXPECT_EQ(*StartupFileLoaderInstance, 0u);
  const u32 owner = *GlobalSubObjectOwnerInstance;
  ASSERT_NE(owner, 0u);
  EXPECT_EQ(CheckGlobalSubObjectReady(), 1u);
  EXPECT_EQ(GlobalSubObjectOwner::GetPhase(owner), 1u) << "nothing started";
  const u32 task = guest::View<GlobalSubObjectOwner>(owner)->task;
  StartGlobalSubObject(1);
  EXPECT_EQ(CheckGlobalSubObjectReady(), 0u);
  guest::View<ServiceTaskObject>(task)->status = 7;
  StartGlobalSubObject(1);
  EXPECT_EQ(guest::View<ServiceTaskObject>(task)->status, 7u) << "the running task was not restarted";
  StartGlobalSubObject(0);
  EXPECT_EQ(guest::View<ServiceTaskObject>(task)->status, 0u) << "another value restarts it";
  EXPECT_EQ(guest::View<ServiceTaskObject>(task)->value, 0u);
  EXPECT_EQ(CallGlobalServiceIfPresent(1), 1u);
  EXPECT_EQ(CheckGlobalSubObjectReady(), 1u);
  const std::pair<u32, u32> phases[] = {{5, 0}, {0, 1}, {7, 2}};
  for (const auto& [status, phase] : phases) {
    guest::View<ServiceTaskObject>(task)->status = status;
    EXPECT_EQ(GlobalSubObjectOwner::GetPhase(owner), phase) << status;
  }
  guest::CallVirtual<void>(owner, 0, 1u);
  *GlobalSubObjectOwnerInstance = 0;
  guest::CallVirtual<void>(task, 0, 1u);
  *GlobalSubObjectOwnerInstance = 0;
  EXPECT_EQ(CallGlobalServiceIfPresent(1), 0u);
  EXPECT_EQ(CheckGlobalSubObjectReady(), 0u);
}

// A sequenced object: its state word answers GetSequenceState.
u32 sequencedDeleted = 0;
void StartupTestSequencedDelete(u32 object, u32 flags) {
  ++sequencedDeleted;
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
}
u32 StartupTestSequencedState(u32 object) { return guest::Load32(object + 4); }
s32 StartupTestSequencedId(u32) { return 7; }
GUEST_FUNCTION_AUTO(StartupTestSequencedDelete);
GUEST_FUNCTION_AUTO(StartupTestSequencedState);
GUEST_FUNCTION_AUTO(StartupTestSequencedId);
GUEST_CLASS_TABLE(StartupTestSequencedTable, {StartupTestSequencedDelete, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              StartupTestSequencedId, StartupTestSequencedState});
// Builds an object whose state is the creator argument.
u32 StartupTestBuild(u32, u32 argument) {
  const u32 object = OperatorNew(8);
  guest::Store32(object, StartupTestSequencedTable.address());
  guest::Store32(object + 4, argument);
  return object;
}
GUEST_FUNCTION_AUTO(StartupTestBuild);
GUEST_CLASS_TABLE(StartupTestCreatorTable, {StartupTestBuild});

TEST_F(ComponentHostTest, TheObjectSequencerBuildsThePendingObjectOnlyOnceTheCurrentOneHasFinished) {
  const u32 params = ObjectSequencerParams::Construct(OperatorNew(sizeof(ObjectSequencerParams)));
  guest::View<ObjectSequencerParams>(params)->creatorArgument = 2;
  const u32 sequencer = ObjectSequencer::Construct(OperatorNew(sizeof(ObjectSequencer)), params);
  EXPECT_EQ(*ActiveObjectSequencer, sequencer);
  EXPECT_EQ(ObjectSequencer::GetCurrentId(sequencer), -1);
  const u32 creator = startup_testing::StartupScreenTest::FakeObject(StartupTestCreatorTable, 4);
  StoreThirdWord(sequencer, creator);
  ObjectSequencer::Update(sequencer);
  const u32 current = guest::View<ObjectSequencer>(sequencer)->current;
  ASSERT_NE(current, 0u);
  EXPECT_EQ(guest::View<ObjectSequencer>(sequencer)->started, 1u);
  StoreThirdWord(sequencer, startup_testing::StartupScreenTest::FakeObject(StartupTestCreatorTable, 4));
  ObjectSequencer::Update(sequencer);
  EXPECT_EQ(guest::View<ObjectSequencer>(sequencer)->current, current) << "state 2 is not finished";
  sequencedDeleted = 0;
  guest::Store32(current + 4, kSequencedFinished);
  ObjectSequencer::Update(sequencer);
  EXPECT_EQ(sequencedDeleted, 1u);
  const u32 next = guest::View<ObjectSequencer>(sequencer)->current;
  EXPECT_NE(next, 0u);
  EXPECT_EQ(ObjectSequencer::GetCurrentId(sequencer), 7);
  EXPECT_EQ(ObjectSequencer::IsIdle(sequencer), 0u);
  guest::CallVirtual<void>(next, 0, 1u);
  guest::CallVirtual<void>(sequencer, 0, 1u);
  EXPECT_EQ(*ActiveObjectSequencer, 0u);
}

}  // namespace
}  // namespace game
