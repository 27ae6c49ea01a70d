#include "game/app/startup_file_loader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/thread_heap_scope.h"
#include "game/render/renderer.h"
#include "game/system/io_services_test_support.h"
#include "game/system/thread.h"
#include "testing/log_capture.h"

namespace game {
namespace {

class StartupFileLoaderTest : public io_testing::IoServicesTest {
 protected:
  static constexpr u32 kFakeRenderer = 0x21000000;

  void SetUp() override {
    IoServicesTest::SetUp();
    ClearEngineStopRequest();
    *RendererInstance = 0;
  }
  void TearDown() override {
    RequestEngineStop();
    for (u32 record : records_) {
      if (const u32 handle = guest::View<StartupFileLoader>(record)->threadHandle) JoinEngineThread(handle, "loader");
      ReleaseStartupFile(record);
      FreeHeapBlock(record, 1);
    }
    ClearEngineStopRequest();
    *RendererInstance = 0;
    *StartupFileLoaderInstance = 0;
    IoServicesTest::TearDown();
  }
  void WriteStartupFile(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    folder_.Write("game/startup.pak", bytes);
  }
  u32 StartLoader() {
    const u32 record = OperatorNew(sizeof(StartupFileLoader));
    records_.push_back(record);
    EXPECT_EQ(StartupFileLoader::Construct(record), record);
    return record;
  }
  static const StartupFileLoader& R(u32 record) { return *guest::View<StartupFileLoader>(record); }
  static bool Done(u32 record) {
    return testing_support::Eventually([&] { return StartupFileLoader::IsDone(record) != 0; });
  }
  // The renderer word as its publisher writes it, while the loader polls it.
  static void SetRenderer(u32 renderer) {
    std::atomic_ref<u32>(*reinterpret_cast<u32*>(&*RendererInstance)).store(__builtin_bswap32(renderer));
  }

  std::vector<u32> records_;
  testing_support::LogCapture log_;
};

TEST_F(StartupFileLoaderTest, TheFileIsReadWholeIntoWholeSectorsOfTheLastHeap) {
  *RendererInstance = kFakeRenderer;
  struct Case {
    size_t size;
    u32 block;
  };
  for (const Case& c : {Case{2048, 2048}, Case{2049, 4096}, Case{1, 2048}, Case{6000, 6144}}) {
    WriteStartupFile(c.size);
    const u32 record = StartLoader();
    EXPECT_EQ(*StartupFileLoaderInstance, record);
    EXPECT_NE(R(record).threadHandle.get(), 0u);
    EXPECT_NE(R(record).threadId.get(), 0u);
    ASSERT_TRUE(Done(record)) << c.size;
    ASSERT_NE(R(record).data.get(), 0u);
    EXPECT_EQ(R(record).size.get(), c.size);
    EXPECT_EQ(GetHeapBlockSize(R(record).data), c.block) << c.size;
    EXPECT_EQ(GetHeapIndexOfBlock(R(record).data), static_cast<s32>(GetLastHeapIndex()));
    const u8* data = guest::View<u8>(R(record).data);
    bool same = true;
    for (size_t i = 0; i < c.size; ++i) same = same && data[i] == static_cast<u8>(i * 31 + 7);
    EXPECT_TRUE(same) << c.size;
  }
}

TEST_F(StartupFileLoaderTest, TheThreadWaitsForTheRendererAndStopsOnTheStopRequest) {
  WriteStartupFile(100);
  const u32 waiting = StartLoader();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(StartupFileLoader::IsDone(waiting), 0u);
  SetRenderer(kFakeRenderer);
  ASSERT_TRUE(Done(waiting));
  EXPECT_EQ(R(waiting).size.get(), 100u);

  // Without a renderer the stop request ends the wait: nothing is loaded and the thread joins.
  SetRenderer(0);
  const u32 stopped = StartLoader();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  RequestEngineStop();
  const auto started = std::chrono::steady_clock::now();
  JoinEngineThread(R(stopped).threadHandle, "loader");
  guest::View<StartupFileLoader>(stopped)->threadHandle = 0;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(StartupFileLoader::IsDone(stopped), 0u);
  EXPECT_EQ(R(stopped).data.get(), 0u);
}

TEST_F(StartupFileLoaderTest, AFileThatCannotBeLoadedLeavesNoDataButEndsTheLoad) {
  const u32 lastHeap = GetLastHeapIndex();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> undo;
    std::string logged;
  };
  std::vector<u32> filler;
  const std::vector<Case> cases = {
      {"missing", [] {}, [] {}, "Loader thread: cannot open the start-up file game:\\startup.pak"},
      {"empty", [&] { WriteStartupFile(0); }, [] {}, "Loader thread: the start-up file game:\\startup.pak is empty"},
      {"size near 4 GiB",
       [&] {
         // A sparse file: its rounded length would wrap to a few bytes.
         const std::string path = (folder_.path() / "game" / "startup.pak").string();
         const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, 0xFFFFFF01), 0);
         ::close(fd);
       },
       [] {}, "Loader thread: the start-up file game:\\startup.pak is too large (4294967041 bytes)"},
      {"no room",
       [&] {
         WriteStartupFile(5000);
         ThreadHeapScope heap(lastHeap);
         for (;;) {
           const u32 statistics = 0x21001000;
           GetHeapStatistics(lastHeap, statistics);
           const u32 largest = guest::View<HeapStatistics>(statistics)->largestFreeBytes;
           if (largest < 6144) break;
           const u32 block = AllocateHeapBlock(largest - 64, 0);
           ASSERT_NE(block, 0u);
           filler.push_back(block);
         }
       },
       [&] {
         for (u32 block : filler) FreeHeapBlock(block, 0);
         filler.clear();
       },
       "Loader thread: no room for the start-up file game:\\startup.pak (6144 bytes)"},
  };
  *RendererInstance = kFakeRenderer;
  for (const Case& c : cases) {
    std::filesystem::remove(folder_.path() / "game" / "startup.pak");
    c.arrange();
    const u32 record = StartLoader();
    ASSERT_TRUE(Done(record)) << c.name;
    EXPECT_EQ(R(record).data.get(), 0u) << c.name;
    EXPECT_EQ(R(record).size.get(), 0u) << c.name;
    EXPECT_TRUE(log_.Has(spdlog::level::err, "app", c.logged)) << c.name;
    c.undo();
  }
}

TEST_F(StartupFileLoaderTest, ReleasingUnpublishesTheRecordAndFreesItsDataOnce) {
  const u32 record = OperatorNew(sizeof(StartupFileLoader));
  guest::View<StartupFileLoader>(record)->data = 0;
  *StartupFileLoaderInstance = record;
  ReleaseStartupFile(record);
  EXPECT_EQ(*StartupFileLoaderInstance, 0u);
  EXPECT_EQ(R(record).data.get(), 0u);

  u32 data = 0;
  {
    ThreadHeapScope heap(GetLastHeapIndex());
    data = AllocateHeapBlock(4096, 0);
  }
  ASSERT_NE(data, 0u);
  guest::View<StartupFileLoader>(record)->data = data;
  *StartupFileLoaderInstance = record;
  ReleaseStartupFile(record);
  EXPECT_EQ(*StartupFileLoaderInstance, 0u);
  EXPECT_EQ(R(record).data.get(), 0u);
  // The block is free again: the same request gets it back.
  {
    ThreadHeapScope heap(GetLastHeapIndex());
    const u32 again = AllocateHeapBlock(4096, 0);
    EXPECT_EQ(again, data);
    FreeHeapBlock(again, 0);
  }
  FreeHeapBlock(record, 1);
}

}  // namespace
}  // namespace game
