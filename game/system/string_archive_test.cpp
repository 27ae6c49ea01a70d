#include "game/system/string_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/system/node_list.h"
#include "game/system/resource_pack.h"
#include "game/system/system_data_test_support.h"
#include "runtime/cpu/call.h"
#include "testing/pack_builder.h"
#include "tools/system_data_images.h"

namespace game {
namespace {

using sample_data::StringArchiveEntry;
using sample_data::StringSpec;
using system_data_testing::DataBytes;
using testing_support::PackBuilder;

const std::vector<StringSpec>& Strings() {
  static const std::vector<StringSpec> strings = {
      {-7, "minus seven", 1, 2}, {0, "zero", 0, 0}, {12, "twelve", 3, 4}, {13, "", 0, 0}, {400, "four hundred", 9, 9}};
  return strings;
}

class StringArchiveTest : public system_data_testing::SystemDataTest {
 protected:
  void SetUp() override {
    SystemDataTest::SetUp();
    set_ = OperatorNew(sizeof(StringArchiveSet));
    StringArchiveSet::Construct(set_, 0, 4);
    ASSERT_NE(guest::View<StringArchiveSet>(set_)->list, 0u);
  }
  void TearDown() override {
    if (set_ != 0) guest::CallVirtual<void>(set_, 0, 1u);
    EXPECT_TRUE(HeapAsAtStart()) << "archives, their data, the list and the set went back";
    SystemDataTest::TearDown();
  }

  // A pack view over `bytes` placed in scratch `slot`.
  u32 Pack(const DataBytes& bytes, u32 slot = 0) {
    const u32 view = Record(sizeof(ResourcePack), 10 + slot);
    ResourcePack::Init(view, Place(bytes, slot), static_cast<u32>(bytes.size()), 0);
    return view;
  }
  u32 Add(const DataBytes& pack, u32 key, u32 slot = 0) { return StringArchiveSet::AddArchive(set_, Pack(pack, slot), 0, key); }
  std::string Find(u32 bank, s32 id) {
    const u32 text = LookupKeyedEntry(set_, bank, id);
    return text != 0 ? HostText(text) : "(null)";
  }
  u32 ArchiveOf(u32 bank) {
    const u32 list = guest::View<StringArchiveSet>(set_)->list;
    for (u32 node = guest::View<NodeList>(list)->first; node != 0; node = guest::View<NodeListNode>(node)->next) {
      const u32 archive = guest::View<NodeListNode>(node)->value;
      if (guest::View<StringArchive>(archive)->bankId == bank) return archive;
    }
    return 0;
  }

  u32 set_ = 0;
};

TEST_F(StringArchiveTest, ArchivesGetConsecutiveBanksAndKeepTheirTextsWhenAnotherGoes) {
  const DataBytes pack = PackBuilder()
                             .Add(2, StringArchiveEntry(Strings()))
                             .Add(5, StringArchiveEntry({{12, "other twelve"}, {99, "ninety-nine"}}))
                             .Build();
  const u32 first = Add(pack, 2);
  const u32 second = Add(pack, 5);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(*NextStringBankId, second + 1);
  for (const StringSpec& s : Strings()) EXPECT_EQ(Find(first, s.id), s.text) << s.id;
  EXPECT_EQ(Find(second, 12), "other twelve");
  EXPECT_EQ(StringArchiveSet::RemoveArchive(set_, first), 1u);
  EXPECT_EQ(StringArchiveSet::RemoveArchive(set_, first), 0u);
  EXPECT_EQ(Find(second, 12), "other twelve");
  EXPECT_EQ(Find(second, 99), "ninety-nine");
  EXPECT_EQ(Find(first, 12), "(null)");
  const u32 third = Add(pack, 2);
  EXPECT_EQ(third, second + 1) << "bank ids are never reused";
  const StringArchive* a = guest::View<StringArchive>(ArchiveOf(third));
  EXPECT_EQ(a->textBase % 64, 0u) << "one 64-byte aligned block";
  EXPECT_EQ(a->records, a->textBase + 8);
  const StringRecord* r = guest::View<StringRecord>(a->records + 2 * 16);
  EXPECT_EQ(r->stringId, 12);
  EXPECT_EQ(r->textLength, 6u);
  EXPECT_EQ(r->firstValue, 3u);
  EXPECT_EQ(r->secondValue, 4u);
  EXPECT_TRUE(NothingLogged());
}

TEST_F(StringArchiveTest, LookUpsOutsideTheBanksAndRecordsFindNothing) {
  const u32 bank = Add(PackBuilder().Add(1, StringArchiveEntry(Strings())).Add(2, StringArchiveEntry({})).Build(), 1);
  const u32 empty = Add(PackBuilder().Add(1, StringArchiveEntry(Strings())).Add(2, StringArchiveEntry({})).Build(), 2, 1);
  const struct {
    u32 bank;
    s32 id;
  } misses[] = {{bank + 7, 0}, {bank, -8}, {bank, 401}, {bank, 1}, {bank, 0x7FFFFFFF}, {bank, INT32_MIN},
                {empty, 0}, {empty, 12}};
  for (const auto& m : misses) {
    EXPECT_EQ(LookupKeyedEntry(set_, m.bank, m.id), 0u) << m.bank << " " << m.id;
    EXPECT_EQ(StringArchiveSet::GetArchiveKind(set_, m.bank, m.id), kStringArchiveKindNotFound);
  }
  EXPECT_EQ(Find(bank, 13), "") << "an empty text is found";
}

TEST_F(StringArchiveTest, TheKindByteAndItsResetForms) {
  const struct {
    DataBytes entry;
    u32 kind;
  } cases[] = {
      {StringArchiveEntry(Strings(), 3), 3},
      {StringArchiveEntry(Strings(), 0xFF), 0},
      {[] {
         DataBytes e = StringArchiveEntry(Strings(), 's');
         e[1] = 'd';
         e[2] = 'b';
         e[3] = '!';
         return e;
       }(),
       0},
      {StringArchiveEntry(Strings(), 's'), 's'},
  };
  for (const auto& c : cases) {
    const u32 bank = Add(PackBuilder().Add(4, c.entry).Build(), 4);
    EXPECT_EQ(StringArchiveSet::GetArchiveKind(set_, bank, 400), c.kind);
    EXPECT_EQ(Find(bank, 400), "four hundred");
    const u32 header = guest::View<StringArchive>(ArchiveOf(bank))->header;
    if (c.kind == 0) {
      EXPECT_EQ(guest::Load32(header), 0u) << "the first four bytes are cleared";
    }
  }
}

TEST_F(StringArchiveTest, LoadedFlagsAndMissingEntries) {
  EXPECT_EQ(StringArchiveSet::AreAllLoaded(set_), 1u) << "an empty set";
  const DataBytes pack = PackBuilder().Add(1, testing_support::ZlibEntry(StringArchiveEntry(Strings()))).Build();
  const u32 bank = Add(pack, 1);
  EXPECT_EQ(Find(bank, -7), "minus seven") << "a compressed entry is unpacked";
  EXPECT_EQ(StringArchiveSet::AreAllLoaded(set_), 1u);
  const u32 missing = Add(pack, 9);
  EXPECT_NE(missing, kNoStringBank);
  EXPECT_EQ(guest::View<StringArchive>(ArchiveOf(missing))->header, 0u);
  EXPECT_EQ(Find(missing, -7), "(null)");
  EXPECT_EQ(StringArchiveSet::AreAllLoaded(set_), 0u);
  StringArchiveSet::Clear(set_);
  EXPECT_EQ(StringArchiveSet::AreAllLoaded(set_), 1u);
  EXPECT_EQ(StringArchiveSet::RemoveArchive(set_, bank), 0u);
}

TEST_F(StringArchiveTest, ArchivesLiveInTheHeapTheyAreAddedWith) {
  const u32 heap1Before = system_data_testing::NotAllocated(1);
  const u32 pack = Pack(PackBuilder().Add(1, StringArchiveEntry(Strings())).Build());
  const u32 bank = StringArchiveSet::AddArchive(set_, pack, 1, 1);
  const u32 archive = ArchiveOf(bank);
  EXPECT_EQ(GetHeapIndexOfBlock(archive), 1);
  EXPECT_EQ(GetHeapIndexOfBlock(guest::View<StringArchive>(archive)->textBase), 1);
  EXPECT_EQ(GetThreadHeapIndex(), 0u) << "the thread's heap is given back";
  StringArchiveSet::Clear(set_);
  EXPECT_EQ(system_data_testing::NotAllocated(1), heap1Before);
}

// Entries whose records or texts leave them load as empty archives: a look-up never points
// outside the block.
TEST_F(StringArchiveTest, MalformedEntriesLoadAsEmptyArchives) {
  const DataBytes good = StringArchiveEntry(Strings());
  const auto le32 = [](DataBytes& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
  };
  struct Case {
    const char* name;
    std::function<DataBytes()> entry;
    const char* logged;
  };
  const Case cases[] = {
      {"short", [] { return DataBytes{1, 0, 0, 0, 2}; }, "cannot hold its header"},
      {"count past the end", [&] { DataBytes b = good; le32(b, 4, 40); return b; }, "its records leave the entry"},
      {"huge count", [&] { DataBytes b = good; le32(b, 4, 0x10000001); return b; }, "its records leave the entry"},
      {"offset past the end", [&] { DataBytes b = good; le32(b, 8 + 16 * 2, 0xFFFFFFF0); return b; }, "a text leaves the entry"},
      {"length past the end", [&] { DataBytes b = good; le32(b, 8 + 16 * 4 + 4, 14); return b; }, "a text leaves the entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    const DataBytes entry = c.entry();
    const u32 bank = Add(PackBuilder().Add(3, entry).Build(), 3);
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(guest::View<StringArchive>(ArchiveOf(bank))->header, 0u);
    for (const StringSpec& s : Strings()) EXPECT_EQ(LookupKeyedEntry(set_, bank, s.id), 0u);
    EXPECT_EQ(StringArchiveSet::AreAllLoaded(set_), 1u) << "an empty archive counts as loaded";
    EXPECT_EQ(StringArchiveSet::RemoveArchive(set_, bank), 1u);
  }
  // A text that ends exactly at the entry's end is fine: the archive adds its terminator.
  DataBytes unterminated = StringArchiveEntry({{1, "end"}});
  unterminated.pop_back();
  const u32 bank = Add(PackBuilder().Add(3, unterminated).Build(), 3);
  EXPECT_EQ(Find(bank, 1), "end");
}

TEST_F(StringArchiveTest, RecordsAreSwappedWordByWord) {
  const u32 record = Record(16);
  const u8 bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  guest::WriteBytes(record, bytes, 16);
  SwapStringRecord(record);
  const u8 expected[16] = {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 14, 13, 16, 15};
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(guest::Load8(record + i), expected[i]) << i;
}

}  // namespace
}  // namespace game
