#include "game/render/text_label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/core/heap.h"
#include "game/render/text_item_label.h"
#include "game/render/text_label_test_support.h"
#include "game/core/heap_creation.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {
std::vector<u32> spyOrder;
u32 allocatorCalls = 0;
u32 allocatorFailsAt = 0;
std::vector<u32> allocatorFreed;
}  // namespace

// Stand-ins for the label's update slots: each records its dirty bit.
void SpyUpdate1(u32) { spyOrder.push_back(0x01); }
void SpyUpdate2(u32) { spyOrder.push_back(0x02); }
void SpyUpdate4(u32) { spyOrder.push_back(0x04); }
void SpyUpdate8(u32) { spyOrder.push_back(0x08); }
void SpyUpdate10(u32) { spyOrder.push_back(0x10); }
void SpyRebuild(u32) { spyOrder.push_back(0x20); }
GUEST_FUNCTION_AUTO(SpyUpdate1);
GUEST_FUNCTION_AUTO(SpyUpdate2);
GUEST_FUNCTION_AUTO(SpyUpdate4);
GUEST_FUNCTION_AUTO(SpyUpdate8);
GUEST_FUNCTION_AUTO(SpyUpdate10);
GUEST_FUNCTION_AUTO(SpyRebuild);

// A record allocator over the game heap whose allocation number `allocatorFailsAt` (1-based)
// fails.
u32 TestAllocate(u32, u32 bytes) {
  ++allocatorCalls;
  return allocatorCalls == allocatorFailsAt ? 0 : AllocateHeapBlock(bytes, 0);
}
void TestFree(u32, u32 address) {
  allocatorFreed.push_back(address);
  FreeHeapBlock(address, 0);
}
GUEST_FUNCTION_AUTO(TestAllocate);
GUEST_FUNCTION_AUTO(TestFree);
GUEST_CLASS_TABLE(TestRecordAllocatorTable, {TestAllocate, TestFree, TestAllocate, TestFree});

// A label class whose three-float and rotated-draw slots record their arguments.
std::vector<std::string> slotCalls;
void RecordFloats(u32, f32 x, f32 y, f32 z) { slotCalls.push_back(fmt::format("floats {} {} {}", x, y, z)); }
void RecordIntegers(u32, u32 a, u32 b, s32 c) { slotCalls.push_back(fmt::format("integers {} {} {}", a, b, c)); }
GUEST_FUNCTION_AUTO(RecordFloats);
GUEST_FUNCTION_AUTO(RecordIntegers);
GUEST_CLASS_TABLE_DERIVED(RecordingLabelTable, TextLabelTable, kLabelSlotCount,
                          {{kNodeSlotSetPositionXYZ, RecordFloats}, {kNodeSlotDrawRotated, RecordIntegers}});

namespace {

using render_testing::RecordedCommand;
using render_testing::TextLabelTest;

RenderItemBase* Item(u32 node) { return guest::View<RenderItemBase>(node); }
RenderStateBase* Node(u32 node) { return guest::View<RenderStateBase>(node); }
TextLabel* Label(u32 label) { return guest::View<TextLabel>(label); }

std::vector<f32> Bounds(u32 node) {
  std::vector<f32> out;
  for (u32 i = 0; i < 4; ++i) out.push_back(Item(node)->boundsMin[i]);
  for (u32 i = 0; i < 4; ++i) out.push_back(Item(node)->boundsMax[i]);
  return out;
}
std::vector<f32> Corners(const be<f32> (&c)[4][4]) {
  std::vector<f32> out;
  for (u32 i = 0; i < 4; ++i) {
    for (u32 k = 0; k < 4; ++k) out.push_back(c[i][k]);
  }
  return out;
}
std::vector<s32> Colour(const GlyphRecord& r) { return {r.colour[0], r.colour[1], r.colour[2], r.colour[3]}; }

u32 HeapFree() {
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(0, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

class TextLabelRecordTest : public TextLabelTest {
 protected:
  void Anchor(u32 label, f32 x, f32 y) { TextLabel::PlaceLeft(label, Vector(x, y, 0, 1)); }
  u32 PlaceholderText() { return Text("xyz"); }
};

TEST_F(TextLabelRecordTest, GlyphCountAllocatesOnlyOnChangeAndAFailedAllocationLeavesNoRecords) {
  TextLabel::SetGlyphCount(label_, 3);
  const u32 array = Label(label_)->glyphRecords;
  ASSERT_NE(array, 0u);
  const u32 first = guest::Load32(array);
  const u32 freeBefore = HeapFree();
  TextLabel::SetGlyphCount(label_, 3);
  EXPECT_EQ(HeapFree(), freeBefore);
  EXPECT_EQ(Label(label_)->glyphRecords, array);
  EXPECT_EQ(guest::Load32(array), first);
  TextLabel::SetGlyphCount(label_, 0);
  EXPECT_EQ(Label(label_)->glyphRecords, 0u);
  EXPECT_EQ(Label(label_)->glyphCount, 0);

  // Through a record allocator: the array first, then each record; a refusal at any point frees
  // what was made and leaves the count 0.
  const u32 allocator = OperatorNew(4);
  guest::Store32(allocator, TestRecordAllocatorTable.address());
  const u32 label = NewLabel(allocator);
  for (u32 failAt : {0u, 1u, 2u, 4u}) {
    allocatorCalls = 0;
    allocatorFailsAt = failAt;
    allocatorFreed.clear();
    const u32 heapBefore = HeapFree();
    TextLabel::SetGlyphCount(label, 3);
    if (failAt == 0) {
      EXPECT_EQ(allocatorCalls, 4u);
      EXPECT_EQ(Label(label)->glyphCount, 3);
      for (u32 i = 0; i < 3; ++i) {
        const u32 record = guest::Load32(Label(label)->glyphRecords + 4 * i);
        ASSERT_NE(record, 0u);
        EXPECT_EQ(guest::View<GlyphRecord>(record)->code, 0) << "records start empty";
      }
      TextLabel::ReleaseGlyphRecords(label);
      EXPECT_EQ(allocatorFreed.size(), 4u) << "three records, then the array";
    } else {
      EXPECT_EQ(Label(label)->glyphCount, 0) << failAt;
      EXPECT_EQ(Label(label)->glyphRecords, 0u) << failAt;
      EXPECT_EQ(allocatorFreed.size(), failAt - 1) << failAt;
    }
    EXPECT_EQ(HeapFree(), heapBefore) << failAt;
  }
}

TEST_F(TextLabelRecordTest, DirtyFlagsRunTheRebuildAloneOrThePartialUpdatesInOrder) {
  const u32 table = OperatorNew(4 * kLabelSlotCount);
  std::memcpy(guest::HostAddress(table), guest::HostAddress(TextLabelTable.address()), 4 * kLabelSlotCount);
  const std::pair<u32, void (*)(u32)> spies[] = {
      {kLabelSlotApplyPlacement, SpyUpdate1}, {kLabelSlotApplyUpdate2, SpyUpdate2},
      {kLabelSlotApplyUpdate4, SpyUpdate4},   {kLabelSlotApplyColour, SpyUpdate8},
      {kLabelSlotApplyAlpha, SpyUpdate10},    {kLabelSlotRebuild, SpyRebuild}};
  for (const auto& [slot, spy] : spies) guest::Store32(table + 4 * slot, guest::FunctionAddress(spy));
  Node(label_)->classTable = table;
  const struct {
    u32 flags;
    std::vector<u32> order;
  } cases[] = {
      {0, {}},
      {0x20 | 0x08, {0x20}},
      {0x3F, {0x20}},
      {0x1F, {0x02, 0x04, 0x01, 0x08, 0x10}},
      {0x18, {0x08, 0x10}},
      {0x01, {0x01}},
  };
  for (const auto& c : cases) {
    spyOrder.clear();
    Label(label_)->dirtyFlags = c.flags;
    TextLabel::ApplyDirtyFlags(label_);
    EXPECT_EQ(spyOrder, c.order) << c.flags;
  }
  Node(label_)->classTable = TextLabelTable.address();
}

TEST_F(TextLabelRecordTest, RebuildFillsOneRecordPerPrintableCharacter) {
  Anchor(label_, 100, 50);
  const std::vector<f32> bounds = Bounds(label_);
  SetNarrow(label_, "a\x01" "b");
  TextLabel::ApplyDirtyFlags(label_);
  EXPECT_EQ(Bounds(label_), bounds) << "bounds come back after the rebuild";
  EXPECT_EQ(Label(label_)->dirtyFlags, 0u);
  const std::vector<GlyphRecord> r = Records(label_);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].code, 'a');
  EXPECT_EQ(r[1].code, 'b');
  // Half height 7 ('b' is 14 tall): 'a' (6 x 13) hangs from 57 - 6.5, 'b' (7 x 14) from 57 - 7.
  EXPECT_EQ(Corners(r[0].corners), (std::vector<f32>{100, 50.5f, 0, 1, 100, 63.5f, 0, 1, 106, 50.5f, 0, 1, 106, 63.5f, 0, 1}));
  EXPECT_EQ(Corners(r[1].corners), (std::vector<f32>{106, 50, 0, 1, 106, 64, 0, 1, 113, 50, 0, 1, 113, 64, 0, 1}));
  EXPECT_EQ(static_cast<f32>(r[0].textureRect[0]), static_cast<f32>(Glyph('a').uLeft));
  EXPECT_EQ(static_cast<f32>(r[0].textureRect[3]), static_cast<f32>(Glyph('a').vBottom));
  EXPECT_EQ(Colour(r[0]), (std::vector<s32>{10, 20, 30, 40}));
  EXPECT_EQ(r[0].page.id, PageId(0));

  // Capitals are on page 1 and kern: 'V' after 'A' moves 3 left and 'A' advances 8 + 'A' % 3.
  SetNarrow(label_, "AV");
  TextLabel::ApplyDirtyFlags(label_);
  const std::vector<GlyphRecord> k = Records(label_);
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[1].page.id, PageId(1));
  EXPECT_EQ(k[1].corners[0][0] - k[0].corners[0][0], static_cast<f32>(Glyph('A').width) - 3.0f);

  // A wide text is read no further than its length.
  SetWide(label_, u"abcd", 3);
  TextLabel::ApplyDirtyFlags(label_);
  EXPECT_EQ(Records(label_).size(), 3u);
}

TEST_F(TextLabelRecordTest, MissingGlyphsIconsAndLabelsWithoutFontData) {
  Anchor(label_, 0, 0);
  // '~' has no glyph: it takes the replacement 'z'. U+E007 is an icon. U+4E00 has neither its
  // own glyph nor a page, and still takes 'z'.
  SetNarrow(label_, "a~\xEE\x80\x87");
  TextLabel::ApplyDirtyFlags(label_);
  std::vector<GlyphRecord> r = Records(label_);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].code, '~');
  EXPECT_EQ(static_cast<f32>(r[1].textureRect[0]), static_cast<f32>(Glyph('z').uLeft));
  EXPECT_EQ(r[1].corners[2][0] - r[1].corners[0][0], static_cast<f32>(Glyph('z').width));
  EXPECT_EQ(Colour(r[2]), (std::vector<s32>{255, 255, 255, 40}));

  // ApplyColour keeps an icon's own R, G, B; ApplyAlpha sets every A.
  Node(label_)->colour[0] = 1;
  Node(label_)->colour[3] = 7;
  Label(label_)->dirtyFlags = kTextDirtyColour | kTextDirtyAlpha;
  TextLabel::ApplyDirtyFlags(label_);
  r = Records(label_);
  EXPECT_EQ(Colour(r[0]), (std::vector<s32>{1, 20, 30, 7}));
  EXPECT_EQ(Colour(r[2]), (std::vector<s32>{255, 255, 255, 7}));
  EXPECT_EQ(Label(label_)->dirtyFlags, 0u);
  Node(label_)->colour[3] = 99;
  TextLabel::ApplyAlpha(label_);
  for (const GlyphRecord& g : Records(label_)) EXPECT_EQ(g.colour[3], 99);

  // Without a replacement glyph a missing character's record stays empty, and empty records are
  // not drawn.
  guest::View<BitmapFont>(font_)->defaultCode = 0x2222;
  SetNarrow(label_, "a~b");
  TextLabel::ApplyDirtyFlags(label_);
  r = Records(label_);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].code, 0);
  EXPECT_EQ(Corners(r[1].corners), std::vector<f32>(16, 0.0f));

  // No font data: "ab" releases the records; SetFont with data 0 builds none.
  TextLabel::SetFont(label_, fontHandle_, 0);
  SetNarrow(label_, "ab");
  TextLabel::ApplyDirtyFlags(label_);
  EXPECT_EQ(Label(label_)->glyphCount, 0);
  EXPECT_EQ(Label(label_)->glyphRecords, 0u);
  EXPECT_EQ(TextLabel::BuildGlyphQuads(label_, OperatorNew(sizeof(GlyphQuadList))), 0u);
}

TEST_F(TextLabelRecordTest, PageHandlesAreCopiedOnlyForPagesTheFontObjectHolds) {
  Anchor(label_, 0, 0);
  // A font object with only page 0's handle: capitals (page 1) get no handle.
  StaleFont();
  Handle::BindFont(fontHandle_, FontObject({pages_[0]}));
  TextLabel::SetFont(label_, fontHandle_, font_);
  SetNarrow(label_, "aA");
  TextLabel::ApplyDirtyFlags(label_);
  std::vector<GlyphRecord> r = Records(label_);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].page.id, PageId(0));
  EXPECT_EQ(r[1].page.id, 0u);
  EXPECT_EQ(r[1].code, 'A') << "the glyph itself is still laid out";
  // A stale font handle copies none.
  StaleFont();
  Label(label_)->dirtyFlags = kTextDirtyRebuild;
  TextLabel::ApplyDirtyFlags(label_);
  r = Records(label_);
  EXPECT_EQ(r[0].page.id, 0u);
}

TEST_F(TextLabelRecordTest, SmallQueries) {
  struct Case {
    std::string text;
    u32 has;
  };
  SetNarrow(label_, "x");
  for (const Case& c : std::vector<Case>{{"ab", 0}, {"abc", 1}, {"abcd", 1}, {"a\x01" "b", 0}, {"", 0}, {"A\xC3", 0}}) {
    EXPECT_EQ(TextLabel::FontHasGlyphsFor(label_, Text(c.text)), c.has) << c.text;
  }
  const u32 bare = NewLabel();
  EXPECT_EQ(TextLabel::FontHasGlyphsFor(bare, Text("abc")), 0u) << "a label without a text";
  EXPECT_EQ(TextLabel::CountPrintableChars(label_, Text("a\x01 \x7F\xC3\xA9z")), 4u);

  TextLabel::SetFixedPitch(label_, 5);
  EXPECT_EQ(Label(label_)->fixedPitch, 5);
  Display(1);
  TextLabel::SetFixedPitch(label_, 5);
  EXPECT_EQ(Label(label_)->fixedPitch, 10);

  for (const auto& [code, icon] : std::vector<std::pair<s32, u32>>{
           {0xDFFF, 0}, {0xE000, 1}, {0x7FFFFFFF, 1}, {-1, 0}, {std::numeric_limits<s32>::min(), 0}}) {
    EXPECT_EQ(IsIconCharacter(label_, code), icon) << code;
  }
  const u32 pair = OperatorNew(8);
  guest::Store32(pair, 5);
  guest::Store32(pair + 4, 6);
  EXPECT_EQ(WriteZeroPair(label_, pair), 1u);
  EXPECT_EQ(guest::Load64(pair), 0u);
}

// --- measurement ---

class TextLabelMeasureTest : public TextLabelTest {
 protected:
  struct Measured {
    f32 width, height;
    s32 m[4];
    s32 spacing;
  };
  Measured Measure(u32 label) {
    guest::StackFrame frame;
    const u32 w = frame.Alloc(4), h = frame.Alloc(4), m = frame.Alloc(16), s = frame.Alloc(4);
    TextLabel::Measure(label, w, h, m, s);
    Measured out{guest::LoadF32(w), guest::LoadF32(h), {}, static_cast<s32>(guest::Load32(s))};
    for (u32 i = 0; i < 4; ++i) out.m[i] = static_cast<s32>(guest::Load32(m + 4 * i));
    return out;
  }
};

TEST_F(TextLabelMeasureTest, WidthsHeightsPitchAndSpacing) {
  EXPECT_EQ(Measure(label_).width, 0.0f) << "no text";
  EXPECT_EQ(Measure(label_).height, 0.0f);
  SetNarrow(label_, "ab");
  Measured m = Measure(label_);
  EXPECT_EQ(m.width, 13.0f);
  EXPECT_EQ(m.height, 14.0f);

  SetNarrow(label_, "abcde");
  Label(label_)->fixedPitch = 10;
  m = Measure(label_);
  EXPECT_EQ(m.m[0], 50);
  EXPECT_EQ(m.m[1], 0);
  EXPECT_EQ(m.m[2], 0);
  EXPECT_EQ(m.width, 50.0f);
  Label(label_)->fixedPitch = 0;

  SetWide(label_, u"abcd");
  Label(label_)->spacing = 2;
  const f32 plain = Measure(label_).width;
  m = Measure(label_);
  EXPECT_EQ(m.spacing, 6);
  // Half mode: spacing doubled, scales halved.
  Node(label_)->scale[0] = 2.0f;
  Label(label_)->baseScale[1] = 2.0f;
  const u32 display = Display(1);
  m = Measure(label_);
  EXPECT_EQ(m.spacing, 12);
  EXPECT_EQ(m.width, (plain + 6.0f) - 12.0f);  // scale 2 x 0.5 over m0 + m1 - 12
  EXPECT_EQ(m.height, static_cast<f32>(m.m[3]));
  guest::View<ScreenTransform>(display)->halvingFlag = 0;
}

TEST_F(TextLabelMeasureTest, TheCacheKeepsShortTextsUntilInvalidated) {
  FontGlyph* a = guest::View<FontGlyph>(BitmapFont::FindGlyph(font_, 'a'));
  const u16 width = a->width;
  struct Case {
    size_t bytes;
    bool cached;
  };
  for (const Case& c : std::vector<Case>{{64, true}, {65, false}, {3, true}}) {
    a->width = width;
    SetNarrow(label_, std::string(c.bytes, 'a'));
    const f32 before = Measure(label_).width;
    a->width = static_cast<u16>(width + 1);
    EXPECT_EQ(Measure(label_).width == before, c.cached) << c.bytes;
    TextMeasureCache::Invalidate(label_ + offsetof(TextLabel, measureCache));
    EXPECT_EQ(Measure(label_).width, before + static_cast<f32>(c.bytes)) << c.bytes;
  }
  a->width = width;

  // One entry, either kind: a wide entry never answers a narrow text and the other way round.
  const u32 cache = label_ + offsetof(TextLabel, measureCache);
  const u32 result = OperatorNew(16);
  std::memset(guest::HostAddress(result), 7, 16);
  const u32 out = OperatorNew(16);
  EXPECT_EQ(TextMeasureCache::StoreWide(cache, WideText(u"ab"), result), 1u);
  EXPECT_EQ(TextMeasureCache::LookUpNarrow(cache, Text("ab"), out), 0u);
  EXPECT_EQ(TextMeasureCache::LookUpWide(cache, WideText(u"ab"), out), 1u);
  EXPECT_EQ(TextMeasureCache::LookUpWide(cache, WideText(u"abc"), out), 0u);
  EXPECT_EQ(TextMeasureCache::StoreNarrow(cache, Text("ab"), result), 1u);
  EXPECT_EQ(TextMeasureCache::LookUpWide(cache, WideText(u"ab"), out), 0u);
  EXPECT_EQ(TextMeasureCache::LookUpNarrow(cache, Text("ab"), out), 1u);
  EXPECT_EQ(TextMeasureCache::StoreNarrow(cache, Text(std::string(65, 'q')), result), 0u);
  EXPECT_EQ(TextMeasureCache::StoreWide(cache, WideText(std::u16string(65, u'q')), result), 0u);
  EXPECT_EQ(TextMeasureCache::LookUpNarrow(cache, Text(""), out), 0u) << "an empty entry never matches";
}

TEST_F(TextLabelMeasureTest, FittingAndIntegerSizes) {
  SetNarrow(label_, "abcdefghij");
  const f32 width = Measure(label_).width;
  TextLabel::FitToWidth(label_, width);
  EXPECT_EQ(Node(label_)->scale[0], 1.0f) << "at the maximum";
  TextLabel::FitToWidth(label_, width / 2);
  EXPECT_EQ(Node(label_)->scale[0], 0.5f);
  EXPECT_EQ(Node(label_)->scale[1], 1.0f);
  EXPECT_EQ(Measure(label_).width, width / 2);

  EXPECT_EQ(TextLabel::GetTextWidth(label_), static_cast<s32>(width / 2));
  EXPECT_EQ(TextLabel::GetTextHeight(label_), 14);
  Node(label_)->scale[0] = std::numeric_limits<f32>::quiet_NaN();
  EXPECT_EQ(static_cast<u32>(TextLabel::GetTextWidth(label_)), 0x80000000u);
  Node(label_)->scale[0] = 3e9f / width;
  EXPECT_EQ(static_cast<u32>(TextLabel::GetTextWidth(label_)), 0x7FFFFFFFu);
}

// --- placement and layout ---

class TextLabelLayoutTest : public TextLabelTest {
 protected:
  u32 GlyphOf(u16 width, u16 height) {
    const u32 glyph = OperatorNew(sizeof(FontGlyph));
    std::memset(guest::HostAddress(glyph), 0, sizeof(FontGlyph));
    guest::View<FontGlyph>(glyph)->width = width;
    guest::View<FontGlyph>(glyph)->height = height;
    return glyph;
  }
  GlyphLayoutState* Begin(u32 state, u32 noAdjust = 0) {
    TextLabel::BeginGlyphLayout(label_, state, 100, 40, noAdjust, 0.5f);
    return guest::View<GlyphLayoutState>(state);
  }
};

TEST_F(TextLabelLayoutTest, PlacementsDeriveTheBoundsFromTheHalfExtents) {
  // 0 x 0: an empty rectangle at the anchor.
  TextLabel::PlaceCentred(label_, Vector(10, 20, 3, 1));
  EXPECT_EQ(Bounds(label_), (std::vector<f32>{10, 20, 3, 1, 10, 20, 3, 1}));
  EXPECT_EQ(Node(label_)->layer, 3);
  EXPECT_EQ(Item(label_)->anchorMode, 0u);
  EXPECT_EQ(Label(label_)->dirtyFlags, kTextDirtyPlacement);

  SetNarrow(label_, "ab");  // 13 x 14
  Label(label_)->dirtyFlags = 0;
  guest::CallVirtual<void>(label_, kNodeSlotPlaceCentred, Vector(100, 50, 0, 1));
  EXPECT_EQ(Bounds(label_), (std::vector<f32>{93.5f, 43, 0, 1, 106.5f, 57, 0, 1}));
  guest::CallVirtual<void>(label_, kNodeSlotPlaceTopLeft, Vector(100, 50, 2, 1));
  EXPECT_EQ(Bounds(label_), (std::vector<f32>{100, 50, 2, 1, 113, 64, 2, 1}));
  EXPECT_EQ(Item(label_)->anchorMode, 1u);
  guest::CallVirtual<void>(label_, kNodeSlotPlaceTopRight, Vector(100, 50, 4, 1));
  EXPECT_EQ(Bounds(label_), (std::vector<f32>{87, 50, 4, 1, 100, 64, 4, 1}));
  EXPECT_EQ(Item(label_)->anchorMode, 2u);
  EXPECT_EQ(Node(label_)->position[0], 100.0f);
  EXPECT_EQ(Node(label_)->layer, 4);
  EXPECT_EQ(Label(label_)->dirtyFlags, kTextDirtyPlacement);

  // The placement flag rebuilds the records at the new place.
  TextLabel::ApplyDirtyFlags(label_);
  ASSERT_EQ(Records(label_).size(), 2u);
  EXPECT_EQ(Records(label_)[0].corners[0][0], 87.0f);
}

TEST_F(TextLabelLayoutTest, ForwardersCallTheThreeFloatAndTheRotatedDrawSlots) {
  Node(label_)->classTable = RecordingLabelTable.address();
  slotCalls.clear();
  TextLabel::CallWithVectorComponents(label_, 1.5f, -2, 0.25f);
  TextLabel::CallWithDefaults(label_);
  EXPECT_EQ(slotCalls, (std::vector<std::string>{"floats 1.5 -2 0.25", "integers 1 0 -1"}));

  // Only the item label draws turned; a plain label traps there.
  const auto slot = [](const guest::ClassTable& table, u32 index) {
    return guest::FunctionRegistry::Global().NameOf(guest::Load32(table.address() + 4 * index));
  };
  EXPECT_EQ(slot(TextItemLabelTable, kNodeSlotDrawRotated), "TextItemLabel::DrawRotated");
  EXPECT_EQ(slot(TextLabelTable, kNodeSlotDrawRotated), "TextLabelTable slot 13 (missing)");
  EXPECT_EQ(slot(TextLabelTable, kNodeSlotSetPositionXYZ), "SetPositionXYZ");
}

TEST_F(TextLabelLayoutTest, GlyphLayoutKerningPitchAndTheDisplayRecord) {
  const u32 state = OperatorNew(sizeof(GlyphLayoutState));
  struct Case {
    const char* name;
    s32 pitch;
    s32 kerning;
    u16 width;
    f32 left, right, pen;
  };
  // Pen 100, scale 1, glyph height 10 on baseline 40.5.
  const std::vector<Case> cases = {
      {"kerning 3", 0, 3, 20, 97, 117, 117},
      {"pitch 12, wide glyph", 12, 3, 20, 100, 112, 112},
      {"pitch 12, narrow glyph", 12, 0, 6, 103, 109, 112},
  };
  for (const Case& c : cases) {
    Label(label_)->fixedPitch = c.pitch;
    GlyphLayoutState* s = Begin(state);
    TextLabel::LayoutGlyph(label_, state, c.kerning, GlyphOf(c.width, 10));
    EXPECT_EQ(Bounds(label_)[0], c.left) << c.name;
    EXPECT_EQ(Bounds(label_)[4], c.right) << c.name;
    EXPECT_EQ(Bounds(label_)[1], 35.5f) << c.name;
    EXPECT_EQ(Bounds(label_)[5], 45.5f) << c.name;
    EXPECT_EQ(static_cast<f32>(s->pen), c.pen) << c.name;
  }
  // Spacing accumulates before each following glyph.
  Label(label_)->fixedPitch = 0;
  Label(label_)->spacing = 2;
  Begin(state);
  TextLabel::LayoutGlyph(label_, state, 0, GlyphOf(5, 10));
  TextLabel::LayoutGlyph(label_, state, 0, GlyphOf(5, 10));
  EXPECT_EQ(Bounds(label_)[0], 103.0f);
  Label(label_)->spacing = 0;

  // Display offset (5, 1) and scale (2, 3): offsets first, then scales; ignored with no-adjust.
  Display(0, 1, 1, 5, 1, 2, 3);
  for (u32 noAdjust : {0u, 1u}) {
    GlyphLayoutState* s = Begin(state, noAdjust);
    EXPECT_EQ(s->adjust, noAdjust == 0 ? 1u : 0u);
    TextLabel::LayoutGlyph(label_, state, 0, GlyphOf(20, 10));
    if (noAdjust == 0) {
      EXPECT_EQ(Bounds(label_)[0], 210.0f);
      EXPECT_EQ(Bounds(label_)[4], 250.0f);
      EXPECT_EQ(Bounds(label_)[1], 109.5f);
    } else {
      EXPECT_EQ(Bounds(label_)[0], 100.0f);
      EXPECT_EQ(Bounds(label_)[1], 35.5f);
    }
  }
}

// --- quads and drawing ---

class TextLabelDrawTest : public TextLabelTest {
 protected:
  std::vector<RecordedCommand> Of(u32 id) const {
    std::vector<RecordedCommand> out;
    for (const auto& c : Commands()) {
      if (c.id == id) out.push_back(c);
    }
    return out;
  }
  // x, y of vertex k (top-left, top-right, bottom-right, bottom-left) of a command 18.
  static std::vector<f32> XY(const RecordedCommand& c, u32 k) {
    const u32 stride = c.W(2) / 4;
    return {c.F(4 + stride * k), c.F(5 + stride * k)};
  }
  // The colour constant (command 19 to register 1) of a filtered quad, back in 0..255.
  static std::vector<f32> ColourOf(const RecordedCommand& nineteen) {
    std::vector<f32> out;
    for (u32 i = 0; i < 4; ++i) out.push_back(std::round(nineteen.F(4 + i) * 255.0f));
    return out;
  }
  std::vector<RecordedCommand> Colours() const {
    std::vector<RecordedCommand> out;
    for (const auto& c : Of(19)) {
      if (c.W(0) == 1) out.push_back(c);
    }
    return out;
  }
  static GlyphQuad Quad(u32 list, u32 i) {
    return *guest::View<GlyphQuad>(guest::View<GlyphQuadList>(list)->quads + i * sizeof(GlyphQuad));
  }
};

TEST_F(TextLabelDrawTest, GlyphQuadListsAreSizedFilledAndReleased) {
  TextLabel::PlaceLeft(label_, Vector(100, 50, 0, 1));
  SetNarrow(label_, "a~\x01" "b");
  const std::vector<f32> bounds = Bounds(label_);
  const u32 heapBefore = HeapFree();
  const u32 list = OperatorNew(sizeof(GlyphQuadList));
  guest::Store64(list, 0);
  ASSERT_EQ(TextLabel::BuildGlyphQuads(label_, list), 1u);
  EXPECT_EQ(Bounds(label_), bounds);
  ASSERT_EQ(guest::View<GlyphQuadList>(list)->count, 3);
  EXPECT_GE(GetHeapBlockSize(guest::View<GlyphQuadList>(list)->quads), 4 * sizeof(GlyphQuad)) << "count + 1 quads";
  const GlyphQuad a = Quad(list, 0), star = Quad(list, 1), b = Quad(list, 2);
  // Pen from the left bound, baseline from the top bound.
  EXPECT_EQ(Corners(a.corners), (std::vector<f32>{100, 43.5f, 0, 1, 100, 56.5f, 0, 1, 106, 43.5f, 0, 1, 106, 56.5f, 0, 1}));
  EXPECT_EQ(static_cast<f32>(star.textureRect[0]), static_cast<f32>(Glyph('*').uLeft)) << "'~' drawn as '*'";
  EXPECT_EQ(star.corners[0][0], 106.0f);
  EXPECT_EQ(b.corners[0][0], 113.0f);
  EXPECT_EQ(a.page.id, PageId(0));
  EXPECT_EQ(Quad(list, 3).page.id, 0u) << "the spare quad's handle is cleared";

  // A list that has an array takes no more quads than its count.
  const u32 small = OperatorNew(sizeof(GlyphQuadList));
  const u32 array = OperatorNewArray(2 * sizeof(GlyphQuad));
  std::memset(guest::HostAddress(array), 0xAB, 2 * sizeof(GlyphQuad));
  guest::View<GlyphQuadList>(small)->count = 1;
  guest::View<GlyphQuadList>(small)->quads = array;
  ASSERT_EQ(TextLabel::BuildGlyphQuads(label_, small), 1u);
  EXPECT_EQ(Quad(small, 0).corners[0][0], 100.0f);
  EXPECT_EQ(guest::Load32(array + sizeof(GlyphQuad)), 0xABABABABu);

  EXPECT_EQ(TextLabel::ReleaseGlyphQuads(label_, list), 1u);
  EXPECT_EQ(guest::View<GlyphQuadList>(list)->count, 0);
  EXPECT_EQ(guest::View<GlyphQuadList>(list)->quads, 0u);
  OperatorDelete(list);
  OperatorDelete(small);
  OperatorDelete(array);
  EXPECT_EQ(HeapFree(), heapBefore);
}

TEST_F(TextLabelDrawTest, SingleGlyphQuadsBindTheirPageSnapAndShift) {
  Item(label_)->boundsMin[0] = -0.4f;
  Item(label_)->boundsMin[1] = 0.6f;
  Item(label_)->boundsMax[0] = -0.6f;
  Item(label_)->boundsMax[1] = 2.5f;
  const u32 rect = Vector(0.25f, 0.5f, 0.75f, 1.0f);
  Clear();
  guest::CallVirtual<void>(label_, kLabelSlotDrawGlyphQuad, u32{'A'}, rect, u32{0}, u32{0}, u32{0});
  EXPECT_EQ(Label(label_)->pageTexture.id, PageId(1));
  ASSERT_EQ(Of(34).size(), 1u);
  EXPECT_EQ(Of(34)[0].W(0), PageId(1));
  ASSERT_EQ(Of(18).size(), 1u);
  EXPECT_EQ(XY(Of(18)[0], 0), (std::vector<f32>{0, 1}));   // (-0.4, 0.6)
  EXPECT_EQ(XY(Of(18)[0], 2), (std::vector<f32>{-1, 3}));  // (-0.6, 2.5)
  EXPECT_EQ(ColourOf(Colours()[0]), (std::vector<f32>{10, 20, 30, 40}));
  EXPECT_EQ(Node(label_)->textureRect[0], 0.25f);

  // An anchor size (4, 3) shifts by the alignment.
  const u32 anchor = Vector(4, 3, 0, 0);
  Item(label_)->boundsMin[0] = 10;
  Item(label_)->boundsMin[1] = 10;
  Item(label_)->boundsMax[0] = 20;
  Item(label_)->boundsMax[1] = 20;
  for (const auto& [mode, shifted] : std::vector<std::pair<u32, std::vector<f32>>>{
           {0, {6, 7}}, {1, {10, 10}}, {2, {2, 10}}}) {
    Item(label_)->anchorMode = mode;
    Clear();
    TextLabel::DrawGlyphQuad(label_, 'a', rect, anchor, 0, 0);
    EXPECT_EQ(XY(Of(18)[0], 0), shifted) << mode;
  }

  // Icons are white with the label's alpha, unless tinted.
  for (u32 tint : {0u, 1u}) {
    Label(label_)->iconTint = tint;
    Clear();
    TextLabel::DrawGlyphQuad(label_, 0xE007, rect, 0, 0, 0);
    EXPECT_EQ(ColourOf(Colours()[0]), tint == 0 ? (std::vector<f32>{255, 255, 255, 40})
                                                 : (std::vector<f32>{10, 20, 30, 40}));
  }

  // A stale font handle keeps the page bound last: page 0 of 'a', even for a capital.
  TextLabel::DrawGlyphQuad(label_, 'a', rect, 0, 0, 0);
  StaleFont();
  TextLabel::SetFont(label_, fontHandle_, font_);
  Clear();
  TextLabel::DrawGlyphQuad(label_, 'A', rect, 0, 0, 0);
  EXPECT_EQ(Of(34)[0].W(0), PageId(0));
}

TEST_F(TextLabelDrawTest, ALabelDrawsEachFilledRecordWithItsPageTexture) {
  Node(label_)->colour[3] = 255;
  guest::CallVirtual<void>(label_, kNodeSlotPlaceTopLeft, Vector(10, 20, 0, 1));
  SetNarrow(label_, "aB");
  Clear();
  guest::CallVirtual<void>(label_, kNodeSlotDraw);
  const auto binds = Of(34);
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[0].W(0), PageId(0));
  EXPECT_EQ(binds[1].W(0), PageId(1));
  const auto colours = Colours();
  ASSERT_EQ(colours.size(), 2u);
  for (const auto& c : colours) EXPECT_EQ(ColourOf(c), (std::vector<f32>{10, 20, 30, 255}));
  const auto draws = Of(18);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(XY(draws[0], 0)[0], 10.0f);
  EXPECT_EQ(XY(draws[1], 0)[0], 10.0f + static_cast<f32>(Glyph('a').width));

  // Replayed, the device draws both quads.
  Replay();
  size_t drawn = 0;
  for (const auto& frame : Frames()) drawn += frame.Named("DrawVertices").size();
  EXPECT_EQ(drawn, 2u);

  // A record left empty (no glyph, no replacement) is not drawn.
  guest::View<BitmapFont>(font_)->defaultCode = 0x2222;
  SetNarrow(label_, "a~B");
  Clear();
  guest::CallVirtual<void>(label_, kNodeSlotDraw);
  EXPECT_EQ(Records(label_).size(), 3u);
  EXPECT_EQ(Of(18).size(), 2u);

  // Without font data nothing is built or drawn.
  TextLabel::SetFont(label_, fontHandle_, 0);
  Label(label_)->dirtyFlags = kTextDirtyRebuild;
  Clear();
  guest::CallVirtual<void>(label_, kNodeSlotDraw);
  EXPECT_TRUE(Of(18).empty());
}

TEST_F(TextLabelDrawTest, RecordListsBindSetAndDrawEachRecordInOrder) {
  const u32 item = RenderObjectC::Construct(OperatorNew(sizeof(RenderObjectC)));
  Node(item)->colour[3] = 255;
  const u32 list = OperatorNew(sizeof(DrawRecords));
  guest::Store64(list, 0);
  Clear();
  EXPECT_EQ(DrawRecordList(item, list), 0u);
  EXPECT_TRUE(Commands().empty());

  const u32 records = OperatorNewArray(2 * sizeof(DrawRecord));
  for (u32 i = 0; i < 2; ++i) {
    DrawRecord* r = guest::View<DrawRecord>(records + i * sizeof(DrawRecord));
    const f32 x = 10.0f * static_cast<f32>(i + 1);
    const f32 corners[4][2] = {{x, 0}, {x, 5}, {x + 5, 0}, {x + 5, 5}};
    for (u32 k = 0; k < 4; ++k) {
      r->corners[k][0] = corners[k][0];
      r->corners[k][1] = corners[k][1];
      r->corners[k][2] = 0.0f;
      r->corners[k][3] = 1.0f;
    }
    for (u32 k = 0; k < 4; ++k) r->textureRect[k] = 0.1f * static_cast<f32>(i + 1) + static_cast<f32>(k);
    std::memcpy(&r->page, guest::HostAddress(pages_[i]), sizeof(Handle));
  }
  guest::View<DrawRecords>(list)->count = 2;
  guest::View<DrawRecords>(list)->quads = records;
  Clear();
  EXPECT_EQ(DrawRecordList(item, list), 1u);
  const auto binds = Of(34);
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[0].W(0), PageId(0));
  EXPECT_EQ(binds[1].W(0), PageId(1));
  const auto draws = Of(18);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(XY(draws[0], 0)[0], 10.0f);
  EXPECT_EQ(XY(draws[1], 0)[0], 20.0f);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(Node(item)->textureRect[k], 0.2f + static_cast<f32>(k)) << k;
}

}  // namespace
}  // namespace game
