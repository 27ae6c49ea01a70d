#include "game/core/record_table116.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/entity/cmad/marked_record_id.h"
#include "game/screens/game_memory_setup.h"
#include "game/system/async_request.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"
#include "testing/pack_builder.h"
#include "tools/system_data_images.h"

namespace game {
namespace {

using testing_support::Bytes;
using testing_support::PackBuilder;

struct Rec {
  u16 key = 0;
  u8 selector1 = 0;
  u8 selector2 = 0;
  u16 group = 0;
  u16 subGroup = 0;
  u16 nameText = 0;
  u16 value = 0;
  u8 listingState = 0;
  u8 nameMark = 0;
};

void PutBE16(Bytes& out, size_t at, u16 v) {
  out[at] = static_cast<u8>(v >> 8);
  out[at + 1] = static_cast<u8>(v);
}

// Entry 0: the big-endian count, then `carried` of the records (all when -1).
Bytes TableEntry(const std::vector<Rec>& records, u32 count, int carried = -1) {
  Bytes out = {static_cast<u8>(count >> 24), static_cast<u8>(count >> 16), static_cast<u8>(count >> 8),
               static_cast<u8>(count)};
  const size_t n = carried < 0 ? records.size() : static_cast<size_t>(carried);
  for (size_t i = 0; i < n; ++i) {
    const Rec& r = records[i];
    Bytes rec(kTableRecord116Size);
    for (size_t b = 0; b < rec.size(); ++b) rec[b] = static_cast<u8>(0xA0 + i);  // unread bytes carry the index
    PutBE16(rec, 0, r.key);
    rec[2] = r.selector1;
    rec[3] = r.selector2;
    rec[83] = r.nameMark;
    PutBE16(rec, 94, r.group);
    PutBE16(rec, 96, r.subGroup);
    PutBE16(rec, 98, r.nameText);
    PutBE16(rec, 100, r.value);
    rec[112] = r.listingState;
    out.insert(out.end(), rec.begin(), rec.end());
  }
  return out;
}
Bytes TableEntry(const std::vector<Rec>& records) { return TableEntry(records, static_cast<u32>(records.size())); }

using heap_testing::NotAllocated;

class RecordTable116Test : public testing_support::GameHeaps48Test {
 protected:
  void SetUp() override {
    GameHeaps48Test::SetUp();
    table_ = OperatorNew(sizeof(RecordTable116));
    ClearWordPair(table_);
    *RecordTable116Ptr = table_;
    for (u32 h : {0u, 5u, 47u}) free_[h] = NotAllocated(h);
  }
  void TearDown() override {
    ClearRecordTable116(table_);
    DestroyLocalizedStringTable();
    for (u32 h : {0u, 5u, 47u}) EXPECT_EQ(NotAllocated(h), free_[h]) << "heap " << h;
    FreeHeapBlock(table_, kHeapBlockObject);
    *RecordTable116Ptr = 0;
    GameHeaps48Test::TearDown();
  }

  // Loads the pack into `heap`; the table owns and frees the pack's block.
  void Load(const Bytes& pack, u32 heap = 5) {
    const u32 data = AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
    ASSERT_NE(data, 0u);
    guest::WriteBytes(data, pack.data(), pack.size());
    LoadRecordTable116(table_, data, static_cast<u32>(pack.size()), 1, heap);
  }
  void LoadRecords(const std::vector<Rec>& records) { Load(PackBuilder().Add(0, TableEntry(records)).Build()); }

  u32 Count() const { return guest::View<RecordTable116>(table_)->count; }
  u32 RecordAt(u32 i) const { return guest::View<RecordTable116>(table_)->records + i * kTableRecord116Size; }
  // The record copied to a destination: its fill byte (0xA0 + its index) tells which it was.
  static u32 IndexOfCopy(u32 copy) { return guest::Load8(copy + 4) - 0xA0u; }

  struct Link {
    u32 record;
    u32 nameText;
    u32 value;
  };
  std::vector<Link> Links(u32 output, u32 count) const {
    std::vector<Link> links;
    for (u32 i = 0; i < count; ++i) {
      const TableRecord116Link* l = guest::View<TableRecord116Link>(output + 12 * i);
      links.push_back({l->record, l->nameText, l->value});
    }
    return links;
  }
  // The table indices of the linked records.
  std::vector<u32> LinkedIndices(u32 output, u32 count) const {
    std::vector<u32> indices;
    for (const Link& l : Links(output, count)) indices.push_back((l.record - RecordAt(0)) / kTableRecord116Size);
    return indices;
  }

  u32 table_ = 0;
  std::map<u32, u32> free_;
};

TEST_F(RecordTable116Test, LoadingCopiesTheRecordsIntoTheGivenHeapAndGivesBackWhatItLoaded) {
  const u32 heap5 = NotAllocated(5);
  SetThreadAllocationDirection(kAllocateBottomUp);
  LoadRecords({{10, 0, 0, 1, 2, 20010, 77, 0, 0}, {11, 1, 2}, {12}});
  EXPECT_EQ(Count(), 3u);
  ASSERT_NE(guest::View<RecordTable116>(table_)->records, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(guest::View<RecordTable116>(table_)->records), 5);
  EXPECT_LT(NotAllocated(5), heap5);
  EXPECT_GE(NotAllocated(5) + 3 * kTableRecord116Size + 32, heap5) << "only the record array stays in the heap";
  EXPECT_EQ(NotAllocated(0), free_[0]) << "the owned pack data was freed";
  EXPECT_EQ(GetThreadHeapIndex(), 0u);
  EXPECT_EQ(GetThreadAllocationDirection(), kAllocateBottomUp);
  const TableRecord116* r = guest::View<TableRecord116>(RecordAt(0));
  EXPECT_EQ(r->key, 10);
  EXPECT_EQ(r->group, 1);
  EXPECT_EQ(r->subGroup, 2);
  EXPECT_EQ(r->nameText, 20010);
  EXPECT_EQ(r->value, 77);
  EXPECT_EQ(guest::View<TableRecord116>(RecordAt(1))->selector2, 2);

  // A reload replaces the whole content.
  const Bytes pack = PackBuilder().Add(0, TableEntry({{40}})).Build();
  const u32 data = AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
  guest::WriteBytes(data, pack.data(), pack.size());
  ReloadRecordTable116(data, static_cast<u32>(pack.size()), 1);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(GetHeapIndexOfBlock(guest::View<RecordTable116>(table_)->records), 0) << "reloads use heap 0";
  EXPECT_EQ(NotAllocated(5), heap5);
}

TEST_F(RecordTable116Test, BothSearchesReturnTheFirstOfEqualRecords) {
  LoadRecords({{5, 1, 1}, {7, 1, 2}, {7, 1, 3}, {7, 1, 2}, {7, 1, 3}});
  guest::StackFrame frame;
  const u32 copy = frame.Alloc(kTableRecord116Size);
  ASSERT_EQ(FindTableRecord116(7, 1, 3, copy), 1u);
  EXPECT_EQ(IndexOfCopy(copy), 2u);
  EXPECT_EQ(guest::Load8(copy + 3), 3);
  ASSERT_EQ(FindTableRecord116ByKeyByte(7, 1, copy), 1u);
  EXPECT_EQ(IndexOfCopy(copy), 1u);
  ASSERT_EQ(FindTableRecord116(7, 1, 2, copy), 1u);
  EXPECT_EQ(IndexOfCopy(copy), 1u);
  guest::Store8(copy + 4, 0x55);
  EXPECT_EQ(FindTableRecord116(7, 2, 2, copy), 0u);
  EXPECT_EQ(FindTableRecord116ByKeyByte(8, 1, copy), 0u);
  EXPECT_EQ(guest::Load8(copy + 4), 0x55) << "a miss writes nothing";
}

TEST_F(RecordTable116Test, GroupListingsCollectByListingStateAndFlags) {
  LoadRecords({{1, 0, 0, 9, 0, 20001, 101, 0},
               {2, 0, 0, 9, 0, 20002, 102, kListingNever},
               {3, 0, 0, 9, 0, 20003, 103, kListingOnRequest},
               {4, 0, 1, 9, 0, 20004, 104, 0},  // a selector: not in the listing
               {5, 0, 0, 8, 0, 20005, 105, 0},  // another group
               {6, 0, 0, 9, 0, 20006, 106, 0}});
  guest::StackFrame frame;
  const u32 output = frame.Alloc(12 * 8);
  ASSERT_EQ(CollectTableRecord116Links(output, 8, 9, 0), 3u);
  EXPECT_EQ(LinkedIndices(output, 3), (std::vector<u32>{0, 2, 5}));
  const std::vector<Link> links = Links(output, 3);
  EXPECT_EQ(links[1].nameText, 20003u);
  EXPECT_EQ(links[1].value, 103u);
  ASSERT_EQ(CollectTableRecord116Links(output, 8, 9, kCollectLeaveOutState2), 2u);
  EXPECT_EQ(LinkedIndices(output, 2), (std::vector<u32>{0, 5}));
  EXPECT_EQ(CollectTableRecord116Links(output, 8, 9, kCollectOnlyAvailable), 0u) << "no id table accepts a pair yet";
  EXPECT_EQ(CollectTableRecord116Links(output, 8, 4, 0), 0u);
}

TEST_F(RecordTable116Test, CollectingStopsAtTheCapacity) {
  LoadRecords({{1, 0, 0, 9}, {2, 0, 0, 9}, {3, 0, 0, 9}, {4, 0, 0, 9}});
  guest::StackFrame frame;
  const u32 output = frame.Alloc(12 * 4);
  std::memset(guest::HostAddress(output), 0xEE, 12 * 4);
  testing_support::LogCapture log;
  ASSERT_EQ(CollectTableRecord116Links(output, 2, 9, 0), 2u);
  EXPECT_EQ(LinkedIndices(output, 2), (std::vector<u32>{0, 1}));
  EXPECT_EQ(guest::Load32(output + 24), 0xEEEEEEEEu) << "nothing past the capacity";
  EXPECT_FALSE(log.Messages("core").empty());
  EXPECT_EQ(CollectTableRecord116Links(output, 0, 9, 0), 0u);
  EXPECT_EQ(guest::Load32(output + 24), 0xEEEEEEEEu);
}

TEST_F(RecordTable116Test, KeysCollectTheirFirstListableRecordInKeyOrder) {
  LoadRecords({{4, 1, 0}, {4, 0, 0, 0, 0, 0, 44}, {2, 0, 0, 0, 0, 0, 22}, {4, 0, 0, 0, 0, 0, 45}});
  guest::StackFrame frame;
  const u32 keys = frame.Alloc(16);
  for (u32 i = 0; i < 4; ++i) guest::Store32(keys + 4 * i, std::vector<u32>{4, 3, 2, 0x10004}[i]);
  const u32 output = frame.Alloc(12 * 4);
  ASSERT_EQ(CollectTableRecord116ByKeys(output, keys, 4), 2u);
  EXPECT_EQ(LinkedIndices(output, 2), (std::vector<u32>{1, 2}));
  EXPECT_EQ(CollectTableRecord116ByKeys(output, keys, 0), 0u);
}

TEST_F(RecordTable116Test, OrdinalsAndKeysWithinAGroupListing) {
  LoadRecords({{1, 0, 0, 9, 30}, {2, 0, 0, 8, 30}, {3, 0, 0, 9, 31}, {4, 1, 0, 9, 32}, {5, 0, 0, 9, 32}});
  EXPECT_EQ(FindTableRecord116LinkOrdinal(9, 1), 0);
  EXPECT_EQ(FindTableRecord116LinkOrdinal(9, 3), 1);
  EXPECT_EQ(FindTableRecord116LinkOrdinal(9, 5), 2) << "the record with a selector is not counted";
  EXPECT_EQ(FindTableRecord116LinkOrdinal(9, 2), -1) << "key 2 belongs to group 8";
  EXPECT_EQ(FindTableRecord116LinkOrdinal(9, 4), -1) << "key 4 has a selector";
  EXPECT_EQ(FindTableRecord116KeyByLink(9, 31), 3u);
  EXPECT_EQ(FindTableRecord116KeyByLink(9, 32), 5u);
  EXPECT_EQ(FindTableRecord116KeyByLink(8, 31), 0u);
  ClearRecordTable116(table_);
  EXPECT_EQ(FindTableRecord116LinkOrdinal(9, 1), -1) << "an empty table";
  *RecordTable116Ptr = 0;
  EXPECT_EQ(FindTableRecord116LinkOrdinal(9, 1), 0) << "no table object";
  *RecordTable116Ptr = table_;
}

TEST_F(RecordTable116Test, WithoutATableEverySearchFindsNothingAndReloadingDoesNothing) {
  LoadRecords({{1, 0, 0, 9}});
  *RecordTable116Ptr = 0;
  guest::StackFrame frame;
  const u32 output = frame.Alloc(64);
  const u32 keys = frame.Alloc(4);
  guest::Store32(keys, 1);
  EXPECT_EQ(FindTableRecord116(1, 0, 0, output), 0u);
  EXPECT_EQ(FindTableRecord116ByKeyByte(1, 0, output), 0u);
  EXPECT_EQ(CollectTableRecord116Links(output, 4, 9, 0), 0u);
  EXPECT_EQ(CollectTableRecord116ByKeys(output, keys, 1), 0u);
  EXPECT_EQ(FindTableRecord116KeyByLink(9, 0), 0u);
  const Bytes pack = PackBuilder().Add(0, TableEntry({{2}, {3}})).Build();
  guest::WriteBytes(output, pack.data(), 0);
  ReloadRecordTable116(output, 0, 0);
  *RecordTable116Ptr = table_;
  EXPECT_EQ(Count(), 1u) << "the reload did not reach the table";
}

TEST_F(RecordTable116Test, AnEntryOfCountZeroGivesAnEmptyTable) {
  Load(PackBuilder().Add(0, TableEntry({}, 0)).Build());
  EXPECT_EQ(Count(), 0u);
  guest::StackFrame frame;
  const u32 output = frame.Alloc(kTableRecord116Size);
  EXPECT_EQ(FindTableRecord116(0, 0, 0, output), 0u);
  EXPECT_EQ(CollectTableRecord116Links(output, 4, 0, 0), 0u);
  EXPECT_EQ(FindTableRecord116LinkOrdinal(0, 0), -1);
}

// Counts the entry cannot carry are cut to what it holds; an entry that cannot be used, and a record
// array without room, leave the table empty. Each is logged.
TEST_F(RecordTable116Test, MalformedEntriesAreCutOrRefusedWithALogLine) {
  const std::vector<Rec> three = {{1}, {2}, {3}};
  struct Case {
    const char* name;
    Bytes pack;
    u32 heap;
    u32 count;
  };
  const std::vector<Case> cases = {
      {"a count past the entry", PackBuilder().Add(0, TableEntry(three, 1000)).Build(), 5, 3},
      {"a count of 2^32 - 1", PackBuilder().Add(0, TableEntry(three, 0xFFFFFFFF)).Build(), 5, 3},
      {"a part of a record", [&] {
         Bytes e = TableEntry(three, 3);
         e.resize(e.size() - 1);
         return PackBuilder().Add(0, e).Build();
       }(), 5, 2},
      {"an entry too short for its count", PackBuilder().Add(0, Bytes{0, 0, 1}).Build(), 5, 0},
      {"an empty entry", PackBuilder().Add(0, Bytes{}).Build(), 5, 0},
      {"a refused pack", [] {
         Bytes p = PackBuilder().Add(0, TableEntry({{1}})).Build();
         p[4] = 9;  // nine entries announced
         return p;
       }(), 5, 0},
      // The entry (35 KB) fits heap 5 (64 KiB), a copy of its records beside it does not.
      {"no room for the records", PackBuilder().Add(0, TableEntry(std::vector<Rec>(300))).Build(), 5, 0},
      {"no room for the entry", PackBuilder().Add(0, TableEntry(std::vector<Rec>(600))).Build(), 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::LogCapture log;
    Load(c.pack, c.heap);
    EXPECT_EQ(Count(), c.count);
    EXPECT_FALSE(log.Messages("core").empty() && log.Messages("system").empty());
    if (c.count == 0) {
      EXPECT_EQ(guest::View<RecordTable116>(table_)->records, 0u);
    }
    for (u32 i = 0; i < c.count; ++i) EXPECT_EQ(guest::View<TableRecord116>(RecordAt(i))->key, i + 1);
    ClearRecordTable116(table_);
    EXPECT_EQ(NotAllocated(5), free_[5]);
    EXPECT_EQ(NotAllocated(0), free_[0]);
  }
}

// ---- Record names ----

class RecordNameTest : public RecordTable116Test {
 protected:
  void SetUp() override {
    RecordTable116Test::SetUp();
    CreateLocalizedStringTable();
    const Bytes strings = PackBuilder()
                              .Add(0, sample_data::StringArchiveEntry({{20010, "Sword"}}))
                              .Add(2, sample_data::StringArchiveEntry({{25074, "*"}, {25075, "+"}}))
                              .Build();
    const u32 data = AllocateHeapBlock(static_cast<u32>(strings.size()), 0);
    guest::WriteBytes(data, strings.data(), strings.size());
    guest::CallVirtual<s32>(*LocalizedStringTablePtr, AsyncRequest::kOnDataSlot, data, static_cast<u32>(strings.size()));
    FreeHeapBlock(data, 0);
  }
  std::string Name(u32 record, u32 capacity = 32) {
    guest::StackFrame frame;
    const u32 reference = frame.Alloc(4);
    guest::Store32(reference, record);
    const u32 destination = frame.Alloc(64);
    std::memset(guest::HostAddress(destination), 'x', 63);
    guest::Store8(destination + 63, 0);
    FormatRecordName(reference, destination, capacity);
    return reinterpret_cast<const char*>(guest::HostAddress(destination));
  }
};

TEST_F(RecordNameTest, TheNameIsTheNameTextPrecededByTheNameMarksText) {
  LoadRecords({{10, 0, 0, 0, 0, 20010}, {11, 0, 0, 0, 0, 20010, 0, 0, 1}, {2750, 0, 0, 0, 0, 20010}, {12, 0, 0, 0, 0, 20999}});
  EXPECT_EQ(Name(RecordAt(0)), "Sword");
  EXPECT_EQ(Name(RecordAt(1)), "*Sword");
  EXPECT_EQ(Name(RecordAt(2)), "Sword") << "no bank set lists the id: not marked";
  EXPECT_EQ(Name(RecordAt(3)), "???");
  EXPECT_EQ(Name(RecordAt(1), 6), "Sword") << "the marked name does not fit: the plain name stays";
}

TEST_F(RecordNameTest, NothingIsWrittenWithoutADestinationOrARecord) {
  LoadRecords({{10, 0, 0, 0, 0, 20010}});
  EXPECT_EQ(Name(0), std::string(63, 'x'));
  guest::StackFrame frame;
  const u32 reference = frame.Alloc(4);
  guest::Store32(reference, RecordAt(0));
  FormatRecordName(reference, 0, 32);  // must not fault
  const u32 destination = frame.Alloc(8);
  guest::Store32(destination, 0x78787878);
  FormatRecordName(0, destination, 8);
  EXPECT_EQ(guest::Load32(destination), 0x78787878u);
}

// ---- Neighbours ----

using MarkedRecordIdTest = testing_support::ConsoleMemoryTest;

TEST_F(MarkedRecordIdTest, NoIdIsMarkedWhileThereIsNoBankSet) {
  ASSERT_EQ(*CurrentBankSet, 0u);
  for (u32 id : {0u, 2699u, 2700u, 2799u, 2800u, 3000u, 3999u, 4000u}) EXPECT_EQ(IsMarkedRecordId(id), 0u) << id;
}

}  // namespace
}  // namespace game
