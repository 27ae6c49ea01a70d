#include "game/screens/setup/sorted_id_lists.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/entity/tables/id_records.h"
#include "game/entity/tables/record_table_data.h"
#include "game/screens/setup/setup_record_test_support.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

using setup_record_testing::kListAddress;

class SortedIdListsTest : public setup_record_testing::SetupRecordTest {
 protected:
  void SetUp() override {
    SetupRecordTest::SetUp();
    for (auto& id : *Id16Table) id = 0;  // id 0 is an unused save slot: never listed
  }
  // Places ids in the ordered id table from position 0.
  static void Order(const std::vector<u32>& ids, u32 from = 0) {
    for (size_t p = 0; p < ids.size(); ++p) (*Id16Table)[from + p] = static_cast<u16>(ids[p]);
  }
  // An enabled built-in record.
  static IdRecord& Listed(u32 id, u32 templateIndex, s16 key) {
    IdRecord& r = BuiltIn(id, templateIndex, 0, key);
    r.enabled = 1;
    return r;
  }
  static std::vector<std::pair<u32, u32>> Result() {
    const IdList& list = *guest::View<IdList>(kListAddress);
    std::vector<std::pair<u32, u32>> out;
    for (s32 j = 0; j < list.count; ++j) out.emplace_back(list.ids[j], list.flags[j]);
    return out;
  }
  using Listing = std::vector<std::pair<u32, u32>>;
};

TEST_F(SortedIdListsTest, ParticipantsComeOutByDisplayKeyWithTheirFlags) {
  Listed(150, 10, 30);
  IdRecord& locked = Listed(151, 11, 10);
  locked.contentGate = 1;  // gated by a content entry that is not there: locked
  locked.flag417 = 1;      // flag C: shown even when locked
  Listed(152, 12, 20);
  Order({150, 151, 152});
  BuildParticipantIdList(kListAddress, 0);
  EXPECT_EQ(Result(), (Listing{{151, 0}, {152, 1}, {150, 1}}));
}

TEST_F(SortedIdListsTest, ALockedIdIsDroppedWhenItsRecordHidesIt) {
  IdRecord& hidden = Listed(151, 11, 10);
  hidden.contentGate = 1;  // flag A without flag C
  Listed(152, 12, 20);
  IdRecord& barred = Listed(153, 13, 5);
  barred.flag416 = 1;  // flag B without flag C: never listed
  Order({151, 152, 153});
  BuildParticipantIdList(kListAddress, 0);
  EXPECT_EQ(Result(), (Listing{{152, 1}}));
}

TEST_F(SortedIdListsTest, Id120IsListedOnlyWithFlagC) {
  IdRecord& r = Listed(120, 10, 1);
  Order({120});
  BuildParticipantIdList(kListAddress, 0);
  EXPECT_TRUE(Result().empty());
  r.flag417 = 1;  // flag C, which also holds the record back until item 72 comes: shown locked
  BuildParticipantIdList(kListAddress, 0);
  EXPECT_EQ(Result(), (Listing{{120, 0}}));
}

TEST_F(SortedIdListsTest, TheExtendedListScansTheLongerRange) {
  Listed(160, 10, 1);
  Order({160}, 178);
  BuildParticipantIdList(kListAddress, 0);
  EXPECT_TRUE(Result().empty());
  BuildParticipantIdList(kListAddress, 1);
  EXPECT_EQ(Result(), (Listing{{160, 1}}));
}

TEST_F(SortedIdListsTest, EqualKeysKeepTheirListOrderAndNoEntryIsLost) {
  Listed(150, 10, 5);
  Listed(151, 11, 5);
  Listed(152, 12, 1);
  Order({150, 151, 152});
  BuildParticipantIdList(kListAddress, 0);
  EXPECT_EQ(Result(), (Listing{{152, 1}, {150, 1}, {151, 1}}));
}

TEST_F(SortedIdListsTest, SaveSlotListsHoldOnlyUsedSlotsBelowSeven) {
  auto slot = [](u32 i) -> SaveSlot& { return *guest::View<SaveSlot>(GetSaveDataSlot(i)); };
  slot(2).inUse = 'A';
  slot(2).rosterId = 20;
  slot(5).inUse = 'B';
  slot(5).rosterId = 10;
  // Slot 4 gated by content that is not there, flag C clear: locked and hidden.
  slot(4).inUse = 'C';
  slot(4).flag415 = 1;
  slot(4).enabled = 1;
  Listed(150, 10, 0);
  Order({2, 150, 4, 5, 3});  // slot 3 is not in use
  BuildSaveSlotIdList(kListAddress);
  EXPECT_EQ(Result(), (Listing{{5, 1}, {2, 1}}));
}

TEST_F(SortedIdListsTest, EmptyTablesGiveEmptyListsAndASingleListHoldsOneId) {
  IdList& list = *guest::View<IdList>(kListAddress);
  list.count = 9;
  BuildParticipantIdList(kListAddress, 1);
  EXPECT_EQ(list.count, 0);
  BuildSaveSlotIdList(kListAddress);
  EXPECT_EQ(list.count, 0);
  MakeSingleIdList(kListAddress, 33);
  EXPECT_EQ(Result(), (Listing{{33, 1}}));
}

}  // namespace
}  // namespace game
