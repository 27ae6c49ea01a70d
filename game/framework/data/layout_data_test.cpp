#include "game/framework/data/layout_data.h"

#include <gtest/gtest.h>

#include "game/core/allocation_context.h"
#include "game/core/thread_heap_scope.h"
#include "game/ctrp/render_object_bundle.h"
#include "game/render/ag2d.h"
#include "game/render/render_node_test_support.h"
#include "game/system/resource_pack.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "testing/log_capture.h"
#include "tools/ag2d_builder.h"
#include "tools/layout_builder.h"
#include "tools/pack_builder.h"
#include "tools/sample_game_data.h"

namespace game {
namespace {

using Bytes = std::vector<u8>;
using sample_data::NamedBlock;

// One item of an entry: its image name ("" for none) and its class (1: corner colours).
struct Item {
  std::string name;
  bool classB = false;
};

Bytes Entry(const std::vector<Item>& items) {
  sample_data::Ag2dDescription d;
  d.frameCount = 10;
  for (size_t i = 0; i < items.size(); ++i) {
    sample_data::Ag2dEntryDescription e;
    e.trackIndex = static_cast<s32>(i);
    if (items[i].name.empty()) {
      e.nameIndex = -1;
    } else {
      e.nameIndex = static_cast<s32>(d.names.size());
      d.names.push_back(items[i].name);
    }
    d.entries.push_back(e);
    sample_data::Ag2dTrackDescription t;
    t.flags = items[i].classB ? (kAg2dColour | kAg2dCorner1) : (kAg2dPosition | kAg2dColour);
    t.keyKind = items[i].classB ? 1 : 0;
    t.keys = {sample_data::Ag2dKeyDescription{}};
    d.tracks.push_back(t);
  }
  return sample_data::BuildAg2dTagged(d);
}

std::vector<Item> Items(u32 plain, u32 classB) {
  std::vector<Item> items;
  for (u32 i = 0; i < plain; ++i) items.push_back({"", false});
  for (u32 i = 0; i < classB; ++i) items.push_back({"", true});
  return items;
}

class LayoutDataTest : public render_testing::RenderNodeTest {
 protected:
  void TearDown() override {
    for (u32 data : data_) guest::CallVirtual<void>(data, 0, 1u);
    RenderNodeTest::TearDown();
  }
  // Layout data built from a pack of the images and entries, in heap 0.
  u32 Build(const std::vector<std::string>& images, const std::vector<std::pair<std::string, Bytes>>& entries,
            u32 mode = 1, u32 bindAll = 0, bool withImages = true) {
    std::vector<NamedBlock> imageBlocks, entryBlocks;
    for (const std::string& name : images) imageBlocks.push_back({name, sample_data::BuildSolidBmp(8, 4, 0x336699)});
    for (const auto& [name, bytes] : entries) entryBlocks.push_back({name, bytes});
    sample_data::PackBuilder pack;
    if (withImages) pack.Add(7001, sample_data::BuildNamedBundle(imageBlocks));
    pack.Add(7002, sample_data::BuildNamedBundle(entryBlocks));
    const Bytes bytes = pack.Build();
    const u32 block = OperatorNewArray(static_cast<u32>(bytes.size()));
    guest::WriteBytes(block, bytes.data(), bytes.size());
    const u32 data = OperatorNew(sizeof(Layout2DData));
    Layout2DData::Construct(data, 0, mode);
    D(data).bindAllEntries = bindAll;
    data_.push_back(data);
    guest::StackFrame frame;
    const u32 view = frame.Alloc(sizeof(ResourcePack));
    ResourcePack::Init(view, block, static_cast<u32>(bytes.size()), 1);
    Layout2DData::Build(data, view, 7001, 7002);
    ResourcePack::Release(view);
    return data;
  }
  static Layout2DData& D(u32 data) { return *guest::View<Layout2DData>(data); }
  static u32 Reader(u32 data, u32 i) { return D(data).animReaders + i * sizeof(Ag2dReader); }
  static u32 Node(u32 data, u32 j) { return guest::Load32(D(data).itemNodes + 4 * j); }
  static u32 Image(u32 data, const char* name) {
    guest::StackFrame frame;
    const u32 out = frame.Alloc(sizeof(Handle));
    const u32 text = frame.Alloc(32);
    std::memset(guest::HostAddress(text), 0, 32);
    std::memcpy(guest::HostAddress(text), name, strlen(name));
    FindNamedHandle(out, data, text);
    return guest::View<Handle>(out)->id;
  }
  static u32 BoundId(u32 node, u32 sourceOffset) { return guest::Load32(node + sourceOffset); }
  static u32 Slot(u32 data, u32 k) { return data + offsetof(Layout2DData, namedSlots) + k * sizeof(NamedSlot); }
  // A handle in scratch stack memory of the test: the image's handle, or a dead one.
  u32 HandleOf(u32 id) {
    const u32 h = OperatorNew(sizeof(Handle));
    guest::View<Handle>(h)->id = id;
    guest::View<Handle>(h)->object = 0;
    return h;
  }

  std::vector<u32> data_;
};

TEST_F(LayoutDataTest, PoolsAreSizedForTheLargestEntry) {
  for (u32 mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    const u32 data = Build({"sun"}, {{"a", Entry(Items(2, 2))}, {"b", Entry(Items(2, 7))}, {"c", Entry(Items(5, 1))}}, mode);
    const Layout2DData& d = D(data);
    EXPECT_EQ(d.loaded, 1u);
    EXPECT_EQ(d.animCount, 3u);
    EXPECT_EQ(d.itemCapacity, 9u);
    EXPECT_EQ(d.poolSize, 5u);
    EXPECT_EQ(d.poolSizeB, 7u);
    EXPECT_NE(d.imagePool, 0u);
    EXPECT_NE(d.plainPoolB, 0u);
    EXPECT_NE(d.layeredPool4, 0u);
    EXPECT_EQ(d.animReaders != 0, mode == 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::HostAddress(d.animNames + 16))), "b");
    EXPECT_NE(Layout2DData::GetAnimEntry(data, 2), 0u);
    EXPECT_EQ(Layout2DData::GetAnimEntry(data, 3), 0u);
    EXPECT_EQ(Layout2DData::GetAnimEntry(data, -1), 0u);
  }
}

TEST_F(LayoutDataTest, MissingAndRefusedDataLoadWhatIsThere) {
  // Entries without the image bundle: loaded, but no entries.
  const u32 none = Build({}, {{"a", Entry(Items(1, 0))}}, 1, 0, false);
  EXPECT_EQ(D(none).loaded, 1u);
  EXPECT_EQ(D(none).animCount, 0u);
  EXPECT_EQ(D(none).animReaders, 0u);
  EXPECT_EQ(D(none).imagePool, 0u);
  Layout2DData::Update(none, 0, -1, 1, 0);
  // A block the preparation refuses: its entry has no items and binds nothing; the others load.
  const u32 data = Build({"sun"}, {{"bad", Bytes(64, 0x41)}, {"good", Entry(Items(3, 0))}});
  EXPECT_EQ(D(data).animCount, 2u);
  EXPECT_EQ(Ag2dResource::GetEntryCount(Layout2DData::GetAnimEntry(data, 0)), 0);
  EXPECT_EQ(Ag2dResource::GetEntryCount(Layout2DData::GetAnimEntry(data, 1)), 3);
  EXPECT_EQ(guest::View<Ag2dReader>(Reader(data, 0))->entryCount, 0);
  Layout2DData::Update(data, 1, -1, 1, 0);
  EXPECT_EQ(guest::View<Ag2dReader>(Reader(data, 1))->entryCount, 3);
  EXPECT_NE(Node(data, 2), 0u);
  // An entry past the entries binds nothing.
  Layout2DData::BindEntry(data, 5, -1, Reader(data, 0));
  EXPECT_EQ(guest::View<Ag2dReader>(Reader(data, 0))->entryCount, 0);
}

TEST_F(LayoutDataTest, BindingAllEntriesLeavesTheLastCurrent) {
  const u32 data = Build({"sun"}, {{"a", Entry(Items(1, 0))}, {"b", Entry(Items(2, 0))}, {"c", Entry(Items(3, 0))}}, 1, 1);
  EXPECT_EQ(D(data).currentEntry, 2);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(guest::View<Ag2dReader>(Reader(data, i))->entryCount, static_cast<s32>(i + 1));
}

TEST_F(LayoutDataTest, NamedSlotsImagesAndNames) {
  const u32 data = Build({"sun", "ABCDEFGHIJKLMNOPQRST"}, {{"a", Entry(Items(1, 0))}});
  const u32 h = HandleOf(Image(data, "sun"));
  // Out of range: nothing changes, not even slotsChanged.
  Layout2DData::SetNamedSlot(data, 20, h, h, 0);
  Layout2DData::SetNamedSlot(data, -1, h, h, 0);
  EXPECT_EQ(D(data).slotsChanged, 0u);
  const u32 name = OperatorNew(32);
  std::strcpy(reinterpret_cast<char*>(guest::HostAddress(name)), "icon");
  Layout2DData::SetNamedSlot(data, 4, name, h, 3);
  const NamedSlot& s = *guest::View<NamedSlot>(Slot(data, 4));
  EXPECT_EQ(std::string(s.name), "icon");
  EXPECT_EQ(s.entryFilter, 3);
  EXPECT_EQ(s.handle.id, guest::View<Handle>(h)->id);
  EXPECT_EQ(D(data).slotsChanged, 1u);
  D(data).slotsChanged = 0;
  Layout2DData::SetNamedSlot(data, 4, 0, h, 3);
  EXPECT_EQ(s.name[0], 0);
  EXPECT_EQ(s.entryFilter, -1);
  EXPECT_EQ(s.handle.id, 0u);
  EXPECT_EQ(D(data).slotsChanged, 1u);
  std::strcpy(reinterpret_cast<char*>(guest::HostAddress(name)), "sixteen-letters!");
  Layout2DData::SetNamedSlot(data, 4, name, h, 3);
  EXPECT_EQ(s.name[0], 0);

  // Names are looked up by their first 15 characters, folded.
  EXPECT_NE(Image(data, "abcdefghijklmnoXYZZY"), 0u);
  EXPECT_EQ(Image(data, "abcdefghijklmnXYZZY"), 0u);

  // The shared image node binds once per index; an index past the images binds nothing.
  const u32 node = Layout2DData::GetImageNode(data, 0);
  ASSERT_NE(node, 0u);
  const u32 source = offsetof(RenderStateB, source);
  EXPECT_EQ(BoundId(node, source), Image(data, "sun"));
  guest::Store32(node + source, 0x1234);
  EXPECT_EQ(Layout2DData::GetImageNode(data, 0), node);
  EXPECT_EQ(BoundId(node, source), 0x1234u);
  EXPECT_EQ(Layout2DData::GetImageNode(data, 2), 0u);
  EXPECT_EQ(D(data).imageIndex, 0);
  EXPECT_EQ(Layout2DData::GetImageNode(data, 1), node);
  EXPECT_EQ(BoundId(node, source), Image(data, "abcdefghijklmno"));
}

TEST_F(LayoutDataTest, BindingChoosesEachItemsNodeAndImage) {
  const u32 data = Build({"sun", "moon", ""},
                         {{"0", Entry({{"", false}, {"", false}, {"sun", true}})},
                          {"1", Entry({{"icon", false}})},
                          {"2", Entry({{"icon", false}})},
                          {"3", Entry({{"icon", false}, {"frame", false}})}});
  const u32 reader = OperatorNew(sizeof(Ag2dReader));
  Ag2dReader::Init(reader, 0, 0);
  // Two unnamed class-0 items and a named class-1 item: plain nodes 0 and 1, image node B 0.
  Layout2DData::BindEntry(data, 0, -1, reader);
  EXPECT_EQ(Node(data, 0), D(data).plainPool);
  EXPECT_EQ(Node(data, 1), D(data).plainPool + sizeof(NamedRenderResource));
  EXPECT_EQ(Node(data, 2), D(data).imagePoolB);
  EXPECT_EQ(BoundId(Node(data, 2), offsetof(RenderStateE, source)), Image(data, "sun"));
  EXPECT_EQ(guest::View<RenderStateBase>(Node(data, 2))->drawFlags, 1u);
  EXPECT_EQ(Ag2dReader::GetEntryObject(reader, 2), Node(data, 2));

  // Named slots: slot 2 applies to entry 3 only; slot 5 to any entry.
  const u32 moon = HandleOf(Image(data, "moon"));
  const u32 sun = HandleOf(Image(data, "sun"));
  const u32 name = OperatorNew(32);
  std::strcpy(reinterpret_cast<char*>(guest::HostAddress(name)), "ICON");
  Layout2DData::SetNamedSlot(data, 2, name, moon, 3);
  Layout2DData::SetNamedSlot(data, 5, name, sun, -1);
  const u32 source = offsetof(RenderStateB, source);
  Layout2DData::BindEntry(data, 3, -1, reader);
  EXPECT_EQ(BoundId(Node(data, 0), source), Image(data, "moon"));
  EXPECT_EQ(Node(data, 1), 0u);  // "frame" is no image
  Layout2DData::BindEntry(data, 1, -1, reader);
  EXPECT_EQ(BoundId(Node(data, 0), source), Image(data, "sun"));
  Layout2DData::BindEntry(data, 3, 5, reader);
  EXPECT_EQ(BoundId(Node(data, 0), source), Image(data, "sun"));
  // A dead handle with an empty altName looks up the empty name, not the item's.
  const u32 dead = HandleOf(0x7FFF0001);
  Layout2DData::SetNamedSlot(data, 2, name, dead, -1);
  Layout2DData::BindEntry(data, 2, 2, reader);
  EXPECT_EQ(BoundId(Node(data, 0), source), Image(data, ""));

  // The layered item: handles 0 to 2 live and 3 dead give a three-image node.
  Layout2DData::SetNamedSlot(data, 2, 0, 0, -1);
  Layout2DData::SetNamedSlot(data, 5, 0, 0, -1);
  std::strcpy(D(data).layeredItemName, "icon");
  const u32 handles = OperatorNew(4 * sizeof(Handle));
  for (u32 i = 0; i < 4; ++i) {
    guest::View<Handle>(handles + i * sizeof(Handle))->id = i < 3 ? Image(data, i == 1 ? "moon" : "sun") : 0x7FFF0001;
  }
  D(data).layeredItemHandles = handles;
  Layout2DData::BindEntry(data, 1, -1, reader);
  EXPECT_EQ(Node(data, 0), D(data).layeredPool3);
  EXPECT_EQ(guest::Load32(Node(data, 0) + offsetof(RenderStateF, textures) + sizeof(Handle)), Image(data, "moon"));
  guest::View<Handle>(handles + 3 * sizeof(Handle))->id = Image(data, "moon");
  Layout2DData::BindEntry(data, 1, -1, reader);
  EXPECT_EQ(Node(data, 0), D(data).layeredPool4);
}

TEST_F(LayoutDataTest, UpdatesKeepTheEntryRebindWhenAskedAndScaleTheHighlight) {
  const u32 data = Build({"sun"}, {{"0", Entry({{"sun", false}})}, {"1", Entry({{"sun", false}, {"", false}})}});
  Layout2DData::Update(data, -1, -1, 1, 0);
  EXPECT_EQ(D(data).currentEntry, 0);
  Layout2DData::Update(data, 2, -1, 1, 0);  // = animCount
  EXPECT_EQ(D(data).currentEntry, 0);
  Layout2DData::Update(data, 1, -1, 1, 0);
  EXPECT_EQ(D(data).currentEntry, 1);
  EXPECT_EQ(guest::View<Ag2dReader>(Reader(data, 1))->step, 0.0f);

  // The highlight scales the evaluated colour of this frame by byte × k.
  std::strcpy(D(data).highlightName, "SUN");
  D(data).highlightColour[0] = 128;
  D(data).highlightColour[3] = 0;
  D(data).slotsChanged = 1;
  Layout2DData::Update(data, -1, -1, 1, 0);
  EXPECT_EQ(D(data).highlightItem, 0);
  const RenderStateBase& n = *guest::View<RenderStateBase>(Node(data, 0));
  const f32 k = 1.0f / 255.0f;
  EXPECT_EQ(n.colour[0], guest::SaturatingCast<s32>(255.0f * k * 128.0f));
  EXPECT_EQ(n.colour[1], guest::SaturatingCast<s32>(255.0f * k * 255.0f));
  EXPECT_EQ(n.colour[3], 0);
  // Without a rebind the highlight is not applied: the colour is evaluated afresh.
  Layout2DData::Update(data, -1, -1, 1, 0);
  EXPECT_EQ(D(data).highlightItem, -1);
  EXPECT_EQ(n.colour[0], 255);
}

TEST_F(LayoutDataTest, TheSamplesLayoutDataBuilds) {
  const Bytes bytes = sample_data::SampleLayoutData();
  const u32 block = OperatorNewArray(static_cast<u32>(bytes.size()));
  guest::WriteBytes(block, bytes.data(), bytes.size());
  const u32 data = OperatorNew(sizeof(Layout2DData));
  Layout2DData::Construct(data, 0, 1);
  D(data).resourceKey = kLayoutDataResourceKey;
  D(data).animKey = kLayoutDataAnimKey;
  data_.push_back(data);
  EXPECT_EQ(Layout2DData::OnRequestData(data, block, static_cast<u32>(bytes.size())), 0);
  FreeHeapBlock(block, 0);
  EXPECT_EQ(D(data).loaded, 1u);
  ASSERT_NE(D(data).resources, 0u);
  ASSERT_NE(D(data).imageNode, 0u);
  ASSERT_EQ(D(data).animCount, 1u);
  EXPECT_EQ(guest::View<SmallHandleObject>(D(data).resources)->count, 2);
  EXPECT_NE(Image(data, "cursor"), 0u);
  EXPECT_EQ(Node(data, 0), D(data).imagePool);
}

}  // namespace
}  // namespace game
