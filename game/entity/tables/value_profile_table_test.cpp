#include "game/entity/tables/value_profile_table.h"

#include <gtest/gtest.h>

#include "game/entity/tuning/tuning_tables.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(TuningTables, ProfileTestTables, guest::kDataSegment);
GUEST_GLOBAL(ValueProfile[2], ProfileTestRecords, guest::kDataSegment);

using ValueProfileTableTest = testing_support::ConsoleMemoryTest;

TEST_F(ValueProfileTableTest, ProfilesAreLookedUpByIndexBelowTheCount) {
  EXPECT_EQ(GetTuningValueProfiles(), 0u);
  *TuningTablesInstance = ProfileTestTables.address();
  const u32 table = GetTuningValueProfiles();
  EXPECT_EQ(table, ProfileTestTables.address() + 0x834);
  EXPECT_EQ(GetValueProfile(table, 0), 0u);  // nothing loaded
  ProfileTestTables->valueProfiles.count = 2;
  ProfileTestTables->valueProfiles.records = ProfileTestRecords.address();
  struct Case {
    u32 index, profile;
  } cases[] = {{0, ProfileTestRecords.address()}, {1, ProfileTestRecords.address() + 132}, {2, 0}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetValueProfile(table, c.index), c.profile) << c.index;
  EXPECT_EQ(GetValueProfile(0, 0), 0u);
}

}  // namespace
}  // namespace game
