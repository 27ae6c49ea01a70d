// The localized string table's banks loaded through its named request: set and language changes,
// and the sample's string pack read while a thread steps the I/O machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/localized_string_table.h"
#include "game/entity/tables/string_table_base.h"
#include "game/system/io_services_test_support.h"
#include "game/system/language_table.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "testing/pack_builder.h"
#include "tools/sample_game_data.h"
#include "tools/system_data_images.h"

namespace game::io_testing {
namespace {

using Bytes = std::vector<u8>;
using sample_data::StringArchiveEntry;
using testing_support::PackBuilder;

std::atomic<bool> stringWorkerStop{false};

// The processor-4 worker's loop: a 2 ms alertable sleep, then one step when there is work.
u32 StringTableWorkerLoop(u32) {
  RegisterAllocationThread(console::sysapi::GetCurrentThreadId());
  while (!stringWorkerStop.load()) {
    console::sysapi::SleepEx(2, 1);
    if (IsIoServiceBusy() == 1) StepIoService();
  }
  return 0;
}
GUEST_FUNCTION_AUTO(StringTableWorkerLoop);

class StringTableRequestTest : public IoServicesTest {
 protected:
  void SetUp() override {
    IoServicesTest::SetUp();
    // Languages 0 and 1 may be selected; 0 is current.
    languages_ = OperatorNew(sizeof(LanguageTable));
    const u32 list = kWords + 0x8000;
    guest::Store32(list, 0);
    guest::Store32(list + 4, 1);
    InitLanguageTable(languages_, list, 2);
  }
  void TearDown() override {
    StopWorker();
    DestroyLocalizedStringTable();
    *LanguageTablePtr = 0;
    FreeHeapBlock(languages_, kHeapBlockObject);
    IoServicesTest::TearDown();
  }

  // The game's 48 heaps, heaps 0 and 1 of 1 MiB for the services and the I/O buffers.
  std::vector<s32> HeapSizes() const override {
    std::vector<s32> sizes(47, 64);
    sizes[0] = 1024;
    sizes[1] = 1024;
    return sizes;
  }
  u32 MaxHeaps() const override { return 48; }

  // The game folder's archive holds these name-keyed entries of LANG, each from a sector of its own.
  void WriteStringPacks(const std::vector<std::pair<std::string, Bytes>>& packs) {
    std::vector<sample_data::DirectoryChild> children;
    sample_data::ArchiveBytes data;
    for (const auto& [name, bytes] : packs) {
      const u32 sector = static_cast<u32>(data.size() / 2048);
      children.push_back(sample_data::KeyChild(name, sector, static_cast<u32>((bytes.size() + 255) / 256)));
      data.insert(data.end(), bytes.begin(), bytes.end());
      data.resize((data.size() + 2047) / 2048 * 2048, 0);
    }
    const std::vector<sample_data::DirectoryEntry> directory = {
        sample_data::Entry("LANG", sample_data::ChildKeys::kName, 0, children)};
    Write("archive.dir", sample_data::MainDirectory({directory}));
    Write("data0.arc", sample_data::ArchiveFile(sample_data::FileSection(directory), data));
  }

  static u32 Table() { return *LocalizedStringTablePtr; }
  static const StringTableBase& Base() { return *guest::View<StringTableBase>(Table()); }
  static void Request(s32 set, s32 heap = kStringTableOwnHeap) {
    guest::CallVirtual<void>(Table(), StringTableBase::kRequestStringSetSlot, set, heap);
  }
  // Read under the I/O service lock, which the stepping thread holds while it delivers.
  static u32 IsLoaded() {
    MutexHold hold(*IoServiceLock);
    return guest::CallVirtual<u32>(Table(), StringTableBase::kIsLoadedSlot);
  }
  // Steps the I/O layer on this thread until the table is loaded.
  static bool StepUntilLoaded() {
    for (u32 step = 0; step < 4000; ++step) {
      if (IsLoaded() == 1) return true;
      StepIoService();
    }
    return false;
  }
  static std::string Text(u32 id) {
    return reinterpret_cast<const char*>(
        guest::HostAddress(guest::CallVirtual<u32>(Table(), kLocalizedStringGetStringSlot, id)));
  }

  void StartWorker() {
    stringWorkerStop = false;
    worker_ = console::sysapi::CreateThread(0, 0, guest::FunctionAddress(StringTableWorkerLoop), 0, 0, 0);
    ASSERT_NE(worker_, 0u);
  }
  void StopWorker() {
    if (worker_ == 0) return;
    stringWorkerStop = true;
    EXPECT_EQ(console::sysapi::WaitForSingleObject(worker_, 5000), 0u);
    console::sysapi::CloseHandle(worker_);
    worker_ = 0;
  }

  u32 languages_ = 0;
  u32 worker_ = 0;
};

Bytes Pack(const std::string& word) {
  return PackBuilder()
      .Add(0, StringArchiveEntry({{20000, word + " start"}}))
      .Add(3, StringArchiveEntry({{7, word + " seven"}}))
      .Build();
}

TEST_F(StringTableRequestTest, ASetIsRequestedOncePerLanguageAndAChangeOfLanguageLoadsItAgain) {
  WriteStringPacks({{"S56L0", Pack("first")}, {"S56L1", Pack("erste")}, {"S50L1", Pack("fifty")}});
  Start(0);
  CreateLocalizedStringTable();
  ASSERT_NE(Table(), 0u);
  EXPECT_EQ(IsLoaded(), 0u);

  Request(56);
  EXPECT_EQ(std::string(Base().base.name), "LANG/S56L0");
  EXPECT_EQ(Base().loadedSetId, 56);
  EXPECT_EQ(Base().loadedLanguage, 0);
  EXPECT_EQ(Base().requestHeap, static_cast<s32>(kLocalizedStringHeap));
  ASSERT_TRUE(StepUntilLoaded());
  EXPECT_EQ(Text(20000), "first start");
  EXPECT_EQ(Text(7), "first seven");
  const s32 slot0 = StringTableBase::GetSlotKey(Table(), 0);

  // The same set in the same language: no unloading, no new request.
  const IoRequestHandle handle = Base().base.handle;
  Request(56, 47);
  EXPECT_EQ(Base().base.handle.key, handle.key);
  EXPECT_EQ(Base().base.handle.serial, handle.serial);
  EXPECT_EQ(StringTableBase::GetSlotKey(Table(), 0), slot0);
  EXPECT_EQ(Base().requestHeap, static_cast<s32>(kLocalizedStringHeap));
  EXPECT_EQ(IsLoaded(), 1u);
  EXPECT_EQ(Text(20000), "first start");

  // Another language: the banks go at once, the set is requested in that language.
  ASSERT_EQ(SelectLanguage(languages_, 1), 1u);
  Request(56);
  for (u32 slot = 0; slot < 6; ++slot) EXPECT_EQ(StringTableBase::GetSlotKey(Table(), slot), -1) << slot;
  EXPECT_EQ(Text(20000), "???");
  EXPECT_EQ(std::string(Base().base.name), "LANG/S56L1");
  EXPECT_EQ(Base().loadedLanguage, 1);
  ASSERT_TRUE(StepUntilLoaded());
  EXPECT_EQ(Text(20000), "erste start");
  EXPECT_EQ(Text(7), "erste seven");

  // Another set, in the last heap as the callers ask.
  Request(50, 47);
  EXPECT_EQ(Base().loadedSetId, 50);
  EXPECT_EQ(Base().requestHeap, 47);
  ASSERT_TRUE(StepUntilLoaded());
  EXPECT_EQ(Text(20000), "fifty start");
}

// The sample's string pack, requested while the worker steps the I/O machine on its own thread.
TEST_F(StringTableRequestTest, TheSamplesStringPackLoadsWhileAThreadStepsTheMachine) {
  std::string error;
  ASSERT_TRUE(sample_data::WriteSampleGameData(folder_.path() / "game-sample", &error)) << error;
  zix::kernel::FileSystem().UnmountAll();
  zix::kernel::SetContentRoots(folder_.path() / "game-sample", folder_.path() / "user");
  Start(0);
  CreateLocalizedStringTable();
  StartWorker();
  Request(sample_data::kSampleStringSet);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (IsLoaded() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(IsLoaded(), 1u);
  for (u32 slot = 0; slot < 6; ++slot) EXPECT_NE(StringTableBase::GetSlotKey(Table(), slot), -1) << slot;
  for (const sample_data::SampleText& t : sample_data::SampleTexts()) EXPECT_EQ(Text(t.id), t.text) << t.id;
  EXPECT_EQ(Text(4), "???");
  StopWorker();
}

}  // namespace
}  // namespace game::io_testing
