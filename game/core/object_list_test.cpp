#include "game/core/object_list.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

// A listed object: its class table and the list its destructor leaves (0 for none).
struct Item {
  be<u32> classTable;
  be<u32> leaves;
};

std::vector<u32> g_deleted;

void Item_DeletingDestructor(u32 item, u32 flags) {
  g_deleted.push_back(item);
  if (const u32 list = guest::View<Item>(item)->leaves) ObjectList::Remove(list, item);
  if ((flags & 1) != 0) OperatorDelete(item);
}
GUEST_FUNCTION_AUTO(Item_DeletingDestructor);
GUEST_CLASS_TABLE(ItemTable, {Item_DeletingDestructor});

class ObjectListTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    g_deleted.clear();
    list_ = OperatorNew(sizeof(ObjectList));
    ObjectList::Init(list_);
    ObjectList::Reset(list_, 4);
  }

  u32 NewItem(u32 leaves) {
    const u32 item = OperatorNew(sizeof(Item));
    *guest::View<Item>(item) = Item{ItemTable.address(), leaves};
    return item;
  }

  std::vector<u32> Entries() const {
    std::vector<u32> out;
    for (u32 at = L().begin; at < L().end; at += 4) out.push_back(guest::Load32(at));
    return out;
  }
  const ObjectList& L() const { return *guest::View<ObjectList>(list_); }

  u32 list_ = 0;
};

constexpr u32 kMark = ObjectList::kRemoved;

TEST_F(ObjectListTest, AppendRemoveAndCompact) {
  const u32 a = 0x100, b = 0x200, c = 0x300, d = 0x400, e = 0x500;
  for (u32 object : {a, b, c, d, e}) ObjectList::Append(list_, object);
  EXPECT_EQ(Entries(), (std::vector<u32>{a, b, c, d})) << "the fifth object of four slots is dropped";

  ObjectList::Remove(list_, b);
  ObjectList::Remove(list_, b);
  ObjectList::Remove(list_, 0x999);
  EXPECT_EQ(Entries(), (std::vector<u32>{a, kMark, c, d}));
  EXPECT_EQ(L().dirty, 1u);

  ObjectList::Compact(list_);
  EXPECT_EQ(Entries(), (std::vector<u32>{a, c, d}));
  EXPECT_EQ(L().dirty, 0u);
}

TEST_F(ObjectListTest, ClearDeletesEachObjectOnceInOrder) {
  // Objects that leave the list in their destructors, one that does not, and a zero entry.
  const u32 a = NewItem(list_), b = NewItem(0), c = NewItem(list_);
  for (u32 object : {a, b, 0u, c}) ObjectList::Append(list_, object);

  ObjectList::Clear(list_, 1);
  EXPECT_EQ(g_deleted, (std::vector<u32>{a, b, c}));
  EXPECT_EQ(L().end, L().begin);
  EXPECT_EQ(L().dirty, 0u);
}

TEST_F(ObjectListTest, ClearWithoutDeletionOnlyEmptiesTheList) {
  const u32 a = NewItem(list_), b = NewItem(list_);
  ObjectList::Append(list_, a);
  ObjectList::Append(list_, b);
  ObjectList::Remove(list_, a);

  ObjectList::Clear(list_, 0);
  EXPECT_TRUE(g_deleted.empty());
  EXPECT_EQ(L().end, L().begin);
  EXPECT_EQ(L().dirty, 0u);
}

TEST_F(ObjectListTest, ResetDeletesWhatTheListHeldAndTakesTheNewCapacity) {
  const u32 a = NewItem(list_), b = NewItem(list_);
  ObjectList::Append(list_, a);
  ObjectList::Append(list_, b);

  ObjectList::Reset(list_, 2);
  EXPECT_EQ(g_deleted, (std::vector<u32>{a, b}));
  EXPECT_EQ(L().capacityEnd - L().begin, 8u);
  EXPECT_EQ(L().end, L().begin);

  ObjectList::Destruct(list_);
  EXPECT_EQ(L().begin, 0u);
  ObjectList::Append(list_, a);
  EXPECT_EQ(L().end, 0u) << "a list without storage drops appends";
}

}  // namespace
}  // namespace game
