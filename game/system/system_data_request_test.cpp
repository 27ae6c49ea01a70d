// The system layer's data services fed through named asynchronous requests: a string archive in
// its document form, and the sample data's font and vibration packs.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/object_registry.h"
#include "game/system/async_request.h"
#include "game/system/bitmap_font.h"
#include "game/system/io_services_test_support.h"
#include "game/system/node_list.h"
#include "game/system/resource_pack.h"
#include "game/system/string_archive.h"
#include "game/system/vibration_player.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/pack_builder.h"
#include "testing/recording_input_system.h"
#include "tools/sample_font.h"
#include "tools/sample_game_data.h"
#include "tools/system_data_images.h"

namespace game::io_testing {
namespace {

using sample_data::StringSpec;
using Bytes = std::vector<u8>;

// A request that keeps a copy of what it receives.
struct Receiver {
  /*0x00*/ AsyncRequest base;
  /*0x30*/ be<u32> id;
};

std::mutex g_received_mutex;
std::map<u32, Bytes> g_received;

s32 Receiver_OnData(u32 object, u32 data, u32 size) {
  Bytes bytes(size);
  guest::ReadBytes(data, bytes.data(), size);
  {
    std::lock_guard lock(g_received_mutex);
    g_received[guest::View<Receiver>(object)->id] = std::move(bytes);
  }
  if (guest::View<Receiver>(object)->base.ownsData != 0) FreeHeapBlock(data, 0);
  return 0;
}
GUEST_FUNCTION_AUTO(Receiver_OnData);
GUEST_CLASS_TABLE(ReceiverTable, {AsyncRequest::DeletingDestructor, Receiver_OnData, AsyncRequest::OnDone});

class SystemDataRequestTest : public IoServicesTest {
 protected:
  void SetUp() override {
    IoServicesTest::SetUp();
    std::lock_guard lock(g_received_mutex);
    g_received.clear();
  }

  // The game folder's archive holds these entries (tag STRS), each from a sector of its own.
  void WriteEntries(const std::vector<std::pair<std::string, Bytes>>& entries) {
    std::vector<sample_data::DirectoryChild> children;
    sample_data::ArchiveBytes data;
    for (const auto& [name, bytes] : entries) {
      const u32 sector = static_cast<u32>(data.size() / 2048);
      children.push_back(sample_data::KeyChild(name, sector, static_cast<u32>((bytes.size() + 255) / 256)));
      data.insert(data.end(), bytes.begin(), bytes.end());
      data.resize((data.size() + 2047) / 2048 * 2048, 0);
    }
    const std::vector<sample_data::DirectoryEntry> directory = {
        sample_data::Entry("STRS", sample_data::ChildKeys::kTag, 0, children)};
    Write("archive.dir", sample_data::MainDirectory({directory}));
    Write("data0.arc", sample_data::ArchiveFile(sample_data::FileSection(directory), data));
  }

  // Starts `object`'s request for `path` and steps the I/O layer until its done word is set.
  void Fetch(u32 object, const std::string& path) {
    AsyncRequest::Start(object, Text(path), 0);
    for (u32 step = 0; step < 4000 && guest::View<AsyncRequest>(object)->done == 0; ++step) StepIoService();
    ASSERT_EQ(guest::View<AsyncRequest>(object)->done, 1u) << path;
  }

  Bytes Receive(const std::string& path, u32 id) {
    const u32 receiver = OperatorNew(sizeof(Receiver));
    AsyncRequest::Construct(receiver);
    guest::View<Receiver>(receiver)->base.classTable = ReceiverTable.address();
    guest::View<Receiver>(receiver)->id = id;
    Fetch(receiver, path);
    guest::CallVirtual<void>(receiver, 0, 1u);
    std::lock_guard lock(g_received_mutex);
    return g_received[id];
  }
};

TEST_F(SystemDataRequestTest, TheDocumentFormGivesTheTextsOfTheTableForm) {
  const std::vector<StringSpec> strings = {{-4, "minus four", 1, 2},
                                           {3, "three & <more>", 0, 0},
                                           {17, "", 5, 6},
                                           {1000, "a thousand", 0, 9}};
  const u32 key = 6;
  WriteEntries({{"DOC", sample_data::PackBuilder().Add(key, sample_data::StringArchiveDocument(strings)).Build()},
                {"ZDOC", sample_data::PackBuilder()
                             .Add(key, sample_data::ZlibEntry(sample_data::StringArchiveDocument(strings)))
                             .Build()},
                {"TABL", sample_data::PackBuilder().Add(key, sample_data::StringArchiveEntry(strings)).Build()}});
  Start(0);

  const u32 set = OperatorNew(sizeof(StringArchiveSet));
  StringArchiveSet::Construct(set, 0, 4);
  guest::StackFrame frame;
  const u32 emptyPack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(emptyPack, 0, 0, 0);
  std::vector<u32> banks;
  for (const char* path : {"STRS/DOC", "STRS/ZDOC", "STRS/TABL"}) {
    const bool document = std::string(path) != "STRS/TABL";
    const u32 archive = OperatorNew(sizeof(StringArchive));
    StringArchive::Construct(archive, emptyPack, 0, key, document ? 1 : 0);
    // The pack given at construction has no entry: nothing is loaded yet.
    ASSERT_EQ(guest::View<StringArchive>(archive)->loaded, 0u) << path;
    ASSERT_NE(NodeList::PushBack(guest::View<StringArchiveSet>(set)->list, archive), 0u);
    EXPECT_EQ(StringArchiveSet::AreAllLoaded(set), 0u);
    Fetch(archive, path);
    EXPECT_EQ(guest::View<StringArchive>(archive)->loaded, 1u) << path;
    banks.push_back(guest::View<StringArchive>(archive)->bankId);
  }
  EXPECT_EQ(StringArchiveSet::AreAllLoaded(set), 1u);
  for (const StringSpec& s : strings) {
    for (u32 bank : banks) {
      const u32 text = StringArchiveSet::FindString(set, bank, s.id);
      ASSERT_NE(text, 0u) << s.id << " in bank " << bank;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::HostAddress(text))), s.text) << s.id;
    }
    EXPECT_EQ(StringArchiveSet::GetArchiveKind(set, banks[0], s.id), 0u) << "a document's header begins with zeros";
    EXPECT_EQ(StringArchiveSet::GetArchiveKind(set, banks[2], s.id), 1u);
  }
  for (u32 bank : banks) {
    EXPECT_EQ(StringArchiveSet::FindString(set, bank, 4), 0u);
    EXPECT_EQ(StringArchiveSet::FindString(set, bank, 1001), 0u);
  }
  guest::CallVirtual<void>(set, 0, 1u);
}

TEST_F(SystemDataRequestTest, ADocumentAnnouncingFewerRecordsOrTextBytesKeepsInsideItsBlocks) {
  std::string doc = "<strings count=\"2\" size=\"6\">"
                    "<string><id>1</id><length>3</length><text>one</text></string>"
                    "<string><id>2</id><length>40</length><text>far too long for the pool</text></string>"
                    "<string><id>3</id><length>5</length><text>three</text></string>"
                    "</strings>";
  WriteEntries({{"DOC", sample_data::PackBuilder().Add(0, Bytes(doc.begin(), doc.end())).Build()},
                {"NONE", sample_data::PackBuilder().Add(1, Bytes(doc.begin(), doc.end())).Build()}});
  Start(0);
  const u32 set = OperatorNew(sizeof(StringArchiveSet));
  StringArchiveSet::Construct(set, 0, 4);
  guest::StackFrame frame;
  const u32 emptyPack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(emptyPack, 0, 0, 0);
  const u32 archive = OperatorNew(sizeof(StringArchive));
  StringArchive::Construct(archive, emptyPack, 0, 0, 1);
  ASSERT_NE(NodeList::PushBack(guest::View<StringArchiveSet>(set)->list, archive), 0u);
  Fetch(archive, "STRS/DOC");
  const u32 bank = guest::View<StringArchive>(archive)->bankId;
  const u32 one = StringArchiveSet::FindString(set, bank, 1);
  ASSERT_NE(one, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::HostAddress(one))), "one");
  // Record 2's text would overrun the 2 + 6 bytes: it is left out (an empty text at the pool's
  // last byte); record 3 is beyond the count.
  const u32 two = StringArchiveSet::FindString(set, bank, 2);
  ASSERT_NE(two, 0u);
  EXPECT_EQ(guest::Load8(two), 0u);
  EXPECT_EQ(two, guest::View<StringArchive>(archive)->textBase + 7);
  EXPECT_EQ(StringArchiveSet::FindString(set, bank, 3), 0u);
  EXPECT_EQ(GetHeapBlockSize(guest::View<StringArchive>(archive)->textBase) >= 8u, true);

  // A pack without the archive's key: nothing is loaded, and the request still finishes.
  const u32 other = OperatorNew(sizeof(StringArchive));
  StringArchive::Construct(other, emptyPack, 0, 0, 1);
  Fetch(other, "STRS/NONE");
  EXPECT_EQ(guest::View<StringArchive>(other)->header, 0u);
  guest::CallVirtual<void>(other, 0, 1u);
  guest::CallVirtual<void>(set, 0, 1u);
}

// The sample's font and vibration packs, read as the game reads them.
TEST_F(SystemDataRequestTest, TheSamplesFontAndVibrationPacksLoadThroughRequests) {
  std::string error;
  ASSERT_TRUE(sample_data::WriteSampleGameData(folder_.path() / "game-sample", &error)) << error;
  zix::kernel::FileSystem().UnmountAll();
  zix::kernel::SetContentRoots(folder_.path() / "game-sample", folder_.path() / "user");
  Start(0);
  // The font's and the vibration bank's packs come first; the sound pack follows them.
  const std::vector<sample_data::SamplePack> packs = sample_data::SamplePacks();
  ASSERT_EQ(packs.size(), 3u);
  ASSERT_EQ(packs[0].entry.path, "SYST/FONT");
  ASSERT_EQ(packs[1].entry.path, "SYST/VIBR");

  // The font: the pack's entry 0 is the font file.
  const Bytes fontPack = Receive(packs[0].entry.path, 1);
  ASSERT_EQ(fontPack.size(), packs[0].entry.sizeWord * 256u);
  const u32 data = kTexts + 0x100000;
  guest::WriteBytes(data, fontPack.data(), fontPack.size());
  guest::StackFrame frame;
  const u32 view = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(view, data, static_cast<u32>(fontPack.size()), 0);
  const s32 index = ResourcePack::FindKey(view, 0);
  ASSERT_EQ(index, 0);
  const u32 file = ResourcePack::LoadEntry(view, 0);
  const u32 size = ResourcePack::GetUnpackedSize(view, 0);
  ASSERT_NE(file, 0u);
  ConvertFontFileByteOrder(file, size);
  const u32 font = frame.Alloc(sizeof(BitmapFont));
  ASSERT_EQ(BitmapFont::Build(font, file, size, 0, 0), 1u);
  FreeHeapBlock(file, 0);
  const u32 text = frame.Alloc(16);
  const char16_t word[] = u"ab Cd";
  for (u32 i = 0; i < 6; ++i) guest::Store16(text + 2 * i, word[i]);
  const u32 metrics = frame.Alloc(sizeof(FontTextMetrics));
  BitmapFont::MeasureText(font, text, 16, metrics);
  // The widths of the rendered cells, every one a line high.
  const sample_data::SampleFont& rendered = sample_data::RenderedSampleFont();
  ASSERT_EQ(guest::View<BitmapFont>(font)->pageCount, rendered.pages.size());
  const auto width = [&](char16_t c) -> u32 {
    for (const sample_data::FontGlyphSpec& g : rendered.pages[0].glyphs) {
      if (g.code == c) return static_cast<u32>(g.width);
    }
    ADD_FAILURE() << "no glyph " << static_cast<u32>(c);
    return 0;
  };
  const auto* m = guest::View<FontTextMetrics>(metrics);
  EXPECT_EQ(m->wordStartWidth, width('a') + width('C'));
  EXPECT_EQ(m->otherWidth, width('b') + width(' ') + width('d'));
  EXPECT_EQ(m->iconWidth, 0u);
  EXPECT_EQ(m->tallestHeight, rendered.lineHeight);
  // The typeface's kerning pairs are on page 0, where the look-up finds them all.
  ASSERT_FALSE(rendered.pages[0].kerning.empty());
  for (const sample_data::FontKerningSpec& pair : rendered.pages[0].kerning) {
    ASSERT_GT(pair.amount, 0u) << pair.first << " " << pair.second;
    ASSERT_EQ(BitmapFont::GetKerning(font, pair.first, pair.second), pair.amount) << pair.first << " " << pair.second;
  }
  EXPECT_GT(BitmapFont::GetKerning(font, 'A', 'V'), 0u);
  EXPECT_EQ(BitmapFont::GetKerning(font, 'o', 'o'), 0u);
  // The action icons show the button icons bound to them.
  EXPECT_NE(BitmapFont::FindGlyph(font, 0xE013), 0u);
  EXPECT_NE(BitmapFont::FindGlyph(font, 0xE007), 0u);
  BitmapFont::ReleasePages(font);

  // The vibration bank.
  CreateObjectRegistry(8);
  const u32 player = OperatorNew(sizeof(VibrationPlayer));
  VibrationPlayer::Construct(player);
  for (u32 slot = 0; slot < kVibrationSlots; ++slot) SetSystemSlotWord(slot, 1);
  const Bytes bankPack = Receive(packs[1].entry.path, 2);
  const u32 bankData = kTexts + 0x200000;
  guest::WriteBytes(bankData, bankPack.data(), bankPack.size());
  LoadVibrationBankFromPack(bankData, static_cast<u32>(bankPack.size()));
  ASSERT_EQ(Vibration->loaded, 1u);
  ASSERT_NE(StartVibrationPattern(0, 1), 0u);
  testing_support::RecordingInputSystem input;
  VibrationPlayer::Update(player);
  const auto sent = input.Take();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], (testing_support::RecordingInputSystem::Vibration{0, 49152, 32640}));
  guest::CallVirtual<void>(player, 0, 1u);
  DestroyObjectRegistry();
}

}  // namespace
}  // namespace game::io_testing
