#include "game/core/mode_scope.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap_creation.h"
#include "game/core/thread_heap_scope.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

constexpr u32 kStatistics = 0x10000000;

// What the routines saw of the current entry while they ran.
u32 g_seenValue = 0;
std::string g_seenName;
u32 g_seenArgument = 0;
u32 g_made = 0;

void NoteCurrentEntry() {
  const u32 list = *ModeListInstance;
  const u32 current = guest::View<ModeList>(list)->current;
  g_seenValue = current != 0 ? guest::View<NamedListEntry>(current)->value.get() : 0;
  g_seenName = current != 0 ? std::string(guest::View<NamedListEntry>(current)->name) : "";
  g_seenArgument = current != 0 ? guest::View<ModeScopeEntry>(current)->argument.get() : 0;
}

void ModeScopeTest_MakeMode11() {
  NoteCurrentEntry();
  const u32 entry = OperatorNew(sizeof(NamedListEntry));
  g_made = entry != 0 ? NamedListEntry::Construct(entry, 11) : 0;
}
void ModeScopeTest_MakeNothing() { NoteCurrentEntry(); }
GUEST_FUNCTION_AUTO(ModeScopeTest_MakeMode11);
GUEST_FUNCTION_AUTO(ModeScopeTest_MakeNothing);

class ModeScopeTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    g_seenValue = 0;
    g_seenName.clear();
    g_seenArgument = 0;
    g_made = 0;
    list_ = OperatorNew(sizeof(ModeList));
    ModeList::Construct(list_);
  }
  static u32 FreeBytes(u32 heap) {
    GetHeapStatistics(heap, kStatistics);
    return guest::View<HeapStatistics>(kStatistics)->notAllocatedBytes;
  }
  static u32 Current() { return guest::View<ModeList>(*ModeListInstance)->current; }

  u32 list_ = 0;
};

TEST_F(ModeScopeTest, TheRoutinesEntryIsCurrentAfterTheScopeAndTheStorageIsFreed) {
  const u32 before = NamedListEntry::Construct(OperatorNew(sizeof(NamedListEntry)), 2);
  const u32 free_before = FreeBytes(1);
  u32 storage = 0;
  {
    ThreadHeapScope heap1(1);
    storage = OperatorNew(sizeof(ModeScopeEntry));
  }
  ASSERT_NE(storage, 0u);
  EXPECT_EQ(RunInNamedScope(storage, 6, guest::FunctionAddress(ModeScopeTest_MakeMode11)), storage);

  EXPECT_EQ(g_seenValue, kModeScopeValue) << "the scope entry was current while the routine ran";
  EXPECT_EQ(g_seenName, "ModeScope");
  EXPECT_EQ(g_seenArgument, 6u);
  ASSERT_NE(g_made, 0u);
  EXPECT_EQ(Current(), g_made);
  EXPECT_EQ(GetCurrentModeValue(), 11u);
  EXPECT_EQ(guest::View<NamedListEntry>(g_made)->previousValue, kModeScopeValue);
  EXPECT_EQ(*ModeScopeArgument, 6u);
  EXPECT_EQ(FreeBytes(1), free_before) << "the storage is back in its heap";
  EXPECT_EQ(heap_testing::CheckHeap(1), "");
  EXPECT_NE(Current(), before);
}

TEST_F(ModeScopeTest, ARoutineThatMakesNothingLeavesTheModeListEmpty) {
  NamedListEntry::Construct(OperatorNew(sizeof(NamedListEntry)), 2);
  const u32 free_before = FreeBytes(0);
  const u32 storage = OperatorNew(sizeof(ModeScopeEntry));
  RunInNamedScope(storage, 3, guest::FunctionAddress(ModeScopeTest_MakeNothing));
  EXPECT_EQ(g_seenValue, kModeScopeValue);
  EXPECT_EQ(IsModeListEmpty(), 1u);
  EXPECT_EQ(GetCurrentModeValue(), 0u);
  EXPECT_EQ(guest::View<ModeList>(list_)->previousValue, kModeScopeValue);
  EXPECT_EQ(*ModeScopeArgument, 3u);
  EXPECT_EQ(FreeBytes(0), free_before);
}

TEST_F(ModeScopeTest, TheScopeEntrysDestructorFreesOnlyWhenAsked) {
  const u32 storage = OperatorNew(sizeof(ModeScopeEntry));
  NamedListEntry::Construct(storage, kModeScopeValue);
  guest::View<ModeScopeEntry>(storage)->entry.classTable = 0;
  const u32 free_after_alloc = FreeBytes(0);
  ModeScopeEntry::DeletingDestructor(storage, 0);
  EXPECT_EQ(IsModeListEmpty(), 1u) << "the current entry is gone";
  EXPECT_EQ(FreeBytes(0), free_after_alloc) << "flag 0 keeps the storage";
  EXPECT_EQ(guest::View<ModeScopeEntry>(storage)->entry.classTable, NamedListEntryTable.address())
      << "the base destructor ran last";
  ModeScopeEntry::DeletingDestructor(storage, 1);
  EXPECT_GT(FreeBytes(0), free_after_alloc);
  EXPECT_EQ(heap_testing::CheckHeap(0), "");
}

}  // namespace
}  // namespace game
