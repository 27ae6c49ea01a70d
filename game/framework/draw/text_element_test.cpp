#include "game/framework/draw/text_element.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/heap_creation.h"
#include "game/framework/data/font_set.h"
#include "game/framework/draw/element_draw_test_support.h"
#include "game/framework/draw/element_values.h"
#include "game/render/text_item_label.h"
#include "runtime/cpu/call.h"
#include "tools/system_data_images.h"

namespace game {
namespace {

using draw_testing::ElementDrawTest;
using sample_data::FontGlyphSpec;

// The letters of the test font: each glyph sits at x = 8 × its index on a 256-wide page, so a
// drawn quad's left texture coordinate tells which letter it shows.
constexpr char kLetters[] = "ABCDabcd0123456789W";
constexpr s16 kGlyphWidth = 8;

class TextElementTest : public ElementDrawTest {
 protected:
  void SetUp() override {
    ElementDrawTest::SetUp();
    CreateSecondRenderTable(OperatorNew(sizeof(HandleTable)), 0, kSecondRenderTableCount, 0);
  }

  // A set of one font whose glyphs are `height` high; `wide` makes W 100 wide.
  u32 MakeFontSet(s16 height, s16 wideWidth = kGlyphWidth) {
    std::string letters = kLetters;
    std::vector<std::pair<u16, s16>> codes;
    for (size_t i = 0; i < letters.size(); ++i) codes.push_back({static_cast<u16>(letters[i]), static_cast<s16>(i)});
    std::sort(codes.begin(), codes.end());
    std::vector<FontGlyphSpec> glyphs;
    for (const auto& [code, index] : codes) {
      glyphs.push_back({code, static_cast<s16>(index * 8), 0, code == 'W' ? wideWidth : kGlyphWidth, height});
    }
    return ElementDrawTest::MakeFontSet(glyphs);
  }
  static u32 LabelOf(u32 set) { return guest::View<Font>(FontSet::FontAt(set, 0))->textObject; }

  // A table of one text slot (type kind 1) bound to the set through binding 2, value 7.
  u32 MakeTextTable(u32 set, const char* text) {
    const u32 table = MakeTable({{1, kSlotKindText}}, {1});
    SlotRecord* r = Rec(table, 0);
    Place(r, 0, 100.0f, 50.0f, 0.0f, 0.0f);
    r->entryIndex = 2;
    r->typeRecord = Tab(table)->base.typeRecords;
    r->alphaOverride = -1.0f;
    for (auto& t : r->tint) t = 1.0f;
    for (auto& s : r->scaleFactor) s = 1.0f;
    Tab(table)->sourceObjects[2] = set;
    Tab(table)->sourceEntries[2] = 0;
    Tab(table)->sourceValues[2] = 7;
    for (u32 i = 0; i < 4; ++i) {
      Tab(table)->drawScale[i] = 1.0f;
      Tab(table)->drawTint[i] = 1.0f;
    }
    SetText(table, text);
    return table;
  }
  u32 SetText(u32 table, const char* text) {
    if (text == nullptr) {
      Rec(table, 0)->text = 0;
      return 0;
    }
    const u32 copy = OperatorNewArray(static_cast<u32>(std::strlen(text)) + 1);
    std::memcpy(guest::HostAddress(copy), text, std::strlen(text) + 1);
    Rec(table, 0)->text = copy;
    return copy;
  }

  struct Line {
    std::string letters;
    f32 top;
  };
  // The drawn glyphs grouped into lines by their top edge.
  std::vector<Line> DrawnLines() {
    const std::vector<draw_testing::Quad> quads = ReplayQuads();
    std::vector<Line> lines;
    const auto events = Events("DrawVertices");
    for (size_t i = 0; i < events.size() && i < quads.size(); ++i) {
      const std::string text = events[i].Detail("vertex 0");
      f32 u = 0;
      const auto open = text.find("texcoord0=(");
      if (open != std::string::npos) std::sscanf(text.c_str() + open + 11, "%f", &u);
      const size_t index = static_cast<size_t>(std::lround(u * 256.0f / 8.0f));
      const char letter = index < std::strlen(kLetters) ? kLetters[index] : '?';
      f32 top = quads[i][0].second;
      for (const auto& corner : quads[i]) top = std::min(top, corner.second);
      if (lines.empty() || std::fabs(lines.back().top - top) > 0.5f) lines.push_back({"", top});
      lines.back().letters += letter;
    }
    return lines;
  }
  static std::string Letters(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& l : lines) out += (out.empty() ? "" : "|") + l.letters;
    return out;
  }
  static u32 FreeBytes(u32 heap) {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    GetHeapStatistics(heap, statistics);
    return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
  }
};

TEST_F(TextElementTest, LayoutsSplitAndChangeTheCaseOfLines) {
  const u32 set = MakeFontSet(10);
  const struct {
    const char* text;
    u8 layout;
    u8 caseStyle;
    u32 nodeFlags;
    const char* drawn;
  } cases[] = {
      {"AB\nCD", 4, 0, 0, "AB|CD"},  {"AB\nCD", 8, 0, 0, "ABCD"},  {"AB\nCD", 12, 0, 0, "AB"},
      {"AB\nCD", 1, 0, 16, "ABCD"},  {"Abc", 0, 0, 0, "ABC"},      {"Abc", 1, 0, 0, "Abc"},
      {"Abc", 0, 2, 0, "abc"},       {"abc", 3, 0, 0, "Abc"},      {"ABC", 6, 0, 0, "abc"},
      {"abc", 4, 7, 0, "abc"},       {"", 4, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " layout " + std::to_string(c.layout));
    const u32 table = MakeTextTable(set, c.text);
    Rec(table, 0)->textLayout = c.layout;
    Rec(table, 0)->textStyle[0] = c.caseStyle;
    Rec(table, 0)->nodeFlags = c.nodeFlags;
    Clear();
    DrawTextElement(table, RecAddress(table, 0));
    const std::vector<Line> lines = DrawnLines();
    EXPECT_EQ(Letters(lines), c.drawn);
    if (lines.size() == 2) {
      EXPECT_FLOAT_EQ(lines[1].top - lines[0].top, 10.0f) << "one line step lower";
    }
    EXPECT_EQ(guest::View<TextLabel>(LabelOf(set))->spare, c.layout < 4 ? 1u : 0u) << "the layout flag";
  }
}

TEST_F(TextElementTest, NumbersReplaceTheText) {
  const u32 set = MakeFontSet(10);
  const u32 table = MakeTextTable(set, "AB");
  Rec(table, 0)->numberMode = 1;
  Rec(table, 0)->numberValue = 42;
  Clear();
  DrawTextElement(table, RecAddress(table, 0));
  EXPECT_EQ(Letters(DrawnLines()), "42");
  // Afterwards the label keeps no pointer into the stack or a freed line.
  const TextLabel* label = guest::View<TextLabel>(LabelOf(set));
  EXPECT_EQ(label->narrowText, SlotEmptyText.address());
}

TEST_F(TextElementTest, CentredLinesStartHigherByTheirSteps) {
  const u32 set = MakeFontSet(10);
  const f32 a = *ElementAnchorFactor;
  auto lastLineTop = [&](const char* text) {
    const u32 table = MakeTextTable(set, text);
    Rec(table, 0)->placementMode = 4;
    Rec(table, 0)->textLayout = 4;
    Rec(table, 0)->textStyle[1] = 20;
    Clear();
    DrawTextElement(table, RecAddress(table, 0));
    const std::vector<Line> lines = DrawnLines();
    return lines.empty() ? 0.0f : lines.back().top - 20.0f * static_cast<f32>(lines.size() - 1);
  };
  EXPECT_NEAR(lastLineTop("A\nB\nC") - lastLineTop("A"), -40.0f * a, 1e-3f);
}

TEST_F(TextElementTest, HeightFitsAndStyleValue) {
  const u32 set = MakeFontSet(15);
  const u32 label = LabelOf(set);
  const u32 table = MakeTextTable(set, "AB");
  Rec(table, 0)->height = 30.0f;
  DrawTextElement(table, RecAddress(table, 0));
  EXPECT_FLOAT_EQ(guest::View<RenderStateBase>(label)->scale[1], 2.0f);
  EXPECT_EQ(guest::View<TextLabel>(label)->spacing, 7) << "the binding's value";
  Rec(table, 0)->textStyle[2] = 3;
  DrawTextElement(table, RecAddress(table, 0));
  EXPECT_EQ(guest::View<TextLabel>(label)->spacing, 0);
  EXPECT_EQ(guest::View<TextLabel>(label)->fixedPitch, 0) << "reset after the lines";
}

TEST_F(TextElementTest, LongLinesComeFromTheTemporaryHeapAndAreGivenBack) {
  const u32 set = MakeFontSet(10);
  const u32 table = MakeTextTable(set, "AB");
  const u32 lineBuffer = table + offsetof(SlotTable, lineBuffer);
  // The label rebuilds its glyph records while the temporary heap is current: the heap is compared
  // each time after the same short text, so that the label holds the same records.
  DrawTextElement(table, RecAddress(table, 0));
  EXPECT_STREQ(reinterpret_cast<const char*>(guest::HostAddress(lineBuffer)), "AB") << "a short line: the buffer";
  const u32 temporaryFree = FreeBytes(GetLastHeapIndex());
  const u32 shortText = Rec(table, 0)->text;
  const struct {
    const char* what;
    std::string text;
    size_t lines;
  } cases[] = {
      {"a 500-byte line", std::string(500, 'A'), 1},
      {"a character cut short by the zero", "AB\xE3", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetText(table, c.text.c_str());
    Clear();
    DrawTextElement(table, RecAddress(table, 0));
    EXPECT_EQ(DrawnLines().size(), c.lines);
    if (c.text.size() >= kSlotLineBufferSize) {
      EXPECT_EQ(guest::Load8(lineBuffer), 0) << "a long line: a block";
    }
    Rec(table, 0)->text = shortText;
    DrawTextElement(table, RecAddress(table, 0));
    EXPECT_EQ(FreeBytes(GetLastHeapIndex()), temporaryFree);
  }
}

TEST_F(TextElementTest, MissingBindingsDrawNothing) {
  const u32 set = MakeFontSet(10);
  for (u32 binding : {3u, 8u, 0xFFFFFFFFu}) {
    const u32 table = MakeTextTable(set, "AB");
    Rec(table, 0)->entryIndex = binding;
    Clear();
    DrawTextElement(table, RecAddress(table, 0));
    EXPECT_TRUE(DrawnLines().empty()) << binding;
  }
}

TEST_F(TextElementTest, FittingNarrowsWidthAndFitsHeight) {
  // W is 100 wide: "WWW" measures 300.
  const u32 set = MakeFontSet(40, 100);
  const u32 label = LabelOf(set);
  const u32 table = MakeTextTable(set, "WWW");
  // No extra advance between the letters: the text measures exactly 300.
  Tab(table)->sourceValues[2] = 0;
  auto scale = [&](u32 i) { return static_cast<f32>(guest::View<RenderStateBase>(label)->scale[i]); };
  Rec(table, 0)->width = 150.0f;
  EXPECT_FLOAT_EQ(FitSlotText(table, RecAddress(table, 0)), 150.0f);
  EXPECT_FLOAT_EQ(scale(0), 0.5f);
  Rec(table, 0)->width = 400.0f;
  EXPECT_FLOAT_EQ(FitSlotText(table, RecAddress(table, 0)), 300.0f);
  EXPECT_FLOAT_EQ(scale(0), 1.0f);
  Rec(table, 0)->width = 0.0f;
  Rec(table, 0)->height = 20.0f;
  FitSlotText(table, RecAddress(table, 0));
  EXPECT_FLOAT_EQ(scale(1), 0.5f);
  const u32 small = MakeFontSet(10);
  const u32 smallTable = MakeTextTable(small, "WWW");
  Rec(smallTable, 0)->height = 20.0f;
  FitSlotText(smallTable, RecAddress(smallTable, 0));
  EXPECT_FLOAT_EQ(guest::View<RenderStateBase>(LabelOf(small))->scale[1], 2.0f);
}

TEST_F(TextElementTest, OnlyTextSlotsWithALabelAndATextAreFitted) {
  const u32 set = MakeFontSet(10);
  const u32 label = LabelOf(set);
  const u32 table = MakeTextTable(set, "AB");
  guest::View<SlotTypeRecord>(Rec(table, 0)->typeRecord)->kind = kSlotKindQuad;
  const u32 other = OperatorNewArray(4);
  std::memcpy(guest::HostAddress(other), "CD", 3);
  EXPECT_EQ(FitSlotText(table, RecAddress(table, 0)), 0.0f);
  EXPECT_EQ(MeasureTextInSlot(table, RecAddress(table, 0), other), 1.0f);
  EXPECT_EQ(guest::View<TextLabel>(label)->narrowText, 0u) << "the label is not touched";
  guest::View<SlotTypeRecord>(Rec(table, 0)->typeRecord)->kind = kSlotKindText;
  SetText(table, nullptr);
  EXPECT_EQ(FitSlotText(table, RecAddress(table, 0)), 0.0f);
  SetText(table, "AB");
  // A measure at the fitted scale: CD is as wide as AB.
  EXPECT_FLOAT_EQ(MeasureTextInSlot(table, RecAddress(table, 0), other), FitSlotText(table, RecAddress(table, 0)));
  EXPECT_EQ(guest::View<TextLabel>(label)->spacing, 7);
}

TEST_F(TextElementTest, TextItemLabelsDrawOneOrAllItemsOfAList) {
  const u32 set = MakeFontSet(10);
  const u32 label = LabelOf(set);
  // The label's own two glyph records of "AB" (with their page textures), coloured 10 and 20.
  const u32 table = MakeTextTable(set, "AB");
  DrawTextElement(table, RecAddress(table, 0));
  ASSERT_EQ(guest::View<TextLabel>(label)->glyphCount, 2);
  const u32 pointers = guest::View<TextLabel>(label)->glyphRecords;
  for (u32 i = 0; i < 2; ++i) {
    GlyphRecord* r = guest::View<GlyphRecord>(guest::Load32(pointers + 4 * i));
    for (auto& c : r->colour) c = static_cast<s32>(10 * (i + 1));
  }
  const u32 list = OperatorNew(8);
  const struct {
    s32 count;
    s32 index;
    std::vector<s32> reds;
  } cases[] = {{2, -1, {10, 20}}, {2, 1, {20}}, {2, 0, {10}}, {0, -1, {}}, {2, 2, {}}, {2, 7, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + " index " + std::to_string(c.index));
    guest::Store32(list, pointers);
    guest::Store32(list + 4, static_cast<u32>(c.count));
    Clear();
    guest::CallVirtual<void>(label, kItemLabelSlotDrawItems, list, c.index);
    std::vector<s32> reds;
    for (const auto& colour : Colours()) reds.push_back(colour[0]);
    EXPECT_EQ(reds, c.reds);
  }
}

}  // namespace
}  // namespace game
