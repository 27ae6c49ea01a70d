#include <gtest/gtest.h>

#include <cstring>

#include "game/app/launch_data.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/entity/tables/item_id_table.h"
#include "game/flow/component_host.h"
#include "game/flow/flow_object_base.h"
#include "game/flow/hmcl.h"
#include "game/save/progress_model.h"
#include "game/save/save_state_words.h"
#include "game/screens/flow_object_activation.h"
#include "game/screens/object_release.h"
#include "game/screens/startup/common_resource_loader.h"
#include "game/screens/startup/launch_notice.h"
#include "game/screens/startup/platform_task_sequence.h"
#include "game/screens/startup/progress_reload_sequence.h"
#include "game/screens/startup/startup_sequence.h"
#include "game/screens/startup/startup_step.h"
#include "game/screens/startup/startup_test_support.h"
#include "game/services/platform_task.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/pack_builder.h"

namespace game {
namespace {

using startup_testing::Fakes;

// The activated object's start operations, counted.
u32 startPrepared = 0, startSaving = 0, startUnsaved = 0;
void StepsTestStartPrepared(u32) { ++startPrepared; }
void StepsTestStartSaving(u32) { ++startSaving; }
void StepsTestStartUnsaved(u32) { ++startUnsaved; }
GUEST_FUNCTION_AUTO(StepsTestStartPrepared);
GUEST_FUNCTION_AUTO(StepsTestStartSaving);
GUEST_FUNCTION_AUTO(StepsTestStartUnsaved);
GUEST_CLASS_TABLE(StepsTestActivatedTable,
                  {FlowObjectBase::DeletingDestructor, FlowObjectBase::Update, FlowObjectBase::IsFinished,
                   FlowObjectBase::GetResult, FlowObjectBase::Restart, StepsTestStartUnsaved, StepsTestStartSaving,
                   StepsTestStartPrepared});

// A text table that has loaded what it was asked for; it counts the requests.
u32 textRequests = 0;
void StepsTestRequestTexts(u32, u32, u32) { ++textRequests; }
u32 StepsTestTextsLoaded(u32) { return 1; }
GUEST_FUNCTION_AUTO(StepsTestRequestTexts);
GUEST_FUNCTION_AUTO(StepsTestTextsLoaded);
GUEST_CLASS_TABLE(StepsTestTextTable, {nullptr, nullptr, nullptr, StepsTestRequestTexts, StepsTestTextsLoaded});

class PlatformStepsTest : public startup_testing::StartupScreenTest {
 protected:
  void SetUp() override {
    StartupScreenTest::SetUp();
    startPrepared = startSaving = startUnsaved = 0;
    flow_ = Own(FlowObjectBase::Construct(OperatorNew(sizeof(FlowObjectBase))));
    guest::Store32(flow_, StepsTestActivatedTable.address());
  }
  void TearDown() override {
    DestroyComponentHostSingleton();
    StartupScreenTest::TearDown();
  }
  DualRegisteredObject* Flow() const { return guest::View<DualRegisteredObject>(flow_); }
  static void PlantIdTable(u32 ready) {
    const u32 table = OperatorNew(sizeof(IdTable));
    std::memset(guest::HostAddress(table), 0, sizeof(IdTable));
    guest::View<IdTable>(table)->flags = ready;
    *ItemIdTable = table;
  }
  u32 flow_ = 0;
};

// --- flow object activation ---

TEST_F(PlatformStepsTest, WithTheIdTableNotReadyAFlowObjectIsActivatedAtOnceAndKeepsItsProgressWord) {
  PlantIdTable(0);
  Flow()->instanceReady = 0;
  Flow()->activated = 0;
  Flow()->step = 7;
  Flow()->subStep = 7;
  Flow()->progress = 7;
  Flow()->notifyPending = 7;
  Header()->saveTaskFlag = 1;
  ActivateFlowObject(flow_);
  EXPECT_EQ(Flow()->activated, 1u);
  EXPECT_EQ(Flow()->instanceReady, 0u) << "progressAllowed keeps its value";
  EXPECT_EQ(Flow()->notifyPending, 0u);
  EXPECT_EQ(Flow()->step, 0u);
  EXPECT_EQ(Flow()->subStep, 0u);
  EXPECT_EQ(Flow()->progress, 0u);
  EXPECT_EQ(Header()->saveTaskFlag, 0u);
  EXPECT_EQ(startPrepared, 0u);

  // Ready: prepared for saving, then its own start.
  guest::View<IdTable>(*ItemIdTable)->flags = 1;
  SaveDataA->words[1] = 0;
  ActivateFlowObject(flow_);
  EXPECT_EQ(Flow()->activated, 0u);
  EXPECT_EQ(startPrepared, 1u);
  EXPECT_EQ(SaveDataA->words[1], 1u) << "the save-permitted constant";
}

TEST_F(PlatformStepsTest, ActivationFromTheSaveStateTakesThePlainPathWithoutAPendingSave) {
  PlantIdTable(1);
  struct Case {
    u32 present, pendingA, pendingB;
    bool savePath;
  };
  const Case cases[] = {{1, 0, 0, false}, {0, 1, 1, false}, {1, 1, 0, true}, {1, 0, 1, true}};
  for (const Case& c : cases) {
    startSaving = startUnsaved = 0;
    Flow()->activated = 0;
    SetSavePresentByte(c.present);
    SaveDataA->words[1] = c.pendingA;
    guest::View<SaveDataBBlock>(GetSaveDataExtra())->saveNeeded = c.pendingB;
    DualRegisteredObject::ActivateFromSaveState(flow_);
    EXPECT_EQ(Flow()->activated, c.savePath ? 0u : 1u) << c.present << c.pendingA << c.pendingB;
    EXPECT_EQ(startSaving, c.savePath ? 1u : 0u);
    EXPECT_EQ(startUnsaved, 0u);
  }
}

TEST_F(PlatformStepsTest, ADialogInStage5IsNotifiedOncePerPendingFlag) {
  const u32 dialog = PlantDialog(5);
  guest::Store32(dialog + RequestDialog::kKindOffset, 1);
  DualRegisteredObject::Activate(flow_);
  DualRegisteredObject::Activate(flow_);
  EXPECT_EQ(Fakes().dialogNotifications, 1u);
  EXPECT_EQ(guest::Load32(dialog + RequestDialog::kKindOffset), 0u);
  guest::Store32(dialog + RequestDialog::kStageOffset, 2);
  DualRegisteredObject::Activate(flow_);
  EXPECT_EQ(Fakes().dialogNotifications, 2u) << "a shown dialog hears every activation";
  guest::Store32(dialog + RequestDialog::kStageOffset, 3);
  DualRegisteredObject::Activate(flow_);
  EXPECT_EQ(Fakes().dialogNotifications, 2u);
}

// --- the launch notice ---

TEST_F(PlatformStepsTest, TheLaunchNoticeEndsByTheLaunchKind) {
  struct Case {
    u32 kind;
    bool textsLoaded;
    u32 stageAfter;  // 5 finished, 0 waiting
    u32 result;
  };
  const Case cases[] = {{0, true, 0, 0}, {5, true, 0, 0}, {7, true, 0, 0}, {2, false, 5, 0},
                        {1, false, 0, 0}, {3, false, 0, 0}, {4, false, 0, 0}};
  *CommonResourcesReady = __builtin_bswap32(1);
  for (const Case& c : cases) {
    Launch()->kind = c.kind;
    const u32 notice = Own(LaunchNotice::Create());
    ASSERT_NE(notice, 0u);
    for (int i = 0; i < 3; ++i) StagedObject::DispatchStateMethod(notice);
    EXPECT_EQ(guest::View<StagedObject>(notice)->stage, c.stageAfter) << "kind " << c.kind;
    EXPECT_EQ(StartupStep::GetResult(notice), c.result) << "kind " << c.kind;
    Release(notice);
  }
  // With the texts in, kinds 1, 3 and 4 end through End; each asked for text set 56.
  textRequests = 0;
  *LocalizedStringTablePtr = FakeObject(StepsTestTextTable, 16);
  for (u32 kind : {1u, 3u, 4u}) {
    Launch()->kind = kind;
    const u32 notice = Own(LaunchNotice::Create());
    StagedObject::DispatchStateMethod(notice);
    EXPECT_EQ(StagedObject::IsFinished(notice), 1u) << kind;
    EXPECT_EQ(StartupStep::GetResult(notice), 1u) << kind;
    Release(notice);
  }
  EXPECT_EQ(textRequests, 3u);
  *LocalizedStringTablePtr = 0;
}

TEST_F(PlatformStepsTest, TheLaunchNoticeWaitsForTheSharedPackFirst) {
  Launch()->kind = 2;
  const u32 notice = Own(LaunchNotice::Create());
  StagedObject::DispatchStateMethod(notice);
  EXPECT_EQ(guest::View<StagedObject>(notice)->stage, 0u);
  *CommonResourcesReady = __builtin_bswap32(1);
  StagedObject::DispatchStateMethod(notice);
  EXPECT_EQ(StagedObject::IsFinished(notice), 1u);
  EXPECT_EQ(guest::View<StagedObject>(notice)->closeFlag, 0u) << "EndAlternative";
}

// --- the platform task sequence and the progress reload sequence ---

TEST_F(PlatformStepsTest, ThePlatformTaskSequencesCreatorRunsKind0) {
  const u32 sequence = Own(PlatformTaskSequence::Create());
  ASSERT_NE(sequence, 0u);
  EXPECT_EQ(guest::View<PlatformTaskSequence>(sequence)->taskKind, 0u);
  EXPECT_NE(*ComponentHostInstance, 0u);
  for (int i = 0; i < 2; ++i) ComponentHost::Update(*ComponentHostInstance);
  PlatformTaskSequence::UpdateWaiting(sequence);
  const u32 task = sequence + offsetof(PlatformTaskSequence, flowTask);
  EXPECT_EQ(guest::View<PlatformFlowTask>(task)->kind, 0u);
  EXPECT_EQ(guest::View<StagedObject>(sequence)->stage, 2u);
  PlatformFlowTask::Update(task);
  guest::View<PlatformFlowTask>(task)->resultCode = 2;
  PlatformTaskSequence::UpdateRunning(sequence);
  EXPECT_EQ(StagedObject::IsFinished(sequence), 1u);
  EXPECT_EQ(Header()->enabled, 0u) << "result 2: no progress may be used";
}

TEST_F(PlatformStepsTest, AProgressReloadWithoutATaskResultLeavesTheHostAlone) {
  const u32 sequence = Own(ProgressReloadSequence::Create());
  const u32 host = *ComponentHostInstance;
  ASSERT_NE(host, 0u);
  for (int i = 0; i < 2; ++i) ComponentHost::Update(host);
  guest::View<ProgressReloadSequence>(sequence)->base.stage = 2;
  DualRegisteredObject* flow = guest::View<DualRegisteredObject>(sequence + offsetof(ProgressReloadSequence, flow));
  flow->activated = 1;
  flow->step = 1;
  ProgressReloadSequence::UpdateReload(sequence);
  PlatformTask::Update(sequence + offsetof(ProgressReloadSequence, task));
  ProgressReloadSequence::UpdateReload(sequence);
  ProgressReloadSequence::UpdateReload(sequence);
  EXPECT_EQ(StagedObject::IsFinished(sequence), 1u);
  EXPECT_EQ(*ComponentHostInstance, host);
  EXPECT_EQ(guest::View<ComponentHost>(host)->hostPhase, kHostPhaseRunning);
}

// --- the shared start-up pack and the release routines ---

class SharedPackTest : public startup_testing::StartupScreenTest {
 protected:
  void SetUp() override {
    StartupScreenTest::SetUp();
    CreateCommonResourceSlot();
  }
  void TearDown() override {
    DestroyCommonResourceSlot();
    StartupScreenTest::TearDown();
  }
  static std::vector<u8> Pack(u32 keys) {
    testing_support::PackBuilder pack;
    for (u32 k = 0; k < keys; ++k) pack.Add(k, std::vector<u8>(k + 1, static_cast<u8>(k)));
    return pack.Build();
  }
  // The pack as the request service delivers it to `loader` (it owns the block).
  static void Deliver(u32 loader, const std::vector<u8>& bytes) {
    const u32 block = AllocateHeapBlock(static_cast<u32>(bytes.size()), 0);
    guest::WriteBytes(block, bytes.data(), bytes.size());
    guest::View<AsyncRequest>(loader)->ownsData = 1;
    guest::CallVirtual<s32>(loader, AsyncRequest::kOnDataSlot, block, static_cast<u32>(bytes.size()));
  }
};

TEST_F(SharedPackTest, TwoLoadersBeforeTheArrivalExtractTheEntriesOnce) {
  const u32 slotA = *CommonResourceSlot;
  const u32 slotB = OperatorNew(4);
  CommonResourceLoader::Create(slotA);
  CommonResourceLoader::Create(slotB);
  const u32 first = guest::Load32(slotA), second = guest::Load32(slotB);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  Deliver(first, Pack(kCommonResourceKeyCount));
  EXPECT_EQ(AreCommonResourcesReady(), 1u);
  const CommonResourceEntry entry5 = (*CommonResourceEntries)[5];
  EXPECT_EQ(entry5.size, 6u);
  EXPECT_EQ(guest::Load8(entry5.data), 5u);
  // The second delivery changes nothing: the same copies stay.
  Deliver(second, Pack(3));
  EXPECT_EQ((*CommonResourceEntries)[5].data, entry5.data);
  EXPECT_EQ((*CommonResourceEntries)[20].size, 21u);
  DeleteObjectAndClear(slotB);
  EXPECT_EQ(guest::Load32(slotB), 0u);
}

TEST_F(SharedPackTest, WithThePackInACreateNeitherAllocatesNorTouchesTheSlot) {
  *CommonResourcesReady = __builtin_bswap32(1);
  const u32 slot = *CommonResourceSlot;
  guest::Store32(slot, 0x12345678);
  HeapStatistics before{};
  const u32 statistics = OperatorNew(sizeof(HeapStatistics));
  GetHeapStatistics(0, statistics);
  before = *guest::View<HeapStatistics>(statistics);
  CommonResourceLoader::Create(slot);
  GetHeapStatistics(0, statistics);
  EXPECT_EQ(guest::View<HeapStatistics>(statistics)->notAllocatedBytes, before.notAllocatedBytes);
  EXPECT_EQ(guest::Load32(slot), 0x12345678u);
  guest::Store32(slot, 0);
}

TEST_F(SharedPackTest, MissingKeysLeaveTheirEntriesEmpty) {
  CommonResourceLoader::Create(*CommonResourceSlot);
  Deliver(guest::Load32(*CommonResourceSlot), Pack(4));
  EXPECT_EQ(AreCommonResourcesReady(), 1u);
  EXPECT_EQ((*CommonResourceEntries)[3].size, 4u);
  EXPECT_EQ((*CommonResourceEntries)[4].data, 0u);
  EXPECT_EQ((*CommonResourceEntries)[20].size, 0u);
}

TEST_F(SharedPackTest, TheReleaseRoutinesClearTheirWordsWithOrWithoutObjects) {
  const u32 object = OperatorNew(12);
  guest::Store32(object, 0);
  guest::Store32(object + 4, 0);
  guest::Store32(object + 8, 0);
  DeleteTwoMembers(object);
  EXPECT_EQ(guest::Load32(object + 4), 0u);
  const u32 word = OperatorNew(4);
  guest::Store32(word, 0);
  DeleteObjectAndClear(word);
  EXPECT_EQ(guest::Load32(word), 0u);
  CommonResourceLoader::Create(word);
  EXPECT_NE(guest::Load32(word), 0u);
  guest::Store32(object + 4, guest::Load32(word));
  guest::Store32(word, 0);
  DeleteTwoMembers(object);
  EXPECT_EQ(guest::Load32(object + 4), 0u);
}

}  // namespace
}  // namespace game
