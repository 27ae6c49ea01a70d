// What loading archive entries costs: 64 KiB entries read through SubmitRead and StepIoService
// (immediate file mode, stepped on the benchmark thread) beside open + pread + close of the same
// byte ranges of the same file; and cache hits copied into fresh buffers beside memcpy of the same
// bytes. Counters: MB/s, the anchor's MiB/s and the ratio (both should stay at 0.5 or above). The
// archive is named in lower case on disk and requested in upper case, as the game does.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "game/system/archive_directory_loading.h"
#include "game/system/file_service.h"
#include "game/system/io_services.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/temp_folder.h"
#include "tools/archive_images.h"

namespace {

constexpr u32 kEntries = 32;
constexpr u32 kEntryBytes = 64 * 1024;
constexpr u32 kEntrySectors = kEntryBytes / 2048;
constexpr u32 kBaseSector = 8;
constexpr u32 kTexts = 0x20000000;
constexpr u32 kWords = 0x20F00000;
constexpr u32 kAnchorBuffer = 0x21000000;
constexpr s32 kIoHeap = 1;

using Clock = std::chrono::steady_clock;

u32 deliveries = 0;

// The receiver: takes the delivery and frees the buffer it owns.
void TakeDelivery(u32 buffer, u32, u32) {
  ++deliveries;
  game::FreeHeapBlock(buffer, 0);
}
GUEST_FUNCTION_AUTO(TakeDelivery);

std::string EntryName(u32 i) {
  char name[8];
  std::snprintf(name, sizeof(name), "E%02u", i);
  return name;
}

// The game data folder, written once for the whole run. An installed game's folder was written long
// before the game runs, and the file system lists a folder changed in the last few seconds anew on
// every open (its change times cannot be trusted yet), so the folder is left to settle first.
class ArchiveFolder {
 public:
  static const ArchiveFolder& Get() {
    static const ArchiveFolder folder;
    return folder;
  }
  const std::filesystem::path& path() const { return folder_.path(); }
  const std::filesystem::path& archive() const { return archive_; }

 private:
  ArchiveFolder() {
    std::vector<sample_data::DirectoryChild> children;
    for (u32 i = 0; i < kEntries; ++i) {
      children.push_back(sample_data::KeyChild(EntryName(i), i * kEntrySectors, kEntryBytes / 256));
    }
    const std::vector<sample_data::DirectoryEntry> entries = {
        sample_data::Entry("DATA", sample_data::ChildKeys::kName, 0, children)};
    sample_data::ArchiveBytes data(size_t{kEntries} * kEntryBytes);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 ^ (i >> 11));
    Write("archive.dir", sample_data::MainDirectory({entries}));
    Write("archive.lst", sample_data::NameList({"DATA0.ARC"}));
    archive_ = Write("data0.arc", sample_data::ArchiveFile(sample_data::FileSection(entries), data));
    std::filesystem::create_directories(folder_.path() / "user");
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  }
  std::filesystem::path Write(const std::string& name, const sample_data::ArchiveBytes& bytes) const {
    return folder_.Write("game/" + name, std::string(bytes.begin(), bytes.end()));
  }

  testing_support::TempFolder folder_;
  std::filesystem::path archive_;
};

class Setup {
 public:
  explicit Setup(u32 cacheEnabled) {
    bench::PrepareConsoleImage();
    game::heap_testing::CreateHeapsInRegion({2048, 8192}, 4);
    game::SetThreadHeapIndex(0);
    const ArchiveFolder& folder = ArchiveFolder::Get();
    archive_ = folder.archive();
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder.path() / "game", folder.path() / "user");
    service_ = game::OperatorNew(sizeof(game::FileService));
    game::FileService::Construct(service_, game::FileServiceThreadDescriptor.address());

    auto* cache = guest::View<game::IoCacheConfig>(kWords);
    cache->recordCount = kEntries;
    cache->ioHeap = kIoHeap;
    cache->enabled = cacheEnabled;
    cache->carried = 0;
    game::InitIoServices(0, kWords);
    const u32 index = *game::ArchiveIndexInstance;
    ok_ = game::ArchiveIndex::LoadMainDirectory(index, game::MainDirectoryPathText.address()) == 0;
    game::ArchiveIndex::LoadNameList(index, game::NameListPathText.address());
    game::MarkArchiveLoadedEnd();
    game::ArchiveIndex::RegisterMainSections(index, game::ArchivePathPrefixText.address());
    game::ArchiveIndex::FreeNameList(index);

    auto* completion = guest::View<game::IoCompletion>(kWords + 0x100);
    completion->callback = guest::FunctionAddress(TakeDelivery);
    completion->context = 0;
    for (u32 i = 0; i < kEntries; ++i) {
      const std::string path = "DATA/" + EntryName(i);
      std::memcpy(guest::HostAddress(Path(i)), path.c_str(), path.size() + 1);
      ok_ = ok_ && game::GetArchiveEntrySize(Path(i)) == kEntryBytes;
    }
  }
  ~Setup() {
    game::ShutdownIoServices();
    game::FileService::DeletingDestructor(service_, 1);
    zix::kernel::ShutdownThreads(5000);
    zix::kernel::FileSystem().UnmountAll();
  }
  bool ok() const { return ok_; }
  static u32 Path(u32 i) { return kTexts + 0x40 * i; }

  // Every entry once through the layer; false when one was not delivered.
  static bool ReadAll() {
    const u32 before = deliveries;
    for (u32 i = 0; i < kEntries; ++i) {
      game::SubmitRead(kWords + 0x200, Path(i), 0, kWords + 0x100);
      for (int step = 0; step < 4 && deliveries == before + i; ++step) game::StepIoService();
    }
    return deliveries == before + kEntries;
  }

  // The anchor: each entry's bytes with open + pread + close, into console memory.
  double PreadSeconds() const {
    const auto start = Clock::now();
    for (u32 i = 0; i < kEntries; ++i) {
      const int fd = open(archive_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return -1;
      const off_t at = static_cast<off_t>(kBaseSector + i * kEntrySectors) * 2048;
      u32 done = 0;
      while (done < kEntryBytes) {
        const ssize_t n = pread(fd, guest::HostAddress(kAnchorBuffer + done), kEntryBytes - done, at + done);
        if (n <= 0) break;
        done += static_cast<u32>(n);
      }
      close(fd);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

 private:
  std::filesystem::path archive_;
  u32 service_ = 0;
  bool ok_ = false;
};

void Report(benchmark::State& state, double ours, double anchor) {
  const double bytes = static_cast<double>(kEntries) * kEntryBytes * static_cast<double>(state.iterations());
  state.counters["MB_per_s"] = bytes / ours / 1e6;
  bench::ReportRateRatio(state, bytes, ours * 1e9, anchor * 1e9, "rate_to_anchor");
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_EntryReads(benchmark::State& state) {
  Setup setup(0);
  if (!setup.ok()) {
    state.SkipWithError("the archive directory did not load");
    return;
  }
  setup.PreadSeconds();  // the page cache holds the archive from here on
  double ours = 0;
  double anchor = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!Setup::ReadAll()) {
      state.SkipWithError("an entry was not delivered");
      return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    ours += seconds;
    anchor += setup.PreadSeconds();
  }
  Report(state, ours, anchor);
}
BENCHMARK(BM_EntryReads)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CacheHits(benchmark::State& state) {
  Setup setup(1);
  if (!setup.ok() || !Setup::ReadAll()) {
    state.SkipWithError("the entries could not be cached");
    return;
  }
  double ours = 0;
  double anchor = 0;
  // The anchor copies the very bytes the hits copy: the cached entries' buffers.
  std::vector<u32> cached;
  game::IoRecordPool::FindIf(*game::IoResultCacheInstance, [&](u32 r) {
    if (game::Request(r)->state == game::kIoCached) cached.push_back(game::Request(r)->buffer);
    return false;
  });
  if (cached.size() != kEntries) {
    state.SkipWithError("not every entry was cached");
    return;
  }
  const u32 target = game::AllocateHeapBlockAligned(kEntryBytes, 64, 0);
  for (auto _ : state) {
    const auto start = Clock::now();
    // Every entry is cached: each is delivered in the step that takes it up.
    if (!Setup::ReadAll()) {
      state.SkipWithError("a hit was not delivered");
      return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    ours += seconds;
    const auto anchorStart = Clock::now();
    for (u32 source : cached) {
      std::memcpy(guest::HostAddress(target), guest::HostAddress(source), kEntryBytes);
      benchmark::ClobberMemory();
    }
    anchor += std::chrono::duration<double>(Clock::now() - anchorStart).count();
  }
  game::FreeHeapBlock(target, 0);
  Report(state, ours, anchor);
}
BENCHMARK(BM_CacheHits)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
