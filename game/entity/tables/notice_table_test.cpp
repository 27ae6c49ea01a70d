#include "game/entity/tables/notice_table.h"

#include <gtest/gtest.h>

#include "game/entity/tables/record_table_test_support.h"
#include "game/entity/tables/value_profile_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/system/pack_test_support.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

GUEST_GLOBAL(TuningTables, NoticeTestTables, guest::kDataSegment);

class NoticeTableTest : public PackTest {
 protected:
  void TearDown() override {
    ReleaseRecordArray(NoticeTestTables.address() + offsetof(TuningTables, noticeTable));
    *TuningTablesInstance = 0;
    PackTest::TearDown();
  }
};

TEST_F(NoticeTableTest, WholeRecordsAreLoadedAndFoundByTheirTwoKeys) {
  EXPECT_EQ(FindNoticeEntry(1, 2), 0u);  // no tuning tables
  LoadTuningNotices(0, 0);               // nothing to load into
  *TuningTablesInstance = NoticeTestTables.address();
  Bytes blob(25, 0);
  blob[0] = 1, blob[1] = 2, blob[2] = 0xAA;
  blob[12] = 3, blob[13] = 4;
  blob[24] = 5;  // a remainder, ignored
  const u32 at = Place(blob);
  LoadTuningNotices(at, static_cast<u32>(blob.size()));
  const RecordArray& notices = NoticeTestTables->noticeTable;
  ASSERT_EQ(notices.count, 2u);
  EXPECT_EQ(FindNoticeEntry(1, 2), notices.records.get());
  EXPECT_EQ(guest::Load8(FindNoticeEntry(1, 2) + 2), 0xAAu);
  EXPECT_EQ(FindNoticeEntry(3, 4), notices.records + kNoticeEntrySize);
  EXPECT_EQ(FindNoticeEntry(2, 1), 0u);
  EXPECT_EQ(FindNoticeEntry(5, 0), 0u);
  // A reload frees the first records; data of fewer than 12 bytes leaves the table empty.
  LoadTuningNotices(at, 11);
  EXPECT_EQ(notices.count, 0u);
  EXPECT_EQ(FindNoticeEntry(1, 2), 0u);
  EXPECT_TRUE(HeapsAsAtStart());
}

}  // namespace
}  // namespace game
