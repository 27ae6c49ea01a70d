#include "game/screens/setup/setup_record_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/screens/setup/setup_record_test_support.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

using setup_record_testing::SetupRecordTest;

TEST_F(SetupRecordTest, AFreshSetStartsAtTheFirstRecordWithItsDefaults) {
  // Construct over leftovers: what the constructor sets must not come from the allocation.
  std::memset(guest::HostAddress(set_), 0xA5, sizeof(SetupRecordSet));
  SetupRecordSet::Construct(set_);
  EXPECT_EQ(Set().current, 0u);
  EXPECT_EQ(Set().filled, 0u);
  EXPECT_EQ(Set().started, 0u);
  EXPECT_EQ(Set().locked, 0u);
  EXPECT_EQ(Set().prepared, 0u);
  EXPECT_EQ(Set().exclusiveMode, 0u);
  EXPECT_EQ(Set().allowedList, 0u);
  EXPECT_EQ(Set().confirmedCount, 0);
  EXPECT_EQ(Set().screenWord, 12u);
  EXPECT_EQ(Set().commitMode, 1u);
  for (const auto& callback : Set().commitCallbacks) EXPECT_EQ(callback, 0u);
  EXPECT_EQ(SetupRecordSet::GetCurrentRecord(set_), guest::AddressOf(&Set().records[0]));

  SetupRecordSet::ResetIndexTable(set_);
  for (const auto& word : Set().indexTable) EXPECT_EQ(word, 135u);
}

TEST_F(SetupRecordTest, AResetEntryHasNoParticipantAndClearedNames) {
  const u32 entry = GetCurrentRecordSubEntry(set_, 2);
  std::memset(guest::HostAddress(entry), 0x5A, sizeof(ParticipantEntry));
  ParticipantEntry::Reset(entry);
  const ParticipantEntry& e = Entry(2);
  EXPECT_EQ(e.id, kNoParticipantId);
  EXPECT_EQ(e.valueB, -1);
  EXPECT_EQ(e.valueD, -1);
  for (const auto& t : e.triple) EXPECT_EQ(t, -1);
  EXPECT_EQ(e.userSlot, -1);
  EXPECT_EQ(e.noUser, 1u);
  EXPECT_EQ(e.valueH, -1);
  EXPECT_EQ(e.active, 1u);
  EXPECT_EQ(e.last, 1u);
  EXPECT_EQ(e.confirmed, 0u);
  EXPECT_EQ(e.userMask, 0u);
  for (char c : e.nameA) EXPECT_EQ(c, 0);
  for (char c : e.nameB) EXPECT_EQ(c, 0);
  // The two spare words are not the entry's to reset.
  EXPECT_EQ(e.spare0F8, 0x5A5A5A5Au);
  EXPECT_EQ(e.spare138, 0x5A5A5A5Au);
}

TEST_F(SetupRecordTest, EntrySettersWriteTheCurrentRecordsEntry) {
  ParticipantEntry::Reset(GetCurrentRecordSubEntry(set_, 1));
  SetupRecordSet::SetEntryValueA(set_, 1, 7);
  SetupRecordSet::SetEntryId(set_, 1, 42);
  EXPECT_EQ(Entry(1).id, 42u);
  EXPECT_EQ(Entry(1).valueA, 0u);  // a new id drops the old value
  SetupRecordSet::SetEntryUserSlot(set_, 1, 0);
  EXPECT_EQ(Entry(1).userSlot, 0);
  EXPECT_EQ(Entry(1).noUser, 0u);
  SetupRecordSet::SetEntryUserSlot(set_, 1, -1);
  EXPECT_EQ(Entry(1).noUser, 1u);
  SetupRecordSet::SetEntryTriple(set_, 1, 4, -5, 6);
  EXPECT_EQ(Entry(1).triple[1], -5);
  SetupRecordSet::SetEntryByteE(set_, 1, 0x1FF);
  EXPECT_EQ(Entry(1).byteE, 0xFFu);

  SetupRecordSet::MarkEntry(set_, 1);
  SetupRecordSet::SetEntryValueA(set_, 1, 9);
  Entry(1).valueB = 3;
  EXPECT_EQ(Entry(1).marked, 1u);
  SetupRecordSet::UnmarkEntry(set_, 1);
  EXPECT_EQ(Entry(1).marked, 0u);
  EXPECT_EQ(Entry(1).valueA, 0u);
  EXPECT_EQ(Entry(1).valueB, -1);

  Entry(0).valueA = 11;
  Entry(0).valueB = -7;
  EXPECT_EQ(SetupRecordSet::GetFirstValueA(set_), 11u);
  EXPECT_EQ(SetupRecordSet::GetFirstValueB(set_), -7);
}

TEST_F(SetupRecordTest, NamesFitInNinetySevenBytesOrAreNotCopied) {
  ParticipantEntry::Reset(GetCurrentRecordSubEntry(set_, 0));
  const std::string fits(96, 'a');
  SetupRecordSet::SetEntryNameA(set_, 0, Text(fits));
  EXPECT_EQ(std::string(Entry(0).nameA), fits);
  // One more character does not fit with its terminator: the field keeps its text and the
  // second name after it stays untouched.
  SetupRecordSet::SetEntryNameB(set_, 0, Text("second"));
  SetupRecordSet::SetEntryNameA(set_, 0, Text(std::string(97, 'b')));
  EXPECT_EQ(std::string(Entry(0).nameA), fits);
  EXPECT_EQ(std::string(Entry(0).nameB), "second");
}

TEST_F(SetupRecordTest, IndicesOutsideTheirRangesWriteNothingAndReadZero) {
  const std::vector<u8> before(reinterpret_cast<u8*>(&Set()), reinterpret_cast<u8*>(&Set()) + sizeof(SetupRecordSet));
  SetupRecordSet::SetEntryId(set_, 6, 1);
  SetupRecordSet::SetEntryUserSlot(set_, 100, 2);
  SetupRecordSet::SetEntryNameA(set_, 0xFFFFFFFF, Text("x"));
  SetupRecordSet::UnmarkEntry(set_, 6);
  EXPECT_EQ(GetCurrentRecordSubEntry(set_, 6), 0u);
  EXPECT_EQ(SetupRecordSet::GetConfirmedId(set_, 30), 0u);
  EXPECT_EQ(std::memcmp(before.data(), &Set(), sizeof(SetupRecordSet)), 0);
  EXPECT_FALSE(capture_.Messages("framework").empty());

  Set().confirmedIds[29] = 77;
  EXPECT_EQ(SetupRecordSet::GetConfirmedId(set_, 29), 77u);
}

}  // namespace
}  // namespace game
