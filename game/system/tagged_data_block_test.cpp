#include "game/system/tagged_data_block.h"

#include <gtest/gtest.h>

#include "game/core/heap.h"
#include "game/system/pack_test_support.h"
#include "runtime/cpu/function_registry.h"
#include "testing/byte_image.h"

namespace game {
namespace {

using testing_support::ByteImage;

ByteImage& Chunk(ByteImage& image, const char* tag, const Bytes& payload) {
  image.Text(std::string_view(tag, 4)).U32BE(static_cast<u32>(payload.size())).Bytes(payload);
  return image;
}

// n big-endian words 0, 4, 8, ...: offsets into the block, so patched word i holds block + 4i.
Bytes OffsetWords(u32 n) {
  ByteImage words;
  for (u32 i = 0; i < n; ++i) words.U32BE(4 * i);
  return words.Take();
}

class TaggedDataBlockTest : public PackTest {
 protected:
  static constexpr u32 kKind = pack_fuzzing::kWordsAddress + 0x40;
  static constexpr u32 kRelocationSize = pack_fuzzing::kWordsAddress + 0x44;
  static constexpr u32 kOffset = pack_fuzzing::kWordsAddress + 0x48;

  u32 Load(const Bytes& stream, u32 startOffset = 0) {
    stream_ = Place(stream);
    guest::Store32(kKind, 0xAAAA'AAAA);
    guest::Store32(kRelocationSize, 0xAAAA'AAAA);
    guest::Store32(kOffset, startOffset);
    return LoadTaggedDataBlock(stream_, static_cast<u32>(stream.size()), kKind, kRelocationSize, kOffset, 16);
  }
  // The words of a loaded block, as offsets from the block (unpatched words keep their values).
  static std::vector<u32> Offsets(u32 block, u32 n) {
    std::vector<u32> out;
    for (u32 i = 0; i < n; ++i) out.push_back(guest::Load32(block + 4 * i) - block);
    return out;
  }
  static std::vector<u32> Words(u32 block, u32 n) {
    std::vector<u32> out;
    for (u32 i = 0; i < n; ++i) out.push_back(guest::Load32(block + 4 * i));
    return out;
  }

  u32 stream_ = 0;
};

TEST_F(TaggedDataBlockTest, RelocationCodesPatchTheWordsTheyReach) {
  const struct {
    const char* name;
    Bytes code;
    std::vector<u32> patched;  // word indices
  } cases[] = {
      {"40 41: words 0 and 1", {0x40, 0x41}, {0, 1}},
      {"80 05: word 5", {0x80, 0x05}, {5}},
      {"C0 00 00 05: word 5", {0xC0, 0x00, 0x00, 0x05}, {5}},
      {"a 00 in the middle changes nothing", {0x41, 0x00, 0x3F, 0x42}, {1, 3}},
      {"advance of 0 patches the same word twice", {0x42, 0x40}, {2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteImage stream;
    Chunk(stream, "DATA", OffsetWords(8));
    Chunk(stream, "RELO", c.code);
    const u32 block = Load(stream.Take());
    ASSERT_NE(block, 0u);
    EXPECT_EQ(block % 16, 0u);
    std::vector<u32> expected = Words(block, 8);
    for (u32 i = 0; i < 8; ++i) expected[i] = 4 * i;
    for (u32 i : c.patched) expected[i] += block;
    EXPECT_EQ(Words(block, 8), expected);
    FreeThroughHook(block);
  }
  EXPECT_TRUE(HeapsAsAtStart());
}

TEST_F(TaggedDataBlockTest, SkipsChunksAndReportsWhereTheNextBlockStarts) {
  ByteImage stream;
  Chunk(stream, "PAD ", Bytes(5, 0));
  Chunk(stream, "NOTE", Bytes(3, 1));
  Chunk(stream, "DATA", OffsetWords(2));
  Chunk(stream, "RELO", {0x41});
  const u32 secondAt = static_cast<u32>(stream.size());
  Chunk(stream, "MESH", OffsetWords(3));  // a tag in no table entry: kind 0
  Chunk(stream, "RELO", {0x40, 0x42});
  const Bytes bytes = stream.Take();

  const u32 first = Load(bytes);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(guest::Load32(kKind), 2u);
  EXPECT_EQ(guest::Load32(kRelocationSize), 1u);
  EXPECT_EQ(guest::Load32(kOffset), secondAt);
  EXPECT_EQ(Offsets(first, 2), (std::vector<u32>{0u - first, 4}));

  const u32 second = LoadTaggedDataBlock(stream_, static_cast<u32>(bytes.size()), kKind, 0, kOffset, 16);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(guest::Load32(kKind), 0u);
  EXPECT_EQ(guest::Load32(kOffset), bytes.size());
  EXPECT_EQ(Offsets(second, 3), (std::vector<u32>{0, 4u - second, 8}));
  FreeThroughHook(first);
  FreeThroughHook(second);
  EXPECT_TRUE(HeapsAsAtStart());
}

TEST_F(TaggedDataBlockTest, RefusedStreamsWriteNoOutputsAndKeepNoBlock) {
  const struct {
    const char* name;
    Bytes stream;
    const char* logged;
  } cases[] = {
      {"data chunk followed by another data chunk",
       [] {
         ByteImage s;
         Chunk(s, "DATA", OffsetWords(2));
         return Chunk(s, "DATA", {0x40}).Take();
       }(),
       "not followed by a relocation chunk"},
      {"no chunk after the data chunk", [] { ByteImage s; return Chunk(s, "DATA", OffsetWords(2)).Take(); }(),
       "runs past"},
      {"chunk size past the stream",
       [] {
         ByteImage s;
         s.Text("DATA").U32BE(1000).Bytes(OffsetWords(2));
         return s.Take();
       }(),
       "runs past"},
      {"skipped chunk past the stream",
       [] {
         ByteImage s;
         s.Text("PAD ").U32BE(0xFFFF'FFF0);
         return s.Take();
       }(),
       "runs past"},
      {"relocation past the block's last word",
       [] {
         ByteImage s;
         Chunk(s, "DATA", OffsetWords(4));
         return Chunk(s, "RELO", {0x43, 0x41}).Take();
       }(),
       "past the 16-byte block"},
      {"relocation into a block's partial last word",
       [] {
         ByteImage s;
         Chunk(s, "DATA", Bytes(7, 0));
         return Chunk(s, "RELO", {0x41}).Take();
       }(),
       "past the 7-byte block"},
      {"30-bit advance far past the block",
       [] {
         ByteImage s;
         Chunk(s, "DATA", OffsetWords(4));
         return Chunk(s, "RELO", {0xFF, 0xFF, 0xFF, 0xFF}).Take();
       }(),
       "past the 16-byte block"},
      {"operation cut off by the end of the code",
       [] {
         ByteImage s;
         Chunk(s, "DATA", OffsetWords(4));
         return Chunk(s, "RELO", {0x40, 0xC0, 0x00}).Take();
       }(),
       "cut off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    EXPECT_EQ(Load(c.stream, 0), 0u);
    EXPECT_EQ(guest::Load32(kKind), 0xAAAA'AAAAu);
    EXPECT_EQ(guest::Load32(kRelocationSize), 0xAAAA'AAAAu);
    EXPECT_EQ(guest::Load32(kOffset), 0u) << "the offset keeps its old value";
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_TRUE(GuardsIntact(stream_, c.stream.size()));
    EXPECT_TRUE(HeapsAsAtStart());
  }
}

TEST_F(TaggedDataBlockTest, StartsAtTheGivenOffsetAndChecksIt) {
  ByteImage stream;
  Chunk(stream, "DATA", OffsetWords(1));
  Chunk(stream, "RELO", {0x40});
  const Bytes bytes = stream.Take();
  EXPECT_EQ(Load(bytes, static_cast<u32>(bytes.size())), 0u) << "nothing left to load";
  EXPECT_EQ(Load(bytes, 0xFFFF'FFFC), 0u);
  EXPECT_TRUE(HeapsAsAtStart());
}

// Hooks installed by a test: blocks from heap 2, counted.
int hookAllocations = 0;
int hookFrees = 0;
u32 TestAllocHook(u32 size, u32 alignment) {
  ++hookAllocations;
  const u32 saved = GetThreadHeapIndex();
  SetThreadHeapIndex(2);
  const u32 block = AllocateHeapBlockAligned(size, alignment, 0);
  SetThreadHeapIndex(saved);
  return block;
}
void TestFreeHook(u32 block) {
  ++hookFrees;
  FreeHeapBlock(block, 0);
}
GUEST_FUNCTION_AUTO(TestAllocHook);
GUEST_FUNCTION_AUTO(TestFreeHook);

TEST_F(TaggedDataBlockTest, InstalledHooksAllocateAndFree) {
  TaggedBlockAllocHook.value() = guest::FunctionAddress(&TestAllocHook);
  TaggedBlockFreeHook.value() = guest::FunctionAddress(&TestFreeHook);
  ByteImage stream;
  Chunk(stream, "DATA", OffsetWords(4));
  Chunk(stream, "RELO", {0x41});
  const u32 block = Load(stream.Take());
  ASSERT_NE(block, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(block), 2);
  FreeThroughHook(block);
  FreeThroughHook(0);
  EXPECT_EQ(hookAllocations, 1);
  EXPECT_EQ(hookFrees, 1);
  EXPECT_TRUE(HeapsAsAtStart());
}

}  // namespace
}  // namespace game
