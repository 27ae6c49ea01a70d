// Test fixture for the archive directory: game heaps, a game data folder mounted as "game:\", the
// file service, and the program's ArchiveIndex over a region with guard bytes on both sides.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/system/archive_directory_loading.h"
#include "game/system/archive_index.h"
#include "game/system/file_service.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/temp_folder.h"
#include "tools/archive_images.h"

namespace game {

using sample_data::ArchiveBytes;
using sample_data::ChildKeys;
using sample_data::DirectoryEntry;
using sample_data::Entry;
using sample_data::IdChild;
using sample_data::KeyChild;

class ArchiveTest : public testing_support::GameHeapTest {
 protected:
  static constexpr u32 kTexts = 0x20000000;
  static constexpr u32 kWords = 0x20F00000;
  static constexpr u32 kRegion = 0x22000000;
  static constexpr u32 kGuardSize = 256;
  static constexpr u8 kGuardByte = 0xE5;
  static constexpr u32 kBaseSectorOffset = 8;

  void SetUp() override {
    GameHeapTest::SetUp();
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
    std::filesystem::create_directories(folder_.path() / "game");
    service_ = OperatorNew(sizeof(FileService));
    FileService::Construct(service_, FileServiceThreadDescriptor.address());
    MakeIndex(65536);
  }
  void TearDown() override {
    DeleteIndex();
    if (*FileServiceInstance == service_) FileService::DeletingDestructor(service_, 1);
    GameHeapTest::TearDown();
    zix::kernel::FileSystem().UnmountAll();
  }

  // A fresh index (the previous one deleted) over a region of `regionSize` bytes.
  void MakeIndex(u32 regionSize) {
    DeleteIndex();
    region_size_ = regionSize;
    std::memset(guest::HostAddress(kRegion - kGuardSize), kGuardByte, kGuardSize);
    std::memset(guest::HostAddress(kRegion), 0, regionSize);
    std::memset(guest::HostAddress(kRegion + regionSize), kGuardByte, kGuardSize);
    const u32 config = kWords;
    auto* c = guest::View<ArchiveIndexConfig>(config);
    c->regionStart = kRegion;
    c->regionSize = regionSize;
    c->baseSectorOffset = kBaseSectorOffset;
    c->heapIndex = 0;
    index_ = ArchiveIndex::Construct(OperatorNew(sizeof(ArchiveIndex)), config);
    *ArchiveIndexInstance = index_;
  }
  void DeleteIndex() {
    if (index_ == 0) return;
    ArchiveIndex::DeletingDestructor(index_, 1);
    *ArchiveIndexInstance = 0;
    index_ = 0;
  }
  bool GuardsIntact() const {
    const u8* before = guest::HostAddress(kRegion - kGuardSize);
    const u8* after = guest::HostAddress(kRegion + region_size_);
    const auto guard = [](u8 b) { return b == kGuardByte; };
    return std::all_of(before, before + kGuardSize, guard) && std::all_of(after, after + kGuardSize, guard);
  }

  // `text` in console memory (one slot per text, reused after 1024).
  u32 Text(const std::string& text) {
    const u32 address = kTexts + 0x400 * (next_text_++ % 0x400);
    std::memcpy(guest::HostAddress(address), text.c_str(), text.size() + 1);
    return address;
  }
  void WriteFile(const std::string& name, const ArchiveBytes& bytes) {
    folder_.Write("game/" + name, std::string(bytes.begin(), bytes.end()));
  }

  // Loads a main directory file and registers its sections under `names`.
  s32 LoadMain(const ArchiveBytes& directory, const std::vector<std::string>& names) {
    WriteFile("main.dir", directory);
    WriteFile("names.lst", sample_data::NameList(names));
    const s32 status = ArchiveIndex::LoadMainDirectory(index_, Text("game:\\MAIN.DIR"));
    if (status != 0) return status;
    ArchiveIndex::LoadNameList(index_, Text("game:\\NAMES.LST"));
    MarkArchiveLoadedEnd();
    ArchiveIndex::RegisterMainSections(index_, Text("game:\\"));
    ArchiveIndex::FreeNameList(index_);
    return status;
  }

  struct Found {
    u32 result = 0;
    ArchiveEntryInfo info{};
  };
  Found Find(const std::string& path) {
    const u32 out = kWords + 0x100;
    std::memset(guest::HostAddress(out), 0xCC, sizeof(ArchiveEntryInfo));
    Found found;
    found.result = FindArchiveEntry(Text(path), out);
    std::memcpy(&found.info, guest::HostAddress(out), sizeof(ArchiveEntryInfo));
    return found;
  }

  const ArchiveIndex& Index() const { return *guest::View<ArchiveIndex>(index_); }
  const DirectoryList& List() const { return *guest::View<DirectoryList>(Index().directoryList); }
  static const DirectoryNode& Node(u32 node) { return *guest::View<DirectoryNode>(node); }
  // The nodes in list order.
  std::vector<u32> Nodes() const {
    std::vector<u32> nodes;
    for (u32 n = List().first; n != 0 && nodes.size() < 1000; n = Node(n).next) nodes.push_back(n);
    return nodes;
  }
  std::vector<std::string> NodeNames() const {
    std::vector<std::string> names;
    for (u32 n : Nodes()) names.emplace_back(Node(n).name);
    return names;
  }

  testing_support::TempFolder folder_;
  u32 service_ = 0;
  u32 index_ = 0;
  u32 region_size_ = 0;
  u32 next_text_ = 0;
};

}  // namespace game
