// AsyncRequest: a derived probe class whose OnData and OnDone record what they see, over an I/O
// fixture whose archive also holds an entry with an 8-character name; single-threaded cases, then
// owner threads against a stepping thread.
#include "game/system/async_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <map>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/io_request_handle.h"
#include "game/system/io_services_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "tools/sample_game_data.h"

namespace game::io_testing {
namespace {

// A derived class: the base, then words of its own from +48.
struct Probe {
  /*0x00*/ AsyncRequest base;
  /*0x30*/ be<u32> marker;
  /*0x34*/ be<u32> id;
  /*0x38*/ be<s32> result;  // what OnData answers
  /*0x3C*/ be<u32> flags;
};
GUEST_OFFSET(Probe, marker, 48);

inline constexpr u32 kProbeMarker = 0xA5A5F00Du;
// Probe flags.
inline constexpr u32 kDeleteInOnDone = 1;   // OnDone deletes the object
inline constexpr u32 kSlowDelivery = 2;     // OnData takes 80 ms
inline constexpr u32 kKeepBuffer = 4;       // OnData leaves a buffer it owns to the test

struct ProbeEvent {
  char kind;  // 'D' OnData, 'O' OnDone, 'X' destroyed
  u32 id;
  std::string data;
  u32 buffer;
  u32 ownsData;
  u32 doneWord;
  std::thread::id thread;
};

struct ProbeLog {
  std::mutex mutex;
  std::vector<ProbeEvent> events;
  std::set<u32> destroyed;  // ids whose destructor has returned
  u32 callsAfterDestruction = 0;
};

ProbeLog& Probes() {
  static ProbeLog log;
  return log;
}

Probe& P(u32 probe) { return *guest::View<Probe>(probe); }

void Record(char kind, u32 probe, u32 data, u32 size) {
  ProbeEvent e{kind, P(probe).id, {}, data, P(probe).base.ownsData, AsyncRequest::IsDone(probe),
               std::this_thread::get_id()};
  if (data != 0) e.data.assign(reinterpret_cast<const char*>(guest::HostAddress(data)), size);
  std::lock_guard<std::mutex> lock(Probes().mutex);
  if (Probes().destroyed.count(e.id) != 0) ++Probes().callsAfterDestruction;
  Probes().events.push_back(std::move(e));
}

void ClearProbeLog() {
  std::lock_guard<std::mutex> lock(Probes().mutex);
  Probes().events.clear();
  Probes().destroyed.clear();
  Probes().callsAfterDestruction = 0;
}

std::vector<ProbeEvent> ProbeEvents() {
  std::lock_guard<std::mutex> lock(Probes().mutex);
  return Probes().events;
}

s32 AsyncProbe_OnData(u32 probe, u32 data, u32 size) {
  Record('D', probe, data, size);
  const u32 flags = P(probe).flags;
  if ((flags & kSlowDelivery) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(80));
  if (P(probe).base.ownsData != 0 && (flags & kKeepBuffer) == 0 && data != 0) FreeHeapBlock(data, 0);
  return P(probe).result;
}

void AsyncProbe_OnDone(u32 probe) {
  Record('O', probe, 0, 0);
  if ((P(probe).flags & kDeleteInOnDone) != 0) guest::CallVirtual<void>(probe, 0, 1u);
}

void AsyncProbe_DeletingDestructor(u32 probe, u32 flags) {
  const u32 id = P(probe).id;
  AsyncRequest::Destruct(probe);
  {
    std::lock_guard<std::mutex> lock(Probes().mutex);
    Probes().destroyed.insert(id);
    Probes().events.push_back({'X', id, {}, 0, 0, 0, std::this_thread::get_id()});
  }
  if ((flags & 1) != 0) FreeHeapBlock(probe, 1);
}

GUEST_FUNCTION_AUTO(AsyncProbe_OnData);
GUEST_FUNCTION_AUTO(AsyncProbe_OnDone);
GUEST_FUNCTION_AUTO(AsyncProbe_DeletingDestructor);
GUEST_CLASS_TABLE(ProbeTable, {AsyncProbe_DeletingDestructor, AsyncProbe_OnData, AsyncProbe_OnDone});

// A probe in the calling thread's heap, its memory first filled with a pattern.
u32 NewProbe(u32 id, u32 flags = 0, s32 result = 0) {
  const u32 probe = OperatorNew(sizeof(Probe));
  if (probe == 0) return 0;
  std::memset(guest::HostAddress(probe), 0xCD, sizeof(Probe));
  AsyncRequest::Construct(probe);
  Probe& p = P(probe);
  p.base.classTable = ProbeTable.address();
  p.marker = kProbeMarker;
  p.id = id;
  p.result = result;
  p.flags = flags;
  return probe;
}

void DeleteProbe(u32 probe) { guest::CallVirtual<void>(probe, 0, 1u); }

class AsyncRequestTest : public IoServicesTest {
 protected:
  void SetUp() override {
    IoServicesTest::SetUp();
    ClearProbeLog();
    WriteArchiveWithLongName();
  }
  void TearDown() override {
    ClearProbeLog();
    IoServicesTest::TearDown();
  }

  // The fixture's archive with one more child, LONGNAME, over TINY's sector.
  void WriteArchiveWithLongName() {
    std::vector<sample_data::DirectoryChild> children;
    for (const TestEntry& e : Entries()) children.push_back(sample_data::KeyChild(e.path.substr(5), e.offset, e.sizeWord));
    children.push_back(sample_data::KeyChild("LONGNAME", 36, 1));
    const std::vector<sample_data::DirectoryEntry> entries = {
        sample_data::Entry("TEST", sample_data::ChildKeys::kName, 0, children)};
    sample_data::ArchiveBytes data(size_t{kDataSectors} * 2048);
    const size_t dataStart = size_t{kBaseSector} * 2048;
    for (size_t i = 0; i < data.size(); ++i) data[i] = ArchiveByte(dataStart + i);
    Write("archive.dir", sample_data::MainDirectory({entries}));
    Write("data0.arc", sample_data::ArchiveFile(sample_data::FileSection(entries), data));
  }

  static std::vector<std::string> DataOf(u32 id) {
    std::vector<std::string> out;
    for (const ProbeEvent& e : ProbeEvents()) {
      if (e.kind == 'D' && e.id == id) out.push_back(e.data);
    }
    return out;
  }
  static size_t Count(char kind, u32 id) {
    size_t n = 0;
    for (const ProbeEvent& e : ProbeEvents()) n += (e.kind == kind && e.id == id) ? 1 : 0;
    return n;
  }
  // Steps until `count` OnData calls have been seen (or the limit).
  static void StepUntilProbeData(size_t count, u32 limit = 4000) {
    for (u32 steps = 0; steps < limit; ++steps) {
      size_t seen = 0;
      for (const ProbeEvent& e : ProbeEvents()) seen += e.kind == 'D' ? 1 : 0;
      if (seen >= count) return;
      StepIoService();
      if (IoServiceSettings->useFileThread != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  static void StepTimes(u32 n) {
    for (u32 i = 0; i < n; ++i) {
      StepIoService();
      if (IoServiceSettings->useFileThread != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  static u32 NotAllocated(u32 heap) {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    GetHeapStatistics(heap, statistics);
    return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
  }
  static AsyncRequest& Base(u32 probe) { return *guest::View<AsyncRequest>(probe); }
  static std::string NameOf(u32 probe) { return std::string(Base(probe).name, strnlen(Base(probe).name, 16)); }
};



// The words derived classes read at fixed offsets, and a derived word at +48, through a whole life.
TEST_F(AsyncRequestTest, TheLayoutHoldsThroughStartDeliveryAndDestruction) {
  Start(0);
  const u32 probe = NewProbe(1);
  EXPECT_EQ(guest::Load32(probe + 0), ProbeTable.address());
  EXPECT_EQ(guest::Load32(probe + 8), 0u);
  EXPECT_EQ(guest::Load32(probe + 12), 0u);
  EXPECT_EQ(guest::Load32(probe + 16), 0u);
  EXPECT_EQ(guest::Load8(probe + 20), 0u);
  EXPECT_EQ(guest::Load32(probe + 48), kProbeMarker);

  AsyncRequest::Start(probe, Text("TEST/ODD"), 0);
  const u32 request = FindIoRequest(probe + 8);
  ASSERT_NE(request, 0u);
  EXPECT_EQ(guest::Load32(probe + 8), Request(request)->entry.dataPosition.get());
  EXPECT_EQ(guest::Load16(probe + 12), Request(request)->serial.get());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::HostAddress(probe + 20))), "TEST/ODD");
  EXPECT_EQ(guest::Load32(probe + 36), 0u) << "the cache is enabled";
  EXPECT_EQ(Request(request)->completion.context, probe);

  StepUntilProbeData(1);
  ASSERT_EQ(DataOf(1), std::vector<std::string>{Expected("TEST/ODD")});
  EXPECT_EQ(guest::Load32(probe + 16), 1u);
  EXPECT_EQ(guest::Load32(probe + 48), kProbeMarker);

  // The destructor proper, without freeing, leaves the derived word alone.
  AsyncProbe_DeletingDestructor(probe, 0);
  EXPECT_EQ(guest::Load32(probe + 0), AsyncRequestTable.address());
  EXPECT_EQ(guest::Load32(probe + 48), kProbeMarker);
  FreeHeapBlock(probe, 1);
}

// The second constructor sets the derived class's first word and starts at once; the base class's
// own OnData keeps nothing pending, so the delivery sets done.
TEST_F(AsyncRequestTest, TheStartingConstructorAndTheBaseOperations) {
  Start(0);
  const u32 object = OperatorNew(sizeof(Probe));
  guest::Store32(object + 48, 0);
  AsyncRequest::ConstructStarting(object, Text("TEST/TWO"), 0);
  EXPECT_EQ(guest::Load32(object + 48), 1u);
  EXPECT_EQ(guest::Load32(object), AsyncRequestTable.address());
  EXPECT_NE(FindIoRequest(object + 8), 0u);
  StepTimes(2);
  EXPECT_EQ(BusyRecords(), 0u);
  EXPECT_EQ(Base(object).done, 1u);
  EXPECT_EQ(AsyncRequest::OnData(object, 0, 0), 0);
  AsyncRequest::DeletingDestructor(object, 1);
}

TEST_F(AsyncRequestTest, StartingAgainWhileWaitingCancelsTheFirst) {
  Start(0);
  const u32 probe = NewProbe(1);
  AsyncRequest::Start(probe, Text("TEST/BIG"), 0);
  const u32 firstHandle = HandleSlot();
  std::memcpy(guest::HostAddress(firstHandle), guest::HostAddress(probe + 8), sizeof(IoRequestHandle));
  ASSERT_NE(FindIoRequest(firstHandle), 0u);
  AsyncRequest::Start(probe, Text("TEST/ONE"), 0);
  EXPECT_EQ(FindIoRequest(firstHandle), 0u) << "the first was ended before Start returned";
  StepUntilProbeData(1);
  StepTimes(4);
  EXPECT_EQ(DataOf(1), std::vector<std::string>{Expected("TEST/ONE")});
  EXPECT_EQ(BusyRecords(), 0u);
  DeleteProbe(probe);
}

// In queued mode the read waits for the file-service thread, so a step can leave the request
// reading. Starting again then cancels the read and waits for it; only the second's data arrives.
TEST_F(AsyncRequestTest, StartingAgainWhileReadingCancelsAndWaitsForTheFirst) {
  Start(1);
  bool sawReading = false;
  for (u32 attempt = 0; attempt < 20 && !sawReading; ++attempt) {
    ClearProbeLog();
    const u32 probe = NewProbe(attempt);
    AsyncRequest::Start(probe, Text("TEST/BIG"), 0);
    for (u32 s = 0; s < 400; ++s) {
      const s32 state = GetIoRequestStateByHandle(probe + 8);
      if (state == kIoReadPending || state == -1 || state >= static_cast<s32>(kIoClose)) break;
      StepIoService();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    sawReading = IsIoRequestInState6(probe + 8) == 1;
    AsyncRequest::Start(probe, Text("TEST/ONE"), 0);
    StepUntilProbeData(sawReading ? 1 : 2);
    StepTimes(20);
    if (sawReading) {
      EXPECT_EQ(DataOf(attempt), std::vector<std::string>{Expected("TEST/ONE")});
      EXPECT_EQ(Count('O', attempt), 1u);
    }
    EXPECT_EQ(BusyRecords(), 0u);
    EXPECT_EQ(FreeFileRequests(), kFileRequestCount);
    DeleteProbe(probe);
  }
  EXPECT_TRUE(sawReading) << "no step left the request reading";
}

// A request that is completing when the object starts again is left to deliver: both arrive, in
// order. Destroying the object instead ends both, and nothing is left behind.
TEST_F(AsyncRequestTest, ARequestCompletingAtTheRestartDeliversOrIsEndedByTheDestructor) {
  Start(0);
  const u32 probe = NewProbe(1);
  AsyncRequest::Start(probe, Text("TEST/TWO"), 0);
  StepIoService();
  ASSERT_EQ(GetIoRequestStateByHandle(probe + 8), static_cast<s32>(kIoClosePending));
  AsyncRequest::Start(probe, Text("TEST/ONE"), 0);
  StepUntilProbeData(2);
  EXPECT_EQ(DataOf(1), (std::vector<std::string>{Expected("TEST/TWO"), Expected("TEST/ONE")}));
  DeleteProbe(probe);

  SyncIoServices();
  const u32 heap0 = NotAllocated(0);
  const u32 heap1 = NotAllocated(1);
  const u32 doomed = NewProbe(2);
  AsyncRequest::Start(doomed, Text("TEST/ODD"), 0);
  StepIoService();
  ASSERT_EQ(GetIoRequestStateByHandle(doomed + 8), static_cast<s32>(kIoClosePending));
  AsyncRequest::Start(doomed, Text("TEST/BIG"), 0);
  DeleteProbe(doomed);
  StepTimes(10);
  EXPECT_EQ(Count('D', 2), 0u);
  EXPECT_EQ(BusyRecords(), 0u);
  EXPECT_EQ(NotAllocated(0), heap0);
  EXPECT_EQ(NotAllocated(1), heap1);
}

// OnData's answer 1 keeps the delivery pending; any other sets done and calls OnDone once, on the
// thread that steps.
TEST_F(AsyncRequestTest, OnDataAnswerOneKeepsTheDeliveryPending) {
  Start(0);
  const s32 answers[] = {1, 0, 2, -1};
  u32 id = 0;
  for (const s32 answer : answers) {
    SCOPED_TRACE(answer);
    ++id;
    const u32 probe = NewProbe(id, 0, answer);
    AsyncRequest::Start(probe, Text("TEST/TWO"), 0);
    std::thread::id stepper;
    std::thread stepping([&] {
      stepper = std::this_thread::get_id();
      StepUntilProbeData(id);
    });
    stepping.join();
    EXPECT_EQ(Count('D', id), 1u);
    EXPECT_EQ(Base(probe).done, answer == 1 ? 0u : 1u);
    EXPECT_EQ(Count('O', id), answer == 1 ? 0u : 1u);
    for (const ProbeEvent& e : ProbeEvents()) {
      if (e.id != id) continue;
      EXPECT_EQ(e.thread, stepper) << e.kind;
      if (e.kind == 'O') {
        EXPECT_EQ(e.doneWord, 1u);
      }
    }
    DeleteProbe(probe);
  }
}

// A name of 15 characters is kept; one of 16 leaves the field as it was and is still requested; a
// null name does nothing.
TEST_F(AsyncRequestTest, NamesOfFifteenAndSixteenCharactersAndNoName) {
  Start(0);
  const u32 probe = NewProbe(1);
  const std::string fifteen = "TESTAB/LONGNAME";
  const std::string sixteen = "TESTABC/LONGNAME";
  ASSERT_EQ(fifteen.size(), 15u);
  ASSERT_EQ(sixteen.size(), 16u);
  AsyncRequest::Start(probe, Text(fifteen), 0);
  EXPECT_EQ(NameOf(probe), fifteen);
  StepUntilProbeData(1);
  AsyncRequest::Start(probe, Text(sixteen), 0);
  EXPECT_EQ(NameOf(probe), fifteen);
  ASSERT_NE(FindIoRequest(probe + 8), 0u);
  StepUntilProbeData(2);
  EXPECT_EQ(DataOf(1), (std::vector<std::string>{Expected("TEST/TINY"), Expected("TEST/TINY")}));

  const IoRequestHandle before = Handle(probe + 8);
  Base(probe).done = 7;
  AsyncRequest::Start(probe, 0, 0);
  EXPECT_EQ(Handle(probe + 8).key, before.key);
  EXPECT_EQ(Handle(probe + 8).serial, before.serial);
  EXPECT_EQ(Base(probe).done, 7u);
  EXPECT_EQ(NameOf(probe), fifteen);
  EXPECT_EQ(BusyRecords(), 0u);
  DeleteProbe(probe);
}

// Without the cache the receiver owns the buffer and frees it; with it the cache keeps the buffer,
// which stays valid until the cache gives the entry up.
TEST_F(AsyncRequestTest, OwnsDataFollowsTheResultCache) {
  Start(0, 8, 0);
  {
    const u32 heap0 = NotAllocated(0);
    const u32 probe = NewProbe(1);
    AsyncRequest::Start(probe, Text("TEST/BIG"), 0);
    EXPECT_EQ(Base(probe).ownsData, 1u);
    StepUntilProbeData(1);
    ASSERT_EQ(Count('D', 1), 1u);
    EXPECT_EQ(ProbeEvents()[0].ownsData, 1u);
    DeleteProbe(probe);
    EXPECT_EQ(NotAllocated(0), heap0) << "the receiver freed the buffer it owned";
  }
  ShutdownIoServices();
  FreeHeapBlock(directory_buffer_, 0);
  directory_buffer_ = 0;
  ClearProbeLog();
  Start(0, 8, 1);
  const u32 heap1 = NotAllocated(kIoHeap);
  const u32 probe = NewProbe(2, kKeepBuffer);
  AsyncRequest::Start(probe, Text("TEST/ODD"), 0);
  EXPECT_EQ(Base(probe).ownsData, 0u);
  StepUntilProbeData(1);
  const ProbeEvent delivered = ProbeEvents()[0];
  EXPECT_EQ(delivered.ownsData, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(delivered.buffer), kIoHeap);
  // Later reads, and the object's end, leave the cached bytes in place.
  AsyncRequest::Start(probe, Text("TEST/TWO"), 0);
  StepUntilProbeData(2);
  DeleteProbe(probe);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::HostAddress(delivered.buffer)), delivered.data.size()),
            Expected("TEST/ODD"));
  EXPECT_NE(CachedByName("TEST/ODD"), 0u);
  SyncIoServices();
  EXPECT_EQ(NotAllocated(kIoHeap), heap1) << "giving the entries up freed their buffers";
}

TEST_F(AsyncRequestTest, TryReleaseReleasesOnlyACancelledRequest) {
  Start(0);
  const u32 probe = NewProbe(1);
  EXPECT_EQ(AsyncRequest::TryRelease(probe), 0u);
  AsyncRequest::Start(probe, Text("TEST/TWO"), 0);
  const u32 request = FindIoRequest(probe + 8);
  EXPECT_EQ(AsyncRequest::TryRelease(probe), 0u);
  EXPECT_EQ(StateOf(request), kIoQueued);
  EXPECT_EQ(CancelIoRequestByHandle(probe + 8), 1u);
  StepIoService();
  EXPECT_EQ(StateOf(request), kIoCancelled);
  EXPECT_EQ(AsyncRequest::TryRelease(probe), 1u);
  EXPECT_EQ(StateOf(request), kIoFree);
  EXPECT_EQ(AsyncRequest::TryRelease(probe), 0u);
  EXPECT_EQ(Count('D', 1), 0u);
  DeleteProbe(probe);
}

// A cancelled request that nobody released is released when the object starts again, rather than
// left behind with its handle overwritten.
TEST_F(AsyncRequestTest, StartingAgainReleasesACancelledRequest) {
  Start(0);
  const u32 probe = NewProbe(1);
  AsyncRequest::Start(probe, Text("TEST/TWO"), 0);
  const u32 request = FindIoRequest(probe + 8);
  CancelIoRequestByHandle(probe + 8);
  StepIoService();
  ASSERT_EQ(StateOf(request), kIoCancelled);
  AsyncRequest::Start(probe, Text("TEST/ONE"), 0);
  StepUntilProbeData(1);
  StepTimes(2);
  EXPECT_EQ(DataOf(1), std::vector<std::string>{Expected("TEST/ONE")});
  EXPECT_EQ(BusyRecords(), 0u);
  DeleteProbe(probe);
}

// Destroying the object on another thread while it is being delivered waits until the delivery,
// OnDone included, has ended.
TEST_F(AsyncRequestTest, DestructionWaitsForADeliveryInProgress) {
  Start(0);
  const u32 probe = NewProbe(1, kSlowDelivery);
  AsyncRequest::Start(probe, Text("TEST/TWO"), 0);
  std::thread stepping([&] { StepUntilProbeData(1); });
  for (int i = 0; i < 5000 && Count('D', 1) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(Count('D', 1), 1u);
  DeleteProbe(probe);
  EXPECT_EQ(Count('O', 1), 1u) << "the destructor returned before the delivery ended";
  stepping.join();
  const std::vector<ProbeEvent> events = ProbeEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].kind, 'O');
  EXPECT_EQ(events[2].kind, 'X');
  EXPECT_EQ(Probes().callsAfterDestruction, 0u);
  EXPECT_EQ(BusyRecords(), 0u);
}

// An object may delete itself from OnDone; an object never started, or destroyed while waiting,
// ends without a delivery.
TEST_F(AsyncRequestTest, DestructionFromOnDoneWhileWaitingAndNeverStarted) {
  Start(0);
  const u32 self = NewProbe(1, kDeleteInOnDone);
  AsyncRequest::Start(self, Text("TEST/TWO"), 0);
  const u32 waiting = NewProbe(2);
  AsyncRequest::Start(waiting, Text("TEST/ONE"), 0);
  StepUntilProbeData(1);
  EXPECT_EQ(Count('X', 1), 1u);
  EXPECT_EQ(BusyRecords(), 1u);
  DeleteProbe(waiting);
  EXPECT_EQ(BusyRecords(), 0u);
  const u32 never = NewProbe(3);
  DeleteProbe(never);
  StepTimes(4);
  EXPECT_EQ(Count('D', 2), 0u);
  EXPECT_EQ(Count('X', 3), 1u);
  EXPECT_EQ(Probes().callsAfterDestruction, 0u);
}

// Every entry of the sample archive, loaded through its own object, in both file modes.
TEST_F(AsyncRequestTest, EveryEntryOfTheSampleArchiveLoadsThroughAsyncRequests) {
  for (u32 mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    ClearProbeLog();
    std::string error;
    ASSERT_TRUE(sample_data::WriteSampleGameData(folder_.path() / "game-sample", &error)) << error;
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game-sample", folder_.path() / "user");
    if (*IoServiceLock != 0) ShutdownIoServices();
    if (directory_buffer_ != 0) FreeHeapBlock(directory_buffer_, 0);
    directory_buffer_ = 0;
    Start(mode, 8, mode);
    const std::string archive = folder_.Read("game-sample/data0.arc");
    const auto entries = sample_data::SampleArchiveEntries();
    std::vector<u32> probes;
    for (size_t i = 0; i < entries.size(); ++i) {
      probes.push_back(NewProbe(static_cast<u32>(i)));
      AsyncRequest::Start(probes.back(), Text(entries[i].path), 0);
    }
    StepUntilProbeData(entries.size(), 40000);
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(DataOf(static_cast<u32>(i)),
                std::vector<std::string>{archive.substr(size_t{entries[i].dataSector} * 2048, entries[i].sizeWord * 256)})
          << entries[i].path;
      EXPECT_EQ(Base(probes[i]).done, 1u);
      DeleteProbe(probes[i]);
    }
    EXPECT_EQ(BusyRecords(), 0u);
  }
}

// ---- Owner threads against a stepping thread ----

std::atomic<bool> asyncWorkerStop{false};

// The processor-4 worker's loop: a 2 ms alertable sleep, then one step when there is work.
u32 AsyncRequestWorkerLoop(u32) {
  RegisterAllocationThread(console::sysapi::GetCurrentThreadId());
  while (!asyncWorkerStop.load()) {
    console::sysapi::SleepEx(2, 1);
    if (IsIoServiceBusy() == 1) StepIoService();
  }
  return 0;
}
GUEST_FUNCTION_AUTO(AsyncRequestWorkerLoop);

struct ThreadsCase {
  u32 useFileThread;
  u32 cacheEnabled;
};

class AsyncRequestThreadsTest : public AsyncRequestTest, public testing::WithParamInterface<ThreadsCase> {
 protected:
  void TearDown() override {
    StopWorker();
    AsyncRequestTest::TearDown();
  }
  void StartWorker() {
    asyncWorkerStop = false;
    worker_ = console::sysapi::CreateThread(0, 0, guest::FunctionAddress(AsyncRequestWorkerLoop), 0, 0, 0);
    ASSERT_NE(worker_, 0u);
  }
  void StopWorker() {
    if (worker_ == 0) return;
    asyncWorkerStop = true;
    EXPECT_EQ(console::sysapi::WaitForSingleObject(worker_, 5000), 0u);
    console::sysapi::CloseHandle(worker_);
    worker_ = 0;
  }
  u32 worker_ = 0;
};

// Owner threads start, start again and destroy objects while the worker delivers. Every delivery
// reaches a living object, carries the bytes of an entry that object started, and comes at most
// once per start; afterwards no request, file request or buffer is left.
TEST_P(AsyncRequestThreadsTest, OwnersStartRestartAndDestroyWhileTheWorkerDelivers) {
  const ThreadsCase mode = GetParam();
  Start(mode.useFileThread, 8, mode.cacheEnabled, kIoHeap, 64);
  const u32 heap0 = NotAllocated(0);
  const u32 heap1 = NotAllocated(kIoHeap);
  StartWorker();

  constexpr u32 kThreads = 4;
  constexpr u32 kLive = 6;
  constexpr u32 kRounds = 150;
  std::mutex startsMutex;
  std::map<u32, std::vector<std::string>> started;  // id -> the entries it started
  std::atomic<u32> constructed{0};
  std::vector<std::thread> owners;
  for (u32 t = 0; t < kThreads; ++t) {
    owners.emplace_back([&, t] {
      // Each thread its own allocation entry, as the game's threads have: the heap it switches to
      // is its own business.
      RegisterAllocationThread(console::sysapi::GetCurrentThreadId());
      SetThreadHeapIndex(0);
      std::mt19937 random(1234 + t);
      const u32 scratch = 0x20800000 + t * 0x10000;
      u32 nextId = (t + 1) << 20;
      std::vector<u32> live;
      const auto make = [&] {
        const u32 probe = NewProbe(nextId++);
        ++constructed;
        return probe;
      };
      for (u32 i = 0; i < kLive; ++i) live.push_back(make());
      for (u32 r = 0; r < kRounds; ++r) {
        const u32 slot = random() % kLive;
        const u32 probe = live[slot];
        switch (random() % 10) {
          case 0:
          case 1:
          case 2:
          case 3:
          case 4: {
            const TestEntry& e = Entries()[random() % Entries().size()];
            const u32 text = scratch + 0x20 * (r % 64);
            std::memcpy(guest::HostAddress(text), e.path.c_str(), e.path.size() + 1);
            {
              std::lock_guard<std::mutex> lock(startsMutex);
              started[guest::View<Probe>(probe)->id].push_back(Expected(e.path));
            }
            AsyncRequest::Start(probe, text, 0);
            break;
          }
          case 5:
          case 6:
            DeleteProbe(probe);
            live[slot] = make();
            break;
          default:
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 8));
            break;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (u32 probe : live) DeleteProbe(probe);
    });
  }
  for (std::thread& owner : owners) owner.join();
  StopWorker();

  size_t starts = 0;
  for (const auto& [id, entries] : started) starts += entries.size();
  EXPECT_GE(starts, 250u);
  EXPECT_GE(constructed.load(), 60u);
  EXPECT_EQ(Probes().callsAfterDestruction, 0u);
  std::map<u32, size_t> deliveries;
  size_t total = 0;
  for (const ProbeEvent& e : ProbeEvents()) {
    if (e.kind != 'D') continue;
    ++deliveries[e.id];
    ++total;
    const std::vector<std::string>& entries = started[e.id];
    EXPECT_TRUE(std::find(entries.begin(), entries.end(), e.data) != entries.end()) << "object " << e.id;
  }
  for (const auto& [id, count] : deliveries) EXPECT_LE(count, started[id].size()) << "object " << id;
  // Queued mode serves one file operation per 8 ms: most of its starts are overtaken.
  EXPECT_GE(total, mode.useFileThread != 0 ? 1u : 20u) << "of " << starts << " starts";
  EXPECT_EQ(BusyRecords(), 0u);
  EXPECT_EQ(FreeFileRequests(), kFileRequestCount);
  SyncIoServices();
  EXPECT_EQ(NotAllocated(0), heap0) << "objects and buffers of heap 0";
  EXPECT_EQ(NotAllocated(kIoHeap), heap1) << "buffers of the I/O heap";
}

INSTANTIATE_TEST_SUITE_P(Modes, AsyncRequestThreadsTest,
                         testing::Values(ThreadsCase{0, 1}, ThreadsCase{0, 0}, ThreadsCase{1, 1}, ThreadsCase{1, 0}),
                         [](const testing::TestParamInfo<ThreadsCase>& info) {
                           return std::string(info.param.useFileThread != 0 ? "Queued" : "Immediate") +
                                  (info.param.cacheEnabled != 0 ? "Cached" : "Uncached");
                         });

}  // namespace
}  // namespace game::io_testing
