// Feeds untrusted bytes to the archive directory's loaders (as a main directory file, a name list
// or an archive's first sectors) and then looks paths up in what was loaded; checks that nothing
// was written outside the region and the archive image and that every heap block came back.
// Shared by the fuzz target (archive_fuzz.cpp) and the bounded random-mutation test.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "game/system/archive_directory_loading.h"
#include "game/system/archive_index.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/temp_folder.h"
#include "tools/archive_images.h"

namespace game::archive_fuzzing {

inline constexpr u32 kGuardSize = 256;
inline constexpr u8 kGuardByte = 0xE5;
// A small region, so that loaders meet its end.
inline constexpr u32 kRegionSize = 8192;
inline constexpr u32 kRegion = 0x4000'0000;
inline constexpr u32 kImage = 0x4010'0000;
inline constexpr u32 kWords = 0x4020'0000;
inline constexpr u32 kHeapsUsed = 3;

enum InputKind : u8 { kMainDirectory = 0, kNameList = 1, kArchiveImage = 2, kKinds = 3 };

inline void PrepareHeaps() {
  heap_testing::CreateHeapsInRegion({2048, 2048}, 8);
  SetThreadHeapIndex(0);
  SetThreadAllocationDirection(kAllocateBottomUp);
}

// The game data folder the inputs are written to, mounted as "game:\" while it lives.
class GameFolder {
 public:
  GameFolder() {
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
    std::filesystem::create_directories(folder_.path() / "game");
  }
  ~GameFolder() { zix::kernel::FileSystem().UnmountAll(); }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  void Write(const std::string& name, const u8* data, size_t size) const {
    folder_.Write("game/" + name, std::string(reinterpret_cast<const char*>(data), size));
  }

 private:
  testing_support::TempFolder folder_;
};

inline void WriteGuards(u32 address, u32 size) {
  std::memset(guest::HostAddress(address - kGuardSize), kGuardByte, kGuardSize);
  std::memset(guest::HostAddress(address + size), kGuardByte, kGuardSize);
}

inline bool GuardsIntact(u32 address, u32 size) {
  const u8* before = guest::HostAddress(address - kGuardSize);
  const u8* after = guest::HostAddress(address + size);
  const auto guard = [](u8 b) { return b == kGuardByte; };
  return std::all_of(before, before + kGuardSize, guard) && std::all_of(after, after + kGuardSize, guard);
}

inline u32 NotAllocatedBytes(u32 heap) {
  const u32 statistics = kWords + 0x100;
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

inline u32 Text(u32 slot, const std::string& text) {
  const u32 address = kWords + 0x1000 + slot * 0x100;
  std::memcpy(guest::HostAddress(address), text.c_str(), text.size() + 1);
  return address;
}

inline std::vector<u8> GoodMainDirectory() {
  using sample_data::ChildKeys;
  using sample_data::Entry;
  using sample_data::IdChild;
  using sample_data::KeyChild;
  return sample_data::MainDirectory({{Entry("CHAR", ChildKeys::kId, 0, {IdChild(1, 3), IdChild(0x1A2B, 9)})},
                                     {Entry("TEXT", ChildKeys::kTag, 0, {KeyChild("MENU", 4, 4)})},
                                     {Entry("SCNE", ChildKeys::kName, 0, {KeyChild("TITLE", 7, 8)})}});
}

// Runs one input (its first byte picks the kind); "" when every check held, else what broke.
inline std::string RunArchiveInput(const GameFolder& folder, const u8* data, size_t length) {
  if (length == 0) return "";
  const u8 kind = data[0] % kKinds;
  ++data;
  --length;
  std::array<u32, kHeapsUsed> freeBefore{};
  for (u32 h = 0; h < kHeapsUsed; ++h) freeBefore[h] = NotAllocatedBytes(h);
  WriteGuards(kRegion, kRegionSize);
  WriteGuards(kImage, kArchiveHeaderBytes);

  const std::vector<u8> main = GoodMainDirectory();
  const std::vector<u8> names = sample_data::NameList({"A.ARC", "B.ARC", "C.ARC"});
  folder.Write("main.dir", kind == kMainDirectory ? data : main.data(), kind == kMainDirectory ? length : main.size());
  folder.Write("names.lst", kind == kNameList ? data : names.data(), kind == kNameList ? length : names.size());

  auto* config = guest::View<ArchiveIndexConfig>(kWords);
  config->regionStart = kRegion;
  config->regionSize = kRegionSize;
  config->baseSectorOffset = 8;
  config->heapIndex = 0;
  const u32 index = ArchiveIndex::Construct(OperatorNew(sizeof(ArchiveIndex)), kWords);
  *ArchiveIndexInstance = index;

  ArchiveIndex::LoadMainDirectory(index, Text(0, "game:\\MAIN.DIR"));
  ArchiveIndex::LoadNameList(index, Text(1, "game:\\NAMES.LST"));
  MarkArchiveLoadedEnd();
  ArchiveIndex::RegisterMainSections(index, Text(2, "game:\\"));
  // Archives named in the list are not there: each is skipped.
  ArchiveIndex::LoadListedDirectoryFiles(index, Text(2, "game:\\"));
  ArchiveIndex::FreeNameList(index);
  if (kind == kArchiveImage) {
    for (u32 front = 0; front < 2; ++front) {
      std::memset(guest::HostAddress(kImage), 0, kArchiveHeaderBytes);
      std::memcpy(guest::HostAddress(kImage), data, std::min<size_t>(length, kArchiveHeaderBytes));
      if (front != 0) {
        ArchiveIndex::PrependDirectoryFile(index, Text(3, "game:\\FRONT.ARC"), kImage);
      } else {
        ArchiveIndex::AppendDirectoryFile(index, Text(3, "game:\\BACK.ARC"), kImage);
      }
    }
  }

  // Look-ups: fixed paths, a path made of the input's first bytes, and every child of every
  // section (the existence test builds and looks up each one).
  static const char* const kPaths[] = {"CHAR/1", "CHAR/1A2B", "/TEXT/MENU", "SCNE/TITLE", "CHAR/x/1", "A/B/C/D"};
  for (const char* path : kPaths) FindArchiveEntry(Text(4, path), kWords + 0x80);
  std::string own(reinterpret_cast<const char*>(data), std::min<size_t>(length, 80));
  own.resize(std::strlen(own.c_str()));
  FindArchiveEntry(Text(5, own), kWords + 0x80);
  const u32 listAddress = guest::View<ArchiveIndex>(index)->directoryList;
  if (listAddress == 0) return "the index has no directory list";
  const auto* list = guest::View<DirectoryList>(listAddress);
  for (u32 node = list->first; node != 0; node = guest::View<DirectoryNode>(node)->next) {
    const DirectoryNode& n = *guest::View<DirectoryNode>(node);
    ArchiveIndex::IsSectionNew(index, n.sectionData, n.sectionSize);
  }
  if (list->first != 0) {
    const u32 last = guest::View<DirectoryNode>(list->first)->previous;
    RemoveArchiveDirectories(list->first, last);
  }
  const bool emptied = list->first == 0 && list->count == 0;
  ArchiveIndex::DeletingDestructor(index, 1);
  *ArchiveIndexInstance = 0;

  if (!emptied) return "removing every section left the list non-empty";
  if (!GuardsIntact(kRegion, kRegionSize)) return "bytes around the directory region were written";
  if (!GuardsIntact(kImage, kArchiveHeaderBytes)) return "bytes around the archive image were written";
  for (u32 h = 0; h < kHeapsUsed; ++h) {
    if (NotAllocatedBytes(h) != freeBefore[h]) return fmt::format("heap {} lost a block", h);
    if (std::string fault = heap_testing::CheckHeap(h); !fault.empty()) return fmt::format("heap {}: {}", h, fault);
  }
  return "";
}

// Well-formed inputs to start from: a main directory, a name list, archives of every child form.
inline std::vector<std::vector<u8>> SeedInputs() {
  using sample_data::ChildKeys;
  using sample_data::Entry;
  using sample_data::IdChild;
  using sample_data::KeyChild;
  const auto tagged = [](u8 kind, std::vector<u8> bytes) {
    bytes.insert(bytes.begin(), kind);
    return bytes;
  };
  const std::vector<sample_data::DirectoryEntry> entries = {
      Entry("CHAR", ChildKeys::kId, 0, {IdChild(1, 3), IdChild(0x1A2B, 9)}),
      Entry("CHAR", ChildKeys::kId, 0, {}, 0), Entry("CHAR", ChildKeys::kId, 30, {IdChild(2, 1)}, 1),
      Entry("TEXT", ChildKeys::kTag, 0, {KeyChild("MENU", 4, 4), KeyChild("HELP", 5, 16)}),
      Entry("SCNE", ChildKeys::kName, 0, {KeyChild("TITLE", 7, 8)})};
  std::vector<std::vector<u8>> seeds;
  seeds.push_back(tagged(kMainDirectory, sample_data::MainDirectory({entries, {}, entries, entries})));
  seeds.push_back(tagged(kNameList, sample_data::NameList({"A.ARC", "SUB\\B.ARC", "README.TXT", "C.ARC"})));
  seeds.push_back(tagged(kNameList, sample_data::NameList({"A.ARC", "B.ARC"}, "\n")));
  std::vector<u8> archive = sample_data::ArchiveFile(sample_data::FileSection(entries), {});
  archive.resize(std::min<size_t>(archive.size(), kArchiveHeaderBytes));
  seeds.push_back(tagged(kArchiveImage, archive));
  return seeds;
}

}  // namespace game::archive_fuzzing
