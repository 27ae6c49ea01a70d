#include "game/system/archive_index.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "game/system/archive_test_support.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

using ArchiveIndexTest = ArchiveTest;

// Entries for the parsing cases: a level-0 parent, level-1 entries tagged TEXT and CHAR, and a
// later level-0 CHAR entry.
std::vector<DirectoryEntry> ParsingSection() {
  return {Entry("CHAR", ChildKeys::kId, 0, {}, 0),
          Entry("TEXT", ChildKeys::kId, 500, {IdChild(0x1A2B, 1)}, 1),
          Entry("CHAR", ChildKeys::kId, 300, {IdChild(0x1A2B, 1), IdChild(0x12CD, 1), IdChild(0x0234, 1)}, 1),
          Entry("CHAR", ChildKeys::kId, 700,
                {IdChild(0x1A2B, 1), IdChild(0x1234, 1), IdChild(0x00FF, 1), IdChild(0x0012, 1)}, 0)};
}

TEST_F(ArchiveIndexTest, PathsParseIntoRootLeafAndDepth) {
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({ParsingSection()}), {"DATA0.ARC"}), 0);
  struct Case {
    const char* path;
    u32 position;  // 0: not found
  };
  const Case cases[] = {
      {"CHAR/1A2B", 708},         // depth 0: the parent has no children, the later CHAR entry has
      {"/CHAR/1A2B", 708},        // a leading '/' is skipped
      {"CHAR//1A2B", 708},        // so is one '/' at the start of a component
      {"CHAR/x/1A2B", 308},       // one middle component: a level-1 entry also tagged CHAR
      {"CHAR/zzzz/1A2B", 308},    // whatever the middle component says
      {"CHAR/ABCDEFGH/12", 309},  // the leaf reads as 12CD: bytes 6-7 keep the middle's CD
      {"CHAR/00FF", 710},
      {"CHAR/ff", 710},
      {"CHAR/12 ", 711},         // a space ends the id
      {"CHAR/123456789", 709},   // 9th character dropped: leaf 12345678, id 0x1234, depth 0
      {"CHAR/1234567890", 310},  // ... and the rest a new component: leaf 02345678, depth 1
      {"CHAR", 0},               // one component
      {"", 0},
      {"NONE/1A2B", 0},
      {"CHAR/7777", 0},
  };
  for (const Case& c : cases) {
    const Found found = Find(c.path);
    EXPECT_EQ(found.result, c.position != 0 ? 1u : 0u) << c.path;
    EXPECT_EQ(found.info.dataPosition, c.position) << c.path;
    if (c.position != 0) {
      EXPECT_EQ(found.info.sizeWord, 1u) << c.path;
      EXPECT_EQ(found.info.node, List().first) << c.path;
      EXPECT_EQ(found.info.sectionId, 0u) << c.path;
    } else {
      EXPECT_EQ(found.info.node, 0u) << c.path;
    }
  }
}

TEST_F(ArchiveIndexTest, ChildPositionsCountFromTheEntryAndTheBaseSectorOffset) {
  const std::vector<DirectoryEntry> section = {
      Entry("CHAR", ChildKeys::kId, 100, {IdChild(0x1A2B, 9), IdChild(0x1A2C, 1), IdChild(0x1A2D, 0x1000000)}),
      Entry("TEXT", ChildKeys::kTag, 0, {KeyChild("MENU", 40, 4), KeyChild("HELP", 50, 16)}),
      Entry("SCNE", ChildKeys::kName, 0, {KeyChild("TITLE", 60, 8), KeyChild("OPTIONS", 70, 2)})};
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({section}), {"DATA0.ARC"}), 0);
  struct Case {
    const char* path;
    u32 position;
    u32 sizeWord;
  };
  const Case cases[] = {
      {"CHAR/1A2B", 108, 9},
      {"CHAR/1A2C", 110, 1},  // after a child of size word 9: two sectors on
      {"CHAR/1A2D", 111, 0x1000000},
      {"TEXT/MENU", 48, 4},  // tag and name children at their own offsets
      {"TEXT/HELP", 58, 16},
      {"SCNE/TITLE", 68, 8},
      {"SCNE/OPTIONS", 78, 2},
  };
  for (const Case& c : cases) {
    const Found found = Find(c.path);
    EXPECT_EQ(found.result, 1u) << c.path;
    EXPECT_EQ(found.info.dataPosition, c.position) << c.path;
    EXPECT_EQ(found.info.sizeWord, c.sizeWord) << c.path;
    EXPECT_EQ(std::string(found.info.path), c.path) << "a path under 16 characters is copied";
  }
}

TEST_F(ArchiveIndexTest, AnEntryFoundAfterASectionEndReportsItsSectionId) {
  const auto section = [](const char* tag) { return std::vector{Entry(tag, ChildKeys::kId, 0, {IdChild(1, 1)})}; };
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({section("AAAA"), section("BBBB"), section("CCCC"), section("DDDD")}),
                     {"A.ARC", "B.ARC", "C.ARC", "D.ARC"}),
            0);
  const std::vector<u32> nodes = Nodes();
  ASSERT_EQ(nodes.size(), 4u);
  const char* paths[] = {"AAAA/1", "BBBB/1", "CCCC/1", "DDDD/1"};
  for (u32 i = 0; i < 4; ++i) {
    const Found found = Find(paths[i]);
    EXPECT_EQ(found.result, 1u);
    EXPECT_EQ(found.info.sectionId, i) << paths[i];
    EXPECT_EQ(found.info.node, nodes[i]) << paths[i];
  }
}

TEST_F(ArchiveIndexTest, APathOfSixteenCharactersOrMoreIsFoundWithAnEmptyCopy) {
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({ParsingSection()}), {"DATA0.ARC"}), 0);
  const Found found = Find("CHAR/ABCDEFGH/1A2B");
  EXPECT_EQ(found.result, 1u);
  EXPECT_EQ(found.info.dataPosition, 308u);
  EXPECT_EQ(found.info.path[0], '\0');
  const Found fifteen = Find("CHAR/abcde/1A2B");
  EXPECT_EQ(fifteen.result, 1u);
  EXPECT_EQ(std::string(fifteen.info.path), "CHAR/abcde/1A2B");
}

TEST_F(ArchiveIndexTest, NothingIsFoundBeforeLoadingOrInAnEmptyListAndTheRecordIsCleared) {
  Found found = Find("CHAR/1A2B");
  EXPECT_EQ(found.result, 0u);
  const ArchiveEntryInfo cleared{};
  EXPECT_EQ(std::memcmp(&found.info, &cleared, sizeof(cleared)), 0) << "cleared before loading too";
  // A main directory without names: loaded, but no section registered.
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({ParsingSection()}), {}), 0);
  EXPECT_EQ(Nodes().size(), 0u);
  found = Find("CHAR/1A2B");
  EXPECT_EQ(found.result, 0u);
  EXPECT_EQ(found.info.node, 0u);
  // Without an index, or with a null record.
  EXPECT_EQ(FindArchiveEntry(Text("CHAR/1A2B"), 0), 0u);
  EXPECT_EQ(FindArchiveEntry(0, 0), 0u);
  DeleteIndex();
  EXPECT_EQ(Find("CHAR/1A2B").result, 0u);
}

TEST_F(ArchiveIndexTest, LookUpsStayInsideEachSection) {
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({{Entry("MAIN", ChildKeys::kId, 0, {IdChild(1, 1)})}}), {"M.ARC"}), 0);
  // A client's sections in its own memory, followed by bytes that would match if they were read.
  const u32 client = kTexts + 0x80000;
  const auto place = [&](u32 at, const ArchiveBytes& bytes) {
    std::memcpy(guest::HostAddress(at), bytes.data(), bytes.size());
  };
  // Two records of which the section holds one and a half: the table is not searched.
  place(client, sample_data::MemorySection({Entry("CHAR", ChildKeys::kId, 0, {IdChild(1, 1), IdChild(2, 1)})}));
  const u32 cut = ArchiveIndex::AddDirectoryFront(index_, client, 24, Text("game:\\C1.ARC"));
  ASSERT_NE(cut, 0u);
  EXPECT_EQ(Find("CHAR/1").result, 0u);
  EXPECT_EQ(Find("CHAR/2").result, 0u) << "a record past the section's end is not read";
  RemoveArchiveDirectories(cut, cut);
  const u32 whole = ArchiveIndex::AddDirectoryFront(index_, client, 28, Text("game:\\C1.ARC"));
  EXPECT_EQ(Find("CHAR/2").result, 1u) << "the same section whole";
  RemoveArchiveDirectories(whole, whole);
  // A child table that claims more words than the section has.
  DirectoryEntry longTable = Entry("TEXT", ChildKeys::kId, 0, {IdChild(3, 1)});
  longTable.tableWordsOverride = 100;
  place(client + 0x100, sample_data::MemorySection({longTable}));
  ASSERT_NE(ArchiveIndex::AddDirectoryFront(index_, client + 0x100, 20, Text("game:\\C2.ARC")), 0u);
  EXPECT_EQ(Find("TEXT/3").result, 0u);
  // An entry cut by the section's end, and an unknown child form.
  DirectoryEntry odd = Entry("ODD ", ChildKeys::kTag, 0, {KeyChild("MENU", 5, 1)});
  odd.formOverride = 2;
  place(client + 0x200, sample_data::MemorySection({odd}));
  ASSERT_NE(ArchiveIndex::AddDirectoryFront(index_, client + 0x200, 24, Text("game:\\C3.ARC")), 0u);
  ASSERT_NE(ArchiveIndex::AddDirectoryFront(index_, client + 0x200, 8, Text("game:\\C4.ARC")), 0u);
  EXPECT_EQ(Find("ODD/MENU").result, 0u);
  // The main section is still reached behind them all.
  const Found found = Find("MAIN/1");
  EXPECT_EQ(found.result, 1u);
  EXPECT_EQ(found.info.node, Nodes().back());
}

TEST_F(ArchiveIndexTest, ASectionIsNewUntilOneOfItsChildrenCanBeFound) {
  const std::vector<DirectoryEntry> loaded = {
      Entry("CHAR", ChildKeys::kId, 0, {IdChild(0x1A2B, 1), IdChild(0x00FF, 1)}),
      Entry("TEXT", ChildKeys::kTag, 0, {KeyChild("HELP", 5, 1)}),
      Entry("SCNE", ChildKeys::kName, 0, {KeyChild("OPTIONS", 6, 1)})};
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({loaded}), {"DATA0.ARC"}), 0);
  DirectoryEntry odd = Entry("CHAR", ChildKeys::kTag, 0, {KeyChild("1A2B", 5, 1)});
  odd.formOverride = 3;
  struct Case {
    const char* what;
    std::vector<DirectoryEntry> section;
    u32 isNew;
  };
  const Case cases[] = {
      {"unknown ids", {Entry("CHAR", ChildKeys::kId, 0, {IdChild(0x7777, 1), IdChild(0x10000, 1)})}, 1},
      {"one known id", {Entry("CHAR", ChildKeys::kId, 0, {IdChild(0x7777, 1), IdChild(0x1A2B, 1)})}, 0},
      {"a known small id", {Entry("CHAR", ChildKeys::kId, 0, {IdChild(0xFF, 1)})}, 0},
      {"a known tag", {Entry("ZZZZ", ChildKeys::kId, 0, {}), Entry("TEXT", ChildKeys::kTag, 0, {KeyChild("HELP", 1, 1)})}, 0},
      {"a known name", {Entry("SCNE", ChildKeys::kName, 0, {KeyChild("OPTIONS", 1, 1)})}, 0},
      {"an unknown name", {Entry("SCNE", ChildKeys::kName, 0, {KeyChild("OPTION", 1, 1)})}, 1},
      {"another child form", {odd}, 1},
  };
  const u32 section = kTexts + 0x80000;
  for (const Case& c : cases) {
    const ArchiveBytes bytes = sample_data::MemorySection(c.section);
    std::memcpy(guest::HostAddress(section), bytes.data(), bytes.size());
    EXPECT_EQ(ArchiveIndex::IsSectionNew(index_, section, static_cast<u32>(bytes.size()) + 3), c.isNew) << c.what;
  }
}

TEST_F(ArchiveIndexTest, FindArchiveEntryIsRegisteredAtItsConsoleAddress) {
  EXPECT_EQ(guest::FunctionAddress(&FindArchiveEntry), 0x821F3050u);
}

// Eight threads look paths up while another adds and removes sections at the front and appends
// archives: every answer is one the directory gave before or after some change.
TEST_F(ArchiveIndexTest, LookUpsFromManyThreadsSeeTheDirectoryBeforeOrAfterEachChange) {
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({{Entry("CHAR", ChildKeys::kId, 0, {IdChild(1, 1)})}}), {"M.ARC"}), 0);
  const u32 client = kTexts + 0x80000;
  const ArchiveBytes front = sample_data::MemorySection({Entry("CHAR", ChildKeys::kId, 500, {IdChild(1, 1), IdChild(2, 1)})});
  std::memcpy(guest::HostAddress(client), front.data(), front.size());
  const u32 image = kTexts + 0x90000;
  const ArchiveBytes archive =
      sample_data::ArchiveFile(sample_data::FileSection({Entry("CHAR", ChildKeys::kId, 900, {IdChild(3, 1)})}), {});
  const u32 frontName = Text("game:\\FRONT.ARC");
  const u32 appendName = Text("game:\\BACK.ARC");

  constexpr int kThreads = 8;
  constexpr int kChanges = 1000;
  std::atomic<bool> done{false};
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> readers;
  for (int t = 0; t < kThreads; ++t) {
    readers.emplace_back([&, t] {
      const u32 out = kWords + 0x1000 + static_cast<u32>(t) * 0x40;
      while (!done.load()) {
        for (u32 id = 1; id <= 3; ++id) {
          guest::StackFrame frame;
          const u32 path = frame.Alloc(8);
          std::memcpy(guest::HostAddress(path), id == 1 ? "CHAR/1" : id == 2 ? "CHAR/2" : "CHAR/3", 7);
          const u32 result = FindArchiveEntry(path, out);
          const u32 position = guest::View<ArchiveEntryInfo>(out)->dataPosition;
          const bool ok = id == 1   ? result == 1 && (position == 8 || position == 508)
                          : id == 2 ? (result == 1 && position == 509) || (result == 0 && position == 0)
                                    : (result == 1 && position == 908) || (result == 0 && position == 0);
          if (!ok && errors[t].size() < 200) errors[t] += "CHAR/" + std::to_string(id) + " gave " +
                                                           std::to_string(result) + " at " +
                                                           std::to_string(position) + "; ";
        }
      }
    });
  }
  for (int i = 0; i < kChanges; ++i) {
    const u32 node = ArchiveIndex::AddDirectoryFront(index_, client, static_cast<u32>(front.size()), frontName);
    if (node == 0) {
      ADD_FAILURE() << "no node added";
      break;
    }
    std::memcpy(guest::HostAddress(image), archive.data(), archive.size());
    ArchiveIndex::AppendDirectoryFile(index_, appendName, image);
    RemoveArchiveDirectories(node, node);
    const u32 appended = Nodes().back();
    RemoveArchiveDirectories(appended, appended);
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(errors[t], "") << "thread " << t;
  EXPECT_EQ(Nodes().size(), 1u);
  EXPECT_TRUE(GuardsIntact());
}

}  // namespace
}  // namespace game
