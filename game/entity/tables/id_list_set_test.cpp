#include "game/entity/tables/id_list_set.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace game
