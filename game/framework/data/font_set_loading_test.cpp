// Font sets loading their pack through the request service: requests made before the pack arrives
// restart the one request, and the synchronous form sizes its own read buffer by the file service
// and the archive entry. The sample's font packs load by the names the game asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/ctrp/render_object_bundle.h"
#include "game/framework/data/font_pack_names.h"
#include "game/framework/data/font_set.h"
#include "game/render/handle_table.h"
#include "game/system/bitmap_font.h"
#include "game/framework/slots/layout_test_support.h"
#include "game/system/io_services_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/kernel/virtual_file_system.h"
#include "testing/log_capture.h"
#include "tools/font_pack_builder.h"
#include "tools/sample_font.h"
#include "tools/sample_game_data.h"
#include "tools/system_data_images.h"

namespace game::io_testing {
namespace {

using Bytes = std::vector<u8>;
using layout_testing::NotAllocated;

// The pack file is this long; the archive holds it in whole 256-byte units.
constexpr size_t kPackFileSize = 5000;
constexpr u32 kPackUnits = (kPackFileSize + 255) / 256;
constexpr u32 kFontHeap = 2;

// Four fonts, font i with the one glyph 'a' + i and no glyph images.
Bytes FontPackBytes() {
  std::vector<sample_data::FontPackFont> fonts(4);
  for (u16 i = 0; i < fonts.size(); ++i) {
    sample_data::FontPageSpec page;
    page.glyphs.push_back({static_cast<u16>('a' + i), 0, 0, 8, 8});
    fonts[i].file = sample_data::FontFile({page});
  }
  Bytes pack = sample_data::FontPack(fonts);
  pack.resize(kPackFileSize, 0);
  return pack;
}

class FontSetLoadingTest : public IoServicesTest {
 protected:
  void SetUp() override {
    IoServicesTest::SetUp();
    const Bytes pack = FontPackBytes();
    ASSERT_EQ(pack.size(), kPackFileSize);
    const std::vector<sample_data::DirectoryEntry> entries = {
        sample_data::Entry("FONT", sample_data::ChildKeys::kName, 0, {sample_data::KeyChild("PACK", 0, kPackUnits)})};
    sample_data::ArchiveBytes data(pack.begin(), pack.end());
    data.resize(3 * 2048, 0);
    Write("archive.dir", sample_data::MainDirectory({entries}));
    Write("data0.arc", sample_data::ArchiveFile(sample_data::FileSection(entries), data));
    folder_.Write("fonts/PACK", std::string(pack.begin(), pack.end()));
    zix::kernel::FileSystem().Mount("FONT:", folder_.path() / "fonts", false);
    Start(0);
    CreateSecondRenderTable(OperatorNew(sizeof(HandleTable)), 0, kSecondRenderTableCount, 0);
    CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, kRenderObjectTableCount, 0);
  }

  // A loadable set of eight fonts named "PACK": its pack is the archive entry "FONT/PACK".
  u32 NewSet() {
    guest::StackFrame frame;
    const u32 record = frame.Alloc(4);
    guest::Store32(record, 0);
    return LoadableFontSet::Construct(OperatorNew(sizeof(LoadableFontSet)), 0, record, 8, Text("PACK"), 0);
  }
  // The same set asking for "FONT:/PACK": the archive entry "FONT/PACK" too, and also the file of
  // the device "FONT:", so that the synchronous request sizes its buffer by both.
  u32 NewSetOfFileAndEntry() {
    const u32 set = NewSet();
    std::strcpy(L(set).fileName, "FONT:/PACK");
    return set;
  }
  static LoadableFontSet& L(u32 set) { return *guest::View<LoadableFontSet>(set); }
  static u32 FontOf(u32 set, u32 i) { return L(set).base.fonts + i * sizeof(Font); }
  static bool HasGlyph(u32 font, u32 code) {
    return BitmapFont::FindGlyph(font + offsetof(Font, glyphTable), code) != 0;
  }
  // A copy of the request's current handle.
  u32 CurrentHandle(u32 set) {
    const u32 slot = HandleSlot();
    std::memcpy(guest::HostAddress(slot), &L(set).request.handle, sizeof(IoRequestHandle));
    return slot;
  }
  static void StepUntilDone(u32 set) {
    for (u32 steps = 0; steps < 4000 && L(set).request.done == 0; ++steps) StepIoService();
  }
};

TEST_F(FontSetLoadingTest, EachRequestBeforeThePackArrivesRestartsItAndOneDeliveryLoadsThemAll) {
  const u32 set = NewSet();
  ASSERT_STREQ(L(set).fileName, "FONT/PACK");
  std::vector<u32> handles;
  for (u32 i : {0u, 1u, 2u}) {
    LoadableFontSet::RequestFont(set, i, 0, 1);
    handles.push_back(CurrentHandle(set));
    ASSERT_NE(FindIoRequest(handles.back()), 0u) << "request " << i << " was started";
  }
  // Each start ended the one before it: three starts, one request left.
  EXPECT_EQ(FindIoRequest(handles[0]), 0u);
  EXPECT_EQ(FindIoRequest(handles[1]), 0u);
  EXPECT_EQ(BusyRecords(), 1u);
  StepUntilDone(set);
  ASSERT_EQ(L(set).request.done, 1u);
  EXPECT_EQ(L(set).loaded, 1u);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(guest::View<Font>(FontOf(set, i))->pending, 0u) << i;
    EXPECT_TRUE(HasGlyph(FontOf(set, i), 'a' + i)) << i;
  }
  EXPECT_FALSE(HasGlyph(FontOf(set, 3), 'd')) << "font 3 was not asked for";
  // After the delivery a request only marks the font: the pack is not asked for again.
  const u32 last = CurrentHandle(set);
  LoadableFontSet::RequestFont(set, 3, 0, 1);
  EXPECT_EQ(std::memcmp(guest::HostAddress(last), &L(set).request.handle, sizeof(IoRequestHandle)), 0);
  EXPECT_EQ(guest::View<Font>(FontOf(set, 3))->pending, 1u);
  guest::CallVirtual<void>(set, 0, 1u);
}

TEST_F(FontSetLoadingTest, ASynchronousRequestReadsIntoWholeSectorsOfItsOwnFreedAfterTheDelivery) {
  const testing_support::ScopedLogLevel quiet("framework", spdlog::level::off);
  // The archive entry is 5,120 bytes: a smaller file, or none, still gives room for its sectors.
  const struct {
    const char* what;
    std::optional<size_t> fileSize;
  } cases[] = {{"a file of 5,000 bytes", kPackFileSize}, {"a file of 1,000 bytes", 1000}, {"no file", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(folder_.path() / "fonts" / "PACK");
    if (c.fileSize) folder_.Write("fonts/PACK", std::string(*c.fileSize, 'p'));
    const u32 freeBefore = NotAllocated(kFontHeap);
    const u32 set = NewSetOfFileAndEntry();
    LoadableFontSet::RequestFont(set, 1, kFontHeap, 0);
    const u32 buffer = L(set).readBuffer;
    ASSERT_NE(buffer, 0u);
    // Whole 2,048-byte sectors, 32-byte aligned, in the requested heap.
    EXPECT_GE(GetHeapBlockSize(buffer), 6144u);
    EXPECT_LT(GetHeapBlockSize(buffer), 6144u + 2048u);
    EXPECT_EQ(buffer % 32, 0u);
    EXPECT_EQ(GetHeapIndexOfBlock(buffer), static_cast<s32>(kFontHeap));
    const u32 request = FindIoRequest(set + offsetof(LoadableFontSet, request) + offsetof(AsyncRequest, handle));
    ASSERT_NE(request, 0u);
    EXPECT_EQ(Request(request)->buffer, buffer) << "the pack is read into the set's buffer";
    // A second synchronous request before the delivery gives the first buffer back.
    LoadableFontSet::RequestFont(set, 2, kFontHeap, 0);
    EXPECT_NE(L(set).readBuffer, 0u);
    StepUntilDone(set);
    ASSERT_EQ(L(set).request.done, 1u);
    EXPECT_EQ(L(set).readBuffer, 0u) << "freed by the delivery";
    EXPECT_TRUE(HasGlyph(FontOf(set, 1), 'b'));
    EXPECT_TRUE(HasGlyph(FontOf(set, 2), 'c'));
    guest::CallVirtual<void>(set, 0, 1u);
    EXPECT_EQ(NotAllocated(kFontHeap), freeBefore) << "the buffers and the fonts' blocks";
  }
}

// The sample game data's font packs, asked for through the request service by the names the
// game's sets ask for.
class SampleFontSetTest : public IoServicesTest {
 protected:
  void SetUp() override {
    IoServicesTest::SetUp();
    std::string error;
    ASSERT_TRUE(sample_data::WriteSampleGameData(folder_.path() / "game-sample", &error)) << error;
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game-sample", folder_.path() / "user");
    Start(0);
    CreateSecondRenderTable(OperatorNew(sizeof(HandleTable)), 0, kSecondRenderTableCount, 0);
    CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, kRenderObjectTableCount, 0);
  }
  static LoadableFontSet& L(u32 set) { return *guest::View<LoadableFontSet>(set); }
};

TEST_F(SampleFontSetTest, TheFixedAndTheNamedPackLoadTheSampleFont) {
  const testing_support::LogCapture log;
  guest::StackFrame frame;
  const u32 record = frame.Alloc(4);
  guest::Store32(record, 0);
  const u32 fixed = HeapFontSet::Construct(OperatorNew(sizeof(HeapFontSet)), 0, record, 8, 0, 0);
  const u32 named = LoadableFontSet::Construct(OperatorNew(sizeof(LoadableFontSet)), 0, record, 8,
                                               Text(font_pack_names::kSampleSetName), 0);
  ASSERT_STREQ(L(fixed).fileName, "SCRN/FONT");
  ASSERT_STREQ(L(named).fileName, "FONT/SAMPLE");
  const sample_data::SampleFont& rendered = sample_data::RenderedSampleFont();
  const struct {
    u32 set;
    u32 async;
  } cases[] = {{fixed, 1}, {named, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(L(c.set).fileName);
    LoadableFontSet::RequestFont(c.set, 0, 0, c.async);
    for (u32 steps = 0; steps < 4000 && L(c.set).request.done == 0; ++steps) StepIoService();
    ASSERT_EQ(L(c.set).request.done, 1u);
    const u32 font = L(c.set).base.fonts;
    EXPECT_EQ(guest::View<Font>(font)->pending, 0u);
    EXPECT_NE(guest::View<Font>(font)->textObject, 0u);
    // Every glyph page's image, and the glyphs and kerning pairs of the font file.
    EXPECT_EQ(guest::View<Font>(font)->textureCount, rendered.pageImages.size());
    const u32 list = guest::View<Font>(font)->textures.object;
    ASSERT_NE(list, 0u);
    EXPECT_EQ(guest::View<SmallHandleObject>(list)->count, static_cast<s32>(rendered.pageImages.size()));
    const u32 glyphs = font + offsetof(Font, glyphTable);
    EXPECT_EQ(guest::View<BitmapFont>(glyphs)->pageCount, rendered.pages.size());
    for (u32 code : {u32{' '}, u32{'A'}, u32{'z'}, u32{'~'}, u32{0xE007}, u32{0xE016}}) {
      EXPECT_NE(BitmapFont::FindGlyph(glyphs, code), 0u) << code;
    }
    EXPECT_GT(BitmapFont::GetKerning(glyphs, 'A', 'V'), 0u);
  }
  // Both names resolved: nothing was missing, neither a file nor an entry.
  for (const char* category : {"framework", "system"}) {
    for (const std::string& message : log.Messages(category)) ADD_FAILURE() << category << ": " << message;
  }
  guest::CallVirtual<void>(named, 0, 1u);
  guest::CallVirtual<void>(fixed, 0, 1u);
}

}  // namespace
}  // namespace game::io_testing
