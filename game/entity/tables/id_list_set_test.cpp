#include "game/entity/tables/id_list_set.h"

#include <gtest/gtest.h>

#include "game/entity/tables/record_table_test_support.h"
#include "game/system/pack_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(IdListSet, IdListTestSet, guest::kDataSegment);
GUEST_GLOBAL(IdListEntry[4], IdListTestEntries, guest::kDataSegment);

using IdListSetTest = testing_support::ConsoleMemoryTest;

TEST_F(IdListSetTest, EntriesAreFoundByTheirSignedIdInTheListOfGroupAndSub) {
  const u32 set = IdListTestSet.address();
  const u32 entries = IdListTestEntries.address();
  (*IdListTestEntries)[0].id = 5;
  (*IdListTestEntries)[1].id = -2;
  (*IdListTestEntries)[2].id = 5;
  (*IdListTestEntries)[3].id = 9;
  IdListTestSet->counts[3] = 3;  // group 1, sub 1
  IdListTestSet->lists[3] = entries;
  IdListTestSet->counts[0] = 1;  // group 0, sub 0
  IdListTestSet->lists[0] = entries + 3 * sizeof(IdListEntry);
  struct Case {
    s32 id;
    u32 group, sub, entry;
  } cases[] = {{5, 1, 1, entries},        {-2, 1, 1, entries + 8}, {0xFFFE, 1, 1, entries + 8},
               {9, 1, 1, 0},              {9, 0, 0, entries + 24}, {5, 0, 0, 0},
               {5, 0, 1, 0},              {5, 2, 1, 0},            {5, 1, 2, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(IdListSet::FindEntry(set, c.id, c.group, c.sub), c.entry) << c.id << " " << c.group << c.sub;
  }
  EXPECT_EQ(IdListSet::FindEntry(0, 5, 1, 1), 0u);
  IdListTestSet->lists[3] = 0;
  EXPECT_EQ(IdListSet::FindEntry(set, 5, 1, 1), 0u);
}

TEST_F(IdListSetTest, AListIsWalkedByCountAndIndex) {
  const u32 set = IdListTestSet.address();
  const u32 entries = IdListTestEntries.address();
  IdListTestSet->counts[2] = 3;  // group 1, sub 0
  IdListTestSet->lists[2] = entries;
  struct Case {
    u32 group, sub, i, count, entry;
  } cases[] = {{1, 0, 0, 3, entries}, {1, 0, 2, 3, entries + 16}, {1, 0, 3, 3, 0},
               {0, 0, 0, 0, 0},       {2, 0, 0, 0, 0},            {1, 2, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(IdListSet::GetCount(set, c.group, c.sub), c.count) << c.group << c.sub;
    EXPECT_EQ(IdListSet::GetEntry(set, c.group, c.sub, c.i), c.entry) << c.group << c.sub << " " << c.i;
  }
  EXPECT_EQ(IdListSet::GetCount(0, 1, 0), 0u);
  EXPECT_EQ(IdListSet::GetEntry(0, 1, 0, 0), 0u);
  // A count without a list gives no entry.
  IdListTestSet->lists[2] = 0;
  EXPECT_EQ(IdListSet::GetEntry(set, 1, 0, 1), 0u);
}

using record_table_testing::IdListEntryBlock;
using testing_support::PackBuilder;
using testing_support::ZlibEntry;

class IdListLoadTest : public PackTest {
 protected:
  void TearDown() override {
    IdListSet::Release(set_);
    PackTest::TearDown();
  }
  const IdListItem& Item(u32 entry, u32 i) const {
    return *guest::View<IdListItem>(guest::View<IdListEntry>(entry)->items + i * kIdListItemSize);
  }
  const u32 set_ = IdListTestSet.address();
};

TEST_F(IdListLoadTest, ListsComeFromTheirKeyedSubPacks) {
  testing_support::LogCapture log;
  Bytes shortEntry = IdListEntryBlock(8, {{1, 1}, {2, 2}});
  shortEntry.pop_back();
  const Bytes list0 = PackBuilder()
                          .Add(0, IdListEntryBlock(-3, {{0x0102, 4}, {0x0304, 5}}))
                          .Add(1, IdListEntryBlock(7, {}))
                          .Add(2, shortEntry)
                          .Build();
  const Bytes list3 = IdListEntryBlock(9, {{0x0A0B, 1}});  // without the pack bytes: one entry
  const Bytes pack = PackBuilder()
                         .Add((*IdListKeys)[0][0], list0)
                         .Add((*IdListKeys)[1][1], ZlibEntry(list3))
                         .Add((*IdListKeys)[0][1], Bytes{})
                         .Build();
  ASSERT_EQ(IdListSet::Load(set_, Place(pack), static_cast<u32>(pack.size())), 1u);
  EXPECT_EQ(IdListSet::GetCount(set_, 0, 0), 3u);
  EXPECT_EQ(IdListSet::GetCount(set_, 0, 1), 0u);
  EXPECT_EQ(IdListSet::GetCount(set_, 1, 0), 0u);
  EXPECT_EQ(IdListSet::GetCount(set_, 1, 1), 1u);
  const u32 first = IdListSet::FindEntry(set_, -3, 0, 0);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(guest::View<IdListEntry>(first)->itemCount, 2u);
  EXPECT_EQ(guest::View<IdListEntry>(first)->byte1, 0x5Au);
  EXPECT_EQ(Item(first, 1).key, 0x0304u);
  EXPECT_EQ(Item(first, 1).column, 5u);
  EXPECT_EQ(guest::Load16(guest::View<IdListEntry>(first)->items + kIdListItemSize + 44), 0x0305u);
  // An entry of no items has none; one that does not hold its items keeps its id without them.
  EXPECT_EQ(guest::View<IdListEntry>(IdListSet::FindEntry(set_, 7, 0, 0))->items, 0u);
  const u32 cut = IdListSet::FindEntry(set_, 8, 0, 0);
  ASSERT_NE(cut, 0u);
  EXPECT_EQ(guest::View<IdListEntry>(cut)->itemCount, 0u);
  EXPECT_EQ(guest::View<IdListEntry>(cut)->items, 0u);
  EXPECT_FALSE(log.Messages("entity").empty());
  EXPECT_EQ(Item(IdListSet::FindEntry(set_, 9, 1, 1), 0).key, 0x0A0Bu);
  EXPECT_EQ(IdListSet::FindEntry(set_, 9, 2, 0), 0u);
  EXPECT_EQ(IdListSet::FindEntry(set_, 9, 1, 2), 0u);
  // A reload frees the first lists.
  IdListSet::Load(set_, Place(list3), static_cast<u32>(list3.size()));
  EXPECT_EQ(IdListSet::GetCount(set_, 0, 0), 0u);
  IdListSet::Release(set_);
  EXPECT_TRUE(HeapsAsAtStart());
}

}  // namespace
}  // namespace game
