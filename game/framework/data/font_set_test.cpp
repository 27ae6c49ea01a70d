#include "game/framework/data/font_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/object_array.h"
#include "game/ctrp/render_object_bundle.h"
#include "game/render/render_test_support.h"
#include "game/render/text_item_label.h"
#include "game/system/language_table.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/image_builder.h"
#include "testing/log_capture.h"
#include "tools/font_pack_builder.h"
#include "tools/pack_builder.h"
#include "tools/system_data_images.h"

namespace game {
namespace {

namespace images = console::gfxutil::testdata;
using Bytes = std::vector<u8>;
using sample_data::FontFile;
using sample_data::FontImagePack;
using sample_data::FontPageSpec;
using sample_data::PackBuilder;

// A font file whose one page holds the one glyph `code`: which file a font was built from shows in
// the glyph it finds.
Bytes FileWithGlyph(u16 code) {
  FontPageSpec page;
  page.glyphs.push_back({code, 0, 0, 8, 8});
  return FontFile({page});
}

Bytes Image() { return images::MakePng(4, 4, std::vector<u32>(16, 0xFFFFFFFF)); }

// `n` images in a nested pack.
Bytes Images(u32 n) { return FontImagePack(std::vector<Bytes>(n, Image())); }

sample_data::FontPackFont Face(std::vector<Bytes> images, std::optional<Bytes> file) {
  sample_data::FontPackFont font;
  font.images = std::move(images);
  font.file = std::move(file);
  return font;
}

class FontSetTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    CreateSecondRenderTable(OperatorNew(sizeof(HandleTable)), 0, kSecondRenderTableCount, 0);
    CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, kRenderObjectTableCount, 0);
  }
  void TearDown() override {
    SetGameLanguage(0);
    RenderTest::TearDown();
  }

  static u32 PlaceView(const Bytes& bytes) {
    const u32 block = OperatorNewArray(static_cast<u32>(bytes.size()));
    std::memcpy(guest::HostAddress(block), bytes.data(), bytes.size());
    const u32 view = OperatorNew(sizeof(ResourcePack));
    ResourcePack::Init(view, block, static_cast<u32>(bytes.size()), 0);
    return view;
  }
  static u32 NewFont() {
    const u32 font = Font::Construct(OperatorNew(sizeof(Font)), 0);
    Font::MarkPending(font, 0);
    return font;
  }
  static const Font& F(u32 font) { return *guest::View<Font>(font); }
  static bool HasGlyph(u32 font, u32 code) {
    return BitmapFont::FindGlyph(font + offsetof(Font, glyphTable), code) != 0;
  }

  u32 renderer_ = 0;
};

TEST_F(FontSetTest, LanguageVariantsAreChosenByTheImageEntry) {
  const struct {
    const char* what;
    u32 language;
    u32 font;
    std::vector<std::pair<u32, Bytes>> entries;
    u32 textureCount;
    u16 glyph;
  } cases[] = {
      {"language 6 with 130", 6, 3, {{30, Images(1)}, {31, FileWithGlyph('a')}, {130, Images(2)}, {131, FileWithGlyph('b')}}, 2, 'b'},
      {"language 6 without 130", 6, 3, {{30, Images(1)}, {31, FileWithGlyph('a')}, {131, FileWithGlyph('b')}}, 1, 'a'},
      {"language 7 without 220", 7, 2, {{20, Images(1)}, {21, FileWithGlyph('a')}, {221, FileWithGlyph('c')}}, 1, 'a'},
      {"language 7 with 220", 7, 2, {{20, Images(1)}, {21, FileWithGlyph('a')}, {220, Images(3)}, {221, FileWithGlyph('c')}}, 3, 'c'},
      {"language 0 ignores both", 0, 1, {{10, Images(1)}, {11, FileWithGlyph('a')}, {110, Images(2)}, {211, FileWithGlyph('c')}}, 1, 'a'},
      {"a raw image entry", 0, 0, {{0, Image()}, {1, FileWithGlyph('a')}}, 1, 'a'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetGameLanguage(c.language);
    PackBuilder builder;
    for (const auto& [key, bytes] : c.entries) builder.Add(key, bytes);
    const u32 font = NewFont();
    Font::LoadFromPack(font, PlaceView(builder.Build()), c.font);
    EXPECT_EQ(F(font).textureCount, c.textureCount);
    EXPECT_TRUE(HasGlyph(font, c.glyph));
    EXPECT_EQ(F(font).pending, 0u);
    EXPECT_EQ(F(font).pack, 0u);
    ASSERT_NE(F(font).textObject, 0u);
    const TextLabel& label = *guest::View<TextLabel>(F(font).textObject);
    EXPECT_EQ(guest::Load32(F(font).textObject), TextItemLabelTable.address());
    EXPECT_EQ(label.fontData, font + offsetof(Font, glyphTable));
    EXPECT_EQ(label.font.id, F(font).textures.id);
    const u32 list = F(font).textures.object;
    ASSERT_NE(list, 0u);
    EXPECT_EQ(guest::View<SmallHandleObject>(list)->count, static_cast<s32>(c.textureCount));
    guest::CallVirtual<void>(font, 0, 1u);
  }
}

TEST_F(FontSetTest, AFontNotPendingIsLeftAlone) {
  const u32 label = TextItemLabel::Construct(OperatorNew(sizeof(TextLabel)), 0);
  const u32 font = Font::Construct(OperatorNew(sizeof(Font)), label);
  Font::LoadFromPack(font, PlaceView(sample_data::FontPack({Face({Image()}, FileWithGlyph('a'))})), 0);
  EXPECT_EQ(F(font).textObject, label);
  EXPECT_EQ(F(font).textures.id, 0u);
  EXPECT_EQ(guest::View<TextLabel>(label)->fontData, 0u);
  Font::MarkPending(font, 0);
  Font::LoadFromPack(font, PlaceView(sample_data::FontPack({Face({Image()}, FileWithGlyph('a'))})), 0);
  EXPECT_NE(F(font).textObject, label) << "the load replaces the label it released";
  guest::CallVirtual<void>(font, 0, 1u);
}

TEST_F(FontSetTest, MissingEntriesLeaveTheFontWithoutThem) {
  const u32 font = NewFont();
  Font::LoadFromPack(font, PlaceView(sample_data::FontPack({Face({}, std::nullopt)})), 0);
  EXPECT_EQ(F(font).textureCount, 0u);
  EXPECT_EQ(F(font).glyphTable.pageCount, 0u);
  EXPECT_NE(F(font).textObject, 0u) << "a label is still made";
  guest::CallVirtual<void>(font, 0, 1u);
}

class FontSetRequestTest : public FontSetTest {
 protected:
  u32 NewSet(u32 count = 8) {
    guest::StackFrame frame;
    const u32 record = frame.Alloc(4);
    guest::Store32(record, 0x1234);
    return HeapFontSet::Construct(OperatorNew(sizeof(HeapFontSet)), 0, record, count, 0, 0);
  }
  static const LoadableFontSet& L(u32 set) { return *guest::View<LoadableFontSet>(set); }
  static u32 FontOf(u32 set, u32 i) { return L(set).base.fonts + i * sizeof(Font); }
  static u32 Free(u32 heap) {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    GetHeapStatistics(heap, statistics);
    return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
  }
};

TEST_F(FontSetRequestTest, ConstructionAndTheFileName) {
  const u32 set = NewSet();
  EXPECT_EQ(L(set).base.fontCount, 8u);
  EXPECT_EQ(L(set).base.configWord, 0x1234u);
  EXPECT_EQ(L(set).base.configWordCopy, 0x1234u);
  EXPECT_EQ(ObjectArrayCount(L(set).base.fonts), 8u);
  EXPECT_STREQ(L(set).fileName, "SCRN/FONT");
  EXPECT_EQ(F(FontOf(set, 7)).glyphTable.defaultCode, kFontDefaultCode);
  guest::StackFrame frame;
  const u32 name = frame.Alloc(8);
  std::memcpy(guest::HostAddress(name), "MENU", 5);
  const u32 named = LoadableFontSet::Construct(OperatorNew(sizeof(LoadableFontSet)), 0, frame.Alloc(4), 2, name, 1);
  EXPECT_STREQ(L(named).fileName, "FONT/MENU");
  EXPECT_EQ(F(FontOf(named, 1)).unpackTextures, 1u);
  guest::CallVirtual<void>(named, 0, 1u);
  guest::CallVirtual<void>(set, 0, 1u);
}

TEST_F(FontSetRequestTest, OneDeliveryLoadsEveryPendingFont) {
  const u32 set = NewSet();
  // A delivered pack stops further requests: the marks alone are tested here.
  guest::View<LoadableFontSet>(set)->request.done = 1;
  for (u32 i : {0u, 1u, 2u}) LoadableFontSet::RequestFont(set, i, 0, 1);
  guest::View<LoadableFontSet>(set)->request.done = 0;
  const Bytes pack = sample_data::FontPack({Face({Image()}, FileWithGlyph('a')),
                                            Face({Image()}, FileWithGlyph('b')),
                                            Face({Image()}, FileWithGlyph('c')),
                                            Face({Image()}, FileWithGlyph('d'))});
  const u32 view = PlaceView(pack);
  EXPECT_EQ(guest::CallVirtual<s32>(set + offsetof(LoadableFontSet, request), AsyncRequest::kOnDataSlot,
                                    u32{guest::View<ResourcePack>(view)->data}, static_cast<u32>(pack.size())),
            0);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(F(FontOf(set, i)).pending, 0u) << i;
    EXPECT_TRUE(HasGlyph(FontOf(set, i), 'a' + i)) << i;
  }
  EXPECT_EQ(F(FontOf(set, 3)).textObject, 0u) << "font 3 was not asked for";
  EXPECT_EQ(L(set).loaded, 0u) << "a heap set leaves loaded alone";
  guest::CallVirtual<void>(set + offsetof(LoadableFontSet, request), 0, 1u);
}

TEST_F(FontSetRequestTest, AFontPastTheSetIsRefused) {
  const testing_support::ScopedLogLevel quiet("framework", spdlog::level::off);
  const u32 set = NewSet(3);
  guest::View<LoadableFontSet>(set)->request.done = 1;
  LoadableFontSet::RequestFont(set, 3, 5, 1);
  LoadableFontSet::RequestFont(set, 0xFFFFFFFF, 5, 1);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(F(FontOf(set, i)).pending, 0u);
  // The words after the array are not written.
  guest::CallVirtual<void>(set, 0, 1u);
}

TEST_F(FontSetRequestTest, DestroyingThroughTheRequestPartFreesEverything) {
  const Bytes pack = sample_data::FontPack({Face({Image()}, FileWithGlyph('a')), Face({Image(), Image()}, FileWithGlyph('b'))});
  const u32 view = PlaceView(pack);
  const u32 before = Free(0);
  const u32 set = NewSet();
  guest::View<LoadableFontSet>(set)->request.done = 1;
  LoadableFontSet::RequestFont(set, 1, 0, 1);
  guest::CallVirtual<s32>(set + offsetof(LoadableFontSet, request), AsyncRequest::kOnDataSlot,
                          u32{guest::View<ResourcePack>(view)->data}, static_cast<u32>(pack.size()));
  ASSERT_EQ(F(FontOf(set, 1)).textureCount, 2u);
  guest::CallVirtual<void>(set + offsetof(LoadableFontSet, request), 0, 1u);
  EXPECT_EQ(Free(0), before) << "the set, its fonts, their labels, lists and glyph tables";
}

}  // namespace
}  // namespace game
