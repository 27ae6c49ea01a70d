// Test fixture for the asynchronous archive I/O layer: game heaps, a game data folder with an
// archive of a few entries (its directory files beside it), the file service, the I/O services set
// up over them, and a completion routine that records every delivery.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/system/archive_directory_loading.h"
#include "game/system/archive_index.h"
#include "game/system/file_service.h"
#include "game/system/io_services.h"
#include "game/system/thread.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/temp_folder.h"
#include "tools/archive_images.h"

namespace game::io_testing {

struct TestEntry {
  std::string path;
  u32 offset;    // in sectors after the base sector offset
  u32 sizeWord;  // in 256-byte units
};

// Entries of whole and partial sectors; BIG is 64 KiB.
inline const std::vector<TestEntry>& Entries() {
  static const std::vector<TestEntry> entries = {
      {"TEST/TWO", 0, 2}, {"TEST/ONE", 1, 8}, {"TEST/BIG", 2, 256}, {"TEST/ODD", 34, 9}, {"TEST/TINY", 36, 1}};
  return entries;
}
inline constexpr u32 kDataSectors = 37;
inline constexpr u32 kBaseSector = 8;

// Every byte of the archive file depends on its position, so a wrong sector or offset shows.
inline u8 ArchiveByte(size_t offset) { return static_cast<u8>(offset * 7 + (offset / 2048) * 13 + 1); }

struct Delivery {
  u32 buffer = 0;
  u32 bytes = 0;
  u32 context = 0;
  u32 ownsBuffer = 0;
  std::string data;
};

// What the completion routine saw, in order. `during` runs inside the routine when set.
struct DeliveryLog {
  std::mutex mutex;
  std::vector<Delivery> deliveries;
  std::function<void(const Delivery&)> during;
};
DeliveryLog& Deliveries();
// The registered completion routine: records (buffer, byte count, context) and the bytes.
void RecordIoDelivery(u32 buffer, u32 bytes, u32 context);
u32 RecordIoDeliveryAddress();

class IoServicesTest : public testing_support::GameHeapTest {
 protected:
  static constexpr u32 kTexts = 0x20000000;
  static constexpr u32 kWords = 0x20F00000;
  static constexpr s32 kIoHeap = 1;

  void SetUp() override {
    GameHeapTest::SetUp();
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
    std::filesystem::create_directories(folder_.path() / "game");
    WriteArchive();
    service_ = OperatorNew(sizeof(FileService));
    FileService::Construct(service_, FileServiceThreadDescriptor.address());
    {
      std::lock_guard<std::mutex> lock(Deliveries().mutex);
      Deliveries().deliveries.clear();
      Deliveries().during = nullptr;
    }
  }
  void TearDown() override {
    if (*IoServiceLock != 0) ShutdownIoServices();
    if (directory_buffer_ != 0) FreeHeapBlock(directory_buffer_, 0);
    if (*FileServiceInstance == service_) FileService::DeletingDestructor(service_, 1);
    {
      std::lock_guard<std::mutex> lock(Deliveries().mutex);
      Deliveries().during = nullptr;
    }
    GameHeapTest::TearDown();
    zix::kernel::FileSystem().UnmountAll();
  }

  void WriteArchive() {
    std::vector<sample_data::DirectoryChild> children;
    for (const TestEntry& e : Entries()) {
      children.push_back(sample_data::KeyChild(e.path.substr(5), e.offset, e.sizeWord));
    }
    const std::vector<sample_data::DirectoryEntry> entries = {
        sample_data::Entry("TEST", sample_data::ChildKeys::kName, 0, children)};
    sample_data::ArchiveBytes data(size_t{kDataSectors} * 2048);
    const size_t dataStart = size_t{kBaseSector} * 2048;
    for (size_t i = 0; i < data.size(); ++i) data[i] = ArchiveByte(dataStart + i);
    Write("archive.dir", sample_data::MainDirectory({entries}));
    Write("archive.lst", sample_data::NameList({"DATA0.ARC"}));
    Write("data0.arc", sample_data::ArchiveFile(sample_data::FileSection(entries), data));
  }
  void Write(const std::string& name, const sample_data::ArchiveBytes& bytes) {
    folder_.Write("game/" + name, std::string(bytes.begin(), bytes.end()));
  }
  void RemoveArchive() { std::filesystem::remove(folder_.path() / "game" / "data0.arc"); }

  // The bytes an entry should deliver.
  static std::string Expected(const std::string& path) {
    for (const TestEntry& e : Entries()) {
      if (e.path != path) continue;
      std::string bytes(e.sizeWord * 256, '\0');
      const size_t start = size_t{kBaseSector + e.offset} * 2048;
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(ArchiveByte(start + i));
      return bytes;
    }
    return {};
  }

  // Sets the services up with a configuration of this test's (the caller's directory buffer) and
  // loads the archive's directory.
  void Start(u32 useFileThread, u32 cacheRecords = 8, u32 enabled = 1, s32 ioHeap = kIoHeap, u32 requests = 16) {
    directory_buffer_ = AllocateHeapBlockAligned(65536, 64, 0);
    const u32 config = kWords;
    auto* c = guest::View<IoServiceConfig>(config);
    c->unused = 512;
    c->requestCount = requests;
    c->directoryBufferSize = 65536;
    c->directoryBuffer = directory_buffer_;
    c->baseSectorOffset = kBaseSector;
    c->bufferSupplied = 0;  // taken as 1: a given configuration's buffer is the caller's
    c->useFileThread = useFileThread;
    const u32 cacheConfig = kWords + 0x40;
    auto* k = guest::View<IoCacheConfig>(cacheConfig);
    k->recordCount = cacheRecords;
    k->ioHeap = ioHeap;
    k->enabled = enabled;
    k->carried = 0;
    InitIoServices(config, cacheConfig);
    if (useFileThread != 0) {
      ASSERT_EQ(Thread::Resume(service_), 1);
    }
    LoadDirectory();
  }
  void LoadDirectory() {
    const u32 index = *ArchiveIndexInstance;
    ASSERT_NE(index, 0u);
    ASSERT_EQ(ArchiveIndex::LoadMainDirectory(index, MainDirectoryPathText.address()), 0);
    ArchiveIndex::LoadNameList(index, NameListPathText.address());
    MarkArchiveLoadedEnd();
    ArchiveIndex::RegisterMainSections(index, ArchivePathPrefixText.address());
    ArchiveIndex::FreeNameList(index);
  }

  u32 Text(const std::string& text) {
    const u32 address = kTexts + 0x100 * (next_text_++ % 0x400);
    std::memcpy(guest::HostAddress(address), text.c_str(), text.size() + 1);
    return address;
  }
  // A completion record naming the recording routine.
  u32 Completion(u32 context) {
    const u32 address = kWords + 0x1000 + 0x10 * (next_completion_++ % 0x100);
    auto* c = guest::View<IoCompletion>(address);
    c->callback = RecordIoDeliveryAddress();
    c->context = context;
    c->carried[0] = 0;
    c->carried[1] = 0;
    return address;
  }
  // A handle slot in console memory.
  u32 HandleSlot() { return kWords + 0x4000 + 8 * (next_handle_++ % 0x400); }
  u32 Read(const std::string& path, s32 heap, u32 context) {
    return SubmitRead(HandleSlot(), Text(path), heap, Completion(context));
  }
  u32 ReadInto(const std::string& path, u32 buffer, u32 context) {
    return SubmitReadInto(HandleSlot(), Text(path), buffer, Completion(context));
  }
  static const IoRequestHandle& Handle(u32 handle) { return *guest::View<IoRequestHandle>(handle); }
  static u32 StateOf(u32 request) { return Request(request)->state; }

  std::vector<Delivery> Delivered() {
    std::lock_guard<std::mutex> lock(Deliveries().mutex);
    return Deliveries().deliveries;
  }
  // Steps until something is delivered or `limit` steps have run; the steps taken.
  u32 StepUntilDelivered(size_t count, u32 limit = 2000) {
    u32 steps = 0;
    while (Delivered().size() < count && steps < limit) {
      StepIoService();
      ++steps;
      if (IoServiceSettings->useFileThread != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return steps;
  }

  u32 FreeFileRequests() const {
    u32 free = 0;
    for (u32 i = 0; i < kFileRequestCount; ++i) {
      free += FileRequest::IsFree(guest::Load32(guest::View<FileService>(service_)->requests + 4 * i));
    }
    return free;
  }
  // Queue records not Free.
  static u32 BusyRecords() {
    u32 busy = 0;
    IoRecordPool::FindIf(*IoRequestQueueInstance, [&](u32 r) {
      if (StateOf(r) != kIoFree) ++busy;
      return false;
    });
    return busy;
  }
  static u32 Cache() { return *IoResultCacheInstance; }
  static u32 Queue() { return *IoRequestQueueInstance; }
  static u32 CachedCount() { return IoResultCache::CountEvictable(Cache()); }
  u32 CachedByName(const std::string& name) { return IoResultCache::FindByName(Cache(), Text(name)); }

  testing_support::TempFolder folder_;
  u32 service_ = 0;
  u32 directory_buffer_ = 0;
  u32 next_text_ = 0;
  u32 next_completion_ = 0;
  u32 next_handle_ = 0;
};

}  // namespace game::io_testing
