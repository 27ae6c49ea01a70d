#include "game/ctrp/definition.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/ctrp/ctrp_test_support.h"
#include "game/render/render_slots.h"
#include "game/render/render_view.h"
#include "game/render/renderer.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using sample_data::CtrpTrack;

using sample_data::BuildCtrpBlock;
using sample_data::CtrpArenaBytes;
using sample_data::CtrpBlockDescription;
using sample_data::CtrpEmitterDescription;
using sample_data::CtrpTrackDescription;

class CtrpLoadTest : public ctrp_testing::CtrpTest {
 protected:
  // A block refused: the load answers 0, logs what and where, and the heap is as it was.
  void ExpectRefused(const std::vector<u8>& bytes, const std::string& logged) {
    const u32 before = heap_testing::NotAllocated(0);
    const testing_support::LogCapture log;
    EXPECT_EQ(LoadBytes(bytes), 0u);
    const std::vector<std::string> messages = log.Messages("ctrp");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(logged), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("offset"), std::string::npos) << messages[0];
    EXPECT_EQ(heap_testing::NotAllocated(0), before);
  }
  // The arena block the definition's records live in.
  static u32 ArenaBytes(u32 definition) { return GetHeapBlockSize(guest::View<CtrpDefinition>(definition)->root); }
};

TEST_F(CtrpLoadTest, TheVersionIsCheckedBeforeTheMagic) {
  for (u32 version : {0x600u, 0x700u}) {
    CtrpBlockDescription d;
    d.version = version;
    const u32 definition = Load(d);
    ASSERT_NE(definition, 0u) << version;
    EXPECT_EQ(Root(definition).emitterCount, 0u);
    CtrpDefinition::Destroy(definition);
  }
  for (u32 version : {0x5FFu, 0x701u}) {
    CtrpBlockDescription d;
    d.version = version;
    d.magic = 0x12345678;
    ExpectRefused(BuildCtrpBlock(d), "version");
  }
  CtrpBlockDescription d;
  d.magic = 0x12345678;
  ExpectRefused(BuildCtrpBlock(d), "magic");
}

TEST_F(CtrpLoadTest, TheSizeBlockCorrectsTheArenaOnlyUpwards) {
  CtrpBlockDescription d = OneEmitter(2, {CtrpTrack(3)});
  d.emitters.push_back(d.emitters[0]);
  d.emitters.push_back(d.emitters[0]);
  const u32 exact = CtrpArenaBytes(d);
  // Stored 320-byte emitter records, three of them: 48 bytes more than the header states.
  d.recordSizes[1] = 320;
  d.arenaSize = exact - 48;
  u32 definition = Load(d);
  ASSERT_NE(definition, 0u);
  EXPECT_GE(ArenaBytes(definition), exact);
  CtrpDefinition::Destroy(definition);
  // Without the correction that arena is too small.
  d.recordSizes[1] = 336;
  ExpectRefused(BuildCtrpBlock(d), "fit the arena");
  // Larger stored sizes never shrink the header's arena: the exact arena still loads.
  d.recordSizes = {400, 400, 400, 400, 400, 400, 400, 400};
  d.arenaSize = exact;
  definition = Load(d);
  ASSERT_NE(definition, 0u);
  EXPECT_EQ(Root(definition).arenaSize, exact);
  CtrpDefinition::Destroy(definition);
}

TEST_F(CtrpLoadTest, ExtraArenaBytesIsA32BitSignedSum) {
  guest::StackFrame frame;
  const u32 block = frame.Alloc(sizeof(CtrpSizeBlock));
  CtrpSizeBlock* b = guest::View<CtrpSizeBlock>(block);
  for (u32 k = 0; k < ctrp_format::kRecordKinds; ++k) b->recordSize[k] = ctrp_format::kRecordSizes[k];
  EXPECT_EQ(CtrpDefinition::ExtraArenaBytes(block, ctrp_format::kRecordSizes), 0);
  b->recordSize[1] = 320;
  b->recordCount[1] = 3;
  b->recordSize[4] = 160;
  b->recordCount[4] = 2;
  EXPECT_EQ(CtrpDefinition::ExtraArenaBytes(block, ctrp_format::kRecordSizes), 48 - 32);
}

TEST_F(CtrpLoadTest, TracksTakeTheirSignaturesParameterCount) {
  SetSignature(5, "abcde");  // 8 slots
  SetSignature(6, "abcdefgh");
  SetSignature(7, std::string(32, 'f'));
  const u32 before = heap_testing::NotAllocated(0);
  std::vector<float> values(32);
  for (u32 i = 0; i < 32; ++i) values[i] = static_cast<float>(i + 1);
  const CtrpTrackDescription same = CtrpTrack(6).Params({1, 2, 3, 4, 5, 6, 7, 8});
  const CtrpTrackDescription fewer = CtrpTrack(5).Params({9, 10, 11});
  const CtrpTrackDescription more = CtrpTrack(5).Params(values);
  // Forty claimed, 32 written: the word after the 32nd value is read as the state size (32, the
  // output size of evaluator 7), and the arena accounts for all forty.
  const CtrpTrackDescription forty = CtrpTrack(7).Params(values).Stored(40).State(32);
  const u32 definition = Load(OneEmitter(1, {same, fewer, more, forty}));
  ASSERT_NE(definition, 0u);
  const u32 emitter = EmitterOf(definition);
  struct Expected {
    u8 count, owns;
    u32 index;
    f32 value;
  };
  const Expected expected[] = {{8, 0, 7, 8.0f}, {8, 1, 2, 11.0f}, {8, 1, 7, 8.0f}, {32, 1, 31, 32.0f}};
  for (u32 j = 0; j < 4; ++j) {
    EXPECT_EQ(Track(emitter, j).paramCount, expected[j].count) << j;
    EXPECT_EQ(Track(emitter, j).ownsParams, expected[j].owns) << j;
    EXPECT_EQ(CtrpParamBlock::GetFloat(TrackOf(emitter, j), expected[j].index), expected[j].value) << j;
    EXPECT_EQ(Track(emitter, j).enabled, 1) << j;
  }
  EXPECT_EQ(CtrpParamBlock::GetFloat(TrackOf(emitter, 1), 3), 0.0f);  // zero-filled behind the stored ones
  EXPECT_EQ(Track(emitter, 3).ownsOutput, 0);
  EXPECT_NE(Track(emitter, 3).output, 0u);
  CtrpDefinition::Destroy(definition);
  EXPECT_EQ(heap_testing::NotAllocated(0), before);  // the owned arrays went with it
}

TEST_F(CtrpLoadTest, AnOutputBlockOfAnotherSizeIsOwnedAndZeroed) {
  const u32 definition = Load(OneEmitter(1, {CtrpTrack(14).State(8), CtrpTrack(3).State(12), CtrpTrack(2).State(16)}));
  ASSERT_NE(definition, 0u);
  const u32 emitter = EmitterOf(definition);
  EXPECT_EQ(Track(emitter, 0).ownsOutput, 1);
  EXPECT_EQ(GetHeapBlockSize(Track(emitter, 0).output), 160u);
  EXPECT_EQ(Track(emitter, 1).ownsOutput, 0);  // evaluator 3 has no output block
  EXPECT_EQ(Track(emitter, 1).output, 0u);
  EXPECT_EQ(Track(emitter, 2).ownsOutput, 0);
  CtrpDefinition::Destroy(definition);
}

TEST_F(CtrpLoadTest, SideArraysAreSizedFromTheCapacityInWholeSixteens) {
  struct Case {
    u16 capacity;
    u32 renderType;
    std::vector<u32> evaluators;
    std::vector<u32> arrayBytes;  // of side arrays 0 to 6, 0 for absent
  };
  const Case cases[] = {
      {3, 0, {12, 13}, {0, 48, 16, 0, 0, 0, 0}},
      {5, 0, {13}, {0, 0, 32, 0, 0, 0, 0}},
      {2, 2, {12, 25, 27, 30}, {128, 32, 0, 0, 16, 16, 16}},
      {3, 2, {12, 25}, {192, 48, 0, 0, 0, 0, 16}},
      {0, 2, {12, 19}, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<CtrpTrackDescription> tracks;
    for (u32 id : c.evaluators) tracks.push_back(CtrpTrack(id).State(CtrpEvaluatorStateSize(id)));
    const u32 definition = Load(OneEmitter(c.capacity, tracks, c.renderType));
    ASSERT_NE(definition, 0u) << c.capacity;
    const CtrpEmitterRecord& r = Record(EmitterOf(definition));
    // The arrays are the emitter's last arena takes, in array order; the name table follows them.
    std::vector<u32> starts;
    for (u32 k = 0; k < 7; ++k) {
      if (r.elementState.sideArrays[k] != 0) starts.push_back(r.elementState.sideArrays[k]);
    }
    starts.push_back(Root(definition).nameTable);
    std::vector<u32> taken(7, 0);
    for (u32 k = 0, n = 0; k < 7; ++k) {
      if (r.elementState.sideArrays[k] != 0) taken[k] = starts[n + 1] - starts[n], ++n;
    }
    EXPECT_EQ(taken, c.arrayBytes) << c.capacity;
    if (c.capacity == 0) {
      EXPECT_EQ(r.elementState.elements, r.tracks);  // no element bytes taken
    }
    CtrpDefinition::Destroy(definition);
  }
}

TEST_F(CtrpLoadTest, ALoadedEmitterRunsWithItsTracksStartedAndItsViewsSwappedOnce) {
  CtrpBlockDescription d = OneEmitter(4, {CtrpTrack(16).State(16), CtrpTrack(1)});
  d.emitters[0].name = "flame";
  d.emitters[0].translationOnly = 1;
  d.emitters.push_back(OneEmitter(0, {}).emitters[0]);
  d.names = {"spark", "smoke"};
  const u32 definition = Load(d);
  ASSERT_NE(definition, 0u);
  EXPECT_EQ(CtrpDefinition::GetResourceNameCount(definition), 2u);
  const CtrpResourceNameTable& names = *guest::View<CtrpResourceNameTable>(Root(definition).nameTable);
  EXPECT_STREQ(guest::View<char>(names.names + 16), "smoke");
  EXPECT_EQ(names.namesOwned, 0u);
  const u32 emitter = EmitterOf(definition);
  const CtrpEmitterRecord& r = Record(emitter);
  EXPECT_EQ(r.definition, definition);
  EXPECT_STREQ(r.header.name, "flame");
  EXPECT_EQ(r.header.translationOnly, 1u);
  EXPECT_EQ(r.local.m[0][0], 1.0f);
  EXPECT_EQ(r.transform.m[3][3], 1.0f);
  EXPECT_EQ(r.flags, kCtrpFlagRunning | kCtrpFlagHasEvaluator16);
  // After the one swap the record is the read side and the shadow copies the write side.
  const CtrpEmitter& e = *guest::View<CtrpEmitter>(emitter);
  EXPECT_EQ(e.readView, 0u);
  EXPECT_EQ(e.writeView, 1u);
  EXPECT_EQ(e.shadowFlags, kCtrpFlagRunning | kCtrpFlagHasEvaluator16);
  EXPECT_EQ(Track(emitter, 0).emitter, emitter);
  EXPECT_EQ(Track(emitter, 0).ownsOutput, 0);
  // The second emitter has no tracks: no track array and no track tag read.
  EXPECT_EQ(Record(EmitterOf(definition, 1)).tracks, 0u);
  EXPECT_EQ(Root(definition).emitterCount, 2u);
  CtrpDefinition::Destroy(definition);
}

TEST_F(CtrpLoadTest, EveryRefreshFlipsTheViewsAndCapturesTheRenderView) {
  const u32 definition = Load(OneEmitter(1, {}));
  ASSERT_NE(definition, 0u);
  const CtrpDefinition& d = *guest::View<CtrpDefinition>(definition);
  // The load's own refresh: front 0, back 1.
  EXPECT_EQ(d.frontIndex, 0u);
  EXPECT_EQ(d.backIndex, 1u);
  guest::StackFrame frame;
  const u32 matrix = frame.Alloc(sizeof(Matrix44));
  for (u32 i = 0; i < 16; ++i) guest::StoreF32(matrix + 4 * i, static_cast<f32>(i));
  CtrpDefinition::SetBackView(definition, matrix);
  EXPECT_EQ(std::memcmp(guest::HostAddress(d.viewPointers[1]), guest::HostAddress(matrix), 64), 0);
  // Without a renderer the captured view becomes the front and is copied into the new back.
  CtrpDefinition::Refresh(definition);
  EXPECT_EQ(d.frontIndex, 1u);
  EXPECT_EQ(std::memcmp(guest::HostAddress(d.viewPointers[0]), guest::HostAddress(matrix), 64), 0);
  const u32 readView = guest::View<CtrpEmitter>(EmitterOf(definition))->readView;
  // With a renderer, the calling thread's render view is captured first.
  const u32 view = frame.Alloc(sizeof(RenderView));
  Matrix44::SetIdentity(view + offsetof(RenderView, viewMatrix));
  *RendererInstance = 0x1000;
  ThreadRenderSlotViews->entries[0] = view;
  CtrpDefinition::Refresh(definition);
  EXPECT_EQ(d.frontIndex, 0u);
  EXPECT_EQ(guest::LoadF32(d.viewPointers[0]), 1.0f);
  EXPECT_EQ(guest::LoadF32(d.viewPointers[1] + 4), 0.0f);
  EXPECT_NE(guest::View<CtrpEmitter>(EmitterOf(definition))->readView, readView);  // every emitter swapped
  CtrpDefinition::Destroy(definition);
}

TEST_F(CtrpLoadTest, ANameTableOfNoNamesHasNoNamesPointer) {
  const u32 definition = Load(CtrpBlockDescription{});
  ASSERT_NE(definition, 0u);
  EXPECT_EQ(guest::View<CtrpResourceNameTable>(Root(definition).nameTable)->names, 0u);
  EXPECT_EQ(CtrpDefinition::GetResourceNameCount(definition), 0u);
  CtrpDefinition::Destroy(definition);
}

// Blocks that do not hold what they claim, each refused with its reason and offset.
TEST_F(CtrpLoadTest, BlocksThatDoNotHoldWhatTheyClaimAreRefused) {
  const CtrpBlockDescription good = OneEmitter(4, {CtrpTrack(1).Params({1, 2})});
  const std::vector<u8> goodBytes = BuildCtrpBlock(good);
  struct Case {
    std::string what;
    std::vector<u8> bytes;
    std::string logged;
  };
  std::vector<Case> cases;
  auto with = [&](std::string what, auto change, std::string logged) {
    CtrpBlockDescription d = good;
    change(d);
    cases.push_back({std::move(what), BuildCtrpBlock(d), std::move(logged)});
  };
  auto cut = [&](size_t size) { return std::vector<u8>(goodBytes.begin(), goodBytes.begin() + size); };
  cases.push_back({"no header", cut(20), "header"});
  cases.push_back({"no size block", cut(60), "size block"});
  cases.push_back({"no emitter tag", cut(24 + 68 + 4), "before an emitter"});
  cases.push_back({"no emitter header", cut(24 + 68 + 8 + 40), "inside its header"});
  cases.push_back({"no track tag", cut(24 + 68 + 8 + 48), "before a track"});
  cases.push_back({"track cut", cut(24 + 68 + 8 + 48 + 8 + 10), "evaluator and frame window"});
  cases.push_back({"parameters cut", cut(24 + 68 + 8 + 48 + 8 + 16 + 4), "inside its parameters"});
  cases.push_back({"no state size", cut(24 + 68 + 8 + 48 + 8 + 16 + 8), "state size"});
  cases.push_back({"no name table", cut(goodBytes.size() - 24 - 8), "before the name table"});
  cases.push_back({"name header cut", cut(goodBytes.size() - 4), "name table's header"});
  with(
      "too many emitters", [](CtrpBlockDescription& d) { d.emitterCount = 65; }, "65 emitters");
  with(
      "more emitters than chunks", [](CtrpBlockDescription& d) { d.emitterCount = 2; }, "emitter chunk's tag");
  with(
      "emitter tag", [](CtrpBlockDescription& d) { d.emitters[0].tag = "EMIX"; }, "not the emitter tag");
  with(
      "track tag", [](CtrpBlockDescription& d) { d.emitters[0].tracks[0].tag = "TRCKS"; }, "not the track tag");
  with(
      "name tag", [](CtrpBlockDescription& d) { d.nameTableTag = "NAM"; }, "not the name-table tag");
  with(
      "more tracks than written", [](CtrpBlockDescription& d) { d.emitters[0].trackCount = 2; }, "track tag");
  with(
      "evaluator 36", [](CtrpBlockDescription& d) { d.emitters[0].tracks[0].evaluatorId = 36; }, "not one of the 36");
  with(
      "huge parameter count", [](CtrpBlockDescription& d) { d.emitters[0].tracks[0].storedCount = 0x40000001; },
      "stored parameters do not fit");
  with(
      "odd state size", [](CtrpBlockDescription& d) { d.emitters[0].tracks[0].stateSize = 6; },
      "state size does not fit");
  with(
      "names beyond the block", [](CtrpBlockDescription& d) { d.nameCount = 0x10000001; }, "more than the block holds");
  with(
      "arena short of the elements", [](CtrpBlockDescription& d) { d.arenaSize = 288 + 336 + 100; },
      "elements do not fit");
  with(
      "arena short of the side arrays",
      [](CtrpBlockDescription& d) {
        d.emitters[0].tracks[0].evaluatorId = 12;
        d.emitters[0].tracks[0].stateSize = 64;
        d.arenaSize = sample_data::CtrpArenaBytes(d) - 288 - 16;  // the name table comes after them
      },
      "side arrays do not fit");
  with(
      "arena short of the name table",
      [](CtrpBlockDescription& d) { d.arenaSize = sample_data::CtrpArenaBytes(d) - 1; }, "name table does not fit");
  with(
      "arena below a root", [](CtrpBlockDescription& d) { d.arenaSize = 100; }, "cannot hold its records");
  with(
      "arena beyond the heap", [](CtrpBlockDescription& d) { d.arenaSize = 0x7FFFFFF0; }, "no heap room");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c.bytes, c.logged);
  }
}

// However little heap is left, a load either succeeds or is refused with the heap as it was.
TEST_F(CtrpLoadTest, AHeapShortfallAtAnyAllocationRefusesTheLoad) {
  SetSignature(5, "abcd");
  const std::vector<u8> bytes = BuildCtrpBlock(OneEmitter(4, {CtrpTrack(5).Params({1, 2}), CtrpTrack(12).State(4)}));
  const u32 data = Place(bytes);
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(0, statistics);
  const u32 freeBytes = guest::View<HeapStatistics>(statistics)->largestFreeBytes;
  std::set<std::string> reasons;
  bool loaded = false;
  for (u32 left = 0; left < 4096 && !loaded; left += 16) {
    const u32 filler = AllocateHeapBlock(freeBytes - left - 16, 0);  // leaves `left` bytes
    ASSERT_NE(filler, 0u);
    const u32 before = heap_testing::NotAllocated(0);
    const testing_support::LogCapture log;
    const u32 definition = CtrpDefinition::Load(data, static_cast<u32>(bytes.size()));
    if (definition == 0) {
      for (const std::string& m : log.Messages("ctrp")) reasons.insert(m.substr(0, m.find(" (at offset")));
      EXPECT_EQ(heap_testing::NotAllocated(0), before) << left;
    } else {
      loaded = true;
      CtrpDefinition::Destroy(definition);
    }
    FreeHeapBlock(filler, 0);
  }
  EXPECT_TRUE(loaded);
  std::string all;
  for (const std::string& r : reasons) all += r + "\n";
  for (const char* reason : {"arena", "definition", "an emitter", "its parameters", "its output block"}) {
    EXPECT_NE(all.find(reason), std::string::npos) << reason << " in:\n" << all;
  }
}

}  // namespace
}  // namespace game
