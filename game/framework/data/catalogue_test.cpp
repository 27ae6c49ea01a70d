#include "game/framework/data/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/heap_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"
#include "testing/pack_builder.h"
#include "tools/catalogue_builder.h"

namespace game {
namespace {

using sample_data::CatalogueFile;
using sample_data::CatalogueFileRecord;
using sample_data::CatalogueGroupMark;
using Bytes = std::vector<u8>;

CatalogueFileRecord Rec(u32 id, u32 group, u8 kind = 0, s32 link = -1, u32 recordFlags = 0) {
  CatalogueFileRecord r;
  r.id = id;
  r.groupId = group;
  r.kindCode = kind;
  r.linkId = link;
  r.recordFlags = recordFlags;
  return r;
}

class CatalogueTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    table_ = CatalogueTable::Construct(OperatorNew(sizeof(CatalogueTable)));
  }
  void TearDown() override {
    for (u32 block : blocks_) FreeHeapBlock(block, 0);
    GameHeapTest::TearDown();
  }

  u32 Place(const Bytes& bytes) {
    const u32 block = AllocateHeapBlock(static_cast<u32>(bytes.size()) + 16, 0);
    guest::WriteBytes(block, bytes.data(), bytes.size());
    blocks_.push_back(block);
    return block;
  }
  u32 Parse(const Bytes& file, u32 heap = 0) {
    return CatalogueTable::Parse(table_, Place(file), static_cast<u32>(file.size()), heap);
  }

  const CatalogueTable& Table() const { return *guest::View<CatalogueTable>(table_); }
  u32 Default() const { return table_ + offsetof(CatalogueTable, defaultRecord); }
  const CatalogueRecord& At(u32 i) const {
    return *guest::View<CatalogueRecord>(Table().records + i * sizeof(CatalogueRecord));
  }
  u32 AddressOf(u32 i) const { return Table().records + i * sizeof(CatalogueRecord); }
  const CatalogueGroup& Group(u32 g) const {
    return *guest::View<CatalogueGroup>(Table().groups + g * sizeof(CatalogueGroup));
  }
  std::vector<u16> Members() const {
    std::vector<u16> out;
    for (s32 i = 0; i < Table().recordCount; ++i) out.push_back(At(static_cast<u32>(i)).memberIndex);
    return out;
  }

  u32 table_ = 0;
  std::vector<u32> blocks_;
};

TEST_F(CatalogueTest, RefusedFilesKeepTheTable) {
  ASSERT_EQ(Parse(CatalogueFile({Rec(5, 0), Rec(9, 0)})), 1u);
  const u32 records = Table().records;
  Bytes truncated = CatalogueFile({Rec(1, 0), Rec(2, 0)});
  truncated.resize(truncated.size() - 1);
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"N of 0", CatalogueFile({}, 1)},
      {"N of 65537", [] {
         Bytes f = CatalogueFile({Rec(1, 0)});
         f[4] = 0, f[5] = 1, f[6] = 0, f[7] = 1;
         return f;
       }()},
      {"M of 0", CatalogueFile({Rec(1, 0)}, 0)},
      {"M of 65537", CatalogueFile({Rec(1, 0)}, 65537)},
      {"records past the end of the file", truncated},
      {"a header cut short", Bytes(39, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(c.file), 0u);
    EXPECT_EQ(Table().records, records);
    EXPECT_EQ(Table().recordCount, 2);
    EXPECT_EQ(At(1).id, 9u);
  }
  EXPECT_EQ(CatalogueTable::Parse(table_, 0, 100, 0), 0u);
  EXPECT_EQ(CatalogueTable::Parse(table_, Place(CatalogueFile({Rec(1, 0)})), 0, 0), 0u);
  EXPECT_EQ(Table().records, records);
}

TEST_F(CatalogueTest, FileRecordFieldsBecomeRecordFields) {
  CatalogueFileRecord r = Rec(77, 3, 4, 1234);
  r.amount1 = 11;
  r.amount2 = 22;
  r.itemId = 33;
  r.value2 = 44;
  r.value3 = 55;
  r.value1 = 66;
  r.byte21 = 2;
  r.recordFlags = 1 | 4;
  r.switches = {1, 1, 1, 1, 1, 1, 1, 0x0003};
  for (u32 k = 0; k < 8; ++k) r.params[k] = 0xA0 + k;
  CatalogueFileRecord evenSwitches = Rec(78, 3);
  evenSwitches.switches = {2, 0x100, 0xFFFE, 2, 2, 2, 2, 2};  // only the lowest bit counts
  ASSERT_EQ(Parse(CatalogueFile({r, evenSwitches})), 1u);
  const CatalogueRecord& a = At(0);
  EXPECT_EQ(a.id, 77u);
  EXPECT_EQ(a.groupId, 3u);
  EXPECT_EQ(a.kindCode, 4);
  EXPECT_EQ(a.linkId, 1234);
  EXPECT_EQ(a.amount1, 11u);
  EXPECT_EQ(a.amount2, 22u);
  EXPECT_EQ(a.itemId, 33);
  EXPECT_EQ(a.value1, 66u);
  EXPECT_EQ(a.value2, 44u);
  EXPECT_EQ(a.value3, 55u);
  EXPECT_EQ(a.flagBits, 0x7FFu) << "every one of the eleven flags";
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(a.params[k], 0xA0 + k);
  EXPECT_EQ(At(1).flagBits, 0u);
}

TEST_F(CatalogueTest, LevelBytesAndKindlessLinks) {
  const struct {
    s8 stored;
    u8 level;
  } levels[] = {{0, 0}, {1, 0}, {5, 4}, {-1, 0xFE}};
  std::vector<CatalogueFileRecord> records;
  for (u32 i = 0; i < std::size(levels); ++i) {
    CatalogueFileRecord r = Rec(i, 0, i % 2 == 0 ? 0 : 9, 500);
    r.level = levels[i].stored;
    records.push_back(r);
  }
  ASSERT_EQ(Parse(CatalogueFile(records)), 1u);
  for (u32 i = 0; i < std::size(levels); ++i) {
    EXPECT_EQ(At(i).level, levels[i].level) << "stored " << int{levels[i].stored};
    EXPECT_EQ(At(i).linkId, i % 2 == 0 ? -1 : 500) << "kind " << int{At(i).kindCode};
  }
}

TEST_F(CatalogueTest, MembersAreNumberedWithinGroups) {
  const struct {
    const char* what;
    std::vector<CatalogueFileRecord> records;
    std::vector<u16> members;
  } cases[] = {
      {"a mark with the end bit restarts", {Rec(1, 0), Rec(2, 0), CatalogueGroupMark(true), Rec(3, 1), Rec(4, 1)},
       {0, 1, 0, 1}},
      {"a mark without it does not", {Rec(1, 0), Rec(2, 0), CatalogueGroupMark(false), Rec(3, 1)}, {0, 1, 2}},
      {"a record with the end bit ends its group", {Rec(1, 0), Rec(2, 0, 0, -1, 2), Rec(3, 1)}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Parse(CatalogueFile(c.records)), 1u);
    EXPECT_EQ(Members(), c.members);
  }
}

TEST_F(CatalogueTest, TheRecordCountComesFromTheHeader) {
  // Excess records are dropped; missing ones leave default records at the end.
  ASSERT_EQ(Parse(CatalogueFile({Rec(1, 0), Rec(2, 0), Rec(3, 0)}, 2)), 1u);
  EXPECT_EQ(Table().recordCount, 2);
  EXPECT_EQ(At(1).id, 2u);
  ASSERT_EQ(Parse(CatalogueFile({Rec(1, 0)}, 3)), 1u);
  EXPECT_EQ(Table().recordCount, 3);
  EXPECT_EQ(At(0).id, 1u);
  EXPECT_EQ(std::memcmp(&At(2), guest::HostAddress(Default()), sizeof(CatalogueRecord)), 0);
  EXPECT_EQ(At(2).amount1, kNoCatalogueAmount);
  EXPECT_EQ(At(2).memberIndex, 0xFFFF);
}

TEST_F(CatalogueTest, NoRoomForTheRecordsLeavesTheTableEmpty) {
  const testing_support::ScopedLogLevel quiet("framework", spdlog::level::off);
  // 65,536 records of 76 bytes do not fit the 1 MiB of heap 0.
  ASSERT_EQ(Parse(CatalogueFile({Rec(1, 0)}, 65536)), 0u);
  EXPECT_EQ(Table().recordCount, 0);
  EXPECT_EQ(Table().records, 0u);
  EXPECT_EQ(Table().groups, 0u);
  EXPECT_EQ(CatalogueTable::FindById(table_, 1), Default());
  EXPECT_EQ(CatalogueTable::Allocate(table_, 0, 0), 0u);
  EXPECT_EQ(CatalogueTable::Allocate(table_, -4, 0), 0u);
}

TEST_F(CatalogueTest, TheGroupIndexCoversTheFirstRunOfEachGroup) {
  ASSERT_EQ(Parse(CatalogueFile({Rec(1, 0, 3, 40), Rec(2, 2, 1, 7), Rec(3, 2), Rec(4, 5), Rec(5, 2)})), 1u);
  ASSERT_EQ(Table().groupCount, 6);
  const CatalogueGroup zero{};
  for (u32 g : {1u, 3u, 4u}) {
    EXPECT_EQ(std::memcmp(&Group(g), &zero, sizeof(zero)), 0) << "group " << g;
  }
  EXPECT_EQ(Group(0).first, 0u);
  EXPECT_EQ(Group(0).kindCode, 3);
  EXPECT_EQ(Group(0).linkId, 40);
  EXPECT_EQ(Group(2).first, 1u);
  EXPECT_EQ(Group(2).count, 2) << "the record of group 2 after group 5 is not counted";
  EXPECT_EQ(Group(2).kindCode, 1);
  EXPECT_EQ(Group(2).linkId, 7);
  EXPECT_EQ(Group(5).first, 3u);
  EXPECT_EQ(Group(5).count, 1);
}

TEST_F(CatalogueTest, LookUpsAnswerRecordsOrTheDefault) {
  ASSERT_EQ(Parse(CatalogueFile({Rec(10, 0, 2, 8), Rec(20, 0, 2, 8, 2), Rec(30, 1), Rec(40, 1), Rec(50, 1)})), 1u);
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(CatalogueTable::FindById(table_, 10 * (i + 1)), AddressOf(i));
  for (u32 id : {0u, 15u, 55u, 0xFFFFFFFFu}) EXPECT_EQ(CatalogueTable::FindById(table_, id), Default()) << id;

  EXPECT_EQ(CatalogueTable::FindByGroupMember(table_, 1, 2), AddressOf(4));
  EXPECT_EQ(CatalogueTable::FindByGroupMember(table_, 0, 1), AddressOf(1));
  EXPECT_EQ(CatalogueTable::FindByGroupMember(table_, 1, 3), Default());
  EXPECT_EQ(CatalogueTable::FindByGroupMember(table_, 7, 0), Default());

  // Offset 3 on the group of two runs into the next group.
  EXPECT_EQ(CatalogueTable::FindByKindLink(table_, 2, 3, 8), AddressOf(3));
  EXPECT_EQ(CatalogueTable::FindByKindLink(table_, 2, 0x10001, 8), AddressOf(1)) << "a 16-bit offset";
  EXPECT_EQ(CatalogueTable::FindByKindLink(table_, 2, 5, 8), Default()) << "past the table";
  EXPECT_EQ(CatalogueTable::FindByKindLink(table_, 2, 0, 9), Default());
  EXPECT_EQ(CatalogueTable::FindByKindLink(table_, 0x102, 0, 8), AddressOf(0)) << "an 8-bit kind";

  // Without a group index the look-up by group scans the whole table.
  FreeHeapBlock(Table().groups, 2);
  guest::View<CatalogueTable>(table_)->groups = 0;
  guest::View<CatalogueTable>(table_)->groupCount = 0;
  EXPECT_EQ(CatalogueTable::FindByGroupMember(table_, 1, 2), AddressOf(4));
  EXPECT_EQ(CatalogueTable::FindByKindLink(table_, 2, 0, 8), Default());
}

TEST_F(CatalogueTest, OneRecordTableIsSearchedWithinItsRecord) {
  ASSERT_EQ(Parse(CatalogueFile({Rec(100, 0)})), 1u);
  // The record sits right before a record whose id would match: a probe past the end would find it.
  const u32 after = Table().records + sizeof(CatalogueRecord);
  const u32 saved = guest::Load32(after);
  guest::Store32(after, 200);
  EXPECT_EQ(CatalogueTable::FindById(table_, 100), AddressOf(0));
  EXPECT_EQ(CatalogueTable::FindById(table_, 200), Default());
  EXPECT_EQ(CatalogueTable::FindById(table_, 50), Default());
  guest::Store32(after, saved);
  CatalogueTable::Clear(table_);
  EXPECT_EQ(CatalogueTable::FindById(table_, 100), Default());
  EXPECT_EQ(CatalogueTable::FindByGroupMember(table_, 0, 0), Default());
  EXPECT_EQ(guest::View<CatalogueRecord>(Default())->id, 0xFFFFFFFFu);
}

TEST_F(CatalogueTest, SetRecordWritesOnlyExistingSlots) {
  ASSERT_EQ(CatalogueTable::Allocate(table_, 2, 0), 1u);
  const u32 record = Place(Bytes(sizeof(CatalogueRecord), 0));
  guest::View<CatalogueRecord>(record)->id = 42;
  for (s32 index : {-1, 2, 3}) CatalogueTable::SetRecord(table_, index, record);
  EXPECT_EQ(At(0).id, 0xFFFFFFFFu);
  EXPECT_EQ(At(1).id, 0xFFFFFFFFu);
  CatalogueTable::SetRecord(table_, 1, record);
  EXPECT_EQ(At(1).id, 42u);
}

class LoadableCatalogueTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    catalogue_ = LoadableCatalogue::Construct(OperatorNew(sizeof(LoadableCatalogue)));
  }
  static u32 Free(u32 heap) {
    const u32 statistics = AllocateHeapBlock(sizeof(HeapStatistics), 0);
    GetHeapStatistics(heap, statistics);
    const u32 free = guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
    FreeHeapBlock(statistics, 0);
    return free;
  }
  u32 Request() const { return catalogue_ + offsetof(LoadableCatalogue, request); }
  const CatalogueTable& Loaded() const {
    return *guest::View<CatalogueTable>(catalogue_ + offsetof(Catalogue, table));
  }
  // Delivers through the request part's class table, as the request service does.
  s32 Deliver(const Bytes& bytes) {
    return guest::CallVirtual<s32>(Request(), AsyncRequest::kOnDataSlot, Place(bytes), static_cast<u32>(bytes.size()));
  }

  u32 catalogue_ = 0;
};

TEST_F(LoadableCatalogueTest, ConstructionSetsStateAndSelections) {
  const LoadableCatalogue& c = *guest::View<LoadableCatalogue>(catalogue_);
  EXPECT_EQ(c.base.classTable, LoadableCatalogueTable.address());
  EXPECT_EQ(c.request.classTable, LoadableCatalogueRequestTable.address());
  EXPECT_EQ(c.heapIndex, GetLastHeapIndex());
  EXPECT_EQ(c.base.stateIndex, -1);
  EXPECT_EQ(c.base.stateMember, 0xFFFF);
  for (const CatalogueSelection& s : c.base.selections) {
    EXPECT_EQ(s.index, -1);
    EXPECT_EQ(s.value, 0u);
    EXPECT_EQ(s.member, 0xFFFF);
    EXPECT_EQ(s.kind, 0xFF);
    EXPECT_EQ(s.flag, 0);
  }
  EXPECT_EQ(Loaded().recordCount, 0);
  EXPECT_EQ(guest::View<CatalogueRecord>(catalogue_ + offsetof(Catalogue, table) +
                                         offsetof(CatalogueTable, defaultRecord))->level,
            1);
}

TEST_F(LoadableCatalogueTest, DeliveriesRefillTheTableFromKeyZero) {
  using testing_support::BpeEntry;
  using testing_support::PackBuilder;
  using testing_support::ZlibEntry;
  const Bytes file = CatalogueFile({Rec(3, 0), Rec(6, 0), Rec(9, 1)});
  // Load without a name starts nothing but keeps the heap for every later parse.
  LoadableCatalogue::Load(catalogue_, 0, 1, 0);
  EXPECT_EQ(guest::View<LoadableCatalogue>(catalogue_)->heapIndex, 1u);
  const struct {
    const char* what;
    Bytes delivered;
  } cases[] = {
      {"a raw block", file},
      {"a stored entry", PackBuilder().Add(0, file).Add(1, {9}).Build()},
      {"a zlib entry", PackBuilder().Add(0, ZlibEntry(file)).Build()},
      {"a BPE entry", PackBuilder().Add(0, BpeEntry(file, 100)).Build()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogueTable::Clear(catalogue_ + offsetof(Catalogue, table));
    EXPECT_EQ(Deliver(c.delivered), 0);
    ASSERT_EQ(Loaded().recordCount, 3);
    EXPECT_EQ(GetHeapIndexOfBlock(Loaded().records), 1);
    EXPECT_EQ(GetHeapIndexOfBlock(Loaded().groups), 1);
    EXPECT_EQ(CatalogueTable::FindById(catalogue_ + offsetof(Catalogue, table), 9),
              Loaded().records + 2 * sizeof(CatalogueRecord));
  }
}

TEST_F(LoadableCatalogueTest, UnusableDeliveriesKeepTheTable) {
  const testing_support::ScopedLogLevel quiet("framework", spdlog::level::off);
  using testing_support::PackBuilder;
  ASSERT_EQ(Deliver(CatalogueFile({Rec(3, 0), Rec(6, 0)})), 0);
  const u32 records = Loaded().records;
  const u32 temporaryFree = Free(GetLastHeapIndex());
  Bytes badZlib = testing_support::ZlibEntry(CatalogueFile({Rec(1, 0)}));
  badZlib[badZlib.size() - 3] ^= 0x55;
  const struct {
    const char* what;
    Bytes delivered;
  } cases[] = {
      {"no key 0", PackBuilder().Add(1, CatalogueFile({Rec(1, 0)})).Build()},
      {"a refused file", PackBuilder().Add(0, CatalogueFile({Rec(1, 0)}, 0)).Build()},
      {"an entry that does not decode", PackBuilder().Add(0, badZlib).Build()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Deliver(c.delivered), 0) << "the request still completes";
    EXPECT_EQ(Loaded().records, records);
    EXPECT_EQ(Loaded().recordCount, 2);
  }
  EXPECT_EQ(Free(GetLastHeapIndex()), temporaryFree) << "work buffers are given back";
}

TEST_F(LoadableCatalogueTest, DestroyingThroughTheRequestPartFreesTheWholeObject) {
  const Bytes file = CatalogueFile({Rec(1, 0), Rec(2, 1)});
  const u32 data = Place(file);
  const u32 freeBefore = Free(0);
  const u32 second = LoadableCatalogue::Construct(OperatorNew(sizeof(LoadableCatalogue)));
  guest::View<LoadableCatalogue>(second)->heapIndex = 0;
  ASSERT_EQ(guest::CallVirtual<s32>(second + offsetof(LoadableCatalogue, request), AsyncRequest::kOnDataSlot, data,
                                    static_cast<u32>(file.size())),
            0);
  ASSERT_NE(guest::View<LoadableCatalogue>(second)->base.table.groups, 0u);
  guest::CallVirtual<void>(second + offsetof(LoadableCatalogue, request), 0, 1u);
  EXPECT_EQ(Free(0), freeBefore) << "the object and both arrays";
  // And through the set's own table.
  const u32 third = LoadableCatalogue::Construct(OperatorNew(sizeof(LoadableCatalogue)));
  guest::CallVirtual<void>(third, 0, 1u);
  EXPECT_EQ(Free(0), freeBefore);
}

}  // namespace
}  // namespace game
