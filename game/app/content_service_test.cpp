#include "game/app/content_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/core/object_registry.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

constexpr u32 kRunner = 0x21000000;
constexpr u32 kStore = 0x21010000;   // 32,804 bytes and more
constexpr u32 kMembers = 0x21020000;  // 16 bytes each
constexpr u32 kInputs = 0x21030000;   // 32 words
constexpr u32 kRecords = 0x21031000;

// What the fakes of the platform service clients saw.
struct FakeLog {
  u32 taskFinished = 0;
  u32 taskRuns = 0;
  u32 storeFrames = 0;
  u32 notes = 0;
  std::vector<u32> values;
  std::vector<u32> deletedItems;
  u32 policyChecks = 0;
  u32 policyCheckAnswer = 1;
} fake;

void ContentTestNothing(u32, u32) {}
u32 ContentTestTaskFinished(u32) { return fake.taskFinished; }
void ContentTestTaskRun(u32) { ++fake.taskRuns; }
void ContentTestStoreFrame(u32) { ++fake.storeFrames; }
u32 ContentTestStoreQuery(u32) { return 42; }
void ContentTestItemDelete(u32 item, u32 flags) {
  fake.deletedItems.push_back(guest::View<ContentItem>(item)->key);
  if ((flags & 1) != 0) OperatorDelete(item);
}
GUEST_CLASS_TABLE(ContentTestItemTable, {ContentTestItemDelete});
u32 ContentTestCreateItem(u32, u32 key) {
  const u32 item = OperatorNew(sizeof(ContentItem));
  guest::View<ContentItem>(item)->classTable = ContentTestItemTable.address();
  guest::View<ContentItem>(item)->key = key;
  return item;
}
u32 ContentTestNoteAccepted(u32, u32, u32) { return ++fake.notes; }
u32 ContentTestQueryMember(u32, u32 member, u32) { return guest::View<ContentMember>(member)->flag; }
u32 ContentTestValueFor(u32, u32 member) {
  fake.values.push_back(guest::View<ContentMember>(member)->value);
  return guest::View<ContentMember>(member)->value;
}
u32 ContentTestPolicyCheck(u32) {
  ++fake.policyChecks;
  return fake.policyCheckAnswer;
}
u32 ContentTestPolicyOther(u32) { return 0; }
u32 ContentTestPolicyArgument(u32) { return 0x55; }

GUEST_FUNCTION_AUTO(ContentTestNothing);
GUEST_FUNCTION_AUTO(ContentTestTaskFinished);
GUEST_FUNCTION_AUTO(ContentTestTaskRun);
GUEST_FUNCTION_AUTO(ContentTestStoreFrame);
GUEST_FUNCTION_AUTO(ContentTestStoreQuery);
GUEST_FUNCTION_AUTO(ContentTestItemDelete);
GUEST_FUNCTION_AUTO(ContentTestCreateItem);
GUEST_FUNCTION_AUTO(ContentTestNoteAccepted);
GUEST_FUNCTION_AUTO(ContentTestQueryMember);
GUEST_FUNCTION_AUTO(ContentTestValueFor);
GUEST_FUNCTION_AUTO(ContentTestPolicyCheck);
GUEST_FUNCTION_AUTO(ContentTestPolicyOther);
GUEST_FUNCTION_AUTO(ContentTestPolicyArgument);
GUEST_CLASS_TABLE(ContentTestTaskTable, {ContentTestNothing, ContentTestTaskFinished, nullptr, ContentTestTaskRun});
GUEST_CLASS_TABLE(ContentTestStoreTable, {ContentTestNothing, ContentTestStoreFrame, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          ContentTestStoreQuery});
GUEST_CLASS_TABLE(ContentTestMemberPolicyTable, {ContentTestNothing, ContentTestCreateItem, ContentTestNoteAccepted,
                                                 ContentTestQueryMember, ContentTestValueFor});
GUEST_CLASS_TABLE(ContentTestTaskPolicyTable,
                  {ContentTestNothing, nullptr, ContentTestPolicyCheck, ContentTestPolicyOther, ContentTestPolicyOther,
                   ContentTestPolicyOther, ContentTestPolicyArgument});

class ContentServiceTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    fake = FakeLog{};
    CreateObjectRegistry(8);
    ConfigureObjectRegistry(3, 1, 4, 4, 4);
    CreateContentService();
    service_ = *ContentServiceInstance;
    ASSERT_NE(service_, 0u);
  }
  void TearDown() override {
    if (const u32 service = *ContentServiceInstance) guest::CallVirtual<void>(service, 0, 1u);
    *DownloadStoreInstance = 0;
    DestroyObjectRegistry();
    GameHeapTest::TearDown();
  }
  ContentService& S() { return *guest::View<ContentService>(service_); }
  // Plants a runner whose eight tasks are fakes, and a download store.
  void PlantRunner() {
    std::memset(guest::HostAddress(kRunner), 0, sizeof(AsyncTaskRunner));
    for (u32 t = 0; t < 8; ++t) guest::Store32(kRunner + 4 + t * kAsyncTaskBytes, ContentTestTaskTable.address());
    S().runner = kRunner;
  }
  static void PlantStore(u32 threshold = 1) {
    std::memset(guest::HostAddress(kStore), 0, sizeof(DownloadStore));
    guest::View<DownloadStore>(kStore)->classTable = ContentTestStoreTable.address();
    guest::View<DownloadStore>(kStore)->threshold = threshold;
    *DownloadStoreInstance = kStore;
  }
  static u32 Current() { return guest::View<AsyncTaskRunner>(kRunner)->currentTask; }
  static u32 Task(u32 n) { return kRunner + 4 + (n - 1) * kAsyncTaskBytes; }
  // Finishes the current task with `step` through the per-frame update.
  void Finish(u32 step) {
    guest::View<AsyncTask>(Current())->stepWord = step;
    fake.taskFinished = 1;
    ContentService::Update(service_);
    fake.taskFinished = 0;
  }
  static u32 Member(u32 i, u32 id, u32 flag, u32 key, u32 value) {
    const u32 m = kMembers + 16 * i;
    auto* p = guest::View<ContentMember>(m);
    p->id = id;
    p->flag = flag;
    p->key = key;
    p->value = value;
    return m;
  }
  static void Inputs(const std::vector<u32>& members) {
    std::memset(guest::HostAddress(kInputs), 0, 128);
    for (size_t i = 0; i < members.size(); ++i) guest::Store32(kInputs + 4 * static_cast<u32>(i), members[i]);
  }

  u32 service_ = 0;
};

TEST_F(ContentServiceTest, TheServiceIsAListedObjectAtItsConsoleAddresses) {
  EXPECT_EQ(ContentServiceInstance.address(), 0x824B05FCu);
  EXPECT_EQ(DownloadStoreInstance.address(), 0x824D48F0u);
  EXPECT_EQ(guest::FunctionAddress(&ContentService::QueryCurrentTask), 0x82115B48u);
  EXPECT_EQ(guest::FunctionAddress(&ContentService::HasLastResult), 0x821164C8u);
  EXPECT_EQ(guest::FunctionAddress(&ContentService::IsMaxMemberValueBelowThreshold), 0x82115BA0u);
  EXPECT_EQ(guest::FunctionAddress(&HasDownloadFailed), 0x82115B08u);
  EXPECT_EQ(S().base.classTable.get(), ContentServiceTable.address());
  EXPECT_EQ(S().base.category.get(), 0u);
  EXPECT_EQ(S().base.listed.get(), 1u);
  EXPECT_EQ(GetHeapBlockSize(service_) >= 348, true);
  const u8* bytes = guest::HostAddress(service_ + sizeof(RegisteredObject));
  EXPECT_TRUE(std::all_of(bytes, bytes + 348 - sizeof(RegisteredObject), [](u8 b) { return b == 0; }));
  EXPECT_EQ(ContentService::GetPairObject(service_), service_ + 0xB4);
  // Its per-frame update runs from the registry.
  PlantStore();
  UpdateObjectRegistry();
  EXPECT_EQ(fake.storeFrames, 1u);
  // Deleting it clears its word, so a second teardown finds nothing.
  guest::CallVirtual<void>(service_, 0, 1u);
  EXPECT_EQ(*ContentServiceInstance, 0u);
}

TEST_F(ContentServiceTest, WithoutARunnerNothingStartsAndNoTaskRuns) {
  PlantStore();
  EXPECT_EQ(ContentService::Begin(service_, 5), 0u);
  EXPECT_EQ(ContentService::GetStartArgument(service_), 5u);
  EXPECT_EQ(S().state.get(), 0);
  S().state = 2;
  EXPECT_EQ(ContentService::Begin(service_, 6), 0u);
  EXPECT_EQ(ContentService::BeginRelease(service_), 0u);
  EXPECT_EQ(ContentService::BeginPolicyTask(service_, 1), 0u);
  EXPECT_EQ(ContentService::StartRunnerTask7(service_, 1, 2, 3, 4), 0u);
  EXPECT_EQ(ContentService::StartRunnerTask8(service_, 1, 2, 3, 4), 0u);
  EXPECT_EQ(S().state.get(), 2);
  EXPECT_EQ(ContentService::QueryCurrentTask(service_), 1u);
  EXPECT_EQ(ContentService::IsCurrentTaskWaiting(service_), 0u);
  ContentService::Update(service_);
  EXPECT_EQ(fake.storeFrames, 1u);
  EXPECT_EQ(fake.taskRuns, 0u);
}

TEST_F(ContentServiceTest, TheStateFollowsItsTableAsTasksStartAndFinish) {
  PlantRunner();
  PlantStore();
  // 0 -> 1 (task 1) -> 2.
  ASSERT_EQ(ContentService::Begin(service_, 7), 1u);
  EXPECT_EQ(S().state.get(), 1);
  EXPECT_EQ(Current(), Task(1));
  EXPECT_EQ(ContentService::QueryCurrentTask(service_), 0u);
  EXPECT_EQ(ContentService::IsCurrentTaskWaiting(service_), 1u);
  // A start while a task runs is refused and changes nothing; Begin keeps its argument.
  S().state = 3;
  EXPECT_EQ(ContentService::Begin(service_, 8), 0u);
  EXPECT_EQ(ContentService::GetStartArgument(service_), 8u);
  S().state = 1;
  EXPECT_EQ(ContentService::Begin(service_, 9), 0u);
  EXPECT_EQ(ContentService::GetStartArgument(service_), 9u);
  EXPECT_EQ(S().state.get(), 1);
  ContentService::Update(service_);  // not finished
  EXPECT_EQ(fake.taskRuns, 1u);
  EXPECT_EQ(S().state.get(), 1);
  Finish(0x11);
  EXPECT_EQ(S().state.get(), 2);
  EXPECT_EQ(ContentService::IsReady(service_), 1u);
  EXPECT_EQ(ContentService::GetLastResult(service_), 0x11u);
  EXPECT_EQ(ContentService::HasLastResult(service_), 1u);
  EXPECT_EQ(Current(), 0u);
  EXPECT_EQ(ContentService::QueryCurrentTask(service_), 1u);

  // 2 -> 1 (task 2) -> 2.
  ASSERT_EQ(ContentService::Begin(service_, 1), 1u);
  EXPECT_EQ(Current(), Task(2));
  EXPECT_EQ(ContentService::HasLastResult(service_), 0u);
  Finish(0x22);
  EXPECT_EQ(S().state.get(), 2);

  // 2 -> 3 (task 3) -> 0.
  ASSERT_EQ(ContentService::BeginRelease(service_), 1u);
  EXPECT_EQ(S().state.get(), 3);
  EXPECT_EQ(Current(), Task(3));
  Finish(0x33);
  EXPECT_EQ(S().state.get(), 0);
  EXPECT_EQ(ContentService::BeginRelease(service_), 0u);  // only from state 2

  // Tasks advance only while the download store exists.
  ASSERT_EQ(ContentService::Begin(service_, 1), 1u);
  *DownloadStoreInstance = 0;
  fake.taskFinished = 1;
  const u32 runs = fake.taskRuns;
  ContentService::Update(service_);
  EXPECT_EQ(fake.taskRuns, runs);
  EXPECT_EQ(S().state.get(), 1);
  PlantStore();
  ContentService::Update(service_);
  EXPECT_EQ(S().state.get(), 2);

  // The policy task leaves the state alone; it asks the policy's check unless told to skip it.
  S().taskPolicy = 0x21040000;
  guest::Store32(0x21040000, ContentTestTaskPolicyTable.address());
  fake.policyCheckAnswer = 0;
  EXPECT_EQ(ContentService::BeginPolicyTask(service_, 0), 0u);
  EXPECT_EQ(fake.policyChecks, 1u);
  ASSERT_EQ(ContentService::BeginPolicyTask(service_, 1), 1u);
  EXPECT_EQ(fake.policyChecks, 1u);
  EXPECT_EQ(Current(), Task(5));
  EXPECT_EQ(guest::View<AsyncTask>(Task(5))->configuration[0].get(), 0x55u);
  // Tasks 7 and 8 take their configuration even while another task runs, and start only after it.
  EXPECT_EQ(ContentService::StartRunnerTask7(service_, 1, 2, 3, 4), 0u);
  EXPECT_EQ(guest::View<AsyncTask>(Task(7))->configuration[3].get(), 4u);
  Finish(0x55);
  EXPECT_EQ(S().state.get(), 2);
  EXPECT_EQ(ContentService::GetLastResult(service_), 0x55u);
  ASSERT_EQ(ContentService::StartRunnerTask8(service_, 5, 6, 7, 8), 1u);
  EXPECT_EQ(Current(), Task(8));
  EXPECT_EQ(guest::View<AsyncTask>(Task(8))->configuration[0].get(), 5u);
  Finish(0x88);
  EXPECT_EQ(S().state.get(), 2);  // tasks that are not the service's own leave the state
  EXPECT_EQ(ContentService::GetLastResult(service_), 0x88u);
}

TEST_F(ContentServiceTest, MemberKeyMasksAndTheMaximumValue) {
  EXPECT_EQ(ContentService::GetMaxMemberValue(service_), 1u);
  EXPECT_EQ(ContentService::IsMaxMemberValueBelowThreshold(service_), 0u);  // 1 is not below 1
  EXPECT_EQ(ContentService::CompareMemberKeyMask(service_, 0), 1u);
  EXPECT_EQ(ContentService::HasMembers(service_), 0u);

  S().members[0] = Member(0, 100, 0, 3, 2);
  EXPECT_EQ(ContentService::CompareMemberKeyMask(service_, 0), 3u);
  EXPECT_EQ(ContentService::CompareMemberKeyMask(service_, 1u << 3), 1u);
  EXPECT_EQ(ContentService::CompareMemberKeyMask(service_, (1u << 3) | 1u), 2u);
  S().members[1] = Member(1, 101, 0, 3, 0xFFFFFFF0);  // the same key: one bit; the value compares unsigned
  S().members[2] = Member(2, 102, 1, 32, 5);          // key 32: no bit
  EXPECT_EQ(ContentService::GetMemberKeyMask(service_), 1u << 3);
  EXPECT_EQ(ContentService::GetMaxMemberValue(service_), 0xFFFFFFF0u);
  EXPECT_EQ(ContentService::AnyMemberFlagged(service_), 1u);
  EXPECT_EQ(ContentService::HasMemberWithId(service_, 102), 1u);
  EXPECT_EQ(ContentService::HasMemberWithId(service_, 103), 0u);
  // The threshold compares signed: 0xFFFFFFF0 is -16, below 1.
  EXPECT_EQ(ContentService::IsMaxMemberValueBelowThreshold(service_), 1u);
  S().members[1] = 0;
  PlantStore(5);
  EXPECT_EQ(ContentService::IsMaxMemberValueBelowThreshold(service_), 0u);  // 5 is not below 5
  PlantStore(6);
  EXPECT_EQ(ContentService::IsMaxMemberValueBelowThreshold(service_), 1u);
}

TEST_F(ContentServiceTest, RebuildingSortsTheMembersByKeyWithoutGaps) {
  guest::Store32(0x21040100, ContentTestMemberPolicyTable.address());
  S().memberPolicy = 0x21040100;
  std::vector<u32> inputs;
  for (u32 i = 0; i < 32; ++i) inputs.push_back(Member(i, 1000 + i, 0, 31 - i, i + 1));
  Inputs(inputs);
  ASSERT_EQ(ContentService::RebuildMembers(service_, kInputs), 1u);
  for (u32 j = 0; j < 32; ++j) EXPECT_EQ(guest::View<ContentMember>(S().members[j])->key.get(), j) << j;
  EXPECT_EQ(S().examinedCount.get(), 32u);
  EXPECT_EQ(fake.notes, 32u);
  EXPECT_EQ(fake.values.size(), 32u);

  // Nulls leave no gaps; equal keys keep their input order; a negative key goes first.
  Inputs({0, Member(0, 1, 0, 5, 1), 0, Member(1, 2, 0, 2, 1), Member(2, 3, 0, 5, 1), 0,
          Member(3, 4, 0, 0xFFFFFFFF, 1)});
  ASSERT_EQ(ContentService::RebuildMembers(service_, kInputs), 1u);
  const u32 expectedIds[] = {4, 2, 1, 3};
  for (u32 j = 0; j < 4; ++j) EXPECT_EQ(guest::View<ContentMember>(S().members[j])->id.get(), expectedIds[j]) << j;
  for (u32 j = 4; j < 32; ++j) EXPECT_EQ(S().members[j].get(), 0u) << j;
  EXPECT_EQ(S().examinedCount.get(), 4u);
  EXPECT_EQ(ContentService::AnyMemberAccepted(service_), 0u);
  guest::View<ContentMember>(S().members[3])->flag = 1;
  EXPECT_EQ(ContentService::AnyMemberAccepted(service_), 1u);

  Inputs({});
  EXPECT_EQ(ContentService::RebuildMembers(service_, kInputs), 0u);
  EXPECT_EQ(ContentService::HasMembers(service_), 0u);
  EXPECT_EQ(ContentService::AnyMemberAccepted(service_), 0u);

  Inputs({Member(0, 1, 0, 5, 1)});
  ContentService::RebuildMembers(service_, kInputs);
  EXPECT_EQ(ContentService::ClearMembers(service_), 1u);
  EXPECT_EQ(ContentService::HasMembers(service_), 0u);
  EXPECT_EQ(S().examinedCount.get(), 0u);
}

TEST_F(ContentServiceTest, AnItemThatIsNotAddedIsDestroyed) {
  guest::Store32(0x21040100, ContentTestMemberPolicyTable.address());
  S().memberPolicy = 0x21040100;
  EXPECT_EQ(ContentService::AddItem(service_, 1), 0u);  // no download store
  EXPECT_EQ(fake.deletedItems, (std::vector<u32>{1}));
  PlantStore();
  for (u32 key = 0; key < 32; ++key) {
    ASSERT_EQ(guest::CallVirtual<u32>(service_, ContentService::kAddItemSlot, 100 + key), 1u);
  }
  EXPECT_EQ(S().items.count.get(), 32u);
  EXPECT_EQ(ContentService::AddItem(service_, 500), 0u);  // full
  S().items.count = 31;
  const u32 last = S().items.items[31];
  S().items.items[31] = 0;
  EXPECT_EQ(ContentService::AddItem(service_, 105), 0u);  // the same key as item 5
  EXPECT_EQ(fake.deletedItems, (std::vector<u32>{1, 500, 105}));
  EXPECT_EQ(ContentService::AddItem(service_, 131), 1u);
  EXPECT_EQ(guest::View<ContentItem>(ContentService::GetItem(service_, 31))->key.get(), 131u);
  EXPECT_EQ(ContentService::GetItem(service_, 0), S().items.items[0].get());
  EXPECT_EQ(ContentService::GetItem(service_, 32), 0u);
  EXPECT_EQ(ContentService::GetItem(service_, 0xFFFFFFFF), 0u);
  for (u32 i = 0; i < 32; ++i) OperatorDelete(S().items.items[i]);
  OperatorDelete(last);
  S().items.count = 0;
}

TEST_F(ContentServiceTest, RecordQueriesFindTheirKindAndIdAndReadTheState) {
  const u32 records[][4] = {{1, 1000, 0, 2}, {3, 1000, 0, 1}, {3, 1001, 0, 2}, {5, 1002, 0, 0}, {5, 1003, 0, 2}};
  for (u32 i = 0; i < 5; ++i) {
    for (u32 w = 0; w < 4; ++w) guest::Store32(kRecords + 16 * i + 4 * w, records[i][w]);
  }
  EXPECT_EQ(ContentService::IsKind1RecordReady(service_, 1000), 0u);  // no record set yet
  S().records.records = kRecords;
  S().records.count = 5;
  struct Case {
    u32 (*query)(u32, u32);
    u32 id, answer;
  };
  const Case cases[] = {
      {&ContentService::IsKind1RecordReady, 1000, 1},   {&ContentService::IsKind1RecordReady, 1001, 0},
      {&ContentService::IsKind3RecordReady, 1000, 0},   {&ContentService::IsKind3RecordPresent, 1000, 1},
      {&ContentService::IsKind3RecordReady, 1001, 1},   {&ContentService::IsKind3RecordPresent, 1002, 0},
      {&ContentService::IsKind5RecordPresent, 1002, 0}, {&ContentService::IsKind5RecordReady, 1003, 1},
      {&ContentService::IsKind5RecordPresent, 1003, 1}, {&ContentService::IsKind5RecordReady, 1000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.query(service_, c.id), c.answer) << c.id;
}

TEST_F(ContentServiceTest, TheDownloadStoreAccessorsAnswerWithoutAStore) {
  EXPECT_EQ(HasDownloadFailed(), 0u);
  EXPECT_EQ(QueryDownloadStore(), 0u);
  EXPECT_EQ(IsContentServiceBusy(), 0u);
  PlantStore();
  EXPECT_EQ(HasDownloadFailed(), 0u);
  guest::View<DownloadStore>(kStore)->failed = 1;
  EXPECT_EQ(guest::Load32(kStore + 32800), 1u);
  EXPECT_EQ(HasDownloadFailed(), 1u);
  EXPECT_EQ(QueryDownloadStore(), 42u);
  SetDownloadStoreWord(0x1234);
  EXPECT_EQ(guest::View<DownloadStore>(kStore)->firstDataWord.get(), 0x1234u);
  ContentService::SetExtraWord(service_, 9);
  EXPECT_EQ(ContentService::GetExtraWord(service_), 9u);
}

}  // namespace
}  // namespace game
