#include "game/entity/script/keyed_stream_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/keyed_stream_block_builder.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using Bytes = std::vector<u8>;
using testing_support::KeyedStreamBlockContents;
using testing_support::KeyedStreamEntrySpec;

constexpr u32 kBlockA = 0x4000'0000;
constexpr u32 kBlockB = 0x4001'0000;
constexpr u32 kList = 0x4100'0000;

Bytes Item(std::initializer_list<u8> bytes) { return Bytes(bytes); }

class KeyedStreamBlockTest : public testing_support::ConsoleMemoryTest {
 protected:
  static u32 Place(u32 at, const Bytes& block) {
    guest::WriteBytes(at, block.data(), block.size());
    return static_cast<u32>(block.size());
  }
  static Bytes Read(u32 at, size_t size) {
    Bytes out(size);
    guest::ReadBytes(at, out.data(), size);
    return out;
  }
  // A converted block at `at` of entries with the given keys, each with one item {k3}.
  static void PlaceConverted(u32 at, std::initializer_list<std::array<s32, 3>> keys) {
    KeyedStreamBlockContents contents;
    for (const auto& k : keys) {
      contents.entries.push_back({.k1 = k[0], .k2 = static_cast<u8>(k[1]), .k3 = static_cast<u8>(k[2]),
                              .items = {Item({static_cast<u8>(k[2]), 0xAA})}});
    }
    ASSERT_EQ(ConvertYmBlockByteOrder(at, Place(at, testing_support::KeyedStreamBlock(contents))), 1u);
  }
};

TEST_F(KeyedStreamBlockTest, ConversionTurnsTheHeaderCountAndEntriesOnly) {
  KeyedStreamBlockContents empty;
  empty.headerWord = 0x11223344;
  empty.recordLengths[0] = 3;
  Bytes file = testing_support::KeyedStreamBlock(empty);
  file.push_back(0x5C);  // data the conversion must not touch
  std::memcpy(file.data() + 8, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  const u32 size = Place(kBlockA, file);
  ASSERT_EQ(ConvertYmBlockByteOrder(kBlockA, size), 1u);
  Bytes expected = file;
  std::memcpy(expected.data(), "sKMY\x11\x22\x33\x44", 8);
  EXPECT_EQ(Read(kBlockA, size), expected);

  KeyedStreamBlockContents one;
  one.motionBlock = false;
  one.entries = {{.k1 = 2, .k2 = 3, .k3 = 4, .items = {Item({9})}}};
  const Bytes oneFile = testing_support::KeyedStreamBlock(one);
  Place(kBlockB, oneFile);
  guest::Store32(kBlockB + 276 + 12, 0x78563412);  // a spare word in the file
  ASSERT_EQ(ConvertYmBlockByteOrder(kBlockB, static_cast<u32>(oneFile.size())), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::HostAddress(kBlockB)), 4), "sBMY");
  const KeyedStreamEntry* entry = guest::View<KeyedStreamEntry>(kBlockB + 276);
  EXPECT_EQ(guest::Load32(kBlockB + 272), 1u);
  EXPECT_EQ(entry->key, 2 * 65536 + 3 * 256 + 4);
  EXPECT_EQ(entry->itemListOffset, 0u);
  EXPECT_EQ(entry->itemCount, 1u);
  EXPECT_EQ(entry->backLink, 0u) << "a file's spare word is no address";
  EXPECT_EQ(Read(kBlockB + 292, oneFile.size() - 292), Bytes(oneFile.begin() + 292, oneFile.end()));

  // A block already in console order stays as it is.
  const Bytes converted = Read(kBlockB, oneFile.size());
  EXPECT_EQ(ConvertYmBlockByteOrder(kBlockB, static_cast<u32>(oneFile.size())), 1u);
  EXPECT_EQ(Read(kBlockB, oneFile.size()), converted);
}

TEST_F(KeyedStreamBlockTest, AHeaderlessBlockIsConvertedAndSearchedWithItsCount256BytesOn) {
  KeyedStreamBlockContents contents;
  contents.recordLengths[0] = 7;  // no magic at the given address
  contents.entries = {{.k1 = 1, .k2 = 2, .k3 = 3, .items = {Item({5, 6})}}};
  const Bytes file = testing_support::HeaderlessKeyedStreamBlock(contents);
  ASSERT_EQ(ConvertYmBlockByteOrder(kBlockA, Place(kBlockA, file)), 1u);
  EXPECT_EQ(guest::Load32(kBlockA + 256), 1u);
  EXPECT_EQ(guest::Load32(kBlockA + 260), static_cast<u32>(1 * 65536 + 2 * 256 + 3));
  EXPECT_EQ(guest::Load8(kBlockA), 7u) << "the length table stays";

  InitBlockList(kList, kBlockA);
  u32 length = 0;
  u32 body = 0;
  const u32 item = FindStreamItem(kList, 1, 2, 3, 0, &length, &body);
  ASSERT_NE(item, 0u);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(guest::Load8(item), 5u);
  EXPECT_EQ(body, kBlockA) << "the block start + 16";
}

TEST_F(KeyedStreamBlockTest, KeysAreFoundInTheEarliestPlaceThatHoldsThem) {
  PlaceConverted(kBlockA, {{1, 0, 0}, {1, 0, 5}, {2, 7, 1}});
  PlaceConverted(kBlockB, {{1, 0, 5}, {3, 0, 0}, {4, 1, 1}});
  InitBlockList(kList, 0);
  guest::Store32(kList + 4, kBlockA);
  guest::Store32(kList + 8, kBlockB);

  s32 index = -1;
  EXPECT_EQ(FindKeyedEntry(kList, 1, 0, 5, &index), kBlockA + 272) << "place 1 with place 0 empty, before place 2";
  EXPECT_EQ(index, 1);
  struct Case {
    s32 k1, k2, k3;
    u32 countWord;
    s32 index;
  } cases[] = {
      {1, 0, 0, kBlockA + 272, 0},  // first key of a block
      {2, 7, 1, kBlockA + 272, 2},  // last key
      {4, 1, 1, kBlockB + 272, 2},
      {3, 0, 0, kBlockB + 272, 1},
      {2, 7, 2, 0, -1},              // between the two blocks' ranges
      {1, 0x100, 0x105, kBlockA + 272, 1},  // k2 and k3 count by their low byte
      {5, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    index = -1;
    EXPECT_EQ(FindKeyedEntry(kList, c.k1, c.k2, c.k3, &index), c.countWord) << c.k1 << " " << c.k2 << " " << c.k3;
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(ContainsKey(kList, c.k1, c.k2, c.k3), c.countWord != 0 ? 1u : 0u);
  }
  EXPECT_EQ(FindKeyedEntry(kList, 1, 0, 0, nullptr), kBlockA + 272);

  const u32 entry = LookupEntry16(kList, 3, 0, 0);
  EXPECT_EQ(entry, kBlockB + 276 + 16);
  EXPECT_EQ(guest::View<KeyedStreamEntry>(entry)->backLink, kBlockB + 272) << "the back-link";
  EXPECT_EQ(LookupEntry16(kList, 9, 0, 0), 0u);

  EXPECT_EQ(CountAllEntries(kList), 6u);
  EXPECT_EQ(GetEntryByOrdinal(kList, 0), kBlockA + 276);
  EXPECT_EQ(GetEntryByOrdinal(kList, 4), kBlockB + 276 + 16);
  EXPECT_EQ(GetEntryByOrdinal(kList, 6), 0u);
}

TEST_F(KeyedStreamBlockTest, KeysCompareAsSigned32BitNumbers) {
  PlaceConverted(kBlockA, {{-2, 255, 255}, {-1, 0, 0}, {0, 0, 1}, {0x7FFF, 255, 255}});
  InitBlockList(kList, kBlockA);
  for (const auto& [k1, k2, k3] : std::vector<std::array<s32, 3>>{{-2, 255, 255}, {-1, 0, 0}, {0, 0, 1}, {0x7FFF, 255, 255}}) {
    EXPECT_EQ(ContainsKey(kList, k1, k2, k3), 1u) << k1;
  }
  EXPECT_EQ(ContainsKey(kList, 0x8000, 0, 0), 0u) << "wraps to the most negative key";
  EXPECT_EQ(ContainsKey(kList, -3, 0, 0), 0u);
}

TEST_F(KeyedStreamBlockTest, ItemsComeFromTheItemList) {
  const u8 a = 0xA1, b = 0xB2, c = 0xC3, x = 0x58;
  KeyedStreamBlockContents contents;
  contents.entries = {
      {.k1 = 1, .rawItemList = Bytes{2, 99, a, b, c, 96, 1, 0, x}, .rawItemCount = 4},
      {.k1 = 2, .items = {std::nullopt, Bytes(300, 0x77)}},
      {.k1 = 3, .items = {Item({1})}, .noItems = true},
  };
  ASSERT_EQ(ConvertYmBlockByteOrder(kBlockA, Place(kBlockA, testing_support::KeyedStreamBlock(contents))), 1u);
  InitBlockList(kList, kBlockA);
  // Before its look-up an entry has no back-link.
  EXPECT_EQ(GetStreamItem(kList, GetEntryByOrdinal(kList, 1), 1, nullptr, nullptr), 0u);
  const u32 entry = LookupEntry16(kList, 1, 0, 0);

  struct Case {
    s32 d;
    Bytes bytes;  // empty: the answer is `answer`
    u32 answer;
  } cases[] = {
      {0, {}, 0}, {1, {}, 0}, {2, {a, b, c}, 1}, {3, {x}, 1}, {4, {}, kStreamItemOutOfRange}, {-1, {}, kStreamItemOutOfRange},
  };
  for (const Case& t : cases) {
    u32 length = 0xDEAD;
    u32 body = 0;
    const u32 item = GetStreamItem(kList, entry, t.d, &length, &body);
    if (t.bytes.empty()) {
      EXPECT_EQ(item, t.answer) << t.d;
      continue;
    }
    ASSERT_NE(item, 0u) << t.d;
    EXPECT_EQ(length, t.bytes.size());
    EXPECT_EQ(Read(item, length), t.bytes);
    EXPECT_EQ(body, kBlockA + 16);
  }
  u32 length = 0;
  const u32 longItem = FindStreamItem(kList, 2, 0, 0, 1, &length, nullptr);
  ASSERT_NE(longItem, 0u);
  EXPECT_EQ(length, 300u);
  EXPECT_EQ(guest::Load8(longItem + 299), 0x77u);
  EXPECT_EQ(FindStreamItem(kList, 3, 0, 0, 0, &length, nullptr), 0u) << "offset 0x000FFFFF";
  EXPECT_EQ(FindStreamItem(kList, 9, 0, 0, 0, &length, nullptr), 0u) << "absent key";
  EXPECT_EQ(GetStreamItem(kList, 0, 0, &length, nullptr), 0u);
}

TEST_F(KeyedStreamBlockTest, ABadBlockIsRefusedLoggedAndLeftUntouched) {
  KeyedStreamBlockContents contents;
  contents.entries = {{.k1 = 1, .items = {Item({1, 2}), std::nullopt, Item({3})}}, {.k1 = 2, .items = {Item({4})}}};
  const Bytes good = testing_support::KeyedStreamBlock(contents);
  const size_t data = 276 + 32;
  struct Case {
    const char* what;
    Bytes block;
  };
  std::vector<Case> cases;
  cases.push_back({"cut before the count", Bytes(good.begin(), good.begin() + 274)});
  cases.push_back({"cut inside the entries", Bytes(good.begin(), good.begin() + 300)});
  cases.push_back({"cut inside an item", Bytes(good.begin(), good.end() - 1)});
  Bytes unsorted = good;
  unsorted[278] = 3;  // the first key becomes 3 x 65536, past the second
  cases.push_back({"keys out of order", unsorted});
  Bytes huge = good;
  huge[275] = 0x10;
  cases.push_back({"a count past the block", huge});
  Bytes offset = good;
  offset[276 + 16 + 4] = 40;
  cases.push_back({"an offset past the data", offset});
  Bytes run = good;
  run[data + 3] = 95;  // the empty run swallows the rest; the count needs more
  run[276 + 8] = 100;
  cases.push_back({"more items than the list holds", run});
  Bytes longItem = good;
  longItem[data] = 96;
  longItem[data + 1] = 0xFF;
  cases.push_back({"a long item past the end", longItem});
  for (const Case& c : cases) {
    testing_support::LogCapture log;
    const u32 size = Place(kBlockA, c.block);
    EXPECT_EQ(ConvertYmBlockByteOrder(kBlockA, size), 0u) << c.what;
    EXPECT_EQ(Read(kBlockA, size), c.block) << c.what;
    const auto warnings = log.Messages("entity");
    ASSERT_EQ(warnings.size(), 1u) << c.what;
    EXPECT_NE(warnings[0].find("refused"), std::string::npos) << warnings[0];
  }
  EXPECT_EQ(ConvertYmBlockByteOrder(0, 400), 0u);
}

}  // namespace
}  // namespace game
