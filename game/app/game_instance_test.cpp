#include "game/app/game_instance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "console/crt/heap.h"
#include "console/sysapi/memory_defaults.h"
#include "game/core/allocation_context.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game {
namespace {

// Objects put in the table's slots: a word of their own after the class table, and a journal of
// their deletions.
std::vector<u32> g_deleted;

void TestObject_DeletingDestructor(u32 self, u32 flags) {
  g_deleted.push_back(guest::Load32(self + 4));
  EXPECT_EQ(flags, 1u);
}
u32 TestObject_Second(u32) { return 0; }
u32 TestObject_Invoke(u32 self, u32 argument) { return guest::Load32(self + 4) * 1000 + argument; }
GUEST_FUNCTION_AUTO(TestObject_DeletingDestructor);
GUEST_FUNCTION_AUTO(TestObject_Second);
GUEST_FUNCTION_AUTO(TestObject_Invoke);
GUEST_CLASS_TABLE(TestObjectTable, {TestObject_DeletingDestructor, TestObject_Second, TestObject_Invoke});

class GameInstanceTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    g_deleted.clear();
  }

  // A test object with `id` in a stack frame the test keeps.
  static u32 NewObject(guest::StackFrame& frame, u32 id) {
    const u32 object = frame.Alloc(8);
    guest::Store32(object, TestObjectTable.address());
    guest::Store32(object + 4, id);
    return object;
  }

  static GameInstance& Instance() { return *guest::View<GameInstance>(GetGameInstance()); }
};

TEST_F(GameInstanceTest, CreationBuildsTheMembersWithTheirDefaultsInHeap0) {
  for (u32 direction : {kAllocateBottomUp, kAllocateTopDown}) {
    SetThreadHeapIndex(1);
    SetThreadAllocationDirection(direction);
    std::memset(guest::HostAddress((*HeapRecords)[0].base), 0xEE, 64 * 1024);
    FormatHeap((*HeapRecords)[0].base, (*HeapRecords)[0].end);
    CreateGameInstance();
    const u32 instance = GetGameInstance();
    ASSERT_NE(instance, 0u);
    EXPECT_EQ(GetHeapIndexOfBlock(instance), 0);
    EXPECT_EQ(GetThreadHeapIndex(), 1u) << "the caller's heap is given back";

    const GameInstanceHeader& header = Instance().header;
    EXPECT_EQ(header.userSlot, -1);
    EXPECT_EQ(header.word2, -1);
    EXPECT_EQ(header.enabled, 1u);
    EXPECT_EQ(header.saveTaskFlag, 0u);
    EXPECT_EQ(header.word5, 0u);
    EXPECT_EQ(header.word6, 1u);
    for (u32 w = 6; w < 23; ++w) EXPECT_EQ(guest::Load32(instance + 4 * w), 0u) << w;

    const EntryRecordBanks& banks = Instance().records;
    EXPECT_EQ(banks.currentIndex, -1);
    EXPECT_EQ(banks.trailingWord, 0u);
    for (u32 b = 0; b < 3; ++b) {
      for (u32 r = 0; r < kEntryRecordBankSize; ++r) {
        EXPECT_EQ(banks.banks[b][r].id, kEntryRecordNoId);
        EXPECT_EQ(banks.banks[b][r].wordB, -1);
        EXPECT_EQ(banks.banks[b][r].byteJ, 255);
      }
    }
    const SlotSetupRecord& slots = Instance().slotSetup;
    EXPECT_EQ(slots.players[5].ids[2], kNoRecordId);
    EXPECT_EQ(slots.groupBlock.groups[5].flag, 1);
    EXPECT_EQ(slots.tail.entries[0].word0, 11u);
    EXPECT_EQ(Instance().wordPair.first, 0u);
    EXPECT_EQ(Instance().wordPair.second, 0u);
    const GameObjectTable& table = Instance().objects;
    for (u32 w = 0; w < 16; ++w) EXPECT_EQ(table.header[w], 0u);
    for (u32 s = 0; s < kGameObjectSlotCount; ++s) ASSERT_EQ(table.slots[s], 0u) << s;
    EXPECT_EQ(table.trailer, 0u);

    EXPECT_EQ(GetGameInstanceRecordArray(), instance + offsetof(GameInstance, records));
    EXPECT_EQ(GetGameInstanceBlock(), instance + offsetof(GameInstance, slotSetup));
    EXPECT_EQ(GetGameInstanceWordPair(), instance + offsetof(GameInstance, wordPair));
    EXPECT_EQ(GetGameObjectTable(), instance + offsetof(GameInstance, objects));
    EXPECT_EQ(guest::Call<u32>(0x82112310), instance);
    EXPECT_EQ(guest::Call<u32>(0x82112368), GetGameObjectTable());
    DestroyGameInstance();
    EXPECT_EQ(GetGameInstance(), 0u);
  }
}

TEST_F(GameInstanceTest, WithoutRoomThereIsNoInstance) {
  SetThreadHeapIndex(0);
  const u32 hog = AllocateHeapBlock(1024 * 1024 - 64, 0);
  ASSERT_NE(hog, 0u);
  CreateGameInstance();
  EXPECT_EQ(GetGameInstance(), 0u);
  EXPECT_EQ(GetGameObjectTable(), 0u);
  EXPECT_EQ(GetGameInstanceRecord(0), 0u);
  DestroyGameInstance();
  EXPECT_EQ(GetGameInstance(), 0u);
  FreeHeapBlock(hog, 0);
}

TEST_F(GameInstanceTest, RecordsOfTheFirstBankByIndex) {
  CreateGameInstance();
  const u32 bank0 = GetGameInstanceRecordArray() + offsetof(EntryRecordBanks, banks);
  struct Case {
    s32 index;
    u32 expected;
  };
  for (const Case& c : {Case{-1, 0}, Case{33, 0}, Case{1000, 0}, Case{0, bank0},
                        Case{32, bank0 + 32 * static_cast<u32>(sizeof(EntryRecord))}}) {
    EXPECT_EQ(GetGameInstanceRecord(c.index), c.expected) << c.index;
  }
  DestroyGameInstance();
}

TEST_F(GameInstanceTest, ResetAndDestructionDeleteTheSlotsObjectsInOrder) {
  CreateGameInstance();
  guest::StackFrame frame;
  const u32 table = GetGameObjectTable();
  GameObjectTable& t = *guest::View<GameObjectTable>(table);
  t.slots[499] = NewObject(frame, 499);
  t.slots[3] = NewObject(frame, 3);
  t.header[0] = 7;
  t.trailer = 9;
  GameObjectTable::Reset(table);
  EXPECT_EQ(g_deleted, (std::vector<u32>{3, 499}));
  for (u32 s = 0; s < kGameObjectSlotCount; ++s) ASSERT_EQ(t.slots[s], 0u);
  EXPECT_EQ(t.header[0], 0u);
  EXPECT_EQ(t.trailer, 0u);

  g_deleted.clear();
  t.slots[10] = NewObject(frame, 10);
  t.header[2] = 5;
  t.trailer = 6;
  GameObjectTable::Destruct(table);
  EXPECT_EQ(g_deleted, (std::vector<u32>{10}));
  EXPECT_EQ(t.slots[10], 0u);
  EXPECT_EQ(t.header[2], 5u) << "the destructor keeps the header";
  EXPECT_EQ(t.trailer, 6u);

  g_deleted.clear();
  t.slots[0] = NewObject(frame, 1);
  DestroyGameInstance();
  EXPECT_EQ(g_deleted, (std::vector<u32>{1}));
  EXPECT_EQ(GetGameInstance(), 0u);
  EXPECT_EQ(heap_testing::CheckHeap(0), "");
}

TEST_F(GameInstanceTest, SlotAccessIsCheckedAndEmptySlotsAreNotCalled) {
  testing_support::LogCapture log;
  CreateGameInstance();
  guest::StackFrame frame;
  const u32 table = GetGameObjectTable();
  guest::View<GameObjectTable>(table)->slots[7] = NewObject(frame, 4);
  EXPECT_EQ(GetGameObjectTableSlot(table, 7), guest::View<GameObjectTable>(table)->slots[7]);
  EXPECT_EQ(InvokeGameObjectTableSlot(table, 7, 5), 4005u);
  EXPECT_TRUE(log.Messages("app").empty());
  EXPECT_EQ(GetGameObjectTableSlot(table, 500), 0u);
  EXPECT_EQ(InvokeGameObjectTableSlot(table, 500, 5), 0u);
  EXPECT_EQ(InvokeGameObjectTableSlot(table, 8, 5), 0u);
  EXPECT_EQ(log.Messages("app").size(), 3u);
  guest::View<GameObjectTable>(table)->slots[7] = 0;
  DestroyGameInstance();
}

TEST_F(GameInstanceTest, TheGlobalGameRecordAndItsBytes) {
  const u32 record = GetGlobalGameRecord();
  EXPECT_EQ(guest::Call<u32>(0x821124D0), record);
  guest::Store8(record, 0xAB);
  guest::Store8(record + 691, 0x5C);
  EXPECT_EQ(GetGlobalGameRecordByte(0), 0xABu);
  EXPECT_EQ(GetGlobalGameRecordByte(691), 0x5Cu);
  EXPECT_EQ(GetGlobalGameRecordByte(692), 0u);
  GlobalGameRecordData->gameFlag = 1;
  EXPECT_EQ(guest::Load32(record + 684), 1u);
}

TEST_F(GameInstanceTest, ABlankRecordKeepsItsFifthWord) {
  guest::StackFrame frame;
  const u32 record = frame.Alloc(sizeof(BlankRecord) + 16);
  std::memset(guest::HostAddress(record), 0x77, sizeof(BlankRecord) + 16);
  InitBlankRecord(record);
  const std::vector<u8> expected_start = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0x77, 0x77, 0x77, 0x77};
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(guest::Load8(record + i), expected_start[i]) << i;
  for (u32 i = 16; i < 484; ++i) ASSERT_EQ(guest::Load8(record + i), 0) << i;
  EXPECT_EQ(guest::Load8(record + 484), 0x77) << "nothing past the record";
}

TEST_F(GameInstanceTest, NamedEntriesAreFoundByTheirFirst16Characters) {
  guest::StackFrame frame;
  const u32 holder = frame.Alloc(4);
  const u32 list = frame.Alloc(32);
  std::vector<u32> entries;
  u32 previous = list;
  const std::vector<std::string> names = {"alpha", "sixteen-chars-ab", "sixteen-chars-ab", "beta"};
  for (size_t i = 0; i < names.size(); ++i) {
    const u32 node = frame.Alloc(32);
    const u32 entry = frame.Alloc(128);
    std::memset(guest::HostAddress(entry + 96), 0, 32);
    std::memcpy(guest::HostAddress(entry + 96), names[i].data(), names[i].size());
    guest::Store8(entry + 112, 'X');  // right after a full 16-character name: no terminator
    guest::Store32(entry + 92, 100 + static_cast<u32>(i));
    guest::Store32(node + 24, entry);
    guest::Store32(previous + 20, node);
    previous = node;
    entries.push_back(entry);
  }
  auto text = [&](const char* s) {
    const u32 address = frame.Alloc(64);
    std::memcpy(guest::HostAddress(address), s, std::strlen(s) + 1);
    return address;
  };
  EXPECT_EQ(FindNamedEntry(text("alpha")), 0u) << "no holder yet";
  *NamedEntryListHolder = holder;
  guest::Store32(holder, list);
  EXPECT_EQ(FindNamedEntry(text("alpha")), entries[0]);
  EXPECT_EQ(FindNamedEntry(text("sixteen-chars-ab")), entries[1]) << "the first in list order";
  EXPECT_EQ(FindNamedEntry(text("sixteen-chars-abLONGER")), entries[1]) << "only 16 characters count";
  EXPECT_EQ(FindNamedEntry(text("alph")), 0u);
  EXPECT_EQ(FindNamedEntry(text("alphabet")), 0u);
  EXPECT_EQ(FindNamedEntry(text("gamma")), 0u);
  EXPECT_EQ(GetNamedEntryValue(text("beta")), 103u);
  EXPECT_EQ(GetNamedEntryValue(text("gamma")), 0u);
  *NamedEntryListHolder = 0;
}

TEST_F(GameInstanceTest, TheGlobalCrtBlockIsFreedOnce) {
  const u32 block = console::crt::malloc(64);
  *GlobalCrtBlock = block;
  ReleaseGlobalCrtBlock();
  EXPECT_EQ(*GlobalCrtBlock, 0u);
  EXPECT_EQ(console::sysapi::VirtualBlockSize(block), 0u);
  ReleaseGlobalCrtBlock();
  EXPECT_EQ(*GlobalCrtBlock, 0u);
}

}  // namespace
}  // namespace game
