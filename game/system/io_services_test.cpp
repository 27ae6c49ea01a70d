#include "game/system/io_services.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/system/io_services_test_support.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/log_capture.h"
#include "tools/sample_game_data.h"

namespace game::io_testing {
namespace {

bool HasMessage(const testing_support::LogCapture& log, const std::string& part) {
  for (const std::string& m : log.Messages("system")) {
    if (m.find(part) != std::string::npos) return true;
  }
  return false;
}

// ---- The request machine ----

TEST_F(IoServicesTest, ImmediateModeReadsWholeSectorsInOneStepAndDeliversInTheNext) {
  Start(0);
  const u32 handle = Read("TEST/TWO", 0, 7);
  const u32 request = FindIoRequest(handle);
  ASSERT_NE(request, 0u);
  EXPECT_EQ(StateOf(request), kIoQueued);

  StepIoService();
  // Open, seek, read and close ran; the delivery waits for the next step.
  EXPECT_EQ(StateOf(request), kIoClosePending);
  EXPECT_TRUE(Delivered().empty());
  const u32 buffer = Request(request)->buffer;
  ASSERT_NE(buffer, 0u);
  // The whole sector arrived: the bytes after the entry are the archive's next ones.
  const size_t sectorStart = size_t{kBaseSector} * 2048;
  EXPECT_EQ(guest::Load8(buffer + 2047), ArchiveByte(sectorStart + 2047));
  EXPECT_EQ(FreeFileRequests(), kFileRequestCount);

  StepIoService();
  const std::vector<Delivery> d = Delivered();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].bytes, 512u);
  EXPECT_EQ(d[0].context, 7u);
  EXPECT_EQ(d[0].buffer, buffer);
  EXPECT_EQ(d[0].data, Expected("TEST/TWO"));
  EXPECT_EQ(GetHeapIndexOfBlock(buffer), 0);
  EXPECT_EQ(FindIoRequest(handle), 0u);
  EXPECT_EQ(IsIoServiceBusy(), 0u);
  FreeHeapBlock(buffer, 0);
}

TEST_F(IoServicesTest, QueuedModeTakesAStepPerFileOperationAndDeliversTheSameBytes) {
  Start(1);
  for (const char* path : {"TEST/ODD", "TEST/BIG"}) {
    const size_t before = Delivered().size();
    Read(path, 0, 1);
    const u32 steps = StepUntilDelivered(before + 1);
    const std::vector<Delivery> d = Delivered();
    ASSERT_EQ(d.size(), before + 1) << path;
    // Open, seek, read and close are each handed over and polled, then the delivery.
    EXPECT_GE(steps, 5u) << path;
    EXPECT_EQ(d.back().data, Expected(path)) << path;
    FreeHeapBlock(d.back().buffer, 0);
  }
  EXPECT_EQ(FreeFileRequests(), kFileRequestCount);
}

TEST_F(IoServicesTest, AReadIntoTheCallersBufferFillsItAndLeavesItTheCallers) {
  Start(0);
  const u32 buffer = AllocateHeapBlockAligned(4096, 64, 0);
  ReadInto("TEST/ODD", buffer, 3);
  StepUntilDelivered(1);
  const std::vector<Delivery> d = Delivered();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].buffer, buffer);
  EXPECT_EQ(d[0].ownsBuffer, 0u);
  EXPECT_EQ(d[0].data, Expected("TEST/ODD"));
  FreeHeapBlock(buffer, 0);
}

TEST_F(IoServicesTest, AFailedOpenShowsTheUnreadableDiscMessageAndEndsTheTitle) {
  Start(0);
  RemoveArchive();
  const u32 request = FindIoRequest(Read("TEST/TWO", 0, 1));
  StepIoService();
  EXPECT_EQ(StateOf(request), kIoOpenFailed);
  EXPECT_EQ(FreeFileRequests(), kFileRequestCount);
  EXPECT_DEATH(StepIoService(), "Unreadable disc \\(user 0\\): opening of \"GAME:\\\\DATA0.ARC\" failed");
}

TEST_F(IoServicesTest, APathNotInTheDirectoryIsLoggedAtSubmissionAndFailsAtTheOpen) {
  Start(0);
  testing_support::LogCapture log;
  const u32 handle = Read("TEST/NOPE", 0, 1);
  EXPECT_TRUE(HasMessage(log, "\"TEST/NOPE\" is not in the archive directory"));
  EXPECT_EQ(Handle(handle).key, 0u);
  const u32 request = FindIoRequest(handle);
  ASSERT_NE(request, 0u);
  StepIoService();
  EXPECT_EQ(StateOf(request), kIoOpenFailed);
  EXPECT_DEATH(StepIoService(), "Unreadable disc.*opening of \"\\(no archive\\)\" failed");
}

// A read that finds no open file is issued again, but only a few times.
TEST_F(IoServicesTest, AnImmediateReadWithoutItsFileIsRetriedThenFailsInsteadOfLoopingForEver) {
  Start(0);
  const u32 handle = Read("TEST/TWO", 0, 1);
  const u32 request = FindIoRequest(handle);
  StepIoService();
  ASSERT_EQ(StateOf(request), kIoClosePending);
  // A file request that has lost its file: the phase query answers "no open file".
  const u32 gone = FileOpen(Text("game:\\DATA0.ARC"), kFileOpenRead, 0);
  ASSERT_NE(gone, 0u);
  FileClose(gone);
  Request(request)->file = gone;
  Request(request)->state = kIoRead;
  StepIoService();
  EXPECT_EQ(StateOf(request), kIoRead);
  StepIoService();
  EXPECT_EQ(StateOf(request), kIoRead);
  StepIoService();
  EXPECT_EQ(StateOf(request), kIoReadFailed);
  EXPECT_TRUE(Delivered().empty());
  EXPECT_DEATH(StepIoService(), "Unreadable disc.*the read of \"GAME:\\\\DATA0.ARC\" failed");
}

TEST_F(IoServicesTest, NoBufferForTheEntryCancelsTheRequestWithoutOpeningAnything) {
  Start(0);
  // Heap 0 has no room for 64 KiB once this block is taken.
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(0, statistics);
  const u32 hog = AllocateHeapBlock(guest::View<HeapStatistics>(statistics)->largestFreeBytes - 32 * 1024, 0);
  ASSERT_NE(hog, 0u);
  RemoveArchive();  // an open would end the title
  testing_support::LogCapture log;
  const u32 handle = Read("TEST/BIG", 0, 1);
  const u32 request = FindIoRequest(handle);
  StepIoService();
  EXPECT_EQ(StateOf(request), kIoCancelled);
  EXPECT_EQ(Request(request)->file, 0u);
  EXPECT_TRUE(HasMessage(log, "no buffer of 65536 bytes in heap 0 for \"TEST/BIG\""));
  EXPECT_EQ(CountActiveIoRequests(), 0u);
  EXPECT_EQ(ReleaseCancelledIoRequest(request), 1u);
  EXPECT_EQ(IsIoServiceBusy(), 0u);
  FreeHeapBlock(hog, 0);
}

// ---- The result cache ----

TEST_F(IoServicesTest, ACacheHitOpensNoFileAndIsDeliveredInItsFirstStep) {
  Start(0);
  Read("TEST/ONE", 0, 1);
  StepUntilDelivered(1);
  ASSERT_EQ(CachedCount(), 1u);
  RemoveArchive();  // any open now would end the title
  Read("TEST/ONE", 0, 2);
  StepIoService();
  const std::vector<Delivery> d = Delivered();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].data, Expected("TEST/ONE"));
  EXPECT_NE(d[1].buffer, d[0].buffer);
  FreeHeapBlock(d[0].buffer, 0);
  FreeHeapBlock(d[1].buffer, 0);
}

TEST_F(IoServicesTest, HitsShareTheCachedBufferForTheIoHeapAndCopyForOtherHeaps) {
  Start(0);
  Read("TEST/ODD", kIoHeapSelector, 1);
  StepUntilDelivered(1);
  const u32 cached = Delivered()[0].buffer;
  // The request's own buffer was taken over by the cache.
  EXPECT_EQ(GetHeapIndexOfBlock(cached), kIoHeap);
  const u32 record = CachedByName("TEST/ODD");
  ASSERT_NE(record, 0u);
  EXPECT_EQ(Request(record)->buffer, cached);

  Read("TEST/ODD", kIoHeapSelector, 2);
  StepIoService();
  Read("TEST/ODD", 0, 3);
  StepIoService();
  const std::vector<Delivery> d = Delivered();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].buffer, cached);
  EXPECT_EQ(d[1].ownsBuffer, 0u);
  EXPECT_NE(d[2].buffer, cached);
  EXPECT_EQ(d[2].ownsBuffer, 1u);
  EXPECT_EQ(GetHeapIndexOfBlock(d[2].buffer), 0);
  EXPECT_EQ(d[2].data, Expected("TEST/ODD"));
  EXPECT_EQ(CachedCount(), 1u);
  FreeHeapBlock(d[2].buffer, 0);
}

TEST_F(IoServicesTest, ARequestForTheIoHeapItselfIsNeverStored) {
  Start(0);
  const u32 handle = Read("TEST/TWO", kIoHeap, 1);
  EXPECT_EQ(Request(FindIoRequest(handle))->storeInCache, 0u);
  StepUntilDelivered(1);
  EXPECT_EQ(CachedCount(), 0u);
  FreeHeapBlock(Delivered()[0].buffer, 0);
}

TEST_F(IoServicesTest, StoringACachedEntryAgainOnlyMovesItToTheFront) {
  Start(0);
  Read("TEST/TWO", 0, 1);
  Read("TEST/ONE", 0, 2);
  StepUntilDelivered(2);
  ASSERT_EQ(CachedCount(), 2u);
  const u32 two = IoResultCache::FindByName(Cache(), Text("TEST/TWO"));
  // FindByName moved TWO to the front; make ONE the most recent again.
  IoRecordPool::MoveToFront(Cache(), IoResultCache::FindByName(Cache(), Text("TEST/ONE")));
  ASSERT_EQ(Request(IoRecordPool::Oldest(Cache()))->state, kIoFree);
  const u32 cachedTwo = Request(two)->buffer;

  // A queued request for TWO, with data of its own, offered to the cache.
  const u32 buffer = AllocateHeapBlockAligned(2048, 64, 0);
  const u32 request = FindIoRequest(ReadInto("TEST/TWO", buffer, 3));
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(kIoHeap, statistics);
  const u32 freeBefore = guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
  EXPECT_EQ(IoResultCache::Store(Cache(), request), 0u);
  GetHeapStatistics(kIoHeap, statistics);
  EXPECT_EQ(guest::View<HeapStatistics>(statistics)->notAllocatedBytes, freeBefore);
  EXPECT_EQ(CachedCount(), 2u);
  EXPECT_EQ(guest::View<NodeListNode>(guest::View<IoRecordPool>(Cache())->list.first)->value, two);
  EXPECT_EQ(Request(two)->buffer, cachedTwo);
  CancelIoRequest(request, 1);
  FreeHeapBlock(buffer, 0);
  for (const Delivery& d : Delivered()) FreeHeapBlock(d.buffer, 0);
}

TEST_F(IoServicesTest, AFullCacheGivesUpItsLeastRecentlyUsedEntry) {
  Start(0, /*cacheRecords=*/2);
  Read("TEST/TWO", 0, 1);
  Read("TEST/ONE", 0, 2);
  StepUntilDelivered(2);
  // TWO used last: ONE is the least recently used.
  Read("TEST/TWO", 0, 3);
  StepUntilDelivered(3);
  Read("TEST/ODD", 0, 4);
  StepUntilDelivered(4);
  EXPECT_EQ(CachedCount(), 2u);
  EXPECT_EQ(CachedByName("TEST/ONE"), 0u);
  EXPECT_NE(CachedByName("TEST/TWO"), 0u);
  EXPECT_NE(CachedByName("TEST/ODD"), 0u);
  for (const Delivery& d : Delivered()) FreeHeapBlock(d.buffer, 0);
}

TEST_F(IoServicesTest, AfterASyncEveryLookupMisses) {
  Start(0);
  Read("TEST/TWO", 0, 1);
  Read("TEST/ONE", kIoHeapSelector, 2);
  StepUntilDelivered(2);
  ASSERT_EQ(CachedCount(), 2u);
  SyncIoServices();
  EXPECT_EQ(CachedCount(), 0u);
  EXPECT_EQ(CachedByName("TEST/TWO"), 0u);
  EXPECT_EQ(CachedByName("TEST/ONE"), 0u);
  // The next read goes to the disc again: without the archive that would end the title.
  const u32 request = FindIoRequest(Read("TEST/TWO", 0, 3));
  StepIoService();
  EXPECT_EQ(StateOf(request), kIoClosePending);
  StepIoService();
  FreeHeapBlock(Delivered()[0].buffer, 0);
  FreeHeapBlock(Delivered()[2].buffer, 0);
}

TEST_F(IoServicesTest, WithTheCacheDisabledAnIoHeapRequestUsesTheSteppingThreadsHeap) {
  Start(0, 8, /*enabled=*/0);
  const u32 handle = Read("TEST/TWO", kIoHeapSelector, 1);
  EXPECT_EQ(Request(FindIoRequest(handle))->storeInCache, 0u);
  SetThreadHeapIndex(2);
  StepUntilDelivered(1);
  SetThreadHeapIndex(0);
  ASSERT_EQ(Delivered().size(), 1u);
  EXPECT_EQ(GetHeapIndexOfBlock(Delivered()[0].buffer), 2);
  EXPECT_EQ(CachedCount(), 0u);
  EXPECT_EQ(AllocateIoBuffer(100, kIoHeapSelector) != 0, true);
  FreeHeapBlock(Delivered()[0].buffer, 0);
}

// Paths too long for the entry's copy have an empty name: they must never share a cache key.
TEST_F(IoServicesTest, EntriesWithoutANameAreNeitherStoredNorHit) {
  Start(0);
  guest::StackFrame frame;
  const u32 entries[2] = {frame.Alloc(sizeof(ArchiveEntryInfo)), frame.Alloc(sizeof(ArchiveEntryInfo))};
  ASSERT_EQ(FindArchiveEntry(Text("TEST/TWO"), entries[0]), 1u);
  ASSERT_EQ(FindArchiveEntry(Text("TEST/ODD"), entries[1]), 1u);
  for (u32 e : entries) guest::View<ArchiveEntryInfo>(e)->path[0] = '\0';
  SubmitIoRequest(HandleSlot(), entries[0], 0, 0, Completion(1));
  StepUntilDelivered(1);
  EXPECT_EQ(CachedCount(), 0u);
  SubmitIoRequest(HandleSlot(), entries[1], 0, 0, Completion(2));
  StepUntilDelivered(2);
  ASSERT_EQ(Delivered().size(), 2u);
  EXPECT_EQ(Delivered()[1].data, Expected("TEST/ODD"));
  EXPECT_EQ(CachedByName(""), 0u);
  for (const Delivery& d : Delivered()) FreeHeapBlock(d.buffer, 0);
}

// The same name in another place (another archive's section, another position) is another entry.
TEST_F(IoServicesTest, AHitNeedsTheSameSectionAndPositionAsWellAsTheName) {
  Start(0);
  Read("TEST/ONE", 0, 1);
  StepUntilDelivered(1);
  guest::StackFrame frame;
  const u32 entry = frame.Alloc(sizeof(ArchiveEntryInfo));
  ASSERT_EQ(FindArchiveEntry(Text("TEST/ODD"), entry), 1u);
  std::strcpy(guest::View<ArchiveEntryInfo>(entry)->path, "TEST/ONE");
  SubmitIoRequest(HandleSlot(), entry, 0, 0, Completion(2));
  StepUntilDelivered(2);
  ASSERT_EQ(Delivered().size(), 2u);
  EXPECT_EQ(Delivered()[1].data, Expected("TEST/ODD"));
  for (const Delivery& d : Delivered()) FreeHeapBlock(d.buffer, 0);
}

TEST_F(IoServicesTest, TheIoHeapAllocatorGivesUpEntriesAndFailsWhenNothingIsLeft) {
  Start(0);
  Read("TEST/BIG", kIoHeapSelector, 1);
  Read("TEST/ONE", kIoHeapSelector, 2);
  StepUntilDelivered(2);
  ASSERT_EQ(CachedCount(), 2u);
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(kIoHeap, statistics);
  const u32 largest = guest::View<HeapStatistics>(statistics)->largestFreeBytes;
  // Room only once the cached entries are given up.
  const u32 block = AllocateFromIoHeap((largest + 64 * 1024) & ~2047u);
  EXPECT_NE(block, 0u);
  EXPECT_EQ(CachedCount(), 0u);
  testing_support::LogCapture log;
  EXPECT_EQ(AllocateFromIoHeap(64 * 1024 * 1024), 0u);
  EXPECT_TRUE(HasMessage(log, "with nothing left to give up"));
  FreeHeapBlock(block, 0);
}

// A hit whose copy cannot be made is a miss: the entry is read like any other.
TEST_F(IoServicesTest, AHitWhoseCopyHasNoRoomIsAMiss) {
  Start(0);
  Read("TEST/BIG", 0, 1);
  StepUntilDelivered(1);
  FreeHeapBlock(Delivered()[0].buffer, 0);
  ASSERT_EQ(CachedCount(), 1u);
  // A hit for a request with a buffer of its own copies into it.
  const u32 buffer = AllocateHeapBlockAligned(64 * 1024, 64, 2);
  ReadInto("TEST/BIG", buffer, 2);
  StepIoService();
  ASSERT_EQ(Delivered().size(), 2u);
  EXPECT_EQ(Delivered()[1].data, Expected("TEST/BIG"));
  FreeHeapBlock(buffer, 0);

  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(0, statistics);
  const u32 hog = AllocateHeapBlock(guest::View<HeapStatistics>(statistics)->largestFreeBytes - 16 * 1024, 0);
  ASSERT_NE(hog, 0u);
  testing_support::LogCapture log;
  const u32 request = FindIoRequest(Read("TEST/BIG", 0, 3));
  StepIoService();
  // No copy, then no buffer either: cancelled, never delivered with a null buffer.
  EXPECT_EQ(StateOf(request), kIoCancelled);
  EXPECT_EQ(Delivered().size(), 2u);
  EXPECT_TRUE(HasMessage(log, "no buffer of 65536 bytes in heap 0"));
  ReleaseCancelledIoRequest(request);
  FreeHeapBlock(hog, 0);
}

// ---- Cancelling ----

TEST_F(IoServicesTest, ACancelledRequestWithoutAFileEndsCancelledWithoutAnyFileOperation) {
  Start(0);
  RemoveArchive();
  const u32 request = FindIoRequest(Read("TEST/TWO", 0, 1));
  EXPECT_EQ(RequestIoCancel(request), 1u);
  EXPECT_EQ(StateOf(request), kIoCancelCleanup);
  EXPECT_EQ(CountActiveIoRequests(), 0u);
  EXPECT_EQ(IsIoServiceBusy(), 1u);
  EXPECT_EQ(ReleaseCancelledIoRequest(request), 0u);
  EXPECT_EQ(StateOf(request), kIoCancelCleanup);
  StepIoService();
  EXPECT_EQ(StateOf(request), kIoCancelled);
  EXPECT_TRUE(Delivered().empty());
  // Not runnable, not counted, but still busy until released.
  EXPECT_EQ(CountActiveIoRequests(), 0u);
  EXPECT_EQ(IsIoServiceBusy(), 1u);
  StepIoService();
  EXPECT_EQ(StateOf(request), kIoCancelled);
  EXPECT_EQ(ReleaseCancelledIoRequest(request), 1u);
  EXPECT_EQ(StateOf(request), kIoFree);
  EXPECT_EQ(IsIoServiceBusy(), 0u);
  // A cancel of a Free record has nothing to do.
  EXPECT_EQ(CancelIoRequest(request, 0), 1u);
  EXPECT_EQ(StateOf(request), kIoFree);
}

TEST_F(IoServicesTest, ACancelDuringTheDeliveryIsRefusedUntilItHasEnded) {
  Start(0);
  const u32 request = FindIoRequest(Read("TEST/TWO", 0, 1));
  u32 during = 99;
  u32 stateDuring = 0;
  {
    std::lock_guard<std::mutex> lock(Deliveries().mutex);
    Deliveries().during = [&](const Delivery&) {
      stateDuring = StateOf(request);
      during = CancelIoRequest(request, 1);
    };
  }
  StepUntilDelivered(1);
  EXPECT_EQ(stateDuring, kIoComplete);
  EXPECT_EQ(during, 0u);
  EXPECT_EQ(StateOf(request), kIoFree);
  FreeHeapBlock(Delivered()[0].buffer, 0);
}

TEST_F(IoServicesTest, CountingSeesQueuedAndCurrentRequestsButNotCancelledOnes) {
  Start(1);
  const u32 a = FindIoRequest(Read("TEST/BIG", 0, 1));
  const u32 b = FindIoRequest(Read("TEST/ONE", 0, 2));
  const u32 c = FindIoRequest(Read("TEST/TWO", 0, 3));
  EXPECT_EQ(CountActiveIoRequests(), 3u);
  StepIoService();
  ASSERT_NE(StateOf(a), kIoQueued);
  EXPECT_EQ(CountActiveIoRequests(), 3u);  // two queued and the current one
  EXPECT_EQ(RequestIoCancel(c), 1u);
  EXPECT_EQ(CountActiveIoRequests(), 2u);
  StepUntilDelivered(2);
  // a and b delivered; c, once current, ends Cancelled: counted no more, but the service is busy.
  for (int i = 0; i < 10 && StateOf(c) != kIoCancelled; ++i) StepIoService();
  EXPECT_EQ(StateOf(c), kIoCancelled);
  EXPECT_EQ(CountActiveIoRequests(), 0u);
  EXPECT_EQ(IsIoServiceBusy(), 1u);
  EXPECT_EQ(ReleaseCancelledIoRequest(c), 1u);
  EXPECT_EQ(IsIoServiceBusy(), 0u);
  EXPECT_EQ(StateOf(b), kIoFree);
  for (const Delivery& d : Delivered()) FreeHeapBlock(d.buffer, 0);
}

class IoCancelModes : public IoServicesTest, public testing::WithParamInterface<u32> {};

// A cancel at every point of a request's life: it ends Cancelled (or cleared when forced), the
// machine's own buffer is freed, the caller's is not, no file request is left in use, and the
// callback never runs.
TEST_P(IoCancelModes, ACancelAtAnyStepReleasesWhatTheMachineHeldButNotTheCallersBuffer) {
  const u32 mode = GetParam();
  Start(mode);
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  const auto freeBytes = [&] {
    GetHeapStatistics(0, statistics);
    return static_cast<u32>(guest::View<HeapStatistics>(statistics)->notAllocatedBytes);
  };
  for (u32 force = 0; force < 2; ++force) {
    for (u32 stepsBefore = 0; stepsBefore < 8; ++stepsBefore) {
      for (bool own : {false, true}) {
        SCOPED_TRACE(testing::Message() << "force " << force << " steps " << stepsBefore << " own " << own);
        const u32 buffer = own ? AllocateHeapBlockAligned(64 * 1024, 64, 0) : 0;
        const u32 before = freeBytes();
        const u32 handle = own ? ReadInto("TEST/BIG", buffer, 1) : Read("TEST/BIG", 0, 1);
        const u32 request = FindIoRequest(handle);
        ASSERT_NE(request, 0u);
        for (u32 s = 0; s < stepsBefore && StateOf(request) != kIoClosePending; ++s) {
          StepIoService();
          if (mode != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (force != 0) {
          CancelIoRequestAndWait(request);
        } else {
          ASSERT_EQ(RequestIoCancel(request), 1u);
          for (int s = 0; s < 2000 && StateOf(request) != kIoCancelled; ++s) {
            StepIoService();
            if (mode != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          }
          ASSERT_EQ(StateOf(request), kIoCancelled);
          EXPECT_EQ(ReleaseCancelledIoRequest(request), 1u);
        }
        EXPECT_EQ(StateOf(request), kIoFree);
        EXPECT_EQ(FindIoRequest(handle), 0u);
        EXPECT_TRUE(Delivered().empty());
        EXPECT_EQ(FreeFileRequests(), kFileRequestCount);
        EXPECT_EQ(IsIoServiceBusy(), 0u);
        EXPECT_EQ(freeBytes(), before);
        if (own) {
          EXPECT_EQ(GetHeapIndexOfBlock(buffer), 0);
          FreeHeapBlock(buffer, 0);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FileModes, IoCancelModes, testing::Values(0u, 1u),
                         [](const testing::TestParamInfo<u32>& info) { return info.param == 0 ? "Immediate" : "Queued"; });

// The roads through CancelIo and CancelPending close the file they leave, so its request is freed.
TEST_F(IoServicesTest, TheCancelRoadsCloseTheFileTheyLeave) {
  Start(0);
  for (u32 entered : {static_cast<u32>(kIoCancelPending), static_cast<u32>(kIoCancelIo)}) {
    SCOPED_TRACE(entered);
    const u32 request = FindIoRequest(Read("TEST/TWO", 0, 1));
    StepIoService();
    ASSERT_EQ(StateOf(request), kIoClosePending);
    FreeHeapBlock(Request(request)->buffer, 0);
    Request(request)->buffer = 0;
    // An open file with no transfer, as a stopped read leaves it.
    const u32 file = FileOpen(Text("game:\\DATA0.ARC"), kFileOpenRead, 0);
    ASSERT_NE(file, 0u);
    ASSERT_EQ(FreeFileRequests(), kFileRequestCount - 1);
    Request(request)->file = file;
    Request(request)->cancelState = kIoCancelRequested;
    Request(request)->state = entered;
    for (int s = 0; s < 6 && StateOf(request) != kIoCancelled; ++s) StepIoService();
    EXPECT_EQ(StateOf(request), kIoCancelled);
    EXPECT_EQ(FreeFileRequests(), kFileRequestCount);
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(ReleaseCancelledIoRequest(request), 1u);
  }
}

TEST_F(IoServicesTest, InQueuedModeACancelWhileTheCloseIsPendingNeverDelivers) {
  Start(1);
  const u32 request = FindIoRequest(Read("TEST/ONE", 0, 1));
  for (int s = 0; s < 2000 && StateOf(request) != kIoClosePending; ++s) {
    StepIoService();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_EQ(StateOf(request), kIoClosePending);
  EXPECT_EQ(RequestIoCancel(request), 1u);
  for (int s = 0; s < 2000 && StateOf(request) != kIoCancelled; ++s) {
    StepIoService();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(StateOf(request), kIoCancelled);
  EXPECT_TRUE(Delivered().empty());
  EXPECT_EQ(FreeFileRequests(), kFileRequestCount);
  EXPECT_EQ(ReleaseCancelledIoRequest(request), 1u);
}

// ---- Handles ----

TEST_F(IoServicesTest, HandlesShareTheKeyWithConsecutiveSerialsAndFindOnlyTheirOwnRequest) {
  Start(0);
  const u32 first = Read("TEST/ODD", 0, 1);
  const u32 second = Read("TEST/ODD", 0, 2);
  EXPECT_EQ(Handle(first).key, kBaseSector + 34);
  EXPECT_EQ(Handle(second).key, Handle(first).key);
  EXPECT_EQ(Handle(second).serial, static_cast<u16>(Handle(first).serial + 1));
  EXPECT_EQ(Handle(first).zero, 0u);
  const u32 a = FindIoRequest(first);
  const u32 b = FindIoRequest(second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  StepUntilDelivered(2);
  EXPECT_EQ(FindIoRequest(first), 0u);
  EXPECT_EQ(FindIoRequest(second), 0u);
  for (const Delivery& d : Delivered()) FreeHeapBlock(d.buffer, 0);
}

TEST_F(IoServicesTest, SerialsRepeatAfter65536Allocations) {
  Start(0);
  guest::StackFrame frame;
  const u32 entry = frame.Alloc(sizeof(ArchiveEntryInfo));
  ASSERT_EQ(FindArchiveEntry(Text("TEST/TWO"), entry), 1u);
  const u32 first = HandleSlot();
  SubmitIoRequest(first, entry, 0, 0, 0);
  const u16 serial = Handle(first).serial;
  CancelIoRequest(FindIoRequest(first), 1);
  EXPECT_EQ(FindIoRequest(first), 0u);
  const u32 handle = HandleSlot();
  for (u32 i = 1; i < 65536; ++i) {
    SubmitIoRequest(handle, entry, 0, 0, 0);
    ASSERT_EQ(Handle(handle).serial, static_cast<u16>(serial + i));
    CancelIoRequest(FindIoRequest(handle), 1);
  }
  // The 65,537th allocation has the first one's serial: the old handle names the new request.
  SubmitIoRequest(handle, entry, 0, 0, 0);
  EXPECT_EQ(Handle(handle).serial, serial);
  EXPECT_EQ(FindIoRequest(first), FindIoRequest(handle));
  EXPECT_NE(FindIoRequest(first), 0u);
}

TEST_F(IoServicesTest, WithEveryRecordInUseASubmissionIsRefusedWithAZeroHandle) {
  Start(0, 8, 1, kIoHeap, /*requests=*/3);
  for (u32 i = 0; i < 3; ++i) ASSERT_NE(FindIoRequest(Read("TEST/TWO", 0, i)), 0u);
  testing_support::LogCapture log;
  const u32 refused = Read("TEST/ONE", 0, 9);
  EXPECT_EQ(Handle(refused).key, 0u);
  EXPECT_EQ(Handle(refused).serial, 0u);
  EXPECT_EQ(Handle(refused).zero, 0u);
  EXPECT_TRUE(HasMessage(log, "every record is in use; the read of \"TEST/ONE\" is refused"));
  EXPECT_EQ(CountActiveIoRequests(), 3u);
  StepUntilDelivered(3);
  EXPECT_EQ(Delivered().size(), 3u);
  for (const Delivery& d : Delivered()) FreeHeapBlock(d.buffer, 0);
}

TEST_F(IoServicesTest, EntrySizesComeFromTheDirectory) {
  Start(0);
  EXPECT_EQ(GetArchiveEntrySize(Text("TEST/ODD")), 9u * 256);
  EXPECT_EQ(GetArchiveEntrySize(Text("TEST/BIG")), 65536u);
  EXPECT_EQ(GetArchiveEntrySize(Text("TEST/NOPE")), 0u);
}

// ---- Set-up and shutdown ----

TEST_F(IoServicesTest, DefaultSetUpAllocatesTheDirectoryBufferAndTheShutdownFreesIt) {
  InitIoServices(0, 0);
  const IoServiceConfig& c = *IoServiceSettings;
  EXPECT_EQ(c.unused, 256u);
  EXPECT_EQ(c.requestCount, 64u);
  EXPECT_EQ(c.directoryBufferSize, 65536u);
  EXPECT_EQ(c.baseSectorOffset, 8u);
  EXPECT_EQ(c.bufferSupplied, 0u);
  EXPECT_EQ(c.useFileThread, 0u);
  const u32 buffer = c.directoryBuffer;
  ASSERT_NE(buffer, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(buffer), 0);
  EXPECT_EQ(buffer % 64, 0u);
  // The cache's defaults: 32 records, heap 0 as the I/O heap, enabled.
  const IoResultCache& cache = *guest::View<IoResultCache>(Cache());
  EXPECT_EQ(cache.config.recordCount, 32u);
  EXPECT_EQ(cache.pool.list.count, 32u);
  EXPECT_EQ(cache.config.ioHeap, 0);
  EXPECT_EQ(cache.config.enabled, 1u);
  EXPECT_EQ(guest::View<IoRequestQueue>(Queue())->pool.list.count, 64u);
  // Built in order, each after the one before in the heap: directory, queue, cache.
  EXPECT_LT(*ArchiveIndexInstance, Queue());
  EXPECT_LT(Queue(), Cache());

  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(0, statistics);
  const u32 before = guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
  ShutdownIoServices();
  GetHeapStatistics(0, statistics);
  // The buffer, the directory object (and its allocator) and the lock went back.
  EXPECT_GE(guest::View<HeapStatistics>(statistics)->notAllocatedBytes, before + 65536);
  EXPECT_EQ(*ArchiveIndexInstance, 0u);
  EXPECT_EQ(*IoServiceLock, 0u);
  // The queue and the cache stay.
  EXPECT_NE(Queue(), 0u);
  EXPECT_NE(Cache(), 0u);
}

TEST_F(IoServicesTest, AGivenConfigurationsBufferIsNeverFreedWhateverItSaid) {
  Start(0);
  EXPECT_EQ(IoServiceSettings->bufferSupplied, 1u);
  EXPECT_EQ(IoServiceSettings->directoryBuffer, directory_buffer_);
  ShutdownIoServices();
  EXPECT_EQ(GetHeapIndexOfBlock(directory_buffer_), 0);
  // Still allocated: a block can be taken from its heap's end without landing on it.
  EXPECT_EQ(guest::View<IoRequestQueue>(Queue())->pool.list.count, 16u);
}

TEST_F(IoServicesTest, AfterTheShutdownTheLayerDoesNothingAndSaysSoOnce) {
  Start(0);
  Read("TEST/TWO", 0, 1);
  ShutdownIoServices();
  testing_support::LogCapture log;
  StepIoService();
  EXPECT_EQ(IsIoServiceBusy(), 0u);
  SyncIoServices();
  const u32 handle = Read("TEST/ONE", 0, 2);
  EXPECT_EQ(Handle(handle).key, 0u);
  EXPECT_EQ(Handle(handle).serial, 0u);
  EXPECT_TRUE(Delivered().empty());
  u32 said = 0;
  for (const std::string& m : log.Messages("system")) said += m.find("after the shutdown") != std::string::npos;
  EXPECT_EQ(said, 1u);
}

// ---- The sample game data ----

// Every entry of the sample archive reads back, in both file modes, with the bytes the sample wrote.
TEST_F(IoServicesTest, EveryEntryOfTheSampleArchiveReadsBack) {
  for (u32 mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    std::string error;
    ASSERT_TRUE(sample_data::WriteSampleGameData(folder_.path() / "game-sample", &error)) << error;
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game-sample", folder_.path() / "user");
    if (*IoServiceLock != 0) ShutdownIoServices();
    if (directory_buffer_ != 0) FreeHeapBlock(directory_buffer_, 0);
    directory_buffer_ = 0;
    {
      std::lock_guard<std::mutex> lock(Deliveries().mutex);
      Deliveries().deliveries.clear();
    }
    Start(mode);
    const std::string archive = folder_.Read("game-sample/data0.arc");
    const auto entries = sample_data::SampleArchiveEntries();
    for (size_t i = 0; i < entries.size(); ++i) Read(entries[i].path, i % 2 == 0 ? 0 : kIoHeapSelector, i);
    StepUntilDelivered(entries.size(), 20000);
    const std::vector<Delivery> d = Delivered();
    ASSERT_EQ(d.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(d[i].context, i);
      EXPECT_EQ(d[i].data, archive.substr(size_t{entries[i].dataSector} * 2048, entries[i].sizeWord * 256))
          << entries[i].path;
      if (i % 2 == 0) FreeHeapBlock(d[i].buffer, 0);
    }
    if (mode == 1) {
      EXPECT_EQ(FreeFileRequests(), kFileRequestCount);
    }
  }
}

}  // namespace
}  // namespace game::io_testing
