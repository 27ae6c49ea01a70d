#include "game/system/bpe_block.h"

#include <gtest/gtest.h>

#include "game/system/pack_test_support.h"
#include "testing/byte_image.h"

namespace game {
namespace {

using testing_support::BpeEntry;
using testing_support::BpeHeader;
using testing_support::ByteImage;
using testing_support::SampleData;

class BpeBlockTest : public PackTest {
 protected:
  static constexpr u32 kDestination = pack_fuzzing::kDestinationAddress;

  // Decodes into a destination of `unpackedSize` guarded bytes; the guards must hold either way.
  u32 Decode(const Bytes& entry, u32 unpackedSize) {
    const u32 source = Place(entry);
    pack_fuzzing::WriteGuards(kDestination, unpackedSize);
    const u32 result = DecodeBpeBlock(source, kDestination, static_cast<u32>(entry.size()));
    EXPECT_TRUE(GuardsIntact(kDestination, unpackedSize));
    EXPECT_TRUE(GuardsIntact(source, entry.size()));
    return result;
  }
};

// Literal runs and single pairs that leave every code a literal.
ByteImage AllLiteralTable(ByteImage image) {
  image.U8(0xFF).U8(0x80).U8(0xFE);
  return image;
}

TEST_F(BpeBlockTest, AllLiteralTableCopiesThePackedBytes) {
  const Bytes text = SampleData(200, 1);
  ByteImage entry = AllLiteralTable(ByteImage().Bytes(BpeHeader(200)));
  entry.U16LE(200).Bytes(text);
  EXPECT_EQ(Decode(entry.Take(), 200), 1u);
  EXPECT_EQ(Read(kDestination, 200), text);
}

TEST_F(BpeBlockTest, LiteralCodeInAGroupHasNoRightByte) {
  // One group of two pairs: code 0 as its own left byte (no right byte), code 1 = 'A' 'B'.
  ByteImage entry;
  entry.Bytes(BpeHeader(5)).U8(0x01).U8(0x00).U8('A').U8('B');
  entry.U8(0xFD).U8(0x80).U8(0xFE);  // codes 2-127 literal, 128 literal by its own value, 129-255
  entry.U16LE(3).U8(0x01).U8(0x00).U8(0x01);
  EXPECT_EQ(Decode(entry.Take(), 5), 1u);
  EXPECT_EQ(Read(kDestination, 5), (Bytes{'A', 'B', 0, 'A', 'B'}));
}

TEST_F(BpeBlockTest, PairsExpandLeftPartFirst) {
  // 128 = 'a' 'b', 129 = 128 'c', 130 = 129 129.
  ByteImage entry;
  entry.Bytes(BpeHeader(7)).U8(0xFF).U8('a').U8('b');
  entry.U8(0x01).U8(0x80).U8('c').U8(0x81).U8(0x81).U8(0xFC);
  entry.U16LE(2).U8(0x82).U8('z');
  EXPECT_EQ(Decode(entry.Take(), 7), 1u);
  EXPECT_EQ(Read(kDestination, 7), (Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'z'}));
}

// Codes 128-137 double each time ('a' 'b', then each the previous code twice): 137 expands to
// 1,024 bytes, longer than what is written out once per block, so it goes through its parts.
ByteImage DoublingTable(u32 unpackedSize) {
  ByteImage entry;
  entry.Bytes(BpeHeader(unpackedSize)).U8(0xFF).U8('a').U8('b').U8(0x08);
  for (u32 code = 129; code <= 137; ++code) entry.U8(static_cast<u8>(code - 1)).U8(static_cast<u8>(code - 1));
  entry.U8(0xF5);  // codes 138-255 literal
  return entry;
}

TEST_F(BpeBlockTest, LongAndShortExpansionsMix) {
  Bytes expected;
  for (u32 code : {130u, 137u, u32{'z'}, 130u, 137u}) {
    const u32 pairs = code == 'z' ? 0 : 1u << (code - 128);
    if (pairs == 0) expected.push_back('z');
    for (u32 k = 0; k < pairs; ++k) {
      expected.push_back('a');
      expected.push_back('b');
    }
  }
  const u32 size = static_cast<u32>(expected.size());
  ByteImage entry = DoublingTable(size);
  entry.U16LE(5).U8(130).U8(137).U8('z').U8(130).U8(137);
  const Bytes bytes = entry.Take();
  EXPECT_EQ(Decode(bytes, size), 1u);
  EXPECT_EQ(Read(kDestination, size), expected);

  // Cut inside the second long expansion, and inside a short one: refused, nothing written past
  // the unpacked size, everything before it as decoded.
  for (u32 cut : {size - 100, 1024u + 8 + 1 + 4}) {
    SCOPED_TRACE(cut);
    Bytes shorter = bytes;
    shorter[12] = static_cast<u8>(cut);
    shorter[13] = static_cast<u8>(cut >> 8);
    ClearLog();
    EXPECT_EQ(Decode(shorter, cut), 0u);
    EXPECT_TRUE(Logged("past the unpacked size"));
    EXPECT_EQ(Read(kDestination, cut), Bytes(expected.begin(), expected.begin() + cut));
  }
}

TEST_F(BpeBlockTest, PackedLengthIsLowByteFirst) {
  // Two blocks of 16 packed bytes each: 10 00 is 16, not 4,096.
  const Bytes text = SampleData(32, 2);
  ByteImage entry;
  entry.Bytes(BpeHeader(32));
  for (int block = 0; block < 2; ++block) {
    entry = AllLiteralTable(std::move(entry));
    entry.U8(0x10).U8(0x00).Bytes(text.data() + 16 * block, 16);
  }
  EXPECT_EQ(Decode(entry.Take(), 32), 1u);
  EXPECT_EQ(Read(kDestination, 32), text);
}

TEST_F(BpeBlockTest, UnpackedSizeZeroWritesAndReadsNothing) {
  EXPECT_EQ(Decode(BpeHeader(0), 0), 1u);
}

TEST_F(BpeBlockTest, EncoderOutputRoundTrips) {
  for (size_t blockSize : {1u, 100u, 4096u, 65535u}) {
    SCOPED_TRACE(blockSize);
    const Bytes text = SampleData(20000, 3);
    const Bytes entry = BpeEntry(text, blockSize);
    if (blockSize >= 100) {
      EXPECT_LT(entry.size(), text.size()) << "the encoder finds pairs";
    }
    ASSERT_EQ(Decode(entry, 20000), 1u);
    EXPECT_EQ(Read(kDestination, 20000), text);
  }
}

TEST_F(BpeBlockTest, MalformedEntriesAreRefused) {
  const Bytes text = SampleData(300, 4);
  const Bytes good = BpeEntry(text, 128);
  struct Case {
    const char* name;
    Bytes entry;
    u32 unpackedSize;
    const char* logged;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than its header", Bytes(good.begin(), good.begin() + 15), 0, "header"});
  cases.push_back({"cut inside a block", Bytes(good.begin(), good.end() - 5), 300, "run past the entry"});
  {
    Bytes entry = good;
    entry[12] = 43;
    entry[13] = 1;  // 300 - 1
    cases.push_back({"expands past its size", entry, 299, "past the unpacked size"});
  }
  {
    ByteImage entry;
    entry.Bytes(BpeHeader(8)).U8(0xFF).U8(0x81).U8(0x00).U8(0x00).U8(0x80).U8(0x00).U8(0xFD).U16LE(1).U8(0x80);
    cases.push_back({"cyclic pair table", entry.Take(), 8, "cyclic"});
  }
  {
    // A right-hand cycle keeps the stack flat and would repeat its output forever.
    ByteImage entry;
    entry.Bytes(BpeHeader(64)).U8(0xFF).U8('x').U8(0x80).U8(0xFE).U16LE(1).U8(0x80);
    cases.push_back({"self-referencing pair", entry.Take(), 64, "cyclic"});
  }
  {
    // Codes 128-254 each pair the next code with 128, 255 is literal: every output byte would cost
    // a descent of 127 codes. Found by the fuzzer as an input that took seconds to refuse.
    ByteImage entry;
    entry.Bytes(BpeHeader(1 << 20)).U8(0xFF).U8(0x81).U8(0x80).U8(0x7D);
    for (u32 code = 129; code < 255; ++code) entry.U8(static_cast<u8>(code + 1)).U8(0x80);
    entry.U8(0x80).U16LE(1).U8(0x80);
    cases.push_back({"cycle through right halves", entry.Take(), 1 << 20, "cyclic"});
  }
  {
    // Unused cyclic codes are refused too: no encoder writes them.
    ByteImage entry;
    entry.Bytes(BpeHeader(1)).U8(0xFF).U8(0x81).U8(0x00).U8(0x00).U8(0x80).U8(0x00).U8(0xFD).U16LE(1).U8('a');
    cases.push_back({"unused cyclic pair", entry.Take(), 1, "cyclic"});
  }
  {
    ByteImage entry;
    entry.Bytes(BpeHeader(8)).U8(0xFF).U8(0x80).U8(0x7F);  // 128 pairs from code 129
    cases.push_back({"pair group past code 255", entry.Take(), 8, "past code 255"});
  }
  {
    ByteImage entry = AllLiteralTable(ByteImage().Bytes(BpeHeader(8)));
    entry.U16LE(9).Bytes(Bytes(8, 1));
    cases.push_back({"packed bytes past the entry", entry.Take(), 8, "run past the entry"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    EXPECT_EQ(Decode(c.entry, c.unpackedSize), 0u);
    EXPECT_TRUE(Logged(c.logged));
  }
}

}  // namespace
}  // namespace game
