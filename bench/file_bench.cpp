// What reading game data costs: a 64 MiB file read through the file service in 4 MiB synchronous
// sector reads, and as one queued read carried out by the service's thread in 4 MiB chunks, each
// beside pread of the same bytes in the same run. Counters: MB/s of the service, MB/s of pread,
// and their ratio (the synchronous path should stay at 0.8 or above).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "game/system/file_service.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/temp_folder.h"

namespace {

constexpr u32 kFileSize = 64u << 20;
constexpr u32 kCallSize = 4u << 20;
// The destination in console memory, well clear of the heaps, stacks and kernel allocations.
constexpr u32 kBuffer = 0x20000000;
constexpr u32 kName = 0x1FF00000;

using Clock = std::chrono::steady_clock;

// The data folder with its 64 MiB file, the file service with its thread running, the file open.
class Setup {
 public:
  Setup() {
    bench::PrepareConsoleImage();
    game::heap_testing::CreateHeapsInRegion({1024}, 4);
    game::SetThreadHeapIndex(0);
    std::string data(kFileSize, '\0');
    for (u32 i = 0; i < kFileSize; ++i) data[i] = static_cast<char>((i * 131) ^ (i >> 13));
    path_ = folder_.Write("game/BIG.ARC", data);
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
    service_ = game::OperatorNew(sizeof(game::FileService));
    game::FileService::Construct(service_, game::FileServiceThreadDescriptor.address());
    game::Thread::Resume(service_);
    std::memcpy(guest::HostAddress(kName), "game:\\BIG.ARC", 14);
    file_ = game::FileOpen(kName, 4, 0x1FF);
    descriptor_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~Setup() {
    close(descriptor_);
    game::FileClose(file_);
    game::FileService::DeletingDestructor(service_, 1);
    zix::kernel::ShutdownThreads(5000);
    zix::kernel::FileSystem().UnmountAll();
  }
  bool ok() const { return file_ != 0 && descriptor_ >= 0; }
  u32 file() const { return file_; }

  // The anchor: the same bytes with pread, into the same console memory.
  double PreadSeconds() const {
    const auto start = Clock::now();
    for (u32 at = 0; at < kFileSize; at += kCallSize) {
      u32 done = 0;
      while (done < kCallSize) {
        const ssize_t n = pread(descriptor_, guest::HostAddress(kBuffer + at + done), kCallSize - done, at + done);
        if (n <= 0) return -1;
        done += static_cast<u32>(n);
      }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

 private:
  testing_support::TempFolder folder_;
  std::filesystem::path path_;
  u32 service_ = 0;
  u32 file_ = 0;
  int descriptor_ = -1;
};

void Report(benchmark::State& state, double serviceSeconds, double preadSeconds, int64_t runs) {
  const double megabytes = static_cast<double>(kFileSize) * static_cast<double>(runs) / 1e6;
  state.counters["MB_per_s"] = megabytes / serviceSeconds;
  // Wall time on both sides: the queued reads run on the file service's thread.
  bench::ReportRateRatio(state, static_cast<double>(kFileSize) * static_cast<double>(runs), serviceSeconds * 1e9,
                         preadSeconds * 1e9, "rate_to_pread");
  state.SetBytesProcessed(static_cast<int64_t>(kFileSize) * runs);
}

void BM_SectorReads(benchmark::State& state) {
  Setup setup;
  if (!setup.ok()) {
    state.SkipWithError("the file could not be opened");
    return;
  }
  setup.PreadSeconds();  // the page cache holds the file from here on
  double service = 0;
  double anchor = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (u32 at = 0; at < kFileSize; at += kCallSize) {
      game::FileSeekSectors(setup.file(), at / game::kFileSectorSize, 0, 0);
      if (game::FileReadSectors(setup.file(), kBuffer + at, kCallSize / game::kFileSectorSize) == 0) {
        state.SkipWithError("a read failed");
        return;
      }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    service += seconds;
    anchor += setup.PreadSeconds();
  }
  Report(state, service, anchor, state.iterations());
}
BENCHMARK(BM_SectorReads)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QueuedRead(benchmark::State& state) {
  Setup setup;
  if (!setup.ok()) {
    state.SkipWithError("the file could not be opened");
    return;
  }
  setup.PreadSeconds();
  double service = 0;
  double anchor = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    game::FileSeekSectors(setup.file(), 0, 0, 0);
    game::FileReadSectorsAsync(setup.file(), kBuffer, kFileSize / game::kFileSectorSize);
    s32 answer = 1;
    while ((answer = game::FilePoll(setup.file())) == 1) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (answer != 0) {
      state.SkipWithError("the queued read failed");
      return;
    }
    state.SetIterationTime(seconds);
    service += seconds;
    anchor += setup.PreadSeconds();
  }
  Report(state, service, anchor, state.iterations());
}
BENCHMARK(BM_QueuedRead)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
