#include "game/system/file_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"

namespace game {
namespace {

// Console scratch for names and buffers, far from the heaps, stacks and kernel allocations.
constexpr u32 kNames = 0x20000000;
constexpr u32 kBuffer = 0x21000000;
constexpr u32 kWords = 0x20F00000;
constexpr u32 kMiB = 1024 * 1024;

// Deterministic contents: byte i of a file depends on i and the file's seed.
std::string Contents(size_t size, u32 seed = 0) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 11) * 7 + seed * 29) & 0xFF);
  return bytes;
}

class FileServiceTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    folder_.Write("game/DATA/SMALL.BIN", Contents(5000));
    folder_.Write("game/DATA/TEN.BIN", Contents(10000, 1));
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
    service_ = OperatorNew(sizeof(FileService));
    FileService::Construct(service_, FileServiceThreadDescriptor.address());
  }
  void TearDown() override {
    if (*FileServiceInstance == service_) FileService::DeletingDestructor(service_, 1);
    GameHeapTest::TearDown();
    zix::kernel::FileSystem().UnmountAll();
  }

  // Writes `text` to console memory (one slot per name) and returns its address.
  u32 Name(const std::string& text) {
    const u32 address = kNames + 0x400 * (next_name_++ % 0x400);
    std::memcpy(guest::HostAddress(address), text.c_str(), text.size() + 1);
    return address;
  }
  std::string Console(u32 address, size_t size) const {
    return std::string(reinterpret_cast<const char*>(guest::HostAddress(address)), size);
  }
  // A snapshot of a request's fields, taken under its lock (the lock's own words, which other
  // threads change atomically, are left out).
  static FileRequest Snapshot(u32 request) {
    const u32 lock = request + offsetof(FileRequest, lock);
    constexpr size_t kFields = offsetof(FileRequest, handle);
    FileRequest copy{};
    Mutex::Lock(lock);
    std::memcpy(reinterpret_cast<u8*>(&copy) + kFields, guest::HostAddress(request) + kFields,
                sizeof(FileRequest) - kFields);
    Mutex::Unlock(lock);
    return copy;
  }
  static u64 Offset(const FileRequest& r) { return (u64{r.overlapped.offsetHigh} << 32) | r.overlapped.offset; }
  u32 FreeRequests() const {
    u32 free = 0;
    for (u32 i = 0; i < kFileRequestCount; ++i) {
      free += FileRequest::IsFree(guest::Load32(guest::View<FileService>(service_)->requests + 4 * i));
    }
    return free;
  }
  // Runs the completions queued to this thread.
  static void RunCompletions() { console::sysapi::SleepExResult(0, 1); }
  u32 ThreadHandle() const { return guest::View<FileService>(service_)->thread.handle; }

  testing_support::TempFolder folder_;
  u32 service_ = 0;
  u32 next_name_ = 0;
};

TEST_F(FileServiceTest, TheServicePublishesItselfWithAllItsRequestsFree) {
  EXPECT_EQ(*FileServiceInstance, service_);
  EXPECT_EQ(guest::View<FileService>(service_)->requestCount, kFileRequestCount);
  EXPECT_EQ(guest::View<FileService>(service_)->thread.classTable, FileServiceTable.address());
  EXPECT_EQ(FreeRequests(), kFileRequestCount);
  const ThreadDescriptor& d = *guest::View<ThreadDescriptor>(FileServiceThreadDescriptor.address());
  EXPECT_EQ(d.startRoutine, guest::FunctionAddress(&FileService::Run));
  EXPECT_STREQ(guest::View<const char>(d.eventName), "FileServiceThread");
}

TEST_F(FileServiceTest, OpenFlagsSelectThePlatformParameters) {
  struct Case {
    u32 flags;
    bool opens;
    u32 access, disposition, attributes;
  };
  const Case cases[] = {
      {4, true, 0x80000000, 3, 0x60000000},
      {2, true, 0x80000000, 4, 0x40000000},
      {6, true, 0x80000000, 4, 0x40000000},
      {0x8, false, 0, 0, 0},   // read-write: the game folder refuses it
      {0x10, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const u32 file = FileOpen(Name("game:\\data\\small.bin"), c.flags, 0x1FF);
    EXPECT_EQ(file != 0, c.opens) << c.flags;
    EXPECT_EQ(FreeRequests(), kFileRequestCount - (file != 0 ? 1 : 0)) << "a failed open frees its request";
    if (file == 0) continue;
    const FileRequest r = Snapshot(file);
    EXPECT_EQ(r.access, c.access) << c.flags;
    EXPECT_EQ(r.shareMode, 1u);
    EXPECT_EQ(r.disposition, c.disposition) << c.flags;
    EXPECT_EQ(r.attributes, c.attributes) << c.flags;
    EXPECT_STREQ(r.path, "game:\\data\\small.bin");
    EXPECT_EQ(r.sizeLow, 5000u);
    EXPECT_EQ(r.sizeHigh, 0u);
    EXPECT_EQ(FileClose(file), 0);
  }
  // The queued open of a read-write file is refused the same way, when it is carried out.
  const u32 queued = FileOpenAsync(Name("game:\\data\\small.bin"), 0x8, 0);
  ASSERT_NE(queued, 0u);
  EXPECT_EQ(Snapshot(queued).access, 0xC0000000u);
  EXPECT_EQ(FilePoll(queued), 1);
  EXPECT_EQ(FileService::ServeQueuedRequest(service_), 1u);
  EXPECT_EQ(FilePoll(queued), -1);
  EXPECT_EQ(FreeRequests(), kFileRequestCount);
  // Buffered access opens only what exists in the read-only game folder.
  EXPECT_EQ(FileOpen(Name("game:\\data\\missing.bin"), 2, 0), 0u);
}

TEST_F(FileServiceTest, At512OpenFilesTheNextOpenFailsUntilOneIsClosed) {
  std::vector<u32> files;
  for (u32 i = 0; i < kFileRequestCount; ++i) files.push_back(FileOpen(Name("game:\\DATA\\SMALL.BIN"), 4, 0));
  for (u32 file : files) ASSERT_NE(file, 0u);
  EXPECT_EQ(FileOpen(Name("game:\\DATA\\SMALL.BIN"), 4, 0), 0u);
  EXPECT_EQ(FileOpenAsync(Name("game:\\DATA\\SMALL.BIN"), 4, 0), 0u);
  EXPECT_EQ(FileClose(files[100]), 0);
  EXPECT_EQ(FileOpen(Name("game:\\DATA\\SMALL.BIN"), 4, 0), files[100]) << "the freed request is taken again";
  for (u32 file : files) FileClose(file);
  EXPECT_EQ(FreeRequests(), kFileRequestCount);
}

TEST_F(FileServiceTest, SynchronousReadsReturnTheSizeInSectorsAndDoNotMoveTheOffset) {
  const u32 file = FileOpen(Name("game:\\DATA\\SMALL.BIN"), 4, 0x1FF);
  ASSERT_NE(file, 0u);
  std::memset(guest::HostAddress(kBuffer), 0xEE, 3 * kFileSectorSize);
  EXPECT_EQ(FileReadSectors(file, kBuffer, 2), 3u) << "the file's size in sectors, not the count read";
  EXPECT_EQ(Console(kBuffer, 4096), Contents(5000).substr(0, 4096));
  EXPECT_EQ(guest::Load8(kBuffer + 4096), 0xEE) << "no byte past the read";
  EXPECT_EQ(Snapshot(file).transferred, 4096u);
  EXPECT_EQ(FileGetPhase(file), kFilePhaseDone);
  std::memset(guest::HostAddress(kBuffer), 0, 4096);
  EXPECT_EQ(FileReadSectors(file, kBuffer, 2), 3u);
  EXPECT_EQ(Console(kBuffer, 4096), Contents(5000).substr(0, 4096)) << "the same bytes again";
  EXPECT_EQ(FileReadSectors(file, kBuffer, 3), 3u);
  EXPECT_EQ(Snapshot(file).transferred, 5000u);
  EXPECT_EQ(FileGetSize(file, 0), 5000u);
  FileClose(file);

  const u32 ten = FileOpen(Name("game:\\DATA\\TEN.BIN"), 4, 0);
  ASSERT_NE(ten, 0u);
  for (u32 method : {0u, 7u}) {
    EXPECT_EQ(FileSeekSectors(ten, 3, 0, method), 0);
    EXPECT_EQ(Offset(Snapshot(ten)), 6144u) << "the method word changes nothing";
    EXPECT_EQ(FileReadSectors(ten, kBuffer, 1), 5u);
    EXPECT_EQ(Console(kBuffer, 2048), Contents(10000, 1).substr(6144, 2048));
  }
  // A queued seek is complete at once, with success.
  EXPECT_EQ(FileSeekSectorsAsync(ten, 1, 0, 0), 0);
  EXPECT_EQ(FilePoll(ten), 0);
  EXPECT_EQ(Offset(Snapshot(ten)), 2048u);
  // Sectors past 4 GiB carry into the high word.
  EXPECT_EQ(FileSeekSectors(ten, 0x00300000, 1, 0), 0);
  EXPECT_EQ(Offset(Snapshot(ten)), 0x2'8000'0000ull);
  FileClose(ten);
}

TEST_F(FileServiceTest, OperationsWithoutAnOpenFileGiveTheirFailureValues) {
  // A failed queued open leaves a request that holds no file until it is polled.
  const u32 file = FileOpenAsync(Name("game:\\missing"), 4, 0);
  ASSERT_NE(file, 0u);
  FileService::ServeQueuedRequest(service_);
  EXPECT_EQ(Snapshot(file).handle, 0xFFFFFFFFu);
  EXPECT_EQ(FileReadSectors(file, kBuffer, 1), 0u);
  EXPECT_EQ(FileReadSectorsAsync(file, kBuffer, 1), -1);
  EXPECT_EQ(FileSeekSectors(file, 1, 0, 0), -1);
  EXPECT_EQ(FileGetSize(file, kWords), 0u);
  EXPECT_EQ(FileGetPhase(file), kFilePhaseNoFile);
  EXPECT_EQ(FileClose(file), 0) << "closing it only frees it";
  EXPECT_EQ(FreeRequests(), kFileRequestCount);
  // Null files are refused before anything is touched.
  EXPECT_EQ(FileReadSectors(0, kBuffer, 1), 0u);
  EXPECT_EQ(FilePoll(0), -1);
  EXPECT_EQ(FileGetPhase(0), kFilePhaseNoFile);
  EXPECT_EQ(FileClose(0), 0);
}

TEST_F(FileServiceTest, PathsThatDoNotFitThePathFieldAreRefusedAtOpen) {
  testing_support::LogCapture log;
  const std::string longest = "game:\\" + std::string(kFilePathCapacity - 1 - 6, 'a');
  const u32 fits = FileOpenAsync(Name(longest), 4, 0);
  EXPECT_NE(fits, 0u) << "259 characters fit";
  EXPECT_STREQ(Snapshot(fits).path, longest.c_str());
  EXPECT_EQ(FileOpenAsync(Name(longest + "a"), 4, 0), 0u);
  EXPECT_EQ(FileOpen(Name(longest + "a"), 4, 0), 0u);
  EXPECT_EQ(FileOpen(0, 4, 0), 0u) << "no path at all";
  EXPECT_EQ(FreeRequests(), kFileRequestCount - 1);
  EXPECT_FALSE(log.Messages("system").empty());
  FileClose(fits);
}

TEST_F(FileServiceTest, AQueuedReadRunsInChunksOf4MiBOnTheServiceSide) {
  const std::string data = Contents(10 * kMiB, 2);
  folder_.Write("game/DATA/BIG.BIN", data);
  // The service's thread stays suspended: this thread carries out the queued steps, and the chunk
  // completions come to it.
  const u32 file = FileOpenAsync(Name("game:\\DATA\\BIG.BIN"), 4, 0);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(FilePoll(file), 1);
  ASSERT_EQ(FileService::ServeQueuedRequest(service_), 1u);
  ASSERT_EQ(FilePoll(file), 0);
  EXPECT_EQ(FileGetSize(file, 0), 10 * kMiB);

  ASSERT_EQ(FileReadSectorsAsync(file, kBuffer, 10 * kMiB / kFileSectorSize), 0);
  EXPECT_EQ(Snapshot(file).state, kFileStateQueued);
  for (u32 chunk = 1; chunk <= 3; ++chunk) {
    ASSERT_EQ(FileService::ServeQueuedRequest(service_), 1u);
    FileRequest r = Snapshot(file);
    EXPECT_EQ(r.state, kFileStateTaken) << chunk;
    EXPECT_EQ(r.phase, kFilePhaseInFlight) << chunk;
    EXPECT_EQ(r.remaining, chunk < 3 ? (10 - 4 * chunk) * kMiB : 0u) << "chunk " << chunk << " is issued";
    EXPECT_EQ(FilePoll(file), 1);
    RunCompletions();
    r = Snapshot(file);
    EXPECT_EQ(r.transferred, chunk < 3 ? 4 * chunk * kMiB : 10 * kMiB) << chunk;
    if (chunk < 3) {
      EXPECT_EQ(r.state, kFileStateQueued) << "queued again for the next chunk";
      EXPECT_EQ(Offset(r), 4 * chunk * kMiB) << "the offset moved by the chunk";
      EXPECT_EQ(FilePoll(file), 1);
    }
  }
  EXPECT_EQ(FilePoll(file), 0);
  EXPECT_EQ(FileGetPhase(file), kFilePhaseDone);
  EXPECT_TRUE(Console(kBuffer, data.size()) == data) << "the buffer equals the file";
  EXPECT_EQ(FileService::ServeQueuedRequest(service_), 0u) << "nothing is left queued";

  // A buffered file's queued read completes the same way.
  const u32 buffered = FileOpen(Name("game:\\DATA\\TEN.BIN"), 2, 0);
  ASSERT_NE(buffered, 0u);
  std::memset(guest::HostAddress(kBuffer), 0, 10000);
  ASSERT_EQ(FileReadSectorsAsync(buffered, kBuffer, 5), 0);
  FileService::ServeQueuedRequest(service_);
  RunCompletions();
  EXPECT_EQ(FilePoll(buffered), 0);
  EXPECT_EQ(Console(kBuffer, 10000), Contents(10000, 1));
  FileClose(buffered);
  FileClose(file);
}

TEST_F(FileServiceTest, CancellingAChunkInFlightEndsTheReadWithAFailure) {
  const u32 file = FileOpen(Name("game:\\DATA\\TEN.BIN"), 4, 0);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(FileService::Cancel(service_, file, 1), 0u) << "nothing to cancel yet";
  ASSERT_EQ(FileReadSectorsAsync(file, kBuffer, 5), 0);
  ASSERT_EQ(FileService::ServeQueuedRequest(service_), 1u);
  EXPECT_EQ(FileCancel(file), 0);
  EXPECT_EQ(Snapshot(file).cancel, 1u);
  RunCompletions();
  const FileRequest r = Snapshot(file);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.phase, kFilePhaseNone);
  EXPECT_EQ(FilePoll(file), -1);

  // The next read is not cancelled by the last one's cancel.
  ASSERT_EQ(FileReadSectorsAsync(file, kBuffer, 5), 0);
  FileService::ServeQueuedRequest(service_);
  RunCompletions();
  EXPECT_EQ(FilePoll(file), 0);
  EXPECT_EQ(FileService::Cancel(service_, file, 1), 1u) << "a completed transfer answers 1";
  FileClose(file);
}

// The waiting cancel ends both for a chunk in flight (its completion settles the phase) and for a
// read queued for its next chunk (the service settles it when it takes the read).
TEST_F(FileServiceTest, CancelAndWaitEndsForAChunkInFlightAndForAReadWaitingForItsNextChunk) {
  folder_.Write("game/DATA/BIG.BIN", Contents(6 * kMiB));
  for (bool inFlight : {true, false}) {
    const u32 file = FileOpen(Name("game:\\DATA\\BIG.BIN"), 4, 0);
    ASSERT_NE(file, 0u);
    ASSERT_EQ(FileReadSectorsAsync(file, kBuffer, 6 * kMiB / kFileSectorSize), 0);
    FileService::ServeQueuedRequest(service_);
    if (!inFlight) {
      RunCompletions();
      ASSERT_EQ(Snapshot(file).state, kFileStateQueued);
    }
    ASSERT_EQ(Snapshot(file).phase, kFilePhaseInFlight);

    std::atomic<bool> returned{false};
    std::thread waiter([&] {
      FileCancelAndWait(file);
      returned = true;
    });
    ASSERT_TRUE(testing_support::Eventually([&] { return Snapshot(file).cancel == 1; }));
    EXPECT_FALSE(returned);
    // The service side goes on: the completion comes, or the queued read is taken.
    if (inFlight) {
      RunCompletions();
    } else {
      EXPECT_EQ(FileService::ServeQueuedRequest(service_), 1u);
    }
    const bool ended = testing_support::Eventually([&] { return returned.load(); });
    EXPECT_TRUE(ended) << (inFlight ? "in flight" : "queued");
    if (!ended) guest::View<FileRequest>(file)->phase = kFilePhaseNone;  // let the waiter go
    waiter.join();
    const FileRequest r = Snapshot(file);
    EXPECT_EQ(r.phase, kFilePhaseNone);
    EXPECT_EQ(r.transferred, inFlight ? 0u : 4 * kMiB) << "no chunk after the cancel";
    EXPECT_EQ(FilePoll(file), -1);
    EXPECT_EQ(FileService::ServeQueuedRequest(service_), 0u);
    FileClose(file);
  }
}

TEST_F(FileServiceTest, ReadsThatCannotGoOnFailInsteadOfHanging) {
  const u32 file = FileOpen(Name("game:\\DATA\\SMALL.BIN"), 4, 0);
  ASSERT_NE(file, 0u);
  // A buffer in the null page: the platform refuses the read, and no completion will come.
  EXPECT_EQ(FileReadSectors(file, 0x100, 1), 0u);
  EXPECT_EQ(Snapshot(file).transferred, 0u);
  EXPECT_EQ(FileGetPhase(file), kFilePhaseDone);
  ASSERT_EQ(FileReadSectorsAsync(file, 0x100, 1), 0);
  FileService::ServeQueuedRequest(service_);
  EXPECT_EQ(FilePoll(file), -1);

  // A queued read far past the end: the second chunk finds no more bytes while some remain.
  ASSERT_EQ(FileReadSectorsAsync(file, kBuffer, 12 * kMiB / kFileSectorSize), 0);
  FileService::ServeQueuedRequest(service_);
  RunCompletions();
  EXPECT_EQ(Snapshot(file).state, kFileStateQueued) << "the short first chunk goes on from where it stopped";
  FileService::ServeQueuedRequest(service_);
  RunCompletions();
  const FileRequest r = Snapshot(file);
  EXPECT_EQ(r.state, kFileStateComplete);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.phase, kFilePhaseDone);
  EXPECT_EQ(r.transferred, 5000u);
  EXPECT_EQ(FilePoll(file), -1);
  EXPECT_EQ(FileService::ServeQueuedRequest(service_), 0u) << "the chunk is not issued again";

  // A read that fits in its last chunk ends well at the end of the file.
  ASSERT_EQ(FileSeekSectors(file, 0, 0, 0), 0);
  ASSERT_EQ(FileReadSectorsAsync(file, kBuffer, 3), 0);
  FileService::ServeQueuedRequest(service_);
  RunCompletions();
  EXPECT_EQ(FilePoll(file), 0);
  FileClose(file);
}

TEST_F(FileServiceTest, FailedQueuedOpensAreFreedByPollingSoNoRequestIsLost) {
  for (int i = 0; i < 1000; ++i) {
    const u32 file = FileOpenAsync(Name("game:\\DATA\\MISSING.BIN"), 4, 0);
    ASSERT_NE(file, 0u) << i;
    ASSERT_EQ(FileService::ServeQueuedRequest(service_), 1u);
    ASSERT_EQ(FilePoll(file), -1) << i;
  }
  std::vector<u32> files;
  for (u32 i = 0; i < kFileRequestCount; ++i) {
    files.push_back(FileOpen(Name("game:\\DATA\\SMALL.BIN"), 4, 0));
    ASSERT_NE(files.back(), 0u) << i;
  }
  // A queued close frees the request when it is polled.
  EXPECT_EQ(FileCloseAsync(files[0]), 0);
  EXPECT_EQ(FilePoll(files[0]), 1);
  FileService::ServeQueuedRequest(service_);
  EXPECT_EQ(FilePoll(files[0]), 0);
  EXPECT_EQ(FreeRequests(), 1u);
  for (u32 i = 1; i < files.size(); ++i) FileClose(files[i]);
}

TEST_F(FileServiceTest, SizeByPathWritesOnlyForAFileThatOpens) {
  const u32 high = kWords;
  const u32 low = kWords + 4;
  guest::Store32(high, 0xAAAAAAAA);
  guest::Store32(low, 0xBBBBBBBB);
  EXPECT_EQ(FileGetSizeByPath(Name("game:\\DATA\\NOPE.BIN"), high, low), 0u);
  EXPECT_EQ(guest::Load32(high), 0xAAAAAAAAu);
  EXPECT_EQ(guest::Load32(low), 0xBBBBBBBBu);
  EXPECT_EQ(FileGetSizeByPath(Name("game:\\data\\ten.bin"), high, low), 1u);
  EXPECT_EQ(guest::Load32(high), 0u);
  EXPECT_EQ(guest::Load32(low), 10000u);
  EXPECT_EQ(FileGetSizeByPath(Name("game:\\data\\ten.bin"), 0, 0), 1u);
  EXPECT_EQ(FreeRequests(), kFileRequestCount);
}

TEST_F(FileServiceTest, TheServiceThreadCarriesOutALargeQueuedRead) {
  const std::string data = Contents(10 * kMiB, 3);
  folder_.Write("game/DATA/BIG.BIN", data);
  ASSERT_EQ(Thread::Resume(service_), 1);
  const u32 file = FileOpenAsync(Name("game:\\DATA\\BIG.BIN"), 4, 0);
  ASSERT_NE(file, 0u);
  ASSERT_TRUE(testing_support::Eventually([&] { return FilePoll(file) != 1; }));
  ASSERT_EQ(FilePoll(file), 0);
  ASSERT_EQ(FileReadSectorsAsync(file, kBuffer, 10 * kMiB / kFileSectorSize), 0);
  ASSERT_TRUE(testing_support::Eventually([&] { return FilePoll(file) != 1; }));
  EXPECT_EQ(FilePoll(file), 0);
  EXPECT_EQ(Snapshot(file).transferred, 10 * kMiB);
  EXPECT_TRUE(Console(kBuffer, data.size()) == data);
  FileClose(file);
}

// Four threads open, read and close their own files through the running service thread.
TEST_F(FileServiceTest, ThreadsDriveQueuedWorkOnDifferentFilesAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 3;
  std::vector<std::string> data;
  for (int t = 0; t < kThreads; ++t) {
    data.push_back(Contents(3 * kFileSectorSize + 100 * t, 10 + t));
    folder_.Write("game/DATA/T" + std::to_string(t) + ".BIN", data.back());
  }
  std::vector<u32> names;
  for (int t = 0; t < kThreads; ++t) names.push_back(Name("game:\\DATA\\T" + std::to_string(t) + ".BIN"));
  ASSERT_EQ(Thread::Resume(service_), 1);

  std::atomic<int> failures{0};
  std::vector<std::string> errors(kThreads);
  // Waits (bounded) for a queued step; its FilePoll answer.
  const auto wait = [](u32 file) {
    for (int i = 0; i < 5000; ++i) {
      const s32 answer = FilePoll(file);
      if (answer != 1) return answer;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 1;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const u32 buffer = kBuffer + static_cast<u32>(t) * kMiB;
      for (int round = 0; round < kRounds; ++round) {
        const u32 file = FileOpenAsync(names[t], 4, 0);
        if (file == 0 || wait(file) != 0) {
          errors[t] += "open failed; ";
          ++failures;
          return;
        }
        std::memset(guest::HostAddress(buffer), 0, 4 * kFileSectorSize);
        const u32 sector = static_cast<u32>(round % 2);
        FileSeekSectors(file, sector, 0, 0);
        if (FileReadSectorsAsync(file, buffer, 3) != 0 || wait(file) != 0) errors[t] += "read failed; ";
        const std::string expected = data[t].substr(sector * kFileSectorSize, 3 * kFileSectorSize);
        if (std::memcmp(guest::HostAddress(buffer), expected.data(), expected.size()) != 0) errors[t] += "bad data; ";
        if (FileCloseAsync(file) != 0 || wait(file) != 0) errors[t] += "close failed; ";
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(errors[t], "") << "thread " << t;
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(FreeRequests(), kFileRequestCount) << "every close freed its request once";
}

TEST_F(FileServiceTest, DestroyingTheServiceStopsAndJoinsItsThread) {
  for (bool resumed : {true, false}) {
    if (*FileServiceInstance == 0) {
      service_ = OperatorNew(sizeof(FileService));
      FileService::Construct(service_, FileServiceThreadDescriptor.address());
    }
    // Queued work the thread may or may not reach.
    const u32 file = FileOpen(Name("game:\\DATA\\TEN.BIN"), 4, 0);
    ASSERT_NE(file, 0u);
    ASSERT_EQ(FileReadSectorsAsync(file, kBuffer, 5), 0);
    ASSERT_NE(FileOpenAsync(Name("game:\\DATA\\SMALL.BIN"), 4, 0), 0u);
    const u32 handle = ThreadHandle();
    if (resumed) {
      ASSERT_EQ(Thread::Resume(service_), 1);
    }
    EXPECT_EQ(console::sysapi::WaitForSingleObject(handle, 0), console::sysapi::kWaitTimeout);

    guest::CallVirtual<void>(service_, 0, 1u);
    EXPECT_EQ(console::sysapi::WaitForSingleObject(handle, 0), console::sysapi::kWaitObject0)
        << (resumed ? "running" : "never resumed") << ": the thread has ended";
    EXPECT_EQ(*FileServiceInstance, 0u);
    EXPECT_EQ(FileOpen(Name("game:\\DATA\\TEN.BIN"), 4, 0), 0u) << "no service, no files";
    console::sysapi::CloseHandle(handle);
  }
}

}  // namespace
}  // namespace game
