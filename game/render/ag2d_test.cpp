#include "game/render/ag2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "game/app/memory_test_support.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/rotation.h"
#include "game/render/ag2d_fuzz_harness.h"
#include "game/render/render_node.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/log_capture.h"
#include "tools/ag2d_builder.h"

namespace game {
namespace {

using sample_data::Ag2dChannelDescription;
using sample_data::Ag2dDescription;
using sample_data::Ag2dFloatPair;
using sample_data::Ag2dKeyDescription;
using sample_data::Ag2dTrackDescription;
using sample_data::Ag2dWordPair;
using sample_data::BuildAg2dTagged;
using sample_data::BuildAg2dUntagged;

// Entry objects of the tests: render nodes whose class records the calls the reader makes.
struct Call {
  u32 object;
  u32 slot;
  u32 corner;
  u32 colour[4];
  f32 values[3];
};
std::vector<Call> g_calls;

void Ag2dTestDraw(u32 object) { g_calls.push_back({object, kNodeSlotDraw, 0, {}, {}}); }
void Ag2dTestExtraValues(u32 object, f32 a, f32 b, f32 c) {
  g_calls.push_back({object, kNodeSlotSetExtraValues, 0, {}, {a, b, c}});
}
void Ag2dTestCornerColour(u32 object, u32 corner, u32 colour) {
  Call call{object, kNodeSlotSetCornerColour, corner, {}, {}};
  for (u32 k = 0; k < 4; ++k) call.colour[k] = guest::Load32(colour + 4 * k);
  g_calls.push_back(call);
}
GUEST_FUNCTION_AUTO(Ag2dTestDraw);
GUEST_FUNCTION_AUTO(Ag2dTestExtraValues);
GUEST_FUNCTION_AUTO(Ag2dTestCornerColour);
GUEST_CLASS_TABLE(Ag2dTestObjectTable,
                  {nullptr, Ag2dTestDraw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   Ag2dTestExtraValues, Ag2dTestCornerColour});

// An array allocator that hands out one buffer filled with a marker, and records the frees.
u32 g_allocatorBuffer = 0;
std::vector<u32> g_allocatorFrees;
u32 Ag2dTestAllocate(u32, u32 bytes) {
  if (g_allocatorBuffer == 0) return 0;
  std::memset(guest::HostAddress(g_allocatorBuffer), 0xAA, bytes);
  return g_allocatorBuffer;
}
void Ag2dTestFree(u32, u32 address) { g_allocatorFrees.push_back(address); }
GUEST_FUNCTION_AUTO(Ag2dTestAllocate);
GUEST_FUNCTION_AUTO(Ag2dTestFree);
GUEST_CLASS_TABLE(Ag2dTestAllocatorTable, {Ag2dTestAllocate, Ag2dTestFree});

class Ag2dTest : public memory_testing::GameMemoryTest {
 protected:
  void SetUp() override {
    GameMemoryTest::SetUp();
    SetThreadHeapIndex(0);
    g_calls.clear();
    g_allocatorFrees.clear();
    g_allocatorBuffer = 0;
    holder_ = Zeroed(sizeof(Ag2dResource));
    reader_ = Zeroed(sizeof(Ag2dReader));
    Ag2dReader::Init(reader_, 0, 0);
  }

  static u32 Zeroed(u32 size) {
    const u32 a = OperatorNew(size);
    std::memset(guest::HostAddress(a), 0, size);
    return a;
  }

  static u32 Copy(const std::vector<u8>& bytes) {
    const u32 a = OperatorNewArray(static_cast<u32>(bytes.size()));
    std::memcpy(guest::HostAddress(a), bytes.data(), bytes.size());
    return a;
  }

  u32 Attach(const std::vector<u8>& bytes) {
    return Ag2dResource::Attach(holder_, Copy(bytes), static_cast<u32>(bytes.size()), 0);
  }

  // Attach, bind and give every entry a recording object.
  void Load(const std::vector<u8>& bytes) {
    ASSERT_EQ(Attach(bytes), 1u);
    ASSERT_EQ(Ag2dReader::Bind(reader_, holder_), 1u);
    Ag2dReader::SetEntryCount(reader_, Ag2dResource::GetEntryCount(holder_));
  }

  u32 Object() {
    const u32 o = Zeroed(sizeof(RenderStateBase));
    guest::View<RenderStateBase>(o)->classTable = Ag2dTestObjectTable.address();
    return o;
  }

  Ag2dReader* R() { return guest::View<Ag2dReader>(reader_); }
  Ag2dElementState* State(s32 i) { return guest::View<Ag2dElementState>(Ag2dReader::StateAt(reader_, i)); }
  f32 World(s32 i, u32 r, u32 c) { return State(i)->world.m[r][c]; }
  f32 Local(s32 i, u32 r, u32 c) { return State(i)->local.m[r][c]; }
  std::array<u8, 4> Colour(s32 i, u32 corner) {
    std::array<u8, 4> c;
    std::memcpy(c.data(), State(i)->corners[corner].colour, 4);
    return c;
  }
  void At(f32 time) {
    Ag2dReader::SetClampedTime(reader_, time);
    Ag2dReader::Update(reader_);
  }
  // The eight value bytes of an untagged track's channel evaluation.
  std::array<u8, 8> Channel(s32 track, s32 kind, f32 time) {
    const u32 out = Zeroed(8);
    Ag2dReader::EvaluateChannel(reader_, State(track)->track, out, kind, time);
    std::array<u8, 8> v;
    std::memcpy(v.data(), guest::HostAddress(out), 8);
    return v;
  }
  static f32 FloatAt(const std::array<u8, 8>& v, u32 i) {
    return std::bit_cast<f32>(u32{v[4 * i]} << 24 | u32{v[4 * i + 1]} << 16 | u32{v[4 * i + 2]} << 8 | v[4 * i + 3]);
  }

  u32 holder_ = 0;
  u32 reader_ = 0;
};

Ag2dKeyDescription Key(s32 frame, f32 x = 0, f32 y = 0) {
  Ag2dKeyDescription k;
  k.frame = frame;
  k.x = x;
  k.y = y;
  return k;
}

Ag2dDescription OneTrack(Ag2dTrackDescription track, u16 version = 1, s32 frames = 10) {
  Ag2dDescription d;
  d.version = version;
  d.frameCount = frames;
  d.names = {"only"};
  d.entries = {{0, 0, 0, 0}};
  d.tracks = {track};
  return d;
}

// ---- format and holder ----

TEST_F(Ag2dTest, TaggedAndUntaggedVariantsReadTheirCountsFromTheirOwnPlaces) {
  Ag2dDescription d;
  d.frameCount = 60;
  d.names = {"a", "b"};
  d.entries = {{7, 8, 1, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}};
  d.tracks = {{0, 0, -1, 0, {Key(0)}, {}, false}};
  for (const std::vector<u8>& bytes : {BuildAg2dTagged(d), BuildAg2dUntagged(d)}) {
    SCOPED_TRACE(bytes[0] == 'A' ? "tagged" : "untagged");
    Load(bytes);
    EXPECT_EQ(Ag2dResource::GetEntryCount(holder_), 3);
    EXPECT_EQ(Ag2dResource::GetEntryNameIndex(holder_, 0), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(guest::HostAddress(Ag2dResource::GetEntryName(holder_, 0))), "b");
    EXPECT_EQ(Ag2dResource::GetEntryNameIndex(holder_, 3), -1);
    EXPECT_EQ(R()->frameCount, 60);
    EXPECT_EQ(R()->elementCount, 1);
  }
}

TEST_F(Ag2dTest, TheTagDecidesTheVariantAndATaggedBlockIsNeverSwapped) {
  Ag2dDescription d = OneTrack({0, 0, -1, 0, {Key(0, 1.5f, 2.5f)}, {}, false});
  std::vector<u8> tagged = BuildAg2dTagged(d);
  ASSERT_EQ(Attach(tagged), 1u);
  const u32 block = guest::View<Ag2dResource>(holder_)->block;
  // Words nothing reads keep their stored bytes; the entry table offset became absolute.
  EXPECT_EQ(std::memcmp(guest::HostAddress(block), tagged.data(), 20), 0);
  EXPECT_EQ(guest::Load32(block + 28), block + (tagged[28] << 24 | tagged[29] << 16 | tagged[30] << 8 | tagged[31]));

  std::vector<u8> untagged = BuildAg2dUntagged(d);
  ASSERT_EQ(std::memcmp(untagged.data(), "D2GA", 4), 0);
  ASSERT_EQ(Attach(untagged), 1u);
  const u32 second = guest::View<Ag2dResource>(holder_)->block;
  EXPECT_EQ(std::memcmp(guest::HostAddress(second), "D2GA", 4), 0);
  EXPECT_EQ(guest::Load32(second + 16), 1u);  // converted entry count
  EXPECT_EQ(guest::Load32(second + 44), 10u);
}

TEST_F(Ag2dTest, AttachKeepsOrFreesBlocksAsItShould) {
  const std::vector<u8> bytes = BuildAg2dTagged(OneTrack({0, 0, -1, 0, {Key(0)}, {}, false}));
  ASSERT_EQ(Attach(bytes), 1u);
  const u32 first = guest::View<Ag2dResource>(holder_)->block;
  // Size 0 and source 0 change nothing.
  EXPECT_EQ(Ag2dResource::Attach(holder_, Copy(bytes), 0, 0), 0u);
  EXPECT_EQ(Ag2dResource::Attach(holder_, 0, 100, 0), 0u);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->block, first);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->loaded, 1u);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->ownsBlock, 1u);
  // A second attach frees the first copy before it allocates: first fit hands the same block out.
  const u32 source = Copy(bytes);
  ASSERT_EQ(Ag2dResource::Attach(holder_, source, static_cast<u32>(bytes.size()), 0), 1u);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->block, first);
  // A caller's buffer is prepared in place and never freed.
  const u32 buffer = OperatorNewArray(static_cast<u32>(bytes.size()));
  ASSERT_EQ(Ag2dResource::Attach(holder_, source, static_cast<u32>(bytes.size()), buffer), 1u);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->ownsBlock, 0u);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->block, buffer);
  Ag2dResource::Release(holder_);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->block, 0u);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->loaded, 0u);
  EXPECT_NE(OperatorNewArray(static_cast<u32>(bytes.size())), buffer);
  EXPECT_GT(GetHeapBlockSize(buffer), 0u);
  // Release with owns set but no block frees nothing.
  guest::View<Ag2dResource>(holder_)->ownsBlock = 1;
  Ag2dResource::Release(holder_);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->spare, 0u);
}

TEST_F(Ag2dTest, LookUpsOfAnUnloadedHolderAnswerNothing) {
  ASSERT_EQ(Attach(BuildAg2dTagged(OneTrack({0x400, 0, -1, 0, {Key(0)}, {}, false}))), 1u);
  guest::View<Ag2dResource>(holder_)->loaded = 0;
  EXPECT_EQ(Ag2dResource::GetEntryCount(holder_), 0);
  EXPECT_EQ(Ag2dResource::GetEntryNameIndex(holder_, 0), -1);
  EXPECT_EQ(Ag2dResource::GetEntryName(holder_, 0), 0u);
  EXPECT_EQ(Ag2dResource::EntryHasCornerColours(holder_, 0), 0u);
  guest::View<Ag2dResource>(holder_)->loaded = 1;
  EXPECT_EQ(Ag2dResource::EntryHasCornerColours(holder_, 0), 1u);
}

TEST_F(Ag2dTest, CornerColourLookUpFollowsTrackFlagsOrTheFirstFlagsChannel) {
  struct Case {
    const char* name;
    std::vector<Ag2dChannelDescription> channels;
    u32 expected;
  };
  const std::vector<Case> cases = {
      {"flags channel without keys", {{16, {}}, {16, {{0, Ag2dWordPair(1, 0)}}}}, 0},
      {"a key with bit 0", {{16, {{0, Ag2dWordPair(0, 0)}, {5, Ag2dWordPair(1, 0)}}}}, 1},
      {"no flags channel", {{0, {{0, Ag2dFloatPair(1, 1)}}}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ag2dTrackDescription t;
    t.channels = c.channels;
    t.channelsOnly = true;
    ASSERT_EQ(Attach(BuildAg2dUntagged(OneTrack(t))), 1u);
    EXPECT_EQ(Ag2dResource::EntryHasCornerColours(holder_, 0), c.expected);
  }
}

// Every block that would make preparation or playing reach outside it is refused whole.
TEST_F(Ag2dTest, MalformedBlocksAreRefusedAndLeaveTheHolderEmpty) {
  Ag2dKeyDescription k0 = Key(0), k1 = Key(5, 3, 4);
  const Ag2dDescription keyed = OneTrack({0x1, 3, -1, 0, {k0, k1}, {}, false});
  Ag2dTrackDescription channelTrack;
  channelTrack.channels = {{0, {{0, Ag2dFloatPair(1, 2)}}}};
  channelTrack.channelsOnly = true;
  const Ag2dDescription untagged = OneTrack(channelTrack);
  const std::vector<u8> tagged = BuildAg2dTagged(keyed);
  const std::vector<u8> little = BuildAg2dUntagged(untagged);
  auto be32 = [](std::vector<u8>& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (24 - 8 * i));
  };
  auto le32 = [](std::vector<u8>& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
  };
  auto rd32 = [](const std::vector<u8>& b, size_t at) {
    return u32{b[at]} << 24 | u32{b[at + 1]} << 16 | u32{b[at + 2]} << 8 | b[at + 3];
  };
  const size_t track = rd32(tagged, 36);
  const size_t firstKey = rd32(tagged, track + 12);
  auto le = [](const std::vector<u8>& b, size_t at) {
    return u32{b[at]} | u32{b[at + 1]} << 8 | u32{b[at + 2]} << 16 | u32{b[at + 3]} << 24;
  };
  const size_t header = le(little, 40);
  const size_t channel = le(little, header + 8);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  std::vector<Case> cases;
  auto tweak = [&](const char* name, std::vector<u8> b, auto change) {
    change(b);
    cases.push_back({name, b});
  };
  tweak("shorter than the header", tagged, [](std::vector<u8>& b) { b.resize(40); });
  tweak("negative name count", tagged, [&](std::vector<u8>& b) { be32(b, 16, 0xFFFFFFFF); });
  tweak("entry table past the end", tagged, [&](std::vector<u8>& b) { be32(b, 28, static_cast<u32>(b.size())); });
  tweak("track count overflowing", tagged, [&](std::vector<u8>& b) { be32(b, 32, 0x7FFFFFFF); });
  tweak("key A past the end", tagged, [&](std::vector<u8>& b) { be32(b, track + 20, static_cast<u32>(b.size() - 50)); });
  tweak("static record without room for the curve fields", tagged,
        [&](std::vector<u8>& b) { be32(b, track + 20, static_cast<u32>(b.size() - 60)); });
  tweak("first key past the end", tagged, [&](std::vector<u8>& b) { be32(b, track + 12, static_cast<u32>(b.size() - 8)); });
  tweak("key link past the end", tagged, [&](std::vector<u8>& b) { be32(b, firstKey + 8, 0x3FFFFFFF); });
  tweak("key links in a loop", tagged, [&](std::vector<u8>& b) {
    be32(b, firstKey + 8, 4);  // the second key, which links back to the first
    be32(b, firstKey + 16 + 8, 0x40000000);
  });
  tweak("untagged negative entry count", little, [&](std::vector<u8>& b) { le32(b, 16, 0x80000000); });
  tweak("channel table past the end", little, [&](std::vector<u8>& b) { le32(b, header, 1000); });
  tweak("channel end past the block", little, [&](std::vector<u8>& b) { le32(b, channel + 4, static_cast<u32>(b.size() + 16)); });
  tweak("channel keys not whole", little, [&](std::vector<u8>& b) { le32(b, channel + 4, le(b, channel + 4) - 4); });
  tweak("channel ending before it starts", little, [&](std::vector<u8>& b) { le32(b, channel, le(b, channel + 4) + 16); });
  tweak("track table over the header", tagged, [&](std::vector<u8>& b) { be32(b, 36, 24); });
  tweak("a key link under a track's key offset", tagged, [&](std::vector<u8>& b) {
    be32(b, track + 12, static_cast<u32>(track + 4));
  });
  tweak("channels over the track header", little, [&](std::vector<u8>& b) { le32(b, header + 8, static_cast<u32>(header)); });
  tweak("entries over the header", little, [&](std::vector<u8>& b) {
    le32(b, 20, 16);
    le32(b, 16, 1);
  });
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::LogCapture log;
    ASSERT_EQ(Attach(BuildAg2dTagged(keyed)), 1u);
    EXPECT_EQ(Attach(c.bytes), 0u);
    EXPECT_EQ(guest::View<Ag2dResource>(holder_)->loaded, 0u);
    EXPECT_EQ(guest::View<Ag2dResource>(holder_)->block, 0u);
    ASSERT_FALSE(log.Messages("render").empty());
    EXPECT_NE(log.Messages("render").back().find("refused: offset"), std::string::npos);
    EXPECT_EQ(Ag2dReader::Bind(reader_, holder_), 0u);
  }
  // The untouched blocks themselves are taken.
  EXPECT_EQ(Attach(tagged), 1u);
  EXPECT_EQ(Attach(little), 1u);
}

TEST_F(Ag2dTest, PrepareChecksTheSizeAndNeverPreparesTwice) {
  const std::vector<u8> bytes = BuildAg2dTagged(OneTrack({0, 0, -1, 0, {Key(0)}, {}, false}));
  const u32 block = Copy(bytes);
  guest::View<Ag2dResource>(holder_)->block = block;
  Ag2dResource::Prepare(holder_, static_cast<u32>(bytes.size()));
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->loaded, 1u);
  const u32 entries = guest::Load32(block + 28);
  Ag2dResource::Prepare(holder_, static_cast<u32>(bytes.size()));
  EXPECT_EQ(guest::Load32(block + 28), entries);
  // A size too small for the tables refuses the block.
  const u32 other = Copy(bytes);
  guest::View<Ag2dResource>(holder_)->block = other;
  guest::View<Ag2dResource>(holder_)->loaded = 0;
  Ag2dResource::Prepare(holder_, 60);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->loaded, 0u);
  EXPECT_EQ(guest::Load32(other + 28), guest::Load32(block + 28) - block);
}

TEST_F(Ag2dTest, AFailedCopyAllocationAnswersZeroWithAnEmptyHolder) {
  ASSERT_EQ(Attach(BuildAg2dTagged(OneTrack({0, 0, -1, 0, {Key(0)}, {}, false}))), 1u);
  EXPECT_EQ(Ag2dResource::Attach(holder_, 0x10000, 0x7FFFFFF0, 0), 0u);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->loaded, 0u);
  EXPECT_EQ(guest::View<Ag2dResource>(holder_)->block, 0u);
}

TEST_F(Ag2dTest, OutOfRangeNameAndTrackIndicesGiveNothing) {
  Ag2dDescription d = OneTrack({0x400, 0, -1, 0, {Key(0)}, {}, false});
  d.entries = {{0, 0, 5, 0}, {0, 0, 0, 9}, {0, 0, -3, -1}};
  for (const std::vector<u8>& bytes : {BuildAg2dTagged(d), BuildAg2dUntagged(d)}) {
    ASSERT_EQ(Attach(bytes), 1u);
    EXPECT_EQ(Ag2dResource::GetEntryName(holder_, 0), 0u);
    EXPECT_EQ(Ag2dResource::GetEntryName(holder_, 2), 0u);
    EXPECT_EQ(Ag2dResource::EntryHasCornerColours(holder_, 1), 0u);
    EXPECT_EQ(Ag2dResource::EntryHasCornerColours(holder_, 2), 0u);
  }
}

// ---- reader ----

TEST_F(Ag2dTest, EntryListsFollowTheCount) {
  EXPECT_EQ(R()->entryObjects, 0u);
  EXPECT_EQ(R()->entryFlags, 0u);
  EXPECT_EQ(Ag2dReader::GetEntryObject(reader_, 0), 0u);
  Ag2dReader::SetEntryCount(reader_, 3);
  Ag2dReader::SetEntryObject(reader_, 1, 0x1234);
  guest::Store32(R()->entryFlags + 8, 0);
  Ag2dReader::SetEntryCount(reader_, 3);
  EXPECT_EQ(Ag2dReader::GetEntryObject(reader_, 1), 0x1234u);
  EXPECT_EQ(guest::Load32(R()->entryFlags + 8), 0u);
  Ag2dReader::SetEntryCount(reader_, 2);
  EXPECT_EQ(Ag2dReader::GetEntryObject(reader_, 1), 0u);
  EXPECT_EQ(guest::Load32(R()->entryFlags), 1u);
  EXPECT_EQ(guest::Load32(R()->entryFlags + 4), 1u);
  EXPECT_EQ(Ag2dReader::GetEntryObject(reader_, -1), 0u);
  EXPECT_EQ(Ag2dReader::GetEntryObject(reader_, 2), 0u);
  Ag2dReader::SetEntryCount(reader_, 0x40000000);
  EXPECT_EQ(R()->entryCount, 0);
}

TEST_F(Ag2dTest, ClampedTimeAndResetKeepTheLoopSettings) {
  Load(BuildAg2dTagged(OneTrack({0, 0, -1, 0, {Key(0)}, {}, false}, 1, 60)));
  for (auto [in, out] : {std::pair{-3.0f, 0.0f}, {75.5f, 60.0f}, {12.25f, 12.25f}}) {
    Ag2dReader::SetClampedTime(reader_, in);
    EXPECT_EQ(R()->time, out);
  }
  R()->loopMode = 1;
  R()->loopLimit = 4;
  R()->finished = 1;
  R()->loopsDone = 3;
  Ag2dReader::Reset(reader_);
  EXPECT_EQ(R()->finished, 0u);
  EXPECT_EQ(R()->loopsDone, 0);
  EXPECT_EQ(R()->time, 0.0f);
  EXPECT_EQ(R()->loopMode, 1);
  EXPECT_EQ(R()->loopLimit, 4);
}

TEST_F(Ag2dTest, DrawSkipsEntriesWithoutObjectOrFlagAndUnboundReaders) {
  Ag2dDescription d = OneTrack({0, 0, -1, 0, {Key(0)}, {}, false});
  d.entries = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  Ag2dReader::SetEntryCount(reader_, 3);
  const u32 a = Object(), b = Object();
  Ag2dReader::SetEntryObject(reader_, 0, a);
  Ag2dReader::SetEntryObject(reader_, 2, b);
  Ag2dReader::DrawEntryObjects(reader_);
  EXPECT_TRUE(g_calls.empty());
  ASSERT_EQ(Attach(BuildAg2dTagged(d)), 1u);
  ASSERT_EQ(Ag2dReader::Bind(reader_, holder_), 1u);
  guest::Store32(R()->entryFlags + 8, 0);
  Ag2dReader::DrawEntryObjects(reader_);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].object, a);
  EXPECT_EQ(g_calls[0].slot, u32{kNodeSlotDraw});
}

TEST_F(Ag2dTest, ReleaseFreesWhatWasAllocated) {
  auto freeBytes = [] {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    GetHeapStatistics(0, statistics);
    return static_cast<u32>(guest::View<HeapStatistics>(statistics)->notAllocatedBytes);
  };
  const std::vector<u8> bytes = BuildAg2dTagged(OneTrack({0, 0, -1, 0, {Key(0)}, {}, false}));
  const u32 source = Copy(bytes);
  const u32 before = freeBytes();
  ASSERT_EQ(Ag2dResource::Attach(holder_, source, static_cast<u32>(bytes.size()), 0), 1u);
  ASSERT_EQ(Ag2dReader::Bind(reader_, holder_), 1u);
  Ag2dReader::SetEntryCount(reader_, 1);
  EXPECT_LT(freeBytes(), before);
  Ag2dReader::ReleaseForward(reader_);
  Ag2dResource::Release(holder_);
  EXPECT_EQ(freeBytes(), before);
  EXPECT_EQ(R()->elementStates, 0u);
  EXPECT_EQ(R()->entryObjects, 0u);
  EXPECT_EQ(R()->holder, 0u);
  EXPECT_EQ(R()->entryCount, 0);
  Ag2dReader::Release(reader_);  // twice is harmless
}

// ---- binding ----

TEST_F(Ag2dTest, BindingATrackCountOfZeroStillAllocatesTheHead) {
  Ag2dDescription d;
  d.frameCount = 33;
  Load(BuildAg2dTagged(d));
  EXPECT_NE(R()->elementStates, 0u);
  EXPECT_EQ(guest::Load32(R()->elementStates - 16), 0u);
  EXPECT_EQ(R()->elementCount, 0);
  EXPECT_EQ(R()->time, 0.0f);
  EXPECT_EQ(R()->frameCount, 33);
}

TEST_F(Ag2dTest, BindingPosesRootElementsUnderTheRootMatrix) {
  for (const bool untagged : {false, true}) {
    SCOPED_TRACE(untagged ? "untagged" : "tagged");
    const Ag2dDescription d = OneTrack({0, 0, -1, 0, {Key(0, 10, 20)}, {}, false});
    ASSERT_EQ(Attach(untagged ? BuildAg2dUntagged(d) : BuildAg2dTagged(d)), 1u);
    R()->rootPosition[0] = 100;
    R()->rootPosition[1] = 50;
    ASSERT_EQ(Ag2dReader::Bind(reader_, holder_), 1u);
    if (untagged) Ag2dReader::Update(reader_);
    EXPECT_EQ(World(0, 3, 0), 110.0f);
    EXPECT_EQ(World(0, 3, 1), 70.0f);
    EXPECT_EQ(World(0, 2, 2), 0.0f);
    R()->rootPosition[0] = 0;
    R()->rootPosition[1] = 0;
  }
}

TEST_F(Ag2dTest, BindingRotatesBeforeScaling) {
  Ag2dKeyDescription k = Key(0, 5, 6);
  k.scaleX = 2;
  k.scaleY = 3;
  k.rotation = 90;
  Load(BuildAg2dTagged(OneTrack({0, 0, -1, 0, {k}, {}, false})));
  const maths::Float44 r = maths::RotationZ(-static_cast<f32>(90.0f * *Ag2dRotationScale));
  // R x S: row i of R with its columns scaled by (2, 3).
  EXPECT_FLOAT_EQ(Local(0, 0, 0), r.m[0][0] * 2);
  EXPECT_FLOAT_EQ(Local(0, 0, 1), r.m[0][1] * 3);
  EXPECT_FLOAT_EQ(Local(0, 1, 0), r.m[1][0] * 2);
  EXPECT_FLOAT_EQ(Local(0, 1, 1), r.m[1][1] * 3);
  EXPECT_NE(std::fabs(Local(0, 0, 1)), std::fabs(Local(0, 1, 0)));  // S x R would swap these
  EXPECT_EQ(Local(0, 3, 0), 5.0f);
  EXPECT_EQ(Local(0, 3, 1), 6.0f);
}

TEST_F(Ag2dTest, ARotationOfZeroSkipsTheRotationAndNaNDoesNot) {
  Ag2dKeyDescription zero = Key(0), nan = Key(0);
  zero.scaleX = 2;
  nan.rotation = std::numeric_limits<f32>::quiet_NaN();
  Ag2dDescription d = OneTrack({0, 0, -1, 0, {zero}, {}, false});
  d.tracks.push_back({0, 0, -1, 0, {nan}, {}, false});
  Load(BuildAg2dTagged(d));
  EXPECT_EQ(Local(0, 0, 0), 2.0f);
  EXPECT_EQ(Local(0, 0, 1), 0.0f);
  EXPECT_TRUE(std::isnan(Local(1, 0, 0)));
}

TEST_F(Ag2dTest, KeysFillTheStateAndAQuadKeyLeavesOtherCornersSignedBytes) {
  Ag2dKeyDescription plain = Key(0), quad = Key(0);
  plain.signedValues = {-5, 7};
  plain.extraBytes = {1, 2, 3, 4};
  plain.colours[0] = {9, 8, 7, 6};
  quad.signedValues = {11, 12};
  quad.colours[2] = {1, 2, 3, 4};
  quad.pair = {0.25f, 0.75f};
  quad.keyFlags = 5;
  quad.keyWord = 77;
  Ag2dDescription d = OneTrack({0, 0, -1, 0, {plain}, {}, false});
  d.tracks.push_back({0, 0, -1, 1, {quad}, {}, false});
  // An allocator hands out marked, uninitialised states.
  g_allocatorBuffer = OperatorNewArray(2 * sizeof(Ag2dElementState));
  const u32 allocator = Zeroed(4);
  guest::Store32(allocator, Ag2dTestAllocatorTable.address());
  Ag2dReader::Init(reader_, 0, allocator);
  ASSERT_EQ(Attach(BuildAg2dTagged(d)), 1u);
  ASSERT_EQ(Ag2dReader::Bind(reader_, holder_), 1u);
  ASSERT_EQ(g_allocatorFrees.size(), 1u);
  EXPECT_EQ(g_allocatorFrees[0], 0u);  // the old array, even when there is none
  for (u32 c = 0; c < 4; ++c) {
    EXPECT_EQ(State(0)->corners[c].signedValues[0], -5);
    EXPECT_EQ(State(0)->corners[c].signedValues[1], 7);
    EXPECT_EQ(Colour(0, c), (std::array<u8, 4>{9, 8, 7, 6}));
  }
  EXPECT_EQ(State(0)->pair[0], *Ag2dPairDefault);
  EXPECT_EQ(State(0)->extraBytes[3], 4);
  EXPECT_EQ(State(1)->corners[0].signedValues[0], 11);
  for (u32 c = 1; c < 4; ++c) {
    EXPECT_EQ(static_cast<u8>(State(1)->corners[c].signedValues[0]), 0xAA);
    EXPECT_EQ(static_cast<u8>(State(1)->corners[c].signedValues[1]), 0xAA);
  }
  EXPECT_EQ(Colour(1, 2), (std::array<u8, 4>{1, 2, 3, 4}));
  EXPECT_EQ(State(1)->pair[1], 0.75f);
  EXPECT_EQ(State(1)->keyFlags, 5u);
  EXPECT_EQ(State(1)->keyWord, 77u);
}

TEST_F(Ag2dTest, AFailedStateAllocationLeavesNoElements) {
  const u32 allocator = Zeroed(4);
  guest::Store32(allocator, Ag2dTestAllocatorTable.address());
  Ag2dReader::Init(reader_, 0, allocator);
  for (const bool untagged : {false, true}) {
    const Ag2dDescription d = OneTrack({0, 0, -1, 0, {Key(0)}, {}, false}, 1, 44);
    ASSERT_EQ(Attach(untagged ? BuildAg2dUntagged(d) : BuildAg2dTagged(d)), 1u);
    EXPECT_EQ(Ag2dReader::Bind(reader_, holder_), 1u);
    EXPECT_EQ(R()->elementStates, 0u);
    EXPECT_EQ(R()->elementCount, 0);
    EXPECT_EQ(R()->holder, 0u);
    EXPECT_NE(R()->frameCount, 44);
  }
}

// ---- static elements ----

TEST_F(Ag2dTest, StaticElementsOfVersionZeroOnlyFollowTheirBase) {
  Ag2dKeyDescription k = Key(0, 1, 2);
  k.colours[0] = {10, 20, 30, 40};
  Load(BuildAg2dTagged(OneTrack({0, 1, -1, 0, {k}, {}, false}, 0)));
  State(0)->corners[2].colour[0] = 99;
  R()->rootPosition[0] = 7;
  Ag2dReader::Update(reader_);
  EXPECT_EQ(World(0, 3, 0), 8.0f);
  EXPECT_EQ(Colour(0, 2)[0], 99);
  EXPECT_EQ(Colour(0, 0), (std::array<u8, 4>{10, 20, 30, 40}));
}

TEST_F(Ag2dTest, StaticColoursAreModulatedByTheParent) {
  Ag2dKeyDescription parent = Key(0), child = Key(0);
  parent.colours[0] = {0, 0, 0, 0};
  child.colours[0] = {200, 100, 50, 255};
  Ag2dDescription d = OneTrack({0, 0, -1, 0, {child}, {}, false});
  d.tracks.push_back({0, 0, -1, 0, {parent}, {}, false});
  d.tracks.push_back({0, 0, 1, 0, {child}, {}, false});
  // A parent index outside the array is a root element with full colour.
  d.tracks.push_back({0, 0, 9, 0, {child}, {}, false});
  Load(BuildAg2dTagged(d));
  for (u32 c = 0; c < 4; ++c) State(0)->corners[c].colour[0] = 1;
  Ag2dReader::Update(reader_);
  for (u32 c = 0; c < 4; ++c) {
    EXPECT_EQ(Colour(0, c), (std::array<u8, 4>{200, 100, 50, 255}));
    EXPECT_EQ(Colour(2, c), (std::array<u8, 4>{0, 0, 0, 0}));
    EXPECT_EQ(Colour(3, c), (std::array<u8, 4>{200, 100, 50, 255}));
  }
}

TEST_F(Ag2dTest, StaticQuadKeysColourOnlyTheFlaggedCorners) {
  Ag2dKeyDescription k = Key(0);
  k.keyFlags = 1;
  k.colours[1] = {1, 2, 3, 4};
  k.colours[2] = {5, 6, 7, 8};
  Load(BuildAg2dTagged(OneTrack({0x400, 0, -1, 1, {k}, {}, false})));
  std::memset(State(0)->corners[1].colour, 0, 4);
  std::memset(State(0)->corners[2].colour, 0x33, 4);
  std::memset(State(0)->corners[3].colour, 0x44, 4);
  Ag2dReader::Update(reader_);
  EXPECT_EQ(Colour(0, 1), (std::array<u8, 4>{1, 2, 3, 4}));
  EXPECT_EQ(Colour(0, 2), (std::array<u8, 4>{0x33, 0x33, 0x33, 0x33}));
  EXPECT_EQ(Colour(0, 3), (std::array<u8, 4>{0x44, 0x44, 0x44, 0x44}));
}

// ---- two-key tween ----

TEST_F(Ag2dTest, TweenInterpolatesColoursAndSignedBytes) {
  Ag2dKeyDescription a = Key(0), b = Key(10);
  a.colours[0] = {0, 0, 0, 0};
  b.colours[0] = {255, 255, 255, 255};
  a.signedValues = {-100, 0};
  b.signedValues = {100, 0};
  for (u16 version : {0, 1}) {
    Load(BuildAg2dTagged(OneTrack({0x4, 2, -1, 0, {a, b}, {}, false}, version)));
    At(5);
    EXPECT_EQ(Colour(0, 3), (std::array<u8, 4>{127, 127, 127, 127}));
    At(2.5f);
    EXPECT_EQ(State(0)->corners[2].signedValues[0], -50);
  }
}

TEST_F(Ag2dTest, TweenRectangleFlagsDependOnTheVersion) {
  Ag2dKeyDescription a = Key(0), b = Key(10);
  b.rect = {10, 20, 30, 40};
  for (u16 version : {0, 1}) {
    Load(BuildAg2dTagged(OneTrack({0x40, 2, -1, 0, {a, b}, {}, false}, version)));
    At(10);
    EXPECT_EQ(State(0)->rect[0], version == 0 ? 10.0f : 0.0f);
    EXPECT_EQ(State(0)->rect[1], version == 0 ? 20.0f : 0.0f);
    EXPECT_EQ(State(0)->rect[2], 30.0f);
    EXPECT_EQ(State(0)->rect[3], 40.0f);
  }
}

TEST_F(Ag2dTest, TweenLeavesTheBaseDepthAloneWithoutRotationOrScale) {
  Ag2dKeyDescription a = Key(0, 1, 1), b = Key(10, 3, 3);
  Load(BuildAg2dTagged(OneTrack({0x1, 2, -1, 0, {a, b}, {}, false})));
  R()->rootScale[2] = 7;
  At(5);
  EXPECT_EQ(World(0, 2, 2), 7.0f);
  EXPECT_EQ(World(0, 3, 0), 2.0f);
  Ag2dKeyDescription scaled = b;
  scaled.scaleX = 2;
  Load(BuildAg2dTagged(OneTrack({0x3, 2, -1, 0, {a, scaled}, {}, false})));
  At(5);
  EXPECT_EQ(World(0, 2, 2), 0.0f);
}

TEST_F(Ag2dTest, ACurveWithoutItsEndFlagStartsAndEndsAtKeyAsAnchor) {
  Ag2dKeyDescription a = Key(0), b = Key(10);
  a.keyFlags = 2;
  a.anchor = {5, 6};
  a.outgoing = {10, -3};
  b.anchor = {50, 60};
  b.incoming = {4, 4};
  Load(BuildAg2dTagged(OneTrack({0, 2, -1, 1, {a, b}, {}, false})));
  for (f32 t : {0.0f, 10.0f}) {
    At(t);
    EXPECT_EQ(State(0)->x, 5.0f);
    EXPECT_EQ(State(0)->y, 6.0f);
  }
  At(5);
  EXPECT_NE(State(0)->x, 5.0f);
  Load(BuildAg2dTagged(OneTrack({0x2000, 2, -1, 1, {a, b}, {}, false})));
  At(10);
  EXPECT_EQ(State(0)->x, 50.0f);
  EXPECT_EQ(State(0)->y, 60.0f);
}

TEST_F(Ag2dTest, TweenOfAnotherVersionSetsTheWorldToTheBase) {
  Ag2dKeyDescription a = Key(0, 4, 4), b = Key(10, 8, 8);
  Load(BuildAg2dTagged(OneTrack({0x1, 2, -1, 0, {a, b}, {}, false}, 2)));
  R()->rootPosition[0] = 3;
  R()->rootScale[0] = 2;
  At(5);
  EXPECT_EQ(World(0, 0, 0), 2.0f);
  EXPECT_EQ(World(0, 3, 0), 3.0f);
  EXPECT_EQ(World(0, 3, 1), 0.0f);
}

TEST_F(Ag2dTest, EqualKeyFramesAtTheTimeCountAsArrived) {
  Ag2dKeyDescription a = Key(5, 1, 1), b = Key(5, 9, 9);
  Load(BuildAg2dTagged(OneTrack({0x1, 2, -1, 0, {a, b}, {}, false})));
  At(5);
  EXPECT_EQ(State(0)->x, 9.0f);
  Load(BuildAg2dTagged(OneTrack({0x1, 3, -1, 0, {a, b}, {}, false})));
  At(5);
  EXPECT_EQ(State(0)->x, 9.0f);
}

// ---- keyed elements ----

TEST_F(Ag2dTest, ASingleKeyGivesItsValues) {
  Ag2dKeyDescription k = Key(4, 12, 13);
  k.rotation = 0;
  k.scaleX = 3;
  for (u16 version : {0, 1}) {
    Load(BuildAg2dTagged(OneTrack({0x3, 3, -1, 0, {k}, {}, false}, version)));
    At(0);
    EXPECT_EQ(State(0)->x, 12.0f);
    EXPECT_EQ(State(0)->scaleX, 3.0f);
  }
}

TEST_F(Ag2dTest, TheKeyCursorAdvancesOneKeyPerFrameAndNeverBack) {
  Load(BuildAg2dTagged(
      OneTrack({0x1, 3, -1, 0, {Key(0, 0), Key(3, 30), Key(6, 60), Key(9, 90), Key(12, 120)}, {}, false}, 1, 40)));
  const u32 first = State(0)->keyCursor;
  At(2.9f);
  EXPECT_EQ(State(0)->keyCursor, first);
  At(3.9f);
  EXPECT_NE(State(0)->keyCursor, first);
  EXPECT_FLOAT_EQ(State(0)->x, 39.0f);
  // A jump: one key a frame, showing the next key's values until it catches up.
  At(20);
  EXPECT_EQ(State(0)->x, 90.0f);
  At(20);
  EXPECT_EQ(State(0)->x, 120.0f);
  const u32 fourth = State(0)->keyCursor;
  // Scrubbing back keeps the cursor: t = 0 on the cursor key.
  At(0);
  EXPECT_EQ(State(0)->keyCursor, fourth);
  EXPECT_EQ(State(0)->x, 90.0f);
  Ag2dReader::Reset(reader_);
  EXPECT_EQ(State(0)->keyCursor, first);
}

TEST_F(Ag2dTest, KeyedVersionOneWithoutColourTakesTheParentsAlpha) {
  Ag2dKeyDescription parent = Key(0);
  parent.colours[0] = {10, 10, 10, 0};
  Ag2dDescription d = OneTrack({0, 0, -1, 0, {parent}, {}, false});
  d.tracks.push_back({0x1, 3, 0, 0, {Key(0), Key(10)}, {}, false});
  Load(BuildAg2dTagged(d));
  At(3);
  for (u32 c = 0; c < 4; ++c) EXPECT_EQ(Colour(1, c), (std::array<u8, 4>{255, 255, 255, 0}));
}

TEST_F(Ag2dTest, KeyedColourAlphaOnlyIsModulated) {
  Ag2dKeyDescription parent = Key(0), a = Key(0), b = Key(10);
  parent.colours[0] = {0, 0, 0, 255};
  a.colours[0] = b.colours[0] = {100, 150, 200, 200};
  Ag2dDescription d = OneTrack({0, 0, -1, 0, {parent}, {}, false});
  d.tracks.push_back({0x4, 3, 0, 0, {a, b}, {}, false});
  Load(BuildAg2dTagged(d));
  At(3);
  const f32 f = *Ag2dColourScale * 255.0f;
  EXPECT_EQ(Colour(1, 0), (std::array<u8, 4>{100, 150, 200, static_cast<u8>(static_cast<s64>(200.0f * f))}));
}

TEST_F(Ag2dTest, ALinearPositionWithoutItsFlagDoesNotPassTheAnchorSlots) {
  Ag2dKeyDescription a = Key(0), b = Key(10);
  a.anchor = b.anchor = {45, 46};
  a.rotation = b.rotation = 7;
  Load(BuildAg2dTagged(OneTrack({0x2000 | 0x8, 3, -1, 0, {a, b}, {}, false})));
  At(5);
  EXPECT_EQ(State(0)->rotation, 45.0f);
}

TEST_F(Ag2dTest, KeyedCurveWithoutKeyedAnchorsStaysOnTheStaticAnchor) {
  Ag2dKeyDescription a = Key(0), b = Key(10);
  a.keyFlags = b.keyFlags = 2;
  a.anchor = {3, 4};
  a.outgoing = {9, 9};
  b.outgoing = {9, 9};
  Load(BuildAg2dTagged(OneTrack({0x10000 | 0x4000, 3, -1, 1, {a, b}, {}, false})));
  At(0);
  EXPECT_EQ(State(0)->x, 3.0f);
  EXPECT_EQ(State(0)->y, 4.0f);
}

// ---- channels ----

TEST_F(Ag2dTest, ChannelsInterpolateStepOrFallBackByKind) {
  auto colour = [](u8 c0, s8 s6) {
    std::array<u8, 8> v{};
    v[0] = c0;
    v[6] = static_cast<u8>(s6);
    return v;
  };
  std::array<u8, 8> sel0 = Ag2dFloatPair(0, 10), sel1 = Ag2dFloatPair(0, 20);
  sel0[0] = 1;
  sel1[0] = 2;
  Ag2dTrackDescription t;
  t.channelsOnly = true;
  t.channels = {
      {2, {{0, colour(0, -100)}, {10, colour(200, 100)}}},
      {16, {{0, Ag2dWordPair(1, 2)}, {10, Ag2dWordPair(3, 4)}}},
      {4, {{0, sel0}, {10, sel1}}},
      {0, {{0, Ag2dFloatPair(0, 0)}, {10, Ag2dFloatPair(10, 20)}}},
      {13, {{0, Ag2dFloatPair(50, 50)}, {10, Ag2dFloatPair(60, 60)}}},
      {15, {{10, Ag2dFloatPair(1, 1)}}},
      {17, {{0, Ag2dWordPair(5, 5)}, {10, Ag2dWordPair(6, 6)}}},
  };
  Load(BuildAg2dUntagged(OneTrack(t)));
  EXPECT_EQ(Channel(0, 2, 5)[0], 100);
  EXPECT_EQ(static_cast<s8>(Channel(0, 2, 2.5f)[6]), -50);
  EXPECT_EQ(Channel(0, 16, 5), Ag2dWordPair(1, 2));
  EXPECT_EQ(Channel(0, 16, 10), Ag2dWordPair(3, 4));
  EXPECT_EQ(Channel(0, 4, 5), sel0);
  // Kind 13 without an outgoing offset key: exactly kind 0.
  EXPECT_EQ(Channel(0, 13, 5), Channel(0, 0, 5));
  EXPECT_EQ(FloatAt(Channel(0, 13, 5), 0), 5.0f);
  EXPECT_EQ(Channel(0, 17, 5), (std::array<u8, 8>{}));
  EXPECT_EQ(Channel(0, 40, 5), (std::array<u8, 8>{}));
  // Defaults of kinds without keys.
  EXPECT_EQ(FloatAt(Channel(0, 9, 5), 1), *Ag2dPairDefault);
  EXPECT_EQ(Channel(0, 1, 5), (std::array<u8, 8>{}));
  // Before the first key and after the last: that key.
  EXPECT_EQ(FloatAt(Channel(0, 0, -4), 1), 0.0f);
  EXPECT_EQ(FloatAt(Channel(0, 0, 14), 1), 20.0f);
}

TEST_F(Ag2dTest, ChannelSelectorsInterpolateOnlyWhenTheyAgree) {
  std::array<u8, 8> a = Ag2dFloatPair(0, 10), b = Ag2dFloatPair(0, 20);
  a[0] = b[0] = 3;
  a[1] = 0;
  b[1] = 100;
  Ag2dTrackDescription t;
  t.channelsOnly = true;
  t.channels = {{4, {{0, a}, {10, b}}}};
  Load(BuildAg2dUntagged(OneTrack(t)));
  const std::array<u8, 8> v = Channel(0, 4, 5);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 50);
  EXPECT_EQ(FloatAt(v, 1), 15.0f);
}

TEST_F(Ag2dTest, KeyFramesFarApartDoNotOverflowTheSpan) {
  Ag2dTrackDescription t;
  t.channelsOnly = true;
  t.channels = {{0, {{-2147483585, Ag2dFloatPair(0, 0)}, {65, Ag2dFloatPair(10, 10)}}}};
  Load(BuildAg2dUntagged(OneTrack(t)));
  EXPECT_TRUE(std::isfinite(FloatAt(Channel(0, 0, 0), 0)));
}

// ---- untagged elements ----

TEST_F(Ag2dTest, UntaggedElementsShareOneColourRecordWithoutCornerFlag) {
  Ag2dKeyDescription k = Key(0, 10, 20);
  k.colours[0] = {1, 2, 3, 255};
  k.colours[1] = {9, 9, 9, 9};
  Ag2dTrackDescription t{0, 0, -1, 0, {k}, {}, false};
  t.channels = {{10, {{0, Ag2dWordPair(0x09090909, 0)}}}};
  Load(BuildAg2dUntagged(OneTrack(t)));
  Ag2dReader::Update(reader_);
  for (u32 c = 0; c < 4; ++c) EXPECT_EQ(Colour(0, c), (std::array<u8, 4>{1, 2, 3, 255}));
}

TEST_F(Ag2dTest, UntaggedChildrenTakeTheParentsAlpha) {
  Ag2dKeyDescription parent = Key(0), child = Key(0);
  parent.colours[0] = {0, 0, 0, 0};
  child.keyFlags = 1;
  child.colours[2] = {7, 7, 7, 255};
  Ag2dDescription d = OneTrack({0, 0, -1, 0, {parent}, {}, false});
  d.tracks.push_back({0, 0, 0, 0, {child}, {}, false});
  Load(BuildAg2dUntagged(d));
  Ag2dReader::Update(reader_);
  EXPECT_EQ(Colour(1, 2), (std::array<u8, 4>{7, 7, 7, 0}));
  EXPECT_EQ(State(1)->keyFlags, 1u);
}

// ---- update ----

TEST_F(Ag2dTest, UpdateLoopsAndFinishesAsTheLoopSettingsSay) {
  Load(BuildAg2dTagged(OneTrack({0, -5, -1, 0, {Key(0)}, {}, false}, 0, 10)));
  std::vector<f32> seen;
  for (int i = 0; i < 12; ++i) {
    seen.push_back(R()->time);
    Ag2dReader::Update(reader_);
  }
  EXPECT_EQ(seen, (std::vector<f32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
  EXPECT_EQ(R()->finished, 0u);

  Ag2dReader::Reset(reader_);
  R()->loopMode = 1;
  for (int i = 0; i < 11; ++i) Ag2dReader::Update(reader_);
  EXPECT_EQ(R()->finished, 1u);
  EXPECT_EQ(R()->time, 11.0f);
  Ag2dReader::Update(reader_);
  EXPECT_EQ(R()->time, 11.0f);

  Ag2dReader::Reset(reader_);
  R()->step = 0.75f;
  Ag2dReader::SetClampedTime(reader_, 9.75f);
  Ag2dReader::Update(reader_);
  EXPECT_EQ(R()->time, 10.0f);
  EXPECT_EQ(R()->finished, 0u);
  Ag2dReader::Update(reader_);
  EXPECT_EQ(R()->time, 10.75f);
  EXPECT_EQ(R()->finished, 1u);

  Ag2dReader::Reset(reader_);
  R()->step = 1;
  R()->loopLimit = 3;
  int updates = 0;
  while (R()->finished == 0 && updates < 100) {
    Ag2dReader::Update(reader_);
    ++updates;
  }
  EXPECT_EQ(updates, 33);
  EXPECT_EQ(R()->loopsDone, 3);

  Ag2dReader::Reset(reader_);
  R()->step = 0;
  for (int i = 0; i < 50; ++i) Ag2dReader::Update(reader_);
  EXPECT_EQ(R()->finished, 0u);
  EXPECT_EQ(R()->time, 0.0f);
}

TEST_F(Ag2dTest, NegativeEvaluatorKindsAreStatic) {
  Load(BuildAg2dTagged(OneTrack({0x1, -5, -1, 0, {Key(0, 1, 1), Key(10, 9, 9)}, {}, false})));
  R()->rootPosition[0] = 100;
  At(5);
  EXPECT_EQ(World(0, 3, 0), 101.0f);  // the bound pose under the moved root, no tween
}

// ---- entry objects ----

TEST_F(Ag2dTest, EntryObjectsAreUpdatedWhateverTheirFlag) {
  Ag2dDescription d = OneTrack({0, 0, -1, 0, {Key(0, 4, 5)}, {}, false});
  d.entries = {{3, -4, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 7}};
  Load(BuildAg2dTagged(d));
  const u32 object = Object(), stray = Object();
  Ag2dReader::SetEntryObject(reader_, 0, object);
  Ag2dReader::SetEntryObject(reader_, 2, stray);  // its track index is outside the elements
  guest::Store32(R()->entryFlags, 0);
  Ag2dReader::Update(reader_);
  Ag2dReader::UpdateEntryObjects(reader_);
  const RenderStateBase* o = guest::View<RenderStateBase>(object);
  EXPECT_EQ(o->size[0], 3.0f);
  EXPECT_EQ(o->size[1], -4.0f);
  EXPECT_EQ(o->matrix.m[3][0], 4.0f);
  for (const Call& call : g_calls) EXPECT_EQ(call.object, object);
  EXPECT_EQ(guest::View<RenderStateBase>(stray)->size[0], 0.0f);
}

TEST_F(Ag2dTest, SignedAndExtraBytesOutsideTheirLimitsBecomeZero) {
  struct Case {
    u8 signedByte;
    std::array<u8, 4> extra;
    f32 extraFloat;
    s8 signedOut;
    std::array<u8, 4> extraOut;
    f32 floatOut;
  };
  const std::vector<Case> cases = {
      {0x9C, {2, 100, 100, 179}, 100.0f, -100, {2, 100, 100, 179}, 100.0f},
      {0x9B, {3, 101, 101, 180}, 100.5f, 0, {0, 0, 0, 0}, 1.0f},
      {0x65, {0, 0, 0, 0}, -7.0f, 0, {0, 0, 0, 0}, -7.0f},
  };
  for (const Case& c : cases) {
    Ag2dKeyDescription k = Key(0);
    k.signedValues = {static_cast<s8>(c.signedByte), 0};
    k.extraBytes = c.extra;
    k.extraFloat = c.extraFloat;
    Load(BuildAg2dTagged(OneTrack({0, 0, -1, 0, {k}, {}, false})));
    const u32 object = Object();
    Ag2dReader::SetEntryObject(reader_, 0, object);
    Ag2dReader::UpdateEntryObjects(reader_);
    const RenderStateBase* o = guest::View<RenderStateBase>(object);
    EXPECT_EQ(static_cast<s8>(o->tintA), c.signedOut);
    EXPECT_EQ((std::array<u8, 4>{o->blurMode, o->axisRadius, o->directionalRadius, o->blurAngle}), c.extraOut);
    EXPECT_EQ(o->stepLength, c.floatOut);
  }
}

TEST_F(Ag2dTest, CornersReachTheObjectInTheOrder0231InBothModes) {
  for (const u32 flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    Ag2dKeyDescription k = Key(0);
    k.keyFlags = flags;
    k.pair = {0.25f, 0.5f};
    for (u32 c = 0; c < 4; ++c) k.colours[c] = {static_cast<u8>(10 * c), 255, 0, 255};
    Load(BuildAg2dTagged(OneTrack({0, 0, -1, 1, {k}, {}, false})));
    R()->rootColour[1] = 128;
    R()->rootPosition[2] = 3;
    const u32 object = Object();
    Ag2dReader::SetEntryObject(reader_, 0, object);
    g_calls.clear();
    Ag2dReader::UpdateEntryObjects(reader_);
    ASSERT_EQ(g_calls.size(), 5u);
    const u32 order[4] = {0, 2, 3, 1};
    for (u32 n = 0; n < 4; ++n) {
      EXPECT_EQ(g_calls[n].slot, u32{kNodeSlotSetCornerColour});
      EXPECT_EQ(g_calls[n].corner, order[n]);
      if (flags == 0) {
        EXPECT_EQ(g_calls[n].colour[0], 255u);
      } else {
        // Record n (not corner n) goes with the n-th call.
        EXPECT_EQ(g_calls[n].colour[0], 10 * n);
        EXPECT_EQ(g_calls[n].colour[1], 128u);
      }
    }
    const RenderStateBase* o = guest::View<RenderStateBase>(object);
    EXPECT_EQ(o->colour[0], flags == 0 ? 0 : 255);
    EXPECT_EQ(o->colour[1], flags == 0 ? 128 : 255);
    EXPECT_EQ(g_calls[4].slot, u32{kNodeSlotSetExtraValues});
    EXPECT_EQ(g_calls[4].values[0], 0.25f);
    EXPECT_EQ(g_calls[4].values[1], 0.5f);
    EXPECT_EQ(g_calls[4].values[2], 3.0f);
    EXPECT_EQ(o->pivot[0], 0.25f);
    R()->rootColour[1] = 255;
    R()->rootPosition[2] = 0;
  }
}

// ---- whole blocks under mutation ----

TEST_F(Ag2dTest, MutatedBlocksAreRefusedOrPlayedWithoutHarm) {
  ag2d_fuzzing::Prepare();
  testing_support::ScopedLogLevel quiet("render", spdlog::level::off);
  std::mt19937 random(32);
  for (const std::vector<u8>& seed : ag2d_fuzzing::SeedInputs()) {
    ASSERT_EQ(ag2d_fuzzing::RunInput(seed.data(), seed.size()), "");
    for (int round = 0; round < 40; ++round) {
      std::vector<u8> bytes = seed;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int c = 0; c < changes; ++c) {
        const size_t at = random() % bytes.size();
        switch (random() % 3) {
          case 0: bytes[at] = static_cast<u8>(random()); break;
          case 1: bytes[at] ^= static_cast<u8>(1u << (random() % 8)); break;
          default: bytes.resize(std::max<size_t>(1, at)); break;
        }
      }
      ASSERT_EQ(ag2d_fuzzing::RunInput(bytes.data(), bytes.size()), "") << "seed round " << round;
    }
  }
}

}  // namespace
}  // namespace game
