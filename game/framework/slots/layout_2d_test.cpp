#include "game/framework/slots/layout_2d.h"

#include <gtest/gtest.h>

#include "game/core/allocation_context.h"
#include "game/framework/slots/layout_test_support.h"
#include "game/system/resource_pack.h"
#include "tools/pack_builder.h"
#include "tools/sample_game_data.h"
#include "tools/sample_screen_layout.h"

namespace game {
namespace {

using LayoutTest = layout_testing::LayoutTest;

std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

TEST_F(LayoutTest, VersionOneFillsDefaultsAndVersionTwoCopiesTheExtension) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    layout_testing::LayoutDescription d;
    d.version = version;
    d.types = {layout_testing::Ty(7, 2, 0, "plate")};
    layout_testing::LayoutSlotDescription full =
        layout_testing::Slot(0, "ABCDEFGHIJKLMNOP");  // 16 characters: 15 are kept
    full.code = 3004;
    full.x = 1.5f;
    full.colour = {0.25f, 0.5f, 0.75f, 1.0f};
    full.textMode = 1;
    full.textIndex = 1;
    full.longName = std::string(32, 'L');
    full.sourceRect = {1, 2, 3, 4};
    full.mirror = 3;
    full.layer = -2;
    full.reserved = 9;
    full.textLayout = 6;
    d.groups = {{full}, {}, {layout_testing::Slot(0, "last")}};  // the empty group points at the next record's place
    d.stringIds = {100, 200};
    const u32 layout = NewLayout();
    ASSERT_EQ(Parse(layout, d), 1u);
    const Layout2D& l = L(layout);
    EXPECT_EQ(l.loaded, 1u);
    EXPECT_EQ(l.table.version, version);
    EXPECT_EQ(l.table.typeRecordCount, 1);
    EXPECT_EQ(l.table.recordCount, 2);
    EXPECT_EQ(l.table.groupCount, 3);
    EXPECT_EQ(l.table.stringIdCount, 2);
    EXPECT_EQ(Type(layout, 0).id, 7u);
    EXPECT_EQ(Type(layout, 0).kind, 2u);
    EXPECT_EQ(Text(Type(layout, 0).name, 64), version == 1 ? "" : "plate");
    const SlotRecord& r = Rec(layout, 0);
    EXPECT_EQ(r.code, 3004);
    EXPECT_EQ(r.positionX, 1.5f);
    EXPECT_EQ(r.colour[2], 0.75f);
    EXPECT_EQ(r.textIndex, 1u);
    EXPECT_EQ(Text(r.name, 16), "ABCDEFGHIJKLMNO");
    if (version == 1) {
      EXPECT_EQ(Text(r.longName, 32), "ABCDEFGHIJKLMNO");
      EXPECT_EQ(r.sourceRect[0] + r.sourceRect[1] + r.sourceRect[2] + r.sourceRect[3], 0u);
      EXPECT_EQ(r.mirror, 0);
      EXPECT_EQ(r.layer, 0);
      EXPECT_EQ(r.textLayout, 4u);
    } else {
      EXPECT_EQ(std::string(r.longName, 32), std::string(32, 'L'));
      EXPECT_EQ(r.sourceRect[3], 4u);
      EXPECT_EQ(r.mirror, 3);
      EXPECT_EQ(r.layer, -2);
      EXPECT_EQ(r.reserved, 9u);
      EXPECT_EQ(r.textLayout, 6u);
    }
    EXPECT_EQ(Group(layout, 1).count, 0);
    EXPECT_EQ(Group(layout, 1).firstIndex, 1);
    EXPECT_EQ(Group(layout, 1).first, SlotTable::RecordAt(layout, 1));
    EXPECT_EQ(Group(layout, 2).first, SlotTable::RecordAt(layout, 1));
    EXPECT_EQ(guest::Load32(l.table.base.stringIds + 4), 200u);
    EXPECT_EQ(l.tempRecords + l.tempTypeRecords + l.tempGroups + l.instanceCounters, 0u);
  }
}

TEST_F(LayoutTest, AnEmptyFileGivesAnEmptyLoadedTable) {
  const u32 layout = NewLayout();
  ASSERT_EQ(Parse(layout, layout_testing::LayoutDescription{}), 1u);
  EXPECT_EQ(L(layout).loaded, 1u);
  EXPECT_EQ(L(layout).table.recordCount, 0);
  EXPECT_EQ(L(layout).table.base.records, 0u);
  EXPECT_EQ(Layout2D::Parse(layout, 0, 100, 0), 0u);
}

// Files that do not hold what their counts say, or whose groups reach themselves, are refused
// whole, whether or not groups are expanded: nothing is kept and nothing leaks.
TEST_F(LayoutTest, RefusedFilesLeaveAnEmptyTableAndNothingAllocated) {
  auto base = [] {
    layout_testing::LayoutDescription d;
    d.types = {layout_testing::Ty(1, 2), layout_testing::Ty(2, 9, 1), layout_testing::Ty(3, 11, 0)};
    d.groups = {{layout_testing::Slot(0), layout_testing::Slot(1)}, {layout_testing::Slot(0)}};
    d.stringIds = {5};
    return d;
  };
  struct Case {
    const char* what;
    void (*change)(layout_testing::LayoutDescription&);
    const char* fault;
    size_t cut = 0;  // bytes removed from the end
  } cases[] = {
      {"a group past the record count", [](layout_testing::LayoutDescription& d) { d.recordCount = 1; }, "past the 1"},
      {"more groups than the count", [](layout_testing::LayoutDescription& d) { d.groupCount = 1; },
       "more groups than the 1"},
      {"fewer groups than the count", [](layout_testing::LayoutDescription& d) { d.groupCount = 3; },
       "the groups number 2"},
      {"more records than the groups hold", [](layout_testing::LayoutDescription& d) { d.recordCount = 4; },
       "do not fit"},
      {"string ids outside", [](layout_testing::LayoutDescription& d) { d.stringCount = 2; }, "string ids do not fit"},
      {"type records outside", [](layout_testing::LayoutDescription& d) { d.typeCount = 1000; },
       "type records do not fit"},
      {"a cut record", [](layout_testing::LayoutDescription&) {}, "do not fit", 8},
      {"a group that holds itself", [](layout_testing::LayoutDescription& d) { d.groups[1][0].typeIndex = 1; },
       "reaches itself"},
      {"two groups that hold each other",
       [](layout_testing::LayoutDescription& d) {
         d.types.push_back(layout_testing::Ty(4, 10, 2));
         d.groups[1][0].typeIndex = 3;
         d.groups.push_back({layout_testing::Slot(1)});
       },
       "reaches itself"},
      {"a header alone", [](layout_testing::LayoutDescription& d) { d = layout_testing::LayoutDescription{}; },
       "shorter than its header", 4},
  };
  for (const Case& c : cases) {
    for (u32 expand : {0u, 1u}) {
      SCOPED_TRACE(std::string(c.what) + (expand ? ", expanding" : ""));
      layout_testing::LayoutDescription d = base();
      c.change(d);
      layout_testing::Bytes bytes = sample_data::BuildLayoutFile(d);
      bytes.resize(bytes.size() - c.cut);
      const u32 layout = NewLayout();
      ClearLog();
      EXPECT_EQ(Layout2D::Parse(layout, Place(bytes), static_cast<u32>(bytes.size()), expand), 0u);
      const Layout2D& l = L(layout);
      EXPECT_EQ(l.loaded, 0u);
      EXPECT_EQ(l.table.recordCount + l.table.typeRecordCount + l.table.groupCount + l.table.stringIdCount, 0);
      EXPECT_EQ(l.table.base.records + l.table.base.typeRecords + l.table.base.groups + l.table.base.stringIds, 0u);
      EXPECT_TRUE(Logged(c.fault)) << (log_->Messages("framework").empty() ? "" : log_->Messages("framework").back());
      EXPECT_TRUE(HeapsAsAtStart({1, 2}));
      DeleteLayout(layout);
    }
  }
}

// Type 0 is a plain quad, 1 a kind-9 reference to group 1, 2 a kind-10 reference to group 1,
// 3 the top-level group 0.
layout_testing::LayoutDescription ReferenceLayout(std::vector<s32> topSlots) {
  layout_testing::LayoutDescription d;
  d.types = {layout_testing::Ty(10, 2), layout_testing::Ty(11, 9, 1, "inner"), layout_testing::Ty(12, 10, 1, "copy"),
             layout_testing::Ty(13, 11, 0)};
  std::vector<layout_testing::LayoutSlotDescription> top;
  for (s32 t : topSlots) top.push_back(layout_testing::Slot(t, "top"));
  d.groups = {top, {layout_testing::Slot(0, "a"), layout_testing::Slot(0, "b")}};
  return d;
}

TEST_F(LayoutTest, ExpansionGivesEveryReferenceBeyondTheFirstItsOwnRecords) {
  const struct {
    const char* what;
    std::vector<s32> top;
    s32 newRecords;
    s32 newTypes;
  } cases[] = {
      {"a kind-9 group referenced once expands in place", {1}, 0, 0},
      {"referenced twice: the second gets a copy", {1, 1}, 2, 1},
      {"kind 10 always copies", {2}, 2, 1},
      {"kind 10 then kind 9: the kind-9 one is still the first use", {2, 1}, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    layout_testing::LayoutDescription d = ReferenceLayout(c.top);
    const u32 layout = NewLayout();
    ASSERT_EQ(Parse(layout, d, 1), 1u);
    const s32 fileRecords = static_cast<s32>(c.top.size()) + 2;
    EXPECT_EQ(L(layout).table.recordCount, fileRecords + c.newRecords);
    EXPECT_EQ(L(layout).table.typeRecordCount, 4 + c.newTypes);
    EXPECT_EQ(L(layout).table.groupCount, 2 + c.newTypes);
    if (c.newTypes == 1) {
      const SlotTypeRecord& t = Type(layout, 4);
      EXPECT_EQ(t.id, 4u);
      EXPECT_EQ(t.kind, 9u);
      EXPECT_EQ(t.groupIndex, 2u);
      const SlotGroup& g = Group(layout, 2);
      EXPECT_EQ(g.count, 2);
      EXPECT_EQ(g.firstIndex, fileRecords);
      EXPECT_EQ(g.first, SlotTable::RecordAt(layout, fileRecords));
      EXPECT_EQ(Text(Rec(layout, fileRecords + 1).name, 16), "b");
      s32 copied = 0;
      for (s32 i = 0; i < static_cast<s32>(c.top.size()); ++i) copied += Rec(layout, i).typeIndex == 4 ? 1 : 0;
      EXPECT_EQ(copied, 1);
    }
    EXPECT_EQ(Group(layout, 1).first, SlotTable::RecordAt(layout, static_cast<s32>(c.top.size())));
    EXPECT_TRUE(HeapsAsAtStart({2}));
  }
}

TEST_F(LayoutTest, ReferencesInsideCopiesGetCopiesOfTheirOwn) {
  // Group 1 holds a kind-9 reference to group 2; the top group references group 1 twice.
  layout_testing::LayoutDescription d;
  d.types = {layout_testing::Ty(0, 2), layout_testing::Ty(1, 9, 1), layout_testing::Ty(2, 9, 2),
             layout_testing::Ty(3, 11, 0)};
  d.groups = {{layout_testing::Slot(1), layout_testing::Slot(1)},
              {layout_testing::Slot(2)},
              {layout_testing::Slot(0), layout_testing::Slot(0), layout_testing::Slot(0)}};
  const u32 layout = NewLayout();
  ASSERT_EQ(Parse(layout, d, 1), 1u);
  // The second reference to group 1 copies its one record, whose reference to group 2 then copies
  // group 2's three records.
  EXPECT_EQ(L(layout).table.recordCount, 6 + 1 + 3);
  EXPECT_EQ(L(layout).table.typeRecordCount, 6);
  EXPECT_EQ(Rec(layout, 1).typeIndex, 4);
  EXPECT_EQ(Rec(layout, 6).typeIndex, 5);
  EXPECT_EQ(Group(layout, 4).firstIndex, 7);
}

TEST_F(LayoutTest, ASourceTypeOfKindNineAlwaysCopies) {
  const u32 source = NewLayout();
  layout_testing::LayoutDescription s;
  s.types = {layout_testing::Ty(0, 2), layout_testing::Ty(1, 9, 1)};
  ASSERT_EQ(Parse(source, s), 1u);
  const u32 layout = NewLayout();
  L(layout).table.sourceTable = source;
  layout_testing::LayoutDescription d = ReferenceLayout({-1});
  ASSERT_EQ(Parse(layout, d, 1), 1u);
  EXPECT_EQ(L(layout).table.recordCount, 3 + 2);
  EXPECT_EQ(Rec(layout, 0).typeIndex, 4);
}

TEST_F(LayoutTest, IndicesOutOfRangeAreSkippedAndLogged) {
  layout_testing::LayoutDescription d = ReferenceLayout({1, 77, -30});
  d.types.push_back(layout_testing::Ty(14, 9, 40));
  d.types.push_back(layout_testing::Ty(15, 11, 99));
  d.groups[0].push_back(layout_testing::Slot(4));
  const u32 layout = NewLayout();
  ASSERT_EQ(Parse(layout, d, 1), 1u);
  EXPECT_EQ(L(layout).table.recordCount, 6);
  EXPECT_TRUE(Logged("names type 77"));
  EXPECT_TRUE(Logged("names type -30"));
  EXPECT_TRUE(Logged("refers to group 40"));
  EXPECT_TRUE(Logged("top-level type 5 refers to group 99"));
  // Without a type the slot has none.
  EXPECT_EQ(SlotTable::TypeRecordFor(layout, SlotTable::RecordAt(layout, 1)), 0u);
  EXPECT_EQ(SlotTable::TypeRecordFor(layout, SlotTable::RecordAt(layout, 2)), 0u);
  // Without a source table a negative index names the layout's own type records.
  Rec(layout, 2).typeIndex = -3;
  EXPECT_EQ(SlotTable::TypeRecordFor(layout, SlotTable::RecordAt(layout, 2)), guest::View<SlotTable>(layout)->base.typeRecords + 3 * sizeof(SlotTypeRecord));
  EXPECT_NE(SlotTable::TypeRecordFor(layout, SlotTable::RecordAt(layout, 0)), 0u);
}

TEST_F(LayoutTest, ExpansionStopsPastItsDepthAndSize) {
  // A chain of kind-10 references 17 groups deep.
  layout_testing::LayoutDescription deep;
  deep.types.push_back(layout_testing::Ty(0, 11, 0));
  for (u32 g = 1; g <= 17; ++g) deep.types.push_back(layout_testing::Ty(g, 10, g));
  for (u32 g = 0; g <= 17; ++g) deep.groups.push_back({layout_testing::Slot(g < 17 ? static_cast<s32>(g) + 1 : 0)});
  deep.types[0].kind = 11;
  deep.groups[17][0] = layout_testing::Slot(-50);  // no such type: the chain ends
  // A file of more type records than an expansion may hold.
  layout_testing::LayoutDescription wide;
  wide.version = 1;
  wide.types.assign(65537, layout_testing::Ty(0, 2));
  for (const auto& [d, fault] : {std::pair{deep, "nest deeper than 16"}, std::pair{wide, "more than 65536 elements"}}) {
    SCOPED_TRACE(fault);
    const u32 layout = NewLayout();
    EXPECT_EQ(Parse(layout, d, 0), d.types.size() > 65536 ? 0u : 1u);  // unexpanded, the deep file is fine
    const u32 expanded = NewLayout();
    EXPECT_EQ(Parse(expanded, d, 1), 0u);
    EXPECT_EQ(L(expanded).loaded, 0u);
    EXPECT_EQ(L(expanded).table.base.records, 0u);
    EXPECT_TRUE(Logged(fault));
    DeleteLayout(expanded);
    EXPECT_TRUE(HeapsAsAtStart({2}));
  }
}

TEST_F(LayoutTest, ChunkListsAppendWithoutMovingAndAnswerNullPastTheEnd) {
  const u32 list = ChunkList<SlotGroup>::Create();
  SlotGroup groups[3] = {{{1}, {0}, {10}}, {{2}, {0}, {20}}, {{3}, {0}, {30}}};
  const u32 source =
      Place(layout_testing::Bytes(reinterpret_cast<u8*>(groups), reinterpret_cast<u8*>(groups) + sizeof(groups)));
  EXPECT_EQ(ChunkList<SlotGroup>::At(list, 0), 0u);
  ASSERT_TRUE(ChunkList<SlotGroup>::Append(list, source, 2));
  const u32 first = ChunkList<SlotGroup>::At(list, 1);
  ASSERT_TRUE(ChunkList<SlotGroup>::Append(list, source + 2 * sizeof(SlotGroup), 1));
  EXPECT_EQ(ChunkList<SlotGroup>::At(list, 1), first);
  EXPECT_EQ(guest::View<SlotGroup>(ChunkList<SlotGroup>::At(list, 2))->firstIndex, 30);
  EXPECT_EQ(ChunkList<SlotGroup>::At(list, 3), 0u);
  EXPECT_EQ(ChunkList<SlotGroup>::At(list, -1), 0u);
  ChunkList<SlotGroup>::Free(list);
  EXPECT_TRUE(HeapsAsAtStart({0}));
}

class LayoutRequestTest : public LayoutTest {
 protected:
  u32 Deliver(u32 layout, const layout_testing::Bytes& pack, u32 key, u32 expand = 0) {
    L(layout).packKey = key;
    L(layout).expandGroups = expand;
    return static_cast<u32>(Layout2D::OnRequestData(layout, Place(pack, 1), static_cast<u32>(pack.size())));
  }
};

TEST_F(LayoutRequestTest, DeliveriesParseTheKeyedEntryAndRestoreTheThreadsHeap) {
  const layout_testing::Bytes file = sample_data::BuildLayoutFile(ReferenceLayout({1, 1}));
  layout_testing::LayoutDescription wrong = ReferenceLayout({1});
  wrong.signature = "NOTALAYOUT!";
  const struct {
    const char* what;
    layout_testing::Bytes pack;
    u32 key;
    u32 loaded;
    s32 records;
    const char* log;
  } cases[] = {
      {"a raw entry", sample_data::PackBuilder().Add(0x12, file).Build(), 0x10012, 1, 6, nullptr},
      {"a zlib entry", sample_data::PackBuilder().Add(3, sample_data::ZlibEntry(file)).Build(), 3, 1, 6, nullptr},
      {"a single raw block is key 0", file, 0, 1, 6, nullptr},
      {"no entry of the key", sample_data::PackBuilder().Add(4, file).Build(), 5, 0, 0, "no entry 5"},
      {"a wrong signature", sample_data::PackBuilder().Add(1, sample_data::BuildLayoutFile(wrong)).Build(), 1, 0, 0,
       "signature is wrong"},
      {"an entry shorter than a header", sample_data::PackBuilder().Add(1, layout_testing::Bytes(20, 'Q')).Build(), 1,
       0, 0, "less than a header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    const u32 layout = NewLayout();
    SetThreadHeapIndex(2);
    SetThreadAllocationDirection(kAllocateBottomUp);
    EXPECT_EQ(Deliver(layout, c.pack, c.key, 1), 0u);
    EXPECT_EQ(GetThreadHeapIndex(), 2u);
    EXPECT_EQ(GetThreadAllocationDirection(), static_cast<u32>(kAllocateBottomUp));
    SetThreadHeapIndex(0);
    EXPECT_EQ(L(layout).loaded, c.loaded);
    EXPECT_EQ(L(layout).table.recordCount, c.records);
    if (c.log != nullptr) {
      EXPECT_TRUE(Logged(c.log));
    }
    DeleteLayout(layout);
    EXPECT_TRUE(HeapsAsAtStart({1, 2}));
  }
}

TEST_F(LayoutRequestTest, TheSamplesLayoutLoadsExpanded) {
  const std::vector<sample_data::SamplePack> packs = sample_data::SampleLayoutPacks();
  ASSERT_EQ(packs.size(), 4u);
  EXPECT_EQ(packs[0].entry.path, "SCRN/LAYT");
  const u32 layout = NewLayout();
  Deliver(layout, packs[0].bytes, sample_data::kSampleLayoutKey, 1);
  ASSERT_EQ(L(layout).loaded, 1u);
  // Six slots on the screen and the two of the menu item, whose second and third uses get copies.
  EXPECT_EQ(L(layout).table.recordCount, 8 + 2 * 2);
  EXPECT_EQ(L(layout).table.stringIdCount, 3);
}

TEST_F(LayoutRequestTest, TheSamplesScreenLayoutLoadsBesideIt) {
  const std::vector<sample_data::SamplePack> packs = sample_data::SampleLayoutPacks();
  ASSERT_EQ(packs.size(), 4u);
  EXPECT_EQ(packs[2].entry.path, "SCRN/SDAT");
  EXPECT_EQ(packs[3].entry.path, "SCRN/FONT");
  const u32 layout = NewLayout();
  Deliver(layout, packs[0].bytes, sample_data::kSampleScreenLayoutKey, 1);
  ASSERT_EQ(L(layout).loaded, 1u);
  // The frame's nine part sources, ten slots on the screen (four of them texts' and the scissor's)
  // and the strip's two, used once; then the shared layout's spare slots up to the HMCl message
  // line's two at 58, the help bar frame's quad and its instance in the help bar.
  EXPECT_EQ(L(layout).table.recordCount, 9 + 10 + 2 + 37 + 2 + 1 + 1);
  EXPECT_EQ(L(layout).table.stringIdCount, 4);
  s32 texts = 0;
  for (s32 i = 0; i < L(layout).table.recordCount; ++i) {
    const SlotRecord& r = Rec(layout, i);
    texts += Type(layout, r.typeIndex).kind == kSlotKindText && r.textMode == 1 ? 1 : 0;
  }
  EXPECT_EQ(texts, 4);
}

}  // namespace
}  // namespace game
