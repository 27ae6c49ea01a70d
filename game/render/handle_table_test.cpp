#include "game/render/handle_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/render_test_support.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

// An object whose deleting destructor (slots 0 and 8) counts its calls in its second word.
void CountingDelete(u32 object, u32 flags) {
  guest::Store32(object + 4, guest::Load32(object + 4) + 1);
  guest::Store32(object + 8, flags);
}
GUEST_FUNCTION_AUTO(CountingDelete);
GUEST_CLASS_TABLE(CountingObjectTable, {CountingDelete, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, CountingDelete});

class HandleTableTest : public render_testing::RenderTest {
 protected:
  u32 NewTable(u32 initial, u32 growth) {
    const u32 table = OperatorNew(sizeof(HandleTable));
    return HandleTable::Construct(table, 0, initial, growth);
  }
  static u32 Add(u32 table, u32 object) {
    guest::StackFrame frame;
    const u32 id = frame.Alloc(4);
    HandleTable::Add(id, table, object);
    return guest::Load32(id);
  }
  static u32 Remove(u32 table, u32 id) {
    guest::StackFrame frame;
    const u32 word = frame.Alloc(4);
    guest::Store32(word, id);
    return HandleTable::Remove(table, word);
  }
  static u32 CountingObject() {
    const u32 object = OperatorNew(16);
    guest::Store32(object, CountingObjectTable.address());
    guest::Store32(object + 4, 0);
    return object;
  }
  static u32 Deletes(u32 object) { return guest::Load32(object + 4); }
  static u32 NewHandle(u32 id = 0, u32 object = 0) {
    const u32 handle = OperatorNew(sizeof(Handle));
    guest::Store32(handle, id);
    guest::Store32(handle + 4, object);
    return handle;
  }
  static Handle* H(u32 handle) { return guest::View<Handle>(handle); }
};

TEST_F(HandleTableTest, FreshTableHandsOutIdsInIndexOrderAndGrowsByTen) {
  const u32 table = NewTable(60, 0);
  EXPECT_EQ(HandleTable::EntryCount(table), 60u);
  EXPECT_EQ(Add(table, 0x100), 0x00010000u);
  EXPECT_EQ(Add(table, 0x200), 0x00030001u);
  EXPECT_EQ(Add(table, 0x300), 0x00050002u);
  for (u32 i = 3; i < 60; ++i) EXPECT_EQ(Add(table, 0x1000 + i) & 0xFFFF, i);
  EXPECT_EQ(HandleTable::EntryCount(table), 60u);
  const u32 id61 = Add(table, 0x5000);
  EXPECT_EQ(id61 & 0xFFFF, 60u);
  EXPECT_EQ(HandleTable::EntryCount(table), 70u);
  EXPECT_EQ(HandleTable::Lookup(table, id61), 0x5000u);
  EXPECT_EQ(HandleTable::Lookup(table, 0x00010000), 0x100u);  // kept through the growth
}

TEST_F(HandleTableTest, RemoveAndAddReuseTheIndexWithANewSerial) {
  const u32 table = NewTable(60, 0);
  const u32 first = Add(table, 0x100);
  Add(table, 0x200);
  EXPECT_EQ(Remove(table, first), 0x100u);
  const u32 again = Add(table, 0x300);
  EXPECT_EQ(again & 0xFFFF, 0u);
  EXPECT_NE(again, first);
  EXPECT_EQ(again >> 16, 5u);
  EXPECT_EQ(HandleTable::Lookup(table, first), 0u);
  EXPECT_EQ(Remove(table, first), 0u);  // a stale id removes nothing
  EXPECT_EQ(HandleTable::Lookup(table, again), 0x300u);
  // Last freed, first reused.
  const u32 b = Add(table, 0x400), c = Add(table, 0x500);
  Remove(table, b);
  Remove(table, c);
  EXPECT_EQ(Add(table, 0x600) & 0xFFFF, c & 0xFFFF);
  EXPECT_EQ(Add(table, 0x700) & 0xFFFF, b & 0xFFFF);
}

TEST_F(HandleTableTest, InitialCountZeroGrowsByTheStep) {
  const u32 table = NewTable(0, 8);
  EXPECT_EQ(HandleTable::EntryCount(table), 0u);
  EXPECT_EQ(guest::View<HandleTable>(table)->begin, 0u);
  EXPECT_EQ(Add(table, 0x10), 0x00010000u);
  EXPECT_EQ(HandleTable::EntryCount(table), 8u);
  EXPECT_EQ(Add(table, 0x20), 0x00030001u);
  for (u32 i = 2; i < 8; ++i) Add(table, 0x30);
  Add(table, 0x40);
  EXPECT_EQ(HandleTable::EntryCount(table), 16u);
}

TEST_F(HandleTableTest, ResizeEntries) {
  guest::StackFrame frame;
  const u32 words = frame.Alloc(12);
  std::memset(guest::HostAddress(words), 0, 12);
  HandleTable::ResizeEntries(words, 40);
  const u32 begin = guest::Load32(words);
  ASSERT_NE(begin, 0u);
  EXPECT_EQ(guest::Load32(words + 8) - begin, 320u);
  EXPECT_EQ(guest::Load32(words + 4), guest::Load32(words + 8));
  for (u32 i = 0; i < 80; ++i) EXPECT_EQ(guest::Load32(begin + 4 * i), 0u);

  // 60 full entries to 70: 0-59 kept, the rest {0, 0}, the old array freed.
  HandleTable::ResizeEntries(words, 60);
  const u32 old = guest::Load32(words);
  for (u32 i = 0; i < 60; ++i) {
    guest::Store32(old + 8 * i, 0x10000 + i);
    guest::Store32(old + 8 * i + 4, 0x2000 + i);
  }
  HandleTable::ResizeEntries(words, 70);
  const u32 grown = guest::Load32(words);
  EXPECT_NE(grown, old);
  EXPECT_EQ(guest::Load32(words + 8) - grown, 560u);
  for (u32 i = 0; i < 60; ++i) {
    EXPECT_EQ(guest::Load32(grown + 8 * i), 0x10000 + i);
    EXPECT_EQ(guest::Load32(grown + 8 * i + 4), 0x2000 + i);
  }
  for (u32 i = 60; i < 70; ++i) EXPECT_EQ(guest::Load64(grown + 8 * i), 0u);

  // A smaller count only moves the end.
  const u32 capacity = guest::Load32(words + 4);
  HandleTable::ResizeEntries(words, 10);
  EXPECT_EQ(guest::Load32(words), grown);
  EXPECT_EQ(guest::Load32(words + 8), grown + 80);
  EXPECT_EQ(guest::Load32(words + 4), capacity);
  EXPECT_EQ(guest::Load32(grown + 8 * 20), 0x10000u + 20);
}

TEST_F(HandleTableTest, FailedGrowthKeepsTheTableAndAddGivesIdZero) {
  const u32 table = NewTable(2, 0);
  Add(table, 0x10);
  const u32 kept = Add(table, 0x20);
  // An array that cannot be had: the heap the table grows in is made to have no room.
  guest::View<HandleTable>(table)->heapIndex = 0;
  std::vector<u32> fillers;
  for (u32 size = 1u << 24; size >= 16; size /= 2) {
    while (const u32 block = AllocateHeapBlock(size, 1)) fillers.push_back(block);
  }
  EXPECT_EQ(Add(table, 0x30), 0u);
  EXPECT_EQ(HandleTable::EntryCount(table), 2u);
  EXPECT_EQ(HandleTable::Lookup(table, kept), 0x20u);
  for (const u32 block : fillers) FreeHeapBlock(block, 1);
  EXPECT_NE(Add(table, 0x30), 0u);
}

TEST_F(HandleTableTest, AddStopsAt65536Entries) {
  const u32 table = NewTable(0, 0x8000);
  for (u32 i = 0; i < 0x10000; ++i) ASSERT_EQ(Add(table, 0x10) & 0xFFFF, i);
  EXPECT_EQ(HandleTable::EntryCount(table), 0x10000u);
  EXPECT_EQ(Add(table, 0x20), 0u);
  EXPECT_EQ(HandleTable::EntryCount(table), 0x10000u);
}

TEST_F(HandleTableTest, LookupRefusesIndexAtCountAndOtherSerials) {
  const u32 table = NewTable(4, 0);
  const u32 id = Add(table, 0x10);
  EXPECT_EQ(HandleTable::Lookup(table, id), 0x10u);
  EXPECT_EQ(HandleTable::Lookup(table, (id & 0xFFFF0000) | 4), 0u);
  EXPECT_EQ(HandleTable::Lookup(table, id ^ 0x00020000), 0u);
  EXPECT_EQ(HandleTable::Lookup(table, 1), 0u);  // a free entry's link never matches
}

TEST_F(HandleTableTest, ResolveUsesTheRenderObjectTable) {
  const u32 table = CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, 4, 0);
  const u32 id = Add(table, 0x1234);
  const u32 handle = NewHandle(id, 0xDEAD);
  HandleTable::Resolve(handle);
  EXPECT_EQ(H(handle)->object, 0x1234u);
  HandleTable::Resolve(handle);
  EXPECT_EQ(H(handle)->object, 0x1234u);
  H(handle)->id = (id & 0xFFFF0000) | 4;  // index = count
  HandleTable::Resolve(handle);
  EXPECT_EQ(H(handle)->object, 0u);
  H(handle)->id = id + 0x20000;
  HandleTable::Resolve(handle);
  EXPECT_EQ(H(handle)->object, 0u);
  DestroyRenderObjectTable(table);
}

TEST_F(HandleTableTest, DestroyClearsBothWordsEvenWithoutEntries) {
  struct Case {
    u32 (*create)(u32, u32, u32, u32);
    void (*destroy)(u32);
    guest::Global<be<u32>>* user;
    guest::Global<be<u32>>* owner;
  };
  const Case cases[] = {
      {CreateRenderObjectTable, DestroyRenderObjectTable, &RenderObjectHandles, &RenderObjectHandlesOwner},
      {CreateSecondRenderTable, DestroySecondRenderTable, &SecondRenderHandles, &SecondRenderHandlesOwner},
      {CreateNamedEffectTable, DestroyNamedEffectTable, &RenderResourceHandles, &RenderResourceHandlesOwner},
      {CreateVertexDeclarationTable, DestroyVertexDeclarationTable, &VertexDeclarationHandles,
       &VertexDeclarationHandlesOwner},
  };
  for (const Case& c : cases) {
    for (const u32 initial : {0u, 40u}) {
      const u32 table = OperatorNew(sizeof(HandleTable));
      EXPECT_EQ(c.create(table, 0, initial, 0), table);
      EXPECT_EQ(**c.user, table);
      EXPECT_EQ(**c.owner, table);
      c.destroy(table);
      EXPECT_EQ(**c.user, 0u);
      EXPECT_EQ(**c.owner, 0u);
      const HandleTable* t = guest::View<HandleTable>(table);
      EXPECT_EQ(t->begin, 0u);
      EXPECT_EQ(t->capacityEnd, 0u);
      EXPECT_EQ(t->end, 0u);
    }
  }
}

TEST_F(HandleTableTest, BindObjectAndDestroy) {
  CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, 1400, 0);
  const u32 object = CountingObject();
  const u32 handle = NewHandle(0x12345678, 0x9999);
  Handle::BindObject(handle, object);
  EXPECT_EQ(H(handle)->id, 0x00010000u);
  EXPECT_EQ(H(handle)->object, object);
  const u32 copy = NewHandle(H(handle)->id, object);

  Handle::Destroy(handle);
  EXPECT_EQ(Deletes(object), 1u);
  EXPECT_EQ(guest::Load32(object + 8), 1u);  // the free flag
  EXPECT_EQ(H(handle)->id, 0x00010000u);
  EXPECT_EQ(H(handle)->object, 0u);
  Handle::Destroy(handle);
  EXPECT_EQ(Deletes(object), 1u);
  HandleTable::Resolve(copy);
  EXPECT_EQ(H(copy)->object, 0u);
  Handle::Destroy(copy);
  EXPECT_EQ(Deletes(object), 1u);

  // An all-zero handle stays all zero.
  const u32 empty = NewHandle();
  Handle::Destroy(empty);
  EXPECT_EQ(H(empty)->id, 0u);
  EXPECT_EQ(H(empty)->object, 0u);
  DestroyRenderObjectTable(*RenderObjectHandlesOwner);
}

TEST_F(HandleTableTest, Fonts) {
  CreateSecondRenderTable(OperatorNew(sizeof(HandleTable)), 0, 60, 0);
  const u32 object = CountingObject();
  const u32 handle = NewHandle(0xABCD0007, 0x42);
  Handle::BindFont(handle, object);
  EXPECT_EQ(H(handle)->id, 0x00010000u);
  EXPECT_EQ(H(handle)->object, object);
  const u32 id = H(handle)->id;

  Handle::DestroyFont(handle);
  EXPECT_EQ(Deletes(object), 1u);
  EXPECT_EQ(guest::Load32(object + 8), 1u);
  EXPECT_EQ(H(handle)->id, id);
  EXPECT_EQ(H(handle)->object, 0u);
  H(handle)->object = 0x77;
  Handle::RefreshFont(handle);
  EXPECT_EQ(H(handle)->object, 0u);

  // Already removed: nothing destroyed, the id word kept.
  Handle::DestroyFont(handle);
  EXPECT_EQ(Deletes(object), 1u);
  EXPECT_EQ(H(handle)->id, id);
  DestroySecondRenderTable(*SecondRenderHandlesOwner);
}

TEST_F(HandleTableTest, BindIntoAMissingTableLeavesTheHandleEmpty) {
  const u32 handle = NewHandle(0x00050003, 0x42);
  Handle::BindNamedEffect(handle, 0x1000);
  EXPECT_EQ(H(handle)->id, 0u);
  EXPECT_EQ(H(handle)->object, 0u);
}

}  // namespace
}  // namespace game
