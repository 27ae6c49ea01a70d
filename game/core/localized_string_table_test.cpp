#include "game/core/localized_string_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/entity/tables/string_table_base.h"
#include "game/system/language_table.h"
#include "game/system/node_list.h"
#include "game/system/string_archive.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"
#include "testing/pack_builder.h"
#include "tools/system_data_images.h"

namespace game {
namespace {

using sample_data::StringArchiveEntry;
using sample_data::StringSpec;
using testing_support::Bytes;
using testing_support::PackBuilder;

constexpr u32 kNotFound = 0xFF;

u32 FreeBytesIn(u32 heap) {
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

std::string HostText(u32 address) {
  return address != 0 ? std::string(reinterpret_cast<const char*>(guest::HostAddress(address))) : "(null)";
}

// The text of `id` in the bank of slot `slot`.
std::string SlotText(u32 slot, u32 id) { return std::to_string(slot) + ":" + std::to_string(id); }

// Bank key -> the ids it holds; each text names its slot, each bank's kind is 10 + key.
using Banks = std::map<u32, std::vector<u32>>;

Bytes StringPack(const Banks& banks) {
  PackBuilder pack;
  for (const auto& [key, ids] : banks) {
    std::vector<StringSpec> strings;
    for (u32 id : ids) strings.push_back({static_cast<s32>(id), SlotText(key, id)});
    std::sort(strings.begin(), strings.end(), [](const StringSpec& a, const StringSpec& b) { return a.id < b.id; });
    pack.Add(key, StringArchiveEntry(strings, static_cast<u8>(10 + key)));
  }
  return pack.Build();
}

class LocalizedStringTableTest : public testing_support::GameHeaps48Test {
 protected:
  void SetUp() override {
    GameHeaps48Test::SetUp();
    heap0_ = FreeBytesIn(0);
    heap41_ = FreeBytesIn(kLocalizedStringHeap);
  }
  void TearDown() override {
    DestroyLocalizedStringTable();
    EXPECT_EQ(FreeBytesIn(0), heap0_) << "the table, its set and its slots went back";
    EXPECT_EQ(FreeBytesIn(kLocalizedStringHeap), heap41_) << "the archives went back";
    GameHeaps48Test::TearDown();
  }

  static u32 Table() { return *LocalizedStringTablePtr; }

  // Hands `pack` to the table as its request's data (through its class table).
  static void Deliver(const Bytes& pack) {
    const u32 data = AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
    ASSERT_NE(data, 0u);
    guest::WriteBytes(data, pack.data(), pack.size());
    EXPECT_EQ(guest::CallVirtual<s32>(Table(), AsyncRequest::kOnDataSlot, data, static_cast<u32>(pack.size())), 0);
    FreeHeapBlock(data, 0);  // the table copied what it keeps
  }
  static void CreateWith(const Banks& banks) {
    CreateLocalizedStringTable();
    ASSERT_NE(Table(), 0u);
    Deliver(StringPack(banks));
  }

  static std::string GetString(u32 id) {
    return HostText(guest::CallVirtual<u32>(Table(), kLocalizedStringGetStringSlot, id));
  }
  static std::string FindString(u32 id) {
    return HostText(guest::CallVirtual<u32>(Table(), kLocalizedStringFindStringSlot, id));
  }
  static u32 GetStringOrEmpty(u32 id) {
    return guest::CallVirtual<u32>(Table(), kLocalizedStringGetStringOrEmptySlot, id);
  }
  static u32 HasString(u32 id) { return guest::CallVirtual<u32>(Table(), kLocalizedStringHasStringSlot, id); }
  static u32 Kind(u32 id) { return guest::CallVirtual<u32>(Table(), kLocalizedStringGetStringBankKindSlot, id); }
  static s32 Slot(u32 slot) { return StringTableBase::GetSlotKey(Table(), slot); }

  u32 heap0_ = 0;
  u32 heap41_ = 0;
};

// ---- Creation ----

TEST_F(LocalizedStringTableTest, CreationPublishesAnEmptyTableOfSixSlotsWhoseArchivesGoToHeap41) {
  CreateLocalizedStringTable();
  const u32 table = Table();
  ASSERT_NE(table, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(table), 0) << "the caller's current heap";
  const StringTableBase* t = guest::View<StringTableBase>(table);
  EXPECT_EQ(t->base.classTable, LocalizedStringTableTable.address());
  EXPECT_EQ(t->heapIndex, kLocalizedStringHeap);
  EXPECT_EQ(t->bankCount, 6);
  EXPECT_EQ(t->constructionWord, 57u);
  EXPECT_EQ(std::string(t->name), "LANG");
  EXPECT_EQ(t->loadedSetId, -1);
  EXPECT_EQ(t->loadedLanguage, 6);
  for (u32 slot = 0; slot < 6; ++slot) EXPECT_EQ(Slot(slot), -1) << slot;
  EXPECT_EQ(HostText(MissingStringBuffer.address()), "???");
  EXPECT_EQ(guest::Load16(BlankStringBuffer.address()), 0x0020);
  EXPECT_EQ(guest::Load16(BlankStringBuffer.address() + 2), 0x0000);

  Deliver(StringPack({{0, {20000}}, {3, {7}}}));
  EXPECT_LT(FreeBytesIn(kLocalizedStringHeap), heap41_) << "the archives live in heap 41";
  EXPECT_NE(Slot(0), -1);
  EXPECT_NE(Slot(3), -1);
  EXPECT_EQ(Slot(1), -1);

  DestroyLocalizedStringTable();
  EXPECT_EQ(Table(), 0u);
  EXPECT_EQ(FreeBytesIn(kLocalizedStringHeap), heap41_);
}

// ---- Routing ----

struct RoutingCase {
  u32 id;
  std::vector<u32> holders;  // the slots whose banks hold the id
  int getSlot;               // the slot GetString answers from, -1 for the placeholder
  int findSlot;              // the slot FindString and GetStringBankKind answer from, -1 for none
};

TEST_F(LocalizedStringTableTest, TextNumbersAreRoutedToTheirSlots) {
  const std::vector<u32> all = {0, 1, 2, 3, 4, 5};
  const std::vector<RoutingCase> cases = {
      {20000, all, 0, 0},
      {24999, all, 0, 0},
      {25000, all, 2, 2},
      {29999, all, 2, 2},
      {30000, all, 1, 1},
      {0xFFFFFFFF, all, 1, 1},
      {20000, {1, 2, 3, 4, 5}, -1, -1},  // no fall-back from the upper ranges
      {25000, {0, 1}, -1, -1},
      {30000, {0, 2}, -1, -1},
      {19999, {0, 3, 4, 5}, 3, 3},
      {19999, {0, 4, 5}, 4, 4},
      {19999, {0, 5}, 5, 5},
      {19999, {0}, 0, -1},  // slot 0 is the last resort of GetString only
      {19999, {1, 2}, -1, -1},
      {0, {0, 3}, 3, 3},
  };
  for (const RoutingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " held by " << testing::PrintToString(c.holders));
    Banks banks;
    for (u32 slot = 0; slot < 6; ++slot) banks[slot] = {1};  // every slot in use
    for (u32 slot : c.holders) banks[slot].push_back(c.id);
    CreateWith(banks);
    EXPECT_EQ(GetString(c.id), c.getSlot >= 0 ? SlotText(c.getSlot, c.id) : "???");
    EXPECT_EQ(HostText(GetStringOrEmpty(c.id)), c.getSlot >= 0 ? SlotText(c.getSlot, c.id) : "");
    EXPECT_EQ(FindString(c.id), c.findSlot >= 0 ? SlotText(c.findSlot, c.id) : "(null)");
    EXPECT_EQ(Kind(c.id), c.findSlot >= 0 ? 10u + c.findSlot : kNotFound);
    DestroyLocalizedStringTable();
  }
}

TEST_F(LocalizedStringTableTest, WithTheLowSlotsEmptyOnlyGetStringReachesSlot0) {
  CreateWith({{0, {500, 20001}}});
  EXPECT_EQ(GetString(500), SlotText(0, 500));
  EXPECT_EQ(HostText(GetStringOrEmpty(500)), SlotText(0, 500));
  EXPECT_EQ(FindString(500), "(null)");
  EXPECT_EQ(HasString(500), 0u);
  EXPECT_EQ(Kind(500), kNotFound);
}

TEST_F(LocalizedStringTableTest, HasStringAnswersForRangesFrom20000AndLooksUpBelow) {
  CreateWith({{0, {500}}, {3, {7}}});
  EXPECT_EQ(HasString(24999), 1u) << "slot 0 is set, though it lacks the text";
  EXPECT_EQ(FindString(24999), "(null)");
  EXPECT_EQ(HasString(20000), 1u);
  EXPECT_EQ(HasString(25000), 0u) << "slot 2 is empty";
  EXPECT_EQ(HasString(30000), 0u) << "slot 1 is empty";
  EXPECT_EQ(HasString(7), 1u);
  EXPECT_EQ(HasString(500), 1u) << "slot 0 is consulted after the used slot 3";
  EXPECT_EQ(HasString(8), 0u);
  DestroyLocalizedStringTable();

  CreateWith({{1, {30000}}, {2, {1}}});
  EXPECT_EQ(HasString(24999), 0u) << "slot 0 is empty";
  EXPECT_EQ(HasString(0xFFFFFFFF), 1u);
  EXPECT_EQ(HasString(29999), 1u);
}

TEST_F(LocalizedStringTableTest, MissesAnswerThePlaceholderTheBlankTextNullAnd255) {
  CreateWith({{0, {20000}}, {3, {1}}});
  for (u32 id : {2u, 19999u, 20001u, 25000u, 30000u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(guest::CallVirtual<u32>(Table(), kLocalizedStringGetStringSlot, id), MissingStringBuffer.address());
    const u32 blank = GetStringOrEmpty(id);
    EXPECT_EQ(blank, BlankStringBuffer.address());
    EXPECT_EQ(guest::Load8(blank), 0) << "empty as UTF-8";
    EXPECT_EQ(guest::Load16(blank), 0x0020) << "one space as 16-bit text";
    EXPECT_EQ(guest::Load16(blank + 2), 0x0000);
    EXPECT_EQ(FindString(id), "(null)");
    EXPECT_EQ(HasString(id), id >= 20000 && id < 25000 ? 1u : 0u);
    EXPECT_EQ(Kind(id), kNotFound);
  }
}

// The answers of a miss are written when the table is made, never on a miss: what one caller holds
// does not change under it, whichever thread misses next.
TEST_F(LocalizedStringTableTest, MissesNeverWriteTheSharedAnswers) {
  CreateWith({{0, {20000}}});
  guest::WriteBytes(MissingStringBuffer.address(), "kept", 5);
  guest::Store16(BlankStringBuffer.address(), 0x4142);
  EXPECT_EQ(GetString(3), "kept");
  EXPECT_EQ(guest::Load16(GetStringOrEmpty(3)), 0x4142);
  DestroyLocalizedStringTable();
  CreateLocalizedStringTable();
  EXPECT_EQ(HostText(MissingStringBuffer.address()), "???") << "written afresh at creation";
  EXPECT_EQ(guest::Load16(BlankStringBuffer.address()), 0x0020);
}

TEST_F(LocalizedStringTableTest, LookUpsAndMissesFromSeveralThreadsAtOnce) {
  CreateWith({{0, {20000, 20001}}, {3, {5}}});
  const u32 table = Table();
  std::atomic<u32> wrong{0};
  std::vector<std::thread> threads;
  for (u32 t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (u32 i = 0; i < 500; ++i) {
        const u32 id = (i + t) % 3 == 0 ? 20000 : (i + t) % 3 == 1 ? 5 : 40000 + i;
        const std::string text = HostText(LocalizedStringTable::GetString(table, id));
        const std::string expected = id == 20000 ? "0:20000" : id == 5 ? "3:5" : "???";
        if (text != expected) ++wrong;
        if (guest::Load16(LocalizedStringTable::GetStringOrEmpty(table, 40000 + i)) != 0x0020) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0u);
}

// ---- Banks ----

TEST_F(LocalizedStringTableTest, APackWithoutTheTagFillsOnlySlot0) {
  CreateLocalizedStringTable();
  Deliver(StringArchiveEntry({{20005, "raw"}}));
  EXPECT_NE(Slot(0), -1);
  for (u32 slot = 1; slot < 6; ++slot) EXPECT_EQ(Slot(slot), -1) << slot;
  EXPECT_EQ(GetString(20005), "raw");
}

TEST_F(LocalizedStringTableTest, EntriesOfKeysBeyondTheSlotsAreLeftOutAndARepeatedKeyReplacesItsArchive) {
  CreateLocalizedStringTable();
  PackBuilder pack;
  pack.Add(1, StringArchiveEntry({{30000, "first"}}));
  pack.Add(1, StringArchiveEntry({{30000, "second"}}));
  pack.Add(6, StringArchiveEntry({{1, "seven"}}));
  pack.Add(900, StringArchiveEntry({{1, "far"}}));
  Deliver(pack.Build());
  EXPECT_EQ(GetString(30000), "second");
  const u32 list = guest::View<StringArchiveSet>(guest::View<StringTableBase>(Table())->archiveSet)->list;
  EXPECT_EQ(guest::View<NodeList>(list)->count, 1u) << "one archive: the replaced one went, keys 6 and 900 made none";
  StringTableBase::UnloadBanks(Table());
  EXPECT_EQ(FreeBytesIn(kLocalizedStringHeap), heap41_);
}

TEST_F(LocalizedStringTableTest, UnloadingEmptiesEverySlotAndForgetsTheSet) {
  CreateWith({{0, {20000}}, {1, {30000}}, {5, {3}}});
  guest::View<StringTableBase>(Table())->loadedSetId = 56;
  StringTableBase::UnloadBanks(Table());
  for (u32 slot = 0; slot < 6; ++slot) EXPECT_EQ(Slot(slot), -1) << slot;
  EXPECT_EQ(guest::View<StringTableBase>(Table())->loadedSetId, -1);
  EXPECT_EQ(FreeBytesIn(kLocalizedStringHeap), heap41_);
  EXPECT_EQ(GetString(20000), "???");
}

TEST_F(LocalizedStringTableTest, ATableOfNoBanksFindsNothingAndStillForgetsItsSetOnUnloading) {
  const u32 table = OperatorNew(sizeof(LocalizedStringTable));
  testing_support::LogCapture log;
  StringTableBase::Construct(table, kLocalizedStringHeap, LocalizedStringTableName.address(), 0, 57);
  EXPECT_TRUE(log.Messages("entity").empty()) << "no slots are needed: nothing is missing";
  guest::View<StringTableBase>(table)->base.classTable = LocalizedStringTableTable.address();
  Deliver(StringPack({{0, {20000}}}));
  EXPECT_EQ(FindString(20000), "(null)");
  EXPECT_EQ(Kind(20000), kNotFound);
  EXPECT_EQ(HasString(20000), 0u);
  guest::View<StringTableBase>(table)->loadedSetId = 50;
  StringTableBase::UnloadBanks(table);
  EXPECT_EQ(guest::View<StringTableBase>(table)->loadedSetId, -1);
}

// A slot array that cannot be made (here: an impossible bank count) leaves the table without
// banks: every look-up misses, and neither a request nor a delivery touches memory.
TEST_F(LocalizedStringTableTest, WithoutSlotsEveryLookUpMissesAndRequestsAndDeliveriesDoNothing) {
  testing_support::LogCapture log;
  const u32 table = OperatorNew(sizeof(LocalizedStringTable));
  StringTableBase::Construct(table, kLocalizedStringHeap, LocalizedStringTableName.address(), 0x40000000, 57);
  guest::View<StringTableBase>(table)->base.classTable = LocalizedStringTableTable.address();
  EXPECT_EQ(guest::View<StringTableBase>(table)->bankSlots, 0u);
  EXPECT_FALSE(log.Messages("entity").empty()) << "the failed allocation is logged";
  Deliver(StringPack({{0, {20000}}, {3, {1}}}));
  EXPECT_EQ(FreeBytesIn(kLocalizedStringHeap), heap41_) << "no archive was made";
  for (u32 id : {1u, 20000u, 25000u, 30000u}) {
    EXPECT_EQ(guest::CallVirtual<u32>(Table(), kLocalizedStringGetStringSlot, id), MissingStringBuffer.address());
    EXPECT_EQ(FindString(id), "(null)");
    EXPECT_EQ(HasString(id), 0u);
    EXPECT_EQ(Kind(id), kNotFound);
  }
  const size_t logged = log.Messages("entity").size();
  StringTableBase::RequestStringSet(table, 56, -1);
  EXPECT_EQ(guest::View<StringTableBase>(table)->loadedSetId, -1) << "nothing was requested";
  EXPECT_EQ(guest::View<StringTableBase>(table)->base.name[0], 0);
  EXPECT_GT(log.Messages("entity").size(), logged);
  EXPECT_EQ(StringTableBase::IsLoaded(table), 0u);
  StringTableBase::UnloadBanks(table);
}

// Neither the archive set nor the slots can be made: the heap the table is made in has no room left.
TEST_F(LocalizedStringTableTest, WithoutRoomForItsBanksEveryLookUpMisses) {
  const u32 table = OperatorNew(sizeof(LocalizedStringTable));
  std::vector<u32> filler;
  SetThreadHeapIndex(5);
  while (const u32 block = AllocateHeapBlock(16, 0)) filler.push_back(block);
  StringTableBase::Construct(table, kLocalizedStringHeap, LocalizedStringTableName.address(), 6, 57);
  guest::View<StringTableBase>(table)->base.classTable = LocalizedStringTableTable.address();
  for (u32 block : filler) FreeHeapBlock(block, 0);
  SetThreadHeapIndex(0);
  EXPECT_EQ(guest::View<StringTableBase>(table)->archiveSet, 0u);
  Deliver(StringPack({{0, {20000}}}));
  EXPECT_EQ(guest::CallVirtual<u32>(Table(), kLocalizedStringGetStringSlot, 20000u), MissingStringBuffer.address());
  EXPECT_EQ(FindString(20000), "(null)");
  EXPECT_EQ(Kind(20000), kNotFound);
  StringTableBase::RequestStringSet(table, 56, -1);
  EXPECT_EQ(guest::View<StringTableBase>(table)->loadedSetId, -1);
}

}  // namespace
}  // namespace game
