#include "game/entity/tables/value_profile_table.h"

#include <gtest/gtest.h>

#include "game/entity/tables/record_table_test_support.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/system/pack_test_support.h"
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

using record_table_testing::ValueProfileBlock;
using testing_support::PackBuilder;

class ValueProfileLoadTest : public PackTest {
 protected:
  void TearDown() override {
    ReleaseRecordArray(table_);
    PackTest::TearDown();
  }
  void Load(const Bytes& data) { LoadValueProfiles(table_, Place(data), static_cast<u32>(data.size())); }
  const ValueProfile& Profile(u32 i) const { return *guest::View<ValueProfile>(GetValueProfile(table_, i)); }
  const u32 table_ = ProfileTestTables.address() + offsetof(TuningTables, valueProfiles);
};

TEST_F(ValueProfileLoadTest, EachEntryIsOneConvertedProfile) {
  // Without the pack bytes the data is one profile.
  Load(ValueProfileBlock(0x0102));
  ASSERT_NE(GetValueProfile(table_, 0), 0u);
  EXPECT_EQ(GetValueProfile(table_, 1), 0u);
  EXPECT_EQ(Profile(0).values[0], 0x0102u);
  EXPECT_EQ(Profile(0).values[63], 0x0102u + 63);
  EXPECT_EQ(Profile(0).word, 0x0102u);
  // A short entry fills the front of its profile, a long one only its 132 bytes.
  Bytes shortEntry = ValueProfileBlock(7);
  shortEntry.resize(6);
  Bytes longEntry = ValueProfileBlock(9);
  longEntry.insert(longEntry.end(), 50, 0xEE);
  Load(PackBuilder().Add(0, shortEntry).Add(1, longEntry).Build());
  ASSERT_EQ(guest::View<RecordArray>(table_)->count, 2u);
  EXPECT_EQ(Profile(0).values[2], 9u);
  EXPECT_EQ(Profile(0).values[3], 0u);
  EXPECT_EQ(Profile(0).word, 0u);
  EXPECT_EQ(Profile(1).word, 9u);
  ReleaseRecordArray(table_);
  EXPECT_TRUE(HeapsAsAtStart());
}

}  // namespace
}  // namespace game
