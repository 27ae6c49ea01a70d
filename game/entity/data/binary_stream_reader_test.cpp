#include "game/entity/data/binary_stream_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

constexpr u32 kStreamBytes = 0x4000'0000;
constexpr u32 kReader = 0x4000'1000;

class BinaryStreamReaderTest : public testing_support::ConsoleMemoryTest {
 protected:
  // A reader on the stack of the test over `bytes`.
  u32 ReaderOver(const std::vector<u8>& bytes) {
    guest::WriteBytes(kStreamBytes, bytes.data(), bytes.size());
    BinaryStreamReader::Init(reader_, kStreamBytes, static_cast<u32>(bytes.size()));
    return reader_;
  }
  u32 Position() const { return guest::View<BinaryStreamReader>(reader_)->position; }

  const u32 reader_ = kReader;
};

TEST_F(BinaryStreamReaderTest, ValuesAreLittleEndianAndUnaligned) {
  u32 r = ReaderOver({0x00, 0x00, 0x80, 0x3F});
  EXPECT_EQ(BinaryStreamReader::ReadFloat(r), 1.0f);
  ReaderOver({0x00, 0x00, 0x80, 0x3F});
  EXPECT_EQ(BinaryStreamReader::ReadU32(r), 1065353216u);

  // A byte, then a word from offset 1 without an alignment skip, a half and another byte.
  r = ReaderOver({0xAB, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0x34, 0x12, 0x7F});
  EXPECT_EQ(BinaryStreamReader::ReadU8(r), 0xABu);
  EXPECT_EQ(BinaryStreamReader::ReadU32(r), 0x12345678u);
  EXPECT_EQ(BinaryStreamReader::ReadU16(r), 65535u);
  const u32 at = BinaryStreamReader::GetCurrentPointer(r);
  EXPECT_EQ(at, kStreamBytes + 7);
  EXPECT_EQ(BinaryStreamReader::ReadU16(r), 0x1234u);
  EXPECT_EQ(BinaryStreamReader::GetCurrentPointer(r), at + 2);
  EXPECT_EQ(BinaryStreamReader::ReadU8(r), 0x7Fu);
  EXPECT_EQ(Position(), 10u);
}

TEST_F(BinaryStreamReaderTest, NoBufferOrTheStreamsEndReadsZeroWhereItStands) {
  BinaryStreamReader::Init(reader_, 0, 64);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BinaryStreamReader::ReadU32(reader_), 0u);
  EXPECT_EQ(BinaryStreamReader::ReadFloat(reader_), 0.0f);
  EXPECT_EQ(Position(), 0u);
  EXPECT_EQ(BinaryStreamReader::GetCurrentPointer(reader_), 0u);

  // Three bytes: a word does not fit and reads 0 without moving; the bytes still read.
  const u32 r = ReaderOver({1, 2, 3});
  EXPECT_EQ(BinaryStreamReader::ReadU32(r), 0u);
  EXPECT_EQ(Position(), 0u);
  EXPECT_EQ(BinaryStreamReader::ReadU16(r), 0x0201u);
  EXPECT_EQ(BinaryStreamReader::ReadU16(r), 0u);
  EXPECT_EQ(BinaryStreamReader::ReadU8(r), 3u);
  EXPECT_EQ(BinaryStreamReader::ReadU8(r), 0u);
  EXPECT_EQ(Position(), 3u);
}

}  // namespace
}  // namespace game
