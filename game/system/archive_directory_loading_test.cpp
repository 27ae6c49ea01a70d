#include "game/system/archive_directory_loading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/core/heap.h"
#include "game/system/archive_data_names.h"
#include "game/system/archive_test_support.h"
#include "game/system/file_stream.h"
#include "game/system/format_string.h"
#include "testing/kernel_fixture.h"
#include "testing/log_capture.h"
#include "tools/sample_game_data.h"

namespace game {
namespace {

using ArchiveLoadingTest = ArchiveTest;
using testing_support::LogCapture;

bool Logged(const LogCapture& log, spdlog::level::level_enum level, const std::string& part) {
  for (const zix::LogEntry& entry : log.Entries()) {
    if (entry.level == level && entry.logger == "system" && entry.message.find(part) != std::string::npos) return true;
  }
  return false;
}

std::vector<DirectoryEntry> OneEntry(const char* tag, u32 offset = 0, u32 id = 1) {
  return {Entry(tag, ChildKeys::kId, offset, {IdChild(id, 1)})};
}

TEST_F(ArchiveLoadingTest, ConvertingAFileSectionGivesTheInMemoryLayout) {
  DirectoryEntry carried = Entry("CHAR", ChildKeys::kId, 0x1234, {IdChild(0x1A2B, 9), IdChild(7, 0x123456)}, 3);
  carried.carried = 0xABC;
  const std::vector<DirectoryEntry> entries = {
      Entry("TEXT", ChildKeys::kTag, 77,
            {KeyChild("MENU", 4, 4), KeyChild("HELP", 5, 16), KeyChild("A", 6, 1), KeyChild("B", 7, 2)}),
      carried, Entry("SCNE", ChildKeys::kName, 0x01020304, {KeyChild("OPTIONS", 0x0A0B0C0D, 0x11223344)}, 7)};
  const ArchiveBytes file = sample_data::FileSection(entries);
  const u32 at = kTexts + 0x80000;
  std::memcpy(guest::HostAddress(at), file.data(), file.size());
  // The file's flags word of four 12-byte tag records is 0x0000000C.
  EXPECT_EQ(guest::Load32(at + 4), 0x0C000000u);
  ASSERT_EQ(ConvertDirectorySection(index_, at, static_cast<u32>(file.size())), 1u);
  EXPECT_EQ(guest::Load32(at + 4), 0x00C00000u);
  const u32 second = at + 12 + 48;
  EXPECT_EQ(guest::Load32(second + 4), (4u << 20) | (3u << 17) | (1u << 16) | 0xABCu) << "bit 15 becomes bit 16";
  const ArchiveBytes expected = sample_data::MemorySection(entries);
  EXPECT_EQ(std::memcmp(guest::HostAddress(at), expected.data(), expected.size()), 0);
}

TEST_F(ArchiveLoadingTest, MainSectionsTakeTheListedNamesInOrder) {
  struct Case {
    const char* what;
    std::vector<std::vector<DirectoryEntry>> sections;
    std::vector<std::string> names;
    std::vector<std::string> nodes;
  };
  const Case cases[] = {
      {"three sections, four names",
       {OneEntry("AAAA"), OneEntry("BBBB"), OneEntry("CCCC")},
       {"A.ARC", "B.ARC", "C.ARC", "D.ARC"},
       {"GAME:\\A.ARC", "GAME:\\B.ARC", "GAME:\\C.ARC"}},
      {"a section end first, and empty sections, take no name",
       {{}, OneEntry("AAAA"), {}, OneEntry("BBBB")},
       {"A.ARC", "B.ARC"},
       {"GAME:\\A.ARC", "GAME:\\B.ARC"}},
      {"names in sub-folders and lower case",
       {OneEntry("AAAA")},
       {"arc/sub.ARC"},
       {"GAME:\\ARC/SUB.ARC"}},
  };
  for (const Case& c : cases) {
    MakeIndex(65536);
    ASSERT_EQ(LoadMain(sample_data::MainDirectory(c.sections), c.names), 0) << c.what;
    EXPECT_EQ(NodeNames(), c.nodes) << c.what;
    EXPECT_EQ(List().count, c.nodes.size()) << c.what;
    EXPECT_EQ(Index().nameTable, 0u) << "freed";
    EXPECT_EQ(Find("AAAA/1").info.node, Nodes().front()) << c.what;
    DeleteIndex();
  }
}

TEST_F(ArchiveLoadingTest, AMainSectionWithoutAUsableNameIsNotRegistered) {
  struct Case {
    const char* name;
    const char* fault;
  };
  const Case cases[] = {
      {"README.TXT", "has no archive extension"},
      {"..\\OUT.ARC", "leaves the game data folder"},
      {"SUB/../../OUT.ARC", "leaves the game data folder"},
      {"\\HOST.ARC", "is a host path"},
      {"/tmp/HOST.ARC", "is a host path"},
      {"cache:\\C.ARC", "names another device"},
      {"D:\\C.ARC", "names another device"},
      {"ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHI.ARC", "makes a path of 64 characters or more"},
  };
  for (const Case& c : cases) {
    MakeIndex(65536);
    LogCapture log;
    ASSERT_EQ(LoadMain(sample_data::MainDirectory({OneEntry("AAAA"), OneEntry("BBBB"), OneEntry("CCCC")}),
                       {"A.ARC", c.name, "C.ARC"}),
              0);
    // The bad section gets no node, and not the path of the section before it.
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"GAME:\\A.ARC", "GAME:\\C.ARC"})) << c.name;
    EXPECT_EQ(Find("BBBB/1").result, 0u) << c.name;
    EXPECT_TRUE(Logged(log, spdlog::level::err, "main section 1 at byte 24 is not registered")) << c.name;
    EXPECT_TRUE(Logged(log, spdlog::level::err, c.fault)) << c.name;
    DeleteIndex();
  }
}

TEST_F(ArchiveLoadingTest, NameListsEndAtTheirFirstEmptyLine) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"A.ARC\r\nB.ARC\r\n", {"A.ARC", "B.ARC"}},
      {"A.ARC\nB.ARC", {"A.ARC", "B.ARC"}},
      {"A.ARC\rB.ARC\n\r", {"A.ARC", "B.ARC"}},
      {"A.ARC\r\n\r\nB.ARC\r\n", {"A.ARC"}},  // the second line is empty
      {"A.ARC\n\nB.ARC", {"A.ARC"}},
      {"\r\nA.ARC", {}},
      {"", {}},
  };
  const u32 table = OperatorNew(sizeof(NameTable));
  for (const Case& c : cases) {
    std::memset(guest::HostAddress(table), 0, sizeof(NameTable));
    folder_.Write("game/names.lst", c.text);
    EXPECT_EQ(ReadNameList(table, Text("game:\\NAMES.LST")), 0) << c.text;
    const NameTable& t = *guest::View<NameTable>(table);
    ASSERT_EQ(t.count, c.names.size()) << c.text;
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(std::string(t.names[i]), c.names[i]);
  }
  // A NUL inside the file ends the list too.
  std::memset(guest::HostAddress(table), 0, sizeof(NameTable));
  folder_.Write("game/names.lst", std::string("A.ARC\n\0B.ARC\n", 13));
  EXPECT_EQ(ReadNameList(table, Text("game:\\NAMES.LST")), 0);
  EXPECT_EQ(guest::View<NameTable>(table)->count, 1u);
  // The longest names and the most names that fit.
  std::string most;
  for (u32 i = 0; i < kNameTableNames; ++i) most += "N" + std::to_string(i % 10) + ".ARC\n";
  folder_.Write("game/names.lst", most);
  EXPECT_EQ(ReadNameList(table, Text("game:\\NAMES.LST")), 0);
  EXPECT_EQ(guest::View<NameTable>(table)->count, kNameTableNames);
  folder_.Write("game/names.lst", std::string(63, 'L') + "\n");
  EXPECT_EQ(ReadNameList(table, Text("game:\\NAMES.LST")), 0);
  EXPECT_EQ(std::string(guest::View<NameTable>(table)->names[0]), std::string(63, 'L'));
  EXPECT_EQ(ReadNameList(table, Text("game:\\MISSING.LST")), kFileStreamFailed);
  FreeHeapBlock(table, kHeapBlockObject);
}

TEST_F(ArchiveLoadingTest, NameListsThatOverrunTheirTableAreRefused) {
  std::string many;
  for (u32 i = 0; i <= kNameTableNames; ++i) many += "N.ARC\n";
  std::string big(kNameListBufferSize, 'x');
  for (size_t i = 10; i < big.size(); i += 11) big[i] = '\n';
  struct Case {
    std::string text;
    const char* fault;
  };
  const Case cases[] = {
      {big, "its 6144 bytes are 6144 or more"},
      {many, "it has more than 512 names"},
      {"A.ARC\n" + std::string(64, 'L') + "\n", "line 2 has 64 characters or more"},
  };
  for (const Case& c : cases) {
    MakeIndex(65536);
    LogCapture log;
    folder_.Write("game/names.lst", c.text);
    EXPECT_EQ(ArchiveIndex::LoadNameList(index_, Text("game:\\NAMES.LST")), kFileStreamFailed) << c.fault;
    ASSERT_NE(Index().nameTable, 0u);
    EXPECT_EQ(guest::View<NameTable>(Index().nameTable)->count, 0u) << c.fault;
    EXPECT_TRUE(Logged(log, spdlog::level::err, "name list \"game:\\NAMES.LST\" is refused: " + std::string(c.fault)))
        << c.fault;
    DeleteIndex();
  }
}

TEST_F(ArchiveLoadingTest, MalformedMainDirectoriesAreRefused) {
  DirectoryEntry longTable = Entry("CHAR", ChildKeys::kId, 0, {IdChild(1, 1)});
  longTable.tableWordsOverride = 40;
  // The table claims 40 words; one child and the closing word follow.
  ArchiveBytes pastEnd = sample_data::MemorySection({longTable});
  pastEnd.resize(20);
  pastEnd.insert(pastEnd.end(), 4, 0xFF);
  ArchiveBytes cutEntry = sample_data::MemorySection(OneEntry("CHAR"));
  cutEntry.resize(8);
  ArchiveBytes trailing = sample_data::MainDirectory({OneEntry("CHAR")});
  trailing.insert(trailing.end(), {0, 0, 0, 0, 0, 0, 0, 0});
  ArchiveBytes ragged = sample_data::MainDirectory({OneEntry("CHAR")});
  ragged.push_back(0);
  ArchiveBytes large = sample_data::MainDirectory({OneEntry("CHAR")});
  large.insert(large.begin(), 4096, 0xFF);  // 1024 empty sections: valid, but larger than the region
  struct Case {
    const char* what;
    ArchiveBytes bytes;
    const char* fault;
  };
  const Case cases[] = {
      {"larger than the region", large, "are more than the 4096 of the directory region"},
      {"a child table past the end", pastEnd, "the child table of the entry at byte 0 (40 words) runs past its section"},
      {"an entry cut short", cutEntry, "runs past the end of the data"},
      {"no closing word", sample_data::MemorySection(OneEntry("CHAR")), "does not end with the closing word"},
      {"bytes after the closing word", trailing, "8 bytes follow its closing word"},
      {"not whole words", ragged, "are not whole words"},
      {"empty", {}, "does not end with the closing word"},
  };
  for (const Case& c : cases) {
    MakeIndex(4096);
    LogCapture log;
    WriteFile("main.dir", c.bytes);
    EXPECT_EQ(ArchiveIndex::LoadMainDirectory(index_, Text("game:\\MAIN.DIR")), kFileStreamFailed) << c.what;
    EXPECT_EQ(Index().usedBytes, 0u) << c.what;
    EXPECT_TRUE(GuardsIntact()) << c.what;
    EXPECT_TRUE(Logged(log, spdlog::level::err, "main directory \"game:\\MAIN.DIR\" is refused: ")) << c.what;
    EXPECT_TRUE(Logged(log, spdlog::level::err, c.fault)) << c.what;
    // What the start-up would do next registers nothing, and nothing is found.
    MarkArchiveLoadedEnd();
    ArchiveIndex::RegisterMainSections(index_, 0);
    EXPECT_EQ(Nodes().size(), 0u);
    EXPECT_EQ(Index().terminator, kRegion);
    EXPECT_EQ(Find("CHAR/1").result, 0u);
    DeleteIndex();
  }
  EXPECT_EQ(ArchiveIndex::LoadMainDirectory(index_, Text("game:\\MISSING.DIR")), kFileStreamFailed);
}

// The file shrinks after its size was taken: fewer bytes arrive than the size promised.
TEST_F(ArchiveLoadingTest, AShortReadOfTheMainDirectoryIsAFailure) {
  ArchiveBytes directory = sample_data::MainDirectory({OneEntry("CHAR")});
  const std::filesystem::path file = folder_.path() / "game" / "main.dir";
  WriteFile("main.dir", directory);
  const u32 path = Text("game:\\MAIN.DIR");
  LogCapture log;
  // The loader takes the index's lock after measuring the file; holding it lets the file change
  // in between.
  const u32 lock = index_ + offsetof(ArchiveIndex, lock);
  Mutex::Lock(lock);
  s32 status = 0;
  std::thread loader([&] { status = ArchiveIndex::LoadMainDirectory(index_, path); });
  // The section's lock word is 2 once a waiter sleeps on it; the kernel changes it atomically.
  const bool waiting = testing_support::Eventually([&] {
    const u32 state = std::atomic_ref<u32>(*reinterpret_cast<u32*>(guest::HostAddress(lock))).load();
    return __builtin_bswap32(state) == 2u;
  });
  std::filesystem::resize_file(file, directory.size() - 8);
  Mutex::Unlock(lock);
  loader.join();
  ASSERT_TRUE(waiting);
  EXPECT_EQ(status, kFileStreamFailed);
  EXPECT_EQ(Index().usedBytes, 0u);
  EXPECT_TRUE(Logged(log, spdlog::level::err,
                     fmt::format("main directory \"game:\\MAIN.DIR\" is refused: {} of its {} bytes were read",
                                 directory.size() - 8, directory.size())));
}

TEST_F(ArchiveLoadingTest, AppendingNumbersTheNewSectionAfterTheMainOnes) {
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({OneEntry("AAAA"), OneEntry("BBBB"), OneEntry("CCCC")}),
                     {"A.ARC", "B.ARC", "C.ARC"}),
            0);
  const u32 usedBefore = Index().usedBytes;
  const u32 terminatorBefore = Index().terminator;
  WriteFile("extra.arc", sample_data::ArchiveFile(sample_data::FileSection(OneEntry("XTRA", 20, 5)), {}));
  AppendArchiveDirectoryFile(Text("game:\\extra.arc"), 0);
  EXPECT_EQ(NodeNames().back(), "GAME:\\EXTRA.ARC");
  EXPECT_EQ(List().count, 4u);
  const Found found = Find("XTRA/5");
  EXPECT_EQ(found.result, 1u);
  EXPECT_EQ(found.info.sectionId, 3u);
  EXPECT_EQ(found.info.dataPosition, 28u);
  EXPECT_EQ(found.info.node, Nodes().back());
  // The old closing word now ends the third section with the new id; the copy follows it.
  EXPECT_EQ(guest::Load32(terminatorBefore), 0xFFFF0003u);
  EXPECT_EQ(Index().usedBytes, usedBefore + 20);
  EXPECT_EQ(Index().terminator, terminatorBefore + 4 + 20);
  EXPECT_EQ(guest::Load32(Index().terminator), 0xFFFFFFFFu);
  EXPECT_EQ(Find("CCCC/1").result, 1u);
}

TEST_F(ArchiveLoadingTest, APrependedArchiveIsSearchedBeforeTheMainDirectory) {
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({OneEntry("CHAR", 0)}), {"DATA0.ARC"}), 0);
  EXPECT_EQ(Find("CHAR/1").info.dataPosition, 8u);
  WriteFile("update0.arc", sample_data::ArchiveFile(sample_data::FileSection(OneEntry("CHAR", 50)), {}));
  PrependArchiveDirectoryFile(Text("game:\\UPDATE0.ARC"), 0);
  const Found found = Find("CHAR/1");
  EXPECT_EQ(found.result, 1u);
  EXPECT_EQ(found.info.dataPosition, 58u);
  EXPECT_EQ(std::string(Node(found.info.node).name), "GAME:\\UPDATE0.ARC");
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"GAME:\\UPDATE0.ARC", "GAME:\\DATA0.ARC"}));
}

TEST_F(ArchiveLoadingTest, ArchivePathsWithoutAnExtensionOrTooLongAddNothing) {
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({OneEntry("CHAR", 0)}), {"DATA0.ARC"}), 0);
  const ArchiveBytes archive = sample_data::ArchiveFile(sample_data::FileSection(OneEntry("XTRA")), {});
  WriteFile("extra.bin", archive);
  const std::string longName = std::string(60, 'L') + ".ARC";
  WriteFile(longName, archive);
  const u32 terminator = Index().terminator;
  LogCapture log;
  AppendArchiveDirectoryFile(Text("game:\\EXTRA.BIN"), 0);
  PrependArchiveDirectoryFile(Text("game:\\EXTRA.BIN"), 0);
  AppendArchiveDirectoryFile(Text("game:\\" + longName), 0);
  EXPECT_EQ(Nodes().size(), 1u);
  EXPECT_EQ(Index().terminator, terminator);
  EXPECT_EQ(Find("XTRA/1").result, 0u);
  EXPECT_FALSE(Logged(log, spdlog::level::warn, "EXTRA.BIN")) << "not an archive: nothing is opened";
  EXPECT_TRUE(Logged(log, spdlog::level::err, "is not added: its path has 64 characters or more"));
  // A client's name of 64 characters or more is refused too.
  EXPECT_EQ(ArchiveIndex::AddDirectoryFront(index_, kRegion, 4, Text("game:\\" + longName)), 0u);
  EXPECT_EQ(Nodes().size(), 1u);
}

TEST_F(ArchiveLoadingTest, MalformedArchivesAreRefusedAndChangeNothing) {
  DirectoryEntry longTable = Entry("CHAR", ChildKeys::kId, 0, {IdChild(1, 1)});
  longTable.tableWordsOverride = 40;
  DirectoryEntry oddForm = Entry("CHAR", ChildKeys::kTag, 0, {KeyChild("MENU", 1, 1)});
  oddForm.formOverride = 2;
  DirectoryEntry partial = Entry("CHAR", ChildKeys::kTag, 0, {KeyChild("MENU", 1, 1)});
  partial.tableWordsOverride = 4;
  const ArchiveBytes good = sample_data::FileSection(OneEntry("CHAR"));
  ArchiveBytes shortFile = sample_data::ArchiveFile(good, {}, 400);
  ArchiveBytes cutEntry = sample_data::ArchiveFile(good, ArchiveBytes(16, 0), 24);
  struct Case {
    const char* what;
    ArchiveBytes file;
    std::string fault;
  };
  const Case cases[] = {
      {"a child table past the section", sample_data::ArchiveFile(sample_data::FileSection({longTable}), {}, 20),
       "the child table of the entry at byte 0 (40 words) runs past its section"},
      {"an unknown child form", sample_data::ArchiveFile(sample_data::FileSection({oddForm}), {}),
       "the entry at byte 0 has the unknown child form 2"},
      {"a table of part records", sample_data::ArchiveFile(sample_data::FileSection({partial}), {}),
       "is not whole 12-byte records"},
      {"a section larger than 12288", sample_data::ArchiveFile(good, ArchiveBytes(20000, 0), 12292),
       "its directory section of 12292 bytes is larger than 12288"},
      {"a section past the bytes read", shortFile, "its directory section of 400 bytes passes the 2068 bytes read"},
      {"an entry cut by the section end", cutEntry, "the entry at byte 20 runs past its section"},
      {"a section of part words", sample_data::ArchiveFile(good, {}, 18), "18 bytes is not whole words"},
      {"no header", ArchiveBytes{'A', 'R', 'C'}, "it has no header (3 bytes)"},
  };
  for (const Case& c : cases) {
    MakeIndex(65536);
    ASSERT_EQ(LoadMain(sample_data::MainDirectory({OneEntry("MAIN")}), {"DATA0.ARC"}), 0);
    const std::vector<u8> regionBefore(guest::HostAddress(kRegion), guest::HostAddress(kRegion) + 65536);
    LogCapture log;
    WriteFile("bad.arc", c.file);
    AppendArchiveDirectoryFile(Text("game:\\BAD.ARC"), 0);
    PrependArchiveDirectoryFile(Text("game:\\BAD.ARC"), 0);
    EXPECT_EQ(Nodes().size(), 1u) << c.what;
    EXPECT_EQ(std::memcmp(guest::HostAddress(kRegion), regionBefore.data(), regionBefore.size()), 0) << c.what;
    EXPECT_TRUE(GuardsIntact()) << c.what;
    EXPECT_TRUE(Logged(log, spdlog::level::err, "\"game:\\BAD.ARC\" is refused: ")) << c.what;
    EXPECT_TRUE(Logged(log, spdlog::level::err, c.fault)) << c.what;
    EXPECT_EQ(Find("MAIN/1").result, 1u);
    DeleteIndex();
  }
}

TEST_F(ArchiveLoadingTest, ArchivesAreRefusedWhenTheRegionIsFullAndSkippedWhenMissing) {
  MakeIndex(256);
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({OneEntry("MAIN")}), {"DATA0.ARC"}), 0);
  std::vector<DirectoryEntry> entries;
  for (int i = 0; i < 12; ++i) entries.push_back(OneEntry("FILL").front());
  WriteFile("big.arc", sample_data::ArchiveFile(sample_data::FileSection(entries), {}));
  WriteFile("small.arc", sample_data::ArchiveFile(sample_data::FileSection(OneEntry("SMAL")), {}));
  LogCapture log;
  const u32 big = Text("game:\\BIG.ARC");
  AppendArchiveDirectoryFile(big, 0);  // 240 bytes after the main directory's 24: no room
  EXPECT_TRUE(Logged(log, spdlog::level::err, "does not fit the 236 bytes left in the directory region"));
  for (int i = 0; i < 10; ++i) AppendArchiveDirectoryFile(Text("game:\\SMALL.ARC"), 0);
  EXPECT_EQ(Nodes().size(), 10u) << "nine 24-byte sections and their end words fit in 236 bytes";
  EXPECT_EQ(Index().terminator, kRegion + 20 + 9 * 24);
  EXPECT_TRUE(GuardsIntact());
  EXPECT_EQ(Find("SMAL/1").result, 1u);
  AppendArchiveDirectoryFile(Text("game:\\MISSING.ARC"), 0);
  EXPECT_TRUE(Logged(log, spdlog::level::warn, "\"game:\\MISSING.ARC\" cannot be opened; it is skipped"));
  EXPECT_EQ(Nodes().size(), 10u);
}

TEST_F(ArchiveLoadingTest, ArchivesGivenInMemoryAreConvertedInPlace) {
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({OneEntry("MAIN")}), {"DATA0.ARC"}), 0);
  const ArchiveBytes archive = sample_data::ArchiveFile(sample_data::FileSection(OneEntry("CHAR", 30, 2)), {});
  const u32 image = kTexts + 0x80000;
  std::memcpy(guest::HostAddress(image), archive.data(), archive.size());
  ArchiveIndex::AppendDirectoryFile(index_, Text("game:\\NOFILE.arc"), image);
  const Found found = Find("CHAR/2");
  EXPECT_EQ(found.result, 1u);
  EXPECT_EQ(found.info.dataPosition, 38u);
  EXPECT_EQ(std::string(Node(found.info.node).name), "GAME:\\NOFILE.ARC");
  EXPECT_EQ(guest::Load32(image + 2048 + 8), 30u) << "the image's section was converted";
}

TEST_F(ArchiveLoadingTest, RemovingRunsKeepsTheListLinked) {
  ASSERT_EQ(LoadMain(sample_data::MainDirectory({OneEntry("AAAA")}), {"A.ARC"}), 0);
  // The only node.
  const u32 only = List().first;
  RemoveArchiveDirectories(only, only);
  EXPECT_EQ(List().first, 0u);
  EXPECT_EQ(List().count, 0u);
  EXPECT_EQ(Find("AAAA/1").result, 0u);
  // Five client sections: remove a middle run, then a run ending at the last node.
  const ArchiveBytes section = sample_data::MemorySection(OneEntry("CLNT"));
  std::memcpy(guest::HostAddress(kTexts + 0x80000), section.data(), section.size());
  std::vector<u32> nodes;
  for (int i = 0; i < 5; ++i) {
    nodes.push_back(
        ArchiveIndex::AddDirectoryFront(index_, kTexts + 0x80000, 20, Text("game:\\C" + std::to_string(i) + ".ARC")));
  }
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"GAME:\\C4.ARC", "GAME:\\C3.ARC", "GAME:\\C2.ARC", "GAME:\\C1.ARC",
                                                   "GAME:\\C0.ARC"}));
  LogCapture log;
  RemoveArchiveDirectories(nodes[1], nodes[3]);  // a run that is not in list order
  EXPECT_TRUE(Logged(log, spdlog::level::err, "are not a run of the directory"));
  EXPECT_EQ(List().count, 5u);
  RemoveArchiveDirectories(nodes[3], nodes[2]);
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"GAME:\\C4.ARC", "GAME:\\C1.ARC", "GAME:\\C0.ARC"}));
  EXPECT_EQ(Node(nodes[1]).previous, nodes[4]);
  RemoveArchiveDirectories(nodes[1], nodes[0]);
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"GAME:\\C4.ARC"}));
  EXPECT_EQ(Node(nodes[4]).previous, nodes[4]) << "the node before the run is the last";
  EXPECT_EQ(Node(nodes[4]).next, 0u);
  EXPECT_EQ(List().count, 1u);
  // Removing the first of several keeps the first node's link to the last.
  const u32 again = ArchiveIndex::AddDirectoryFront(index_, kTexts + 0x80000, 20, Text("game:\\C5.ARC"));
  const u32 back = ArchiveIndex::AddDirectoryFront(index_, kTexts + 0x80000, 20, Text("game:\\C6.ARC"));
  RemoveArchiveDirectories(back, back);
  EXPECT_EQ(List().first, again);
  EXPECT_EQ(Node(again).previous, nodes[4]);
  EXPECT_EQ(Find("CLNT/1").result, 1u);
}

// The sample folder through "game:\", by both start-up sequences.
class SampleArchiveTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    std::string error;
    ASSERT_TRUE(sample_data::WriteSampleGameData(folder_.path() / "game", &error)) << error;
  }
  void PrependOptionalArchives() {
    for (u32 i = 0; i < archive_names::kOptionalArchiveCount; ++i) {
      guest::StackFrame frame;
      const u32 path = frame.Alloc(kSectionPathBufferSize);
      const u32 words = frame.Alloc(8);
      FormatString(path, kSectionPathBufferSize, PrefixedNameFormatText.address(), ArchivePathPrefixText.address(),
                   OptionalArchiveNames.address() + i * archive_names::kOptionalArchiveNameSize);
      if (FileGetSizeByPath(path, words, words + 4) != 0) PrependArchiveDirectoryFile(path, 0);
    }
  }
  void ExpectEverySampleEntry() {
    for (const sample_data::SampleArchiveEntry& entry : sample_data::SampleArchiveEntries()) {
      const Found found = Find(entry.path);
      ASSERT_EQ(found.result, 1u) << entry.path;
      EXPECT_EQ(found.info.dataPosition, entry.dataSector) << entry.path;
      EXPECT_EQ(found.info.sizeWord, entry.sizeWord) << entry.path;
      EXPECT_EQ(std::string(Node(found.info.node).name), "GAME:\\DATA0.ARC");
      // The archive named by the node holds the entry's data at that sector.
      const u32 buffer = kTexts + 0x80000;
      const u32 file = FileOpen(found.info.node + offsetof(DirectoryNode, name), kFileOpenRead, 511);
      ASSERT_NE(file, 0u);
      FileSeekSectors(file, found.info.dataPosition, 0, 0);
      FileReadSectors(file, buffer, 1);
      FileClose(file);
      EXPECT_EQ(guest::Load8(buffer), entry.dataSector - 8 + 1) << entry.path;
    }
  }
};

TEST_F(SampleArchiveTest, TheMainDirectorySequenceFindsEverySampleEntry) {
  const u32 index = GetArchiveIndex();
  ASSERT_EQ(ArchiveIndex::LoadMainDirectory(index, MainDirectoryPathText.address()), 0);
  EXPECT_EQ(ArchiveIndex::LoadNameList(index, NameListPathText.address()), 0);
  MarkArchiveLoadedEnd();
  ArchiveIndex::RegisterMainSections(index, ArchivePathPrefixText.address());
  ArchiveIndex::FreeNameList(index);
  PrependOptionalArchives();
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"GAME:\\DATA0.ARC"}));
  ExpectEverySampleEntry();
  // The optional archives are put in front when they exist, the later first.
  const ArchiveBytes update = sample_data::ArchiveFile(sample_data::FileSection(OneEntry("UPDT")), {});
  WriteFile("update0.arc", update);
  WriteFile("update2.arc", update);
  PrependOptionalArchives();
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"GAME:\\UPDATE2.ARC", "GAME:\\UPDATE0.ARC", "GAME:\\DATA0.ARC"}));
  EXPECT_EQ(Find("UPDT/1").result, 1u);
}

TEST_F(SampleArchiveTest, TheNameListSequenceFindsEverySampleEntry) {
  const u32 index = GetArchiveIndex();
  EXPECT_EQ(ArchiveIndex::LoadNameList(index, NameListPathText.address()), 0);
  ArchiveIndex::LoadListedDirectoryFiles(index, ArchivePathPrefixText.address());
  ArchiveIndex::FreeNameList(index);
  PrependOptionalArchives();
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"GAME:\\DATA0.ARC"}));
  ExpectEverySampleEntry();
}

TEST_F(ArchiveLoadingTest, ListedArchivesOutsideTheGameFolderAreNotLoaded) {
  WriteFile("a.arc", sample_data::ArchiveFile(sample_data::FileSection(OneEntry("AAAA")), {}));
  folder_.Write("user/cache/c.arc", "");
  WriteFile("names.lst", sample_data::NameList({"A.ARC", "README.TXT", "..\\A.ARC", "cache:\\C.ARC", "\\A.ARC"}));
  LogCapture log;
  ArchiveIndex::LoadNameList(index_, Text("game:\\NAMES.LST"));
  ArchiveIndex::LoadListedDirectoryFiles(index_, Text("game:\\"));
  ArchiveIndex::FreeNameList(index_);
  EXPECT_EQ(NodeNames(), (std::vector<std::string>{"GAME:\\A.ARC"}));
  EXPECT_TRUE(Logged(log, spdlog::level::err, "listed archive \"..\\A.ARC\" is not loaded: it leaves the game data"));
  EXPECT_TRUE(Logged(log, spdlog::level::err, "listed archive \"cache:\\C.ARC\" is not loaded: it names another device"));
  EXPECT_TRUE(Logged(log, spdlog::level::err, "listed archive \"\\A.ARC\" is not loaded: it is a host path"));
  EXPECT_EQ(Find("AAAA/1").result, 1u);
}

}  // namespace
}  // namespace game
