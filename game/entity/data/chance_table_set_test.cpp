#include "game/entity/data/chance_table_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/entity/data/random_byte_table.h"
#include "game/entity/play_state.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/save/progress_model.h"
#include "game/system/pack_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using testing_support::PackBuilder;
using testing_support::ZlibEntry;
using record_table_testing::ChanceGroupEntry;
using record_table_testing::ChanceRecordSpec;

constexpr u32 kChanceSet = pack_fuzzing::kWordsAddress + 0x800;
constexpr u32 kChanceOut = pack_fuzzing::kWordsAddress + 0x900;
constexpr u32 kChanceList = pack_fuzzing::kWordsAddress + 0x1000;

class ChanceTableSetTest : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    savedCursor_ = *RandomByteCursor;
    ChanceTableSet::Construct(kChanceSet);
  }
  void TearDown() override {
    ChanceTableSet::Release(kChanceSet);
    *RandomByteCursor = savedCursor_;
    PackTest::TearDown();
  }
  void Load(const Bytes& pack) {
    const u32 at = Place(pack, 2);
    ChanceTableSet::Load(kChanceSet, at, static_cast<u32>(pack.size()));
  }
  const ChanceTableSet& Set() const { return *guest::View<ChanceTableSet>(kChanceSet); }
  DrawnCandidate Drawn(u32 i) const { return *guest::View<DrawnCandidate>(kChanceOut + i * sizeof(DrawnCandidate)); }

 private:
  u8 savedCursor_ = 0;
};

TEST_F(ChanceTableSetTest, DrawsRollEveryChanceAgainstTheSharedSequence) {
  ChanceRecordSpec none;
  ChanceRecordSpec three{.key = 5, .percents = {{0, 100}, {5, 100}, {15, 100}}};
  ChanceRecordSpec five{.key = 6, .percents = {{1, 100}, {2, 100}, {4, 100}, {7, 120}, {9, 100}, {10, -5}}};
  Load(ChanceGroupEntry({none, three, five}));
  ASSERT_EQ(Set().groupCount, 1u);

  *RandomByteCursor = 40;
  EXPECT_EQ(ChanceTableSet::DrawCandidates(kChanceSet, 0, 0, kChanceOut), 0u);
  EXPECT_EQ(*RandomByteCursor, 40u);

  ASSERT_EQ(ChanceTableSet::DrawCandidates(kChanceSet, 0, 1, kChanceOut), 3u);
  const s16 slots[] = {-2, 3, 13};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(Drawn(i).slot, slots[i]);
    EXPECT_EQ(Drawn(i).value, static_cast<u32>(100 + slots[i] + 2));
  }
  EXPECT_EQ(*RandomByteCursor, 43u);

  // Five winners of six rolls (the negative percent rolls and loses): three come out, and the
  // shuffle takes 16 bytes more.
  *RandomByteCursor = 250;
  ASSERT_EQ(ChanceTableSet::DrawCandidates(kChanceSet, 0, 2, kChanceOut), 3u);
  EXPECT_EQ(*RandomByteCursor, static_cast<u8>(250 + 6 + 16));
  for (u32 i = 0; i < 3; ++i) {
    const s16 slot = Drawn(i).slot;
    EXPECT_TRUE(slot == -1 || slot == 0 || slot == 2 || slot == 5 || slot == 7) << slot;
  }

  // Out-of-range indices draw nothing and keep the cursor.
  *RandomByteCursor = 7;
  EXPECT_EQ(ChanceTableSet::DrawCandidates(kChanceSet, 0, 3, kChanceOut), 0u);
  EXPECT_EQ(ChanceTableSet::DrawCandidates(kChanceSet, 1, 0, kChanceOut), 0u);
  EXPECT_EQ(*RandomByteCursor, 7u);
}

TEST_F(ChanceTableSetTest, TheCursorWrapsFrom255To0) {
  *RandomByteCursor = 255;
  EXPECT_EQ(TakeRandomByte(), (*RandomByteTable)[255]);
  EXPECT_EQ(*RandomByteCursor, 0u);
  EXPECT_EQ(TakeRandomByte(), (*RandomByteTable)[0]);
  // Every byte value stands once in the table.
  std::vector<bool> seen(kRandomByteCount);
  for (u32 i = 0; i < kRandomByteCount; ++i) seen[(*RandomByteTable)[i]] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(kRandomByteCount));
}

TEST_F(ChanceTableSetTest, RecordsAreFoundByKeyAndEmptyGroupsAnswerFour) {
  Load(PackBuilder()
           .Add(0, ChanceGroupEntry({{.key = 70}, {.key = 71}, {.key = 72}, {.key = 71}}))
           .Add(1, ChanceGroupEntry({}))
           .Build());
  ASSERT_EQ(Set().groupCount, 2u);
  EXPECT_EQ(ChanceTableSet::FindRecordIndex(kChanceSet, 0, 72), 2u);
  EXPECT_EQ(ChanceTableSet::FindRecordIndex(kChanceSet, 0, 71), 1u);
  EXPECT_EQ(ChanceTableSet::FindRecordIndex(kChanceSet, 0, 99), kNoChanceRecord);
  EXPECT_EQ(ChanceTableSet::FindRecordIndex(kChanceSet, 1, 70), kNoChanceRecord);
  EXPECT_EQ(ChanceTableSet::FindRecordIndex(kChanceSet, 2, 70), kNoChanceRecord);
}

TEST_F(ChanceTableSetTest, GroupsThatDoNotHoldTheirRecordsStayEmptyAndReloadsFreeTheFirst) {
  testing_support::LogCapture log;
  const Bytes good = ChanceGroupEntry({{.key = 1}, {.key = 2}});
  Bytes shortGroup = ChanceGroupEntry({{.key = 3}});
  shortGroup.pop_back();
  Load(PackBuilder()
           .Add(0, good)
           .Add(1, shortGroup)
           .Add(2, ChanceGroupEntry({{.key = 4}}, 0x0249'2493))  // n x 112 wraps 32 bits
           .Add(3, ZlibEntry(good))
           .Add(4, Bytes{1, 2, 3})
           .Build());
  ASSERT_EQ(Set().groupCount, 5u);
  EXPECT_EQ(ChanceTableSet::FindRecordIndex(kChanceSet, 0, 2), 1u);
  for (u32 g = 1; g < 5; ++g) {
    const ChanceGroup& group = *guest::View<ChanceGroup>(Set().groups + g * sizeof(ChanceGroup));
    EXPECT_EQ(group.records, 0u) << g;
    EXPECT_EQ(group.recordCount, 0) << g;
  }
  EXPECT_EQ(log.Messages("entity").size(), 4u);
  // Data without the pack bytes is one group; the load frees the first contents.
  Load(good);
  EXPECT_EQ(Set().groupCount, 1u);
  ChanceTableSet::Release(kChanceSet);
  EXPECT_EQ(Set().groups, 0u);
  EXPECT_TRUE(HeapsAsAtStart());
}

TEST_F(ChanceTableSetTest, CandidateListsPlaceTheValueAmongTheGroupsRecords) {
  std::vector<ChanceRecordSpec> records;
  for (u32 k = 1; k <= 6; ++k) records.push_back({.key = 10 * k});
  Load(PackBuilder().Add(0, ChanceGroupEntry({})).Add(1, ChanceGroupEntry(records)).Add(2, ChanceGroupEntry({{.key = 5}})).Build());
  const CandidateList& list = *guest::View<CandidateList>(kChanceList);
  auto keysOf = [&] {
    std::vector<u32> keys;
    for (u32 i = 0; i < kCandidatePlaces; ++i) keys.push_back(list.values[i]);
    return keys;
  };
  // Another group: the value takes place 0, the records 1-4 the others.
  ASSERT_EQ(ChanceTableSet::FillCandidateList(kChanceSet, kChanceList, 1, 777, 3, 4), 1u);
  EXPECT_EQ(list.count, kCandidatePlaces);
  EXPECT_EQ(keysOf(), (std::vector<u32>{777, 10, 20, 30, 40}));
  EXPECT_EQ(list.records[0], 0u);
  EXPECT_EQ(guest::View<ChanceRecord>(list.records[1])->number, 1u);
  // The same group with selected value 4: records 1-4, then the value.
  ASSERT_EQ(ChanceTableSet::FillCandidateList(kChanceSet, kChanceList, 1, 777, 1, 4), 1u);
  EXPECT_EQ(keysOf(), (std::vector<u32>{10, 20, 30, 40, 777}));
  EXPECT_EQ(list.records[4], 0u);
  // A group of one record: the places past it stay {0, 0}.
  ASSERT_EQ(ChanceTableSet::FillCandidateList(kChanceSet, kChanceList, 2, 777, 3, 4), 1u);
  EXPECT_EQ(keysOf(), (std::vector<u32>{777, 5, 0, 0, 0}));
  EXPECT_EQ(list.records[2], 0u);
  // The selection from the save data: group 1 selected, its value 2.
  SaveDataBody& body = *guest::View<SaveDataBody>(GetSaveDataBody());
  const SaveDataBody saved = body;
  body.selectedGroup = 1;
  body.countdowns[1] = 2;
  const u32 filled = ChanceTableSet::FillCandidateList(kChanceSet, kChanceList, 1, 777, kNoCandidateGroup,
                                                       kSelectedValueFromSave);
  body = saved;
  ASSERT_EQ(filled, 1u);
  EXPECT_EQ(keysOf(), (std::vector<u32>{10, 20, 777, 30, 40}));
  // No list, or group 16, fills nothing.
  EXPECT_EQ(ChanceTableSet::FillCandidateList(kChanceSet, 0, 1, 777, 3, 4), 0u);
  EXPECT_EQ(ChanceTableSet::FillCandidateList(kChanceSet, kChanceList, kNoCandidateGroup, 777, 3, 4), 0u);
}

}  // namespace
}  // namespace game
