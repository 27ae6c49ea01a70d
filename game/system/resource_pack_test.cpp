#include "game/system/resource_pack.h"

#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/system/pack_test_support.h"
#include "runtime/cpu/function_registry.h"
#include "testing/byte_image.h"

namespace game {
namespace {

using testing_support::BpeEntry;
using testing_support::ByteImage;
using testing_support::PackBuilder;
using testing_support::SampleData;
using testing_support::ZlibEntry;

using ResourcePackTest = PackTest;

TEST_F(ResourcePackTest, RawBlockIsOneEntryWithKeyZero) {
  const Bytes raw = SampleData(100, 1);
  const u32 pack = OpenPack(raw);
  const u32 data = ViewAt(pack).data;
  EXPECT_EQ(ResourcePack::FindKey(pack, 0), 0);
  EXPECT_EQ(ResourcePack::FindKey(pack, 1), -1);
  EXPECT_EQ(ResourcePack::FindKey(pack, 0x0001'0000), 0) << "the upper half of the key word is ignored";
  EXPECT_EQ(ResourcePack::GetEntrySize(pack, 0), 100u);
  EXPECT_EQ(ResourcePack::GetUnpackedSize(pack, 0), 100u);
  EXPECT_EQ(ResourcePack::GetEntryData(pack, 0), data);
  EXPECT_EQ(ResourcePack::GetEntryKey(pack, 0), 0u);
  EXPECT_EQ(ResourcePack::GetEntryData(pack, 1), 0u);
  EXPECT_EQ(ResourcePack::GetEntrySize(pack, 1), 0u);
  EXPECT_EQ(ResourcePack::IsEntryCoded(pack, 0), 0u);
  EXPECT_EQ(ResourcePack::IsEntryCoded(pack, 1), 0u);
}

TEST_F(ResourcePackTest, EntryCountOfPacksRawDataAndEmptyViews) {
  const struct {
    const char* what;
    Bytes bytes;
    u32 count;
  } cases[] = {
      {"pack of three", PackBuilder().Add(1, Bytes(4, 1)).Add(2, Bytes(4, 2)).Add(7, Bytes(4, 3)).Build(), 3},
      {"pack of none", PackBuilder().Build(), 0},
      {"raw data", SampleData(40, 3), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ResourcePack::GetEntryCount(OpenPack(c.bytes)), c.count) << c.what;
  const u32 empty = NewView(1);
  ResourcePack::Init(empty, 0, 0, 0);
  EXPECT_EQ(ResourcePack::GetEntryCount(empty), 0u) << "a view of an absent entry";
  const u32 countPastTheEnd = OpenPack(PackBuilder().Add(1, Bytes(4, 1)).Build(), 2);
  guest::Store32(ViewAt(countPastTheEnd).data + 4, 0x0500'0000);  // little-endian 5
  ResourcePack::Attach(countPastTheEnd, ViewAt(countPastTheEnd).data, ViewAt(countPastTheEnd).size);
  EXPECT_EQ(ResourcePack::GetEntryCount(countPastTheEnd), 0u) << "a table that does not fit its block";
}

TEST_F(ResourcePackTest, LooksUpKeysBySearchingTheSortedTable) {
  PackBuilder builder;
  for (u32 key : {30u, 2u, 9u, 17u, 65u}) builder.Add(key, Bytes(key, static_cast<u8>(key)));
  const u32 pack = OpenPack(builder.Build());
  const struct {
    u32 key;
    s32 index;
  } cases[] = {{2, 0}, {9, 1}, {17, 2}, {30, 3}, {65, 4}, {0, -1}, {1, -1}, {10, -1}, {66, -1}, {0xFFFF, -1}};
  for (const auto& c : cases) EXPECT_EQ(ResourcePack::FindKey(pack, c.key), c.index) << "key " << c.key;
  EXPECT_EQ(ResourcePack::GetEntryKey(pack, 3), 30u);
  EXPECT_EQ(ResourcePack::GetEntrySize(pack, 3), 30u);
  EXPECT_EQ(Read(ResourcePack::GetEntryData(pack, 4), 65), Bytes(65, 65));
  EXPECT_EQ(ResourcePack::GetEntryData(pack, 5), 0u);
  EXPECT_EQ(ResourcePack::GetEntryKey(pack, 5), 0u);
  // By key: the entry's data and size, 0 for a key the pack does not hold.
  EXPECT_EQ(ResourcePack::FindEntryData(pack, 17), ResourcePack::GetEntryData(pack, 2));
  EXPECT_EQ(ResourcePack::FindEntrySize(pack, 17), 17u);
  EXPECT_EQ(ResourcePack::FindEntryData(pack, 10), 0u);
  EXPECT_EQ(ResourcePack::FindEntrySize(pack, 10), 0u);
}

TEST_F(ResourcePackTest, TableKeysAbove65535AreNeverFound) {
  const u32 pack = OpenPack(PackBuilder().Add(3, Bytes(4, 1)).Add(0x0001'0003, Bytes(4, 2)).Build());
  EXPECT_EQ(ResourcePack::FindKey(pack, 3), 0);
  EXPECT_EQ(ResourcePack::FindKey(pack, 0x0001'0003), 0) << "looked up as key 3";
  EXPECT_EQ(ResourcePack::GetEntryKey(pack, 1), 3u) << "only the low 16 bits are reported";
}

TEST_F(ResourcePackTest, EmptyPackAnswersWithoutReadingAnEntry) {
  // The block ends the console address space: reading an entry past its 8 bytes would fault.
  const u32 data = 0xFFFF'FFF8;
  ByteImage header;
  header.Text("PACH").U32LE(0);
  guest::WriteBytes(data, header.data(), header.size());
  const u32 pack = NewView();
  ResourcePack::Init(pack, data, 8, 0);
  EXPECT_EQ(ResourcePack::FindKey(pack, 0), -1);
  EXPECT_EQ(ResourcePack::GetEntryData(pack, 0), 0u);
  EXPECT_EQ(ResourcePack::LoadEntry(pack, 0), 0u);
  EXPECT_TRUE(NothingLogged());
}

TEST_F(ResourcePackTest, ExtractsAndLoadsEveryCoding) {
  const Bytes text = SampleData(5000, 2);
  const u32 pack = OpenPack(PackBuilder().Add(1, text).Add(2, BpeEntry(text)).Add(3, ZlibEntry(text)).Build());
  for (u32 index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(ResourcePack::IsEntryCoded(pack, index), index == 0 ? 0u : 1u);
    EXPECT_EQ(ResourcePack::GetUnpackedSize(pack, index), text.size());
    const u32 destination = pack_fuzzing::kDestinationAddress;
    pack_fuzzing::WriteGuards(destination, 5000);
    EXPECT_EQ(ResourcePack::ExtractEntry(pack, destination, index, -1), 1u);
    EXPECT_EQ(Read(destination, 5000), text);
    EXPECT_TRUE(GuardsIntact(destination, 5000));

    const u32 loaded = ResourcePack::LoadEntry(pack, index);
    ASSERT_NE(loaded, 0u);
    EXPECT_EQ(Read(loaded, 5000), text);
    EXPECT_EQ(GetHeapIndexOfBlock(loaded), 0);
    FreeHeapBlock(loaded, 0);
  }
  EXPECT_TRUE(HeapsAsAtStart());
}

TEST_F(ResourcePackTest, PositiveCapacityBelowTheUnpackedSizeIsRefused) {
  const Bytes text = SampleData(300, 3);
  const u32 pack = OpenPack(PackBuilder().Add(1, text).Add(2, BpeEntry(text)).Add(3, ZlibEntry(text)).Build());
  const u32 destination = pack_fuzzing::kDestinationAddress;
  for (u32 index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    pack_fuzzing::WriteGuards(destination, 0);
    EXPECT_EQ(ResourcePack::ExtractEntry(pack, destination, index, 299), 0u);
    EXPECT_TRUE(GuardsIntact(destination, 0)) << "nothing is written";
    EXPECT_EQ(ResourcePack::ExtractEntry(pack, destination, index, 300), 1u);
    EXPECT_EQ(ResourcePack::ExtractEntry(pack, destination, index, 0), 1u) << "0 declares the buffer unchecked";
  }
  EXPECT_TRUE(Logged("more than the 299 the destination holds"));
}

TEST_F(ResourcePackTest, IndexPastTheTableExtractsNothing) {
  const u32 pack = OpenPack(PackBuilder().Add(1, Bytes(8, 1)).Build());
  const u32 destination = pack_fuzzing::kDestinationAddress;
  pack_fuzzing::WriteGuards(destination, 0);
  EXPECT_EQ(ResourcePack::ExtractEntry(pack, destination, 1, -1), 0u);
  EXPECT_TRUE(GuardsIntact(destination, 0));
  EXPECT_EQ(ResourcePack::LoadEntry(pack, 1), 0u);
}

TEST_F(ResourcePackTest, EmptyStoredEntryLoadsAsNothing) {
  const u32 pack = OpenPack(PackBuilder().Add(1, Bytes{}).Add(2, Bytes(3, 9)).Build());
  EXPECT_EQ(ResourcePack::LoadEntry(pack, 0), 0u);
  EXPECT_TRUE(HeapsAsAtStart());
  // Three bytes cannot hold a magic: stored data.
  EXPECT_EQ(ResourcePack::GetUnpackedSize(pack, 1), 3u);
}

TEST_F(ResourcePackTest, OpenEntryAsPackOwnsALoadedCopy) {
  const Bytes text = SampleData(700, 4);
  const Bytes inner = PackBuilder().Add(5, ZlibEntry(text)).Add(6, Bytes(40, 6)).Build();
  const u32 pack = OpenPack(PackBuilder().Add(1, BpeEntry(text)).Add(2, ZlibEntry(inner)).Build());

  const u32 raw = ResourcePack::OpenEntryAsPack(pack, 0);
  ASSERT_NE(raw, 0u);
  EXPECT_EQ(ViewAt(raw).ownsData, 1u);
  EXPECT_EQ(ResourcePack::GetEntrySize(raw, 0), 700u) << "a loaded raw entry keeps its full size";
  EXPECT_EQ(Read(ResourcePack::GetEntryData(raw, 0), 700), text);

  const u32 nested = ResourcePack::OpenEntryAsPack(pack, 1);
  ASSERT_NE(nested, 0u);
  EXPECT_EQ(ResourcePack::FindKey(nested, 6), 1);
  const u32 loaded = ResourcePack::LoadEntry(nested, 0);
  EXPECT_EQ(Read(loaded, 700), text);
  FreeHeapBlock(loaded, 0);

  for (u32 opened : {raw, nested}) {
    ResourcePack::Release(opened);
    OperatorDelete(opened);
  }
  EXPECT_TRUE(HeapsAsAtStart());
}

TEST_F(ResourcePackTest, OpenSubPackByKeyBorrowsStoredAndLoadsCodedEntries) {
  const Bytes text = SampleData(900, 5);
  const u32 pack = OpenPack(PackBuilder().Add(1, text).Add(2, BpeEntry(text)).Add(3, ZlibEntry(text)).Build());
  const u32 sub = NewView(1);

  ResourcePack::OpenSubPackByKey(sub, pack, 1);
  EXPECT_EQ(ViewAt(sub).data, ResourcePack::GetEntryData(pack, 0));
  EXPECT_EQ(ViewAt(sub).size, 900u);
  EXPECT_EQ(ViewAt(sub).ownsData, 0u);
  ResourcePack::Release(sub);
  EXPECT_TRUE(HeapsAsAtStart()) << "releasing a borrowed view frees nothing";

  for (u32 key : {2u, 3u}) {
    SCOPED_TRACE(key);
    ResourcePack::OpenSubPackByKey(sub, pack, key);
    EXPECT_EQ(ViewAt(sub).ownsData, 1u);
    EXPECT_EQ(ViewAt(sub).size, 900u);
    EXPECT_EQ(Read(ViewAt(sub).data, 900), text);
    ResourcePack::Release(sub);
    EXPECT_TRUE(HeapsAsAtStart());
  }

  ResourcePack::OpenSubPackByKey(sub, pack, 4);
  EXPECT_EQ(ViewAt(sub).data, 0u);
  EXPECT_EQ(ViewAt(sub).size, 0u);
  EXPECT_EQ(ViewAt(sub).ownsData, 0u);
  EXPECT_EQ(ResourcePack::FindKey(sub, 0), -1) << "an empty view has no entries";
}

TEST_F(ResourcePackTest, FailedInflateIsNotExtracted) {
  const Bytes text = SampleData(4000, 6);
  Bytes entry = ZlibEntry(text);
  entry[entry.size() / 2] ^= 0xFF;
  entry[entry.size() / 2 + 1] ^= 0x5A;
  const u32 pack = OpenPack(PackBuilder().Add(77, entry).Build());
  EXPECT_EQ(ResourcePack::ExtractEntry(pack, pack_fuzzing::kDestinationAddress, 0, -1), 0u);
  ClearLog();
  EXPECT_EQ(ResourcePack::LoadEntry(pack, 0), 0u);
  EXPECT_TRUE(HeapsAsAtStart()) << "the buffer is freed";
  EXPECT_TRUE(Logged("entry 0 (key 77) could not be unpacked"));
  const u32 sub = NewView(1);
  ResourcePack::OpenSubPackByKey(sub, pack, 77);
  EXPECT_EQ(ViewAt(sub).data, 0u);
  EXPECT_EQ(ViewAt(sub).ownsData, 0u);
}

TEST_F(ResourcePackTest, NoRoomForAnEntryGivesZero) {
  // Heap 0 holds 2 MiB: an entry that claims 3 MiB cannot be loaded.
  Bytes entry = ZlibEntry(Bytes(16, 0));
  entry[12] = 0;
  entry[13] = 0;
  entry[14] = 0x30;
  const u32 pack = OpenPack(PackBuilder().Add(1, entry).Build());
  EXPECT_EQ(ResourcePack::LoadEntry(pack, 0), 0u);
  EXPECT_EQ(ResourcePack::OpenEntryAsPack(pack, 0), 0u);
  EXPECT_TRUE(HeapsAsAtStart());
  EXPECT_TRUE(Logged("no room"));
}

// Every malformed pack is refused with a log line, and nothing outside its buffers changes.
TEST_F(ResourcePackTest, MalformedPacksAreRefused) {
  for (const auto& malformed : testing_support::MalformedPacks()) {
    SCOPED_TRACE(malformed.name);
    ClearLog();
    const u32 pack = OpenPack(malformed.bytes);
    const u32 data = ViewAt(pack).data;
    const s32 index = ResourcePack::FindKey(pack, malformed.key);
    const u32 destination = pack_fuzzing::kDestinationAddress;
    u32 unpackedSize = 0;
    if (index >= 0) {
      EXPECT_EQ(ResourcePack::LoadEntry(pack, static_cast<u32>(index)), 0u);
      // A destination of exactly the unpacked size, guarded on both sides.
      unpackedSize = ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index));
      pack_fuzzing::WriteGuards(destination, unpackedSize);
      EXPECT_EQ(ResourcePack::ExtractEntry(pack, destination, static_cast<u32>(index), static_cast<s32>(unpackedSize)),
                0u);
      EXPECT_TRUE(GuardsIntact(destination, unpackedSize));
    }
    EXPECT_EQ(ResourcePack::OpenEntryAsPack(pack, 0), 0u);
    EXPECT_FALSE(NothingLogged());
    EXPECT_TRUE(GuardsIntact(data, malformed.bytes.size()));
    EXPECT_EQ(Read(data, static_cast<u32>(malformed.bytes.size())), malformed.bytes) << "the block is only read";
    EXPECT_TRUE(HeapsAsAtStart());
  }
}

TEST_F(ResourcePackTest, TableFaultsLeaveAPackWithoutEntries) {
  for (const auto& malformed : testing_support::MalformedPacks()) {
    if (malformed.name != "count past the end" && malformed.name != "offset past the end" &&
        malformed.name != "keys out of order") {
      continue;
    }
    SCOPED_TRACE(malformed.name);
    const u32 pack = OpenPack(malformed.bytes);
    EXPECT_EQ(ResourcePack::FindKey(pack, malformed.key), -1);
    EXPECT_EQ(ResourcePack::GetEntryData(pack, 0), 0u);
    EXPECT_EQ(ResourcePack::GetEntrySize(pack, 0), 0u);
  }
}

TEST_F(ResourcePackTest, ReleaseFreesOnlyOwnedBlocks) {
  const u32 block = AllocateHeapBlock(64, 0);
  const u32 pack = NewView();
  ResourcePack::Init(pack, block, 64, 0);
  ResourcePack::Release(pack);
  EXPECT_FALSE(HeapsAsAtStart());
  ResourcePack::Init(pack, block, 64, 1);
  ResourcePack::Release(pack);
  EXPECT_TRUE(HeapsAsAtStart());
}

TEST_F(ResourcePackTest, OperationsAreRegisteredAtTheirConsoleAddresses) {
  EXPECT_EQ(guest::FunctionAddress(&ResourcePack::Release), 0x821F50F8u);
  EXPECT_EQ(guest::FunctionAddress(&ResourcePack::FindKey), 0x821F5118u);
  EXPECT_EQ(guest::FunctionAddress(&ResourcePack::ExtractEntry), 0x821F5698u);
  EXPECT_EQ(guest::FunctionAddress(&ResourcePack::OpenEntryAsPack), 0x821F5890u);
}

}  // namespace
}  // namespace game
