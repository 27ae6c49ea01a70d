#include "game/save/save_data_worker.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <filesystem>
#include <string>

#include "console/sysapi/content.h"
#include "console/sysapi/storage_devices.h"
#include "game/app/game_threads.h"
#include "game/core/game_heap_fixture.h"
#include "game/render/relaxed_word.h"
#include "runtime/filesystem/durable_replace.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/temp_folder.h"

namespace game {
namespace {

namespace fs = std::filesystem;
namespace sys = console::sysapi;

constexpr u32 kSaveWriteBuffer = 0x21000000;
constexpr u32 kSaveReadBuffer = 0x21100000;
constexpr u32 kSaveSecondDevice = 2;

class SaveDataWorkerTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
    ClearEngineStopRequest();
  }
  void TearDown() override {
    StopWorker();
    sys::ForgetOpenContents();
    sys::ResetStorageDevices();
    zix::kernel::FileSystem().UnmountAll();
    GameHeapTest::TearDown();
  }

  // Makes the worker (suspended unless `resume`).
  void StartWorker(bool resume = true) {
    worker_ = CreateSaveDataWorker(ThreadDescriptorAddress(kSaveDataWorkerDescriptor), GameSaveFileNames.address());
    ASSERT_NE(worker_, 0u);
    SaveDataWorker::SetDeviceId(worker_, sys::kHardDriveDeviceId);
    if (resume) Thread::Resume(worker_);
  }
  void StopWorker() {
    if (worker_ == 0) return;
    RequestEngineStop();
    SaveDataWorker::StopAndJoin(worker_);
    SaveDataWorker::DeletingDestructor(worker_, 1);
    ClearEngineStopRequest();
    worker_ = 0;
  }
  SaveDataWorker* W() const { return guest::View<SaveDataWorker>(worker_); }

  // Posts `code` and waits until it has finished; its status.
  u32 Run(u32 code) {
    EXPECT_EQ(SaveDataWorker::PostRequest(worker_, code, 0), 1u);
    EXPECT_TRUE(testing_support::Eventually([&] { return AcquireLoad(W()->pending) == 0; })) << "request " << code;
    return W()->status;
  }
  u32 WriteMain(std::string_view data) {
    std::memcpy(guest::HostAddress(kSaveWriteBuffer), data.data(), data.size());
    SaveDataWorker::SetWriteBuffer(worker_, kSaveWriteBuffer, static_cast<u32>(data.size()));
    return Run(kSaveRequestWriteMain);
  }
  // Reads `size` bytes of the main save; its status and what was read.
  std::pair<u32, std::string> ReadMain(u32 size) {
    std::memset(guest::HostAddress(kSaveReadBuffer), 0, size);
    SaveDataWorker::SetReadBuffer(worker_, kSaveReadBuffer, size);
    const u32 status = Run(kSaveRequestReadMain);
    return {status, std::string(reinterpret_cast<char*>(guest::HostAddress(kSaveReadBuffer)), size)};
  }
  void AddSecondDevice(u64 capacity) {
    sys::AddStorageDevice({kSaveSecondDevice, "Memory Unit", sys::kDeviceTypeMemoryUnit, folder_.path() / "unit", capacity,
                           false, false});
  }
  fs::path Contents() const { return sys::ContentsFolder(folder_.path() / "user" / "content", 0); }

  testing_support::TempFolder folder_;
  u32 worker_ = 0;
};

TEST_F(SaveDataWorkerTest, PostingPollingAndCodesThatDoNothing) {
  StartWorker(false);
  EXPECT_EQ(W()->fileHandle, SaveDataWorker::kNoFile);
  EXPECT_EQ(W()->fileNumber, -1);
  EXPECT_EQ(*SaveDataWorkerInstance, worker_);
  W()->status = 77;
  ASSERT_EQ(SaveDataWorker::PostRequest(worker_, kSaveRequestNothing, 0), 1u);
  EXPECT_EQ(SaveDataWorker::PostRequest(worker_, kSaveRequestFindMain, 3), 0u) << "one request at a time";
  EXPECT_EQ(W()->requestCode, kSaveRequestNothing);
  EXPECT_EQ(W()->userIndex, 0u);
  Thread::Resume(worker_);
  EXPECT_TRUE(testing_support::Eventually([&] { return AcquireLoad(W()->pending) == 0; }));
  EXPECT_EQ(W()->status, 0u);
  W()->status = 77;
  EXPECT_EQ(Run(99), 0u);
  W()->status = 77;
  EXPECT_EQ(Run(141), 0u);
  EXPECT_EQ(SaveDataWorker::PostRequest(0, kSaveRequestFindMain, 0), 0u) << "no worker, no post";

  // A close with no file open closes nothing and answers by the side last worked on.
  EXPECT_EQ(Run(kSaveRequestCloseKind1), kSaveStatusRead);
  W()->writeMode = 1;
  EXPECT_EQ(Run(kSaveRequestCloseKind4), kSaveStatusWritten);
  EXPECT_EQ(W()->fileNumber, -1);

  EXPECT_EQ(ContentBytesForData(0), 1u << 20);
  EXPECT_EQ(ContentBytesForData((1 << 20) - 4096), 1u << 20);
  EXPECT_EQ(ContentBytesForData(1 << 20), 2u << 20) << "data and the content's own block pass one MiB";
  EXPECT_EQ(ContentMiBForData(5 << 20), 6u);
}

TEST_F(SaveDataWorkerTest, TheMainSaveIsFoundWrittenAndReadBack) {
  StartWorker();
  EXPECT_EQ(Run(kSaveRequestFindMain), kSaveStatusMainNotFound);
  EXPECT_EQ(W()->contentData.fileName[0], 0);
  EXPECT_EQ(u32{W()->deviceData.deviceId}, sys::kHardDriveDeviceId) << "the device data is refreshed";
  EXPECT_GT(SaveDataWorker::GetDeviceFreeBytes(worker_), 0u);

  EXPECT_EQ(WriteMain("progress one"), kSaveStatusWritten);
  EXPECT_EQ(ReadMain(12), std::make_pair(u32{kSaveStatusRead}, std::string("progress one")));
  EXPECT_EQ(WriteMain("progress two"), kSaveStatusWritten);
  EXPECT_EQ(ReadMain(12).second, "progress two");

  // A short file is damaged, not read.
  EXPECT_EQ(ReadMain(40).first, kSaveStatusDamaged);

  EXPECT_EQ(Run(kSaveRequestFindMain), kSaveStatusMainFound);
  EXPECT_STREQ(W()->contentData.fileName, "PROGRESS.SAV");
  EXPECT_EQ(W()->enumCount, 1u);
  EXPECT_EQ(Run(kSaveRequestRefreshDevice), kSaveStatusDeviceSelected);
  EXPECT_EQ(W()->fileHandle, SaveDataWorker::kNoFile) << "the main-save requests close what they open";
}

TEST_F(SaveDataWorkerTest, DeviceAndContentFailuresBecomeTheirStatus) {
  AddSecondDevice(8 * 4096);
  StartWorker();
  SaveDataWorker::SetDeviceId(worker_, kSaveSecondDevice);
  EXPECT_EQ(ReadMain(4).first, kSaveStatusMissing);

  EXPECT_EQ(WriteMain(std::string(4096, 'a')), kSaveStatusWritten);
  EXPECT_EQ(WriteMain(std::string(8 * 4096, 'b')), kSaveStatusWriteNoRoom);
  EXPECT_TRUE(ReadMain(4096) == std::make_pair(u32{kSaveStatusRead}, std::string(4096, 'a'))) << "the old save stays";
  EXPECT_EQ(fs::exists(zix::filesystem::StagingFolderFor(sys::ContentsFolder(folder_.path() / "unit", 0) / "PROGRESS.SAV")), false);

  sys::SetStorageDeviceCorrupt(kSaveSecondDevice, true);
  EXPECT_EQ(ReadMain(4096).first, kSaveStatusDamaged);
  EXPECT_EQ(WriteMain(std::string(4096, 'c')), kSaveStatusWritten) << "writing a damaged content goes on";
  sys::SetStorageDeviceCorrupt(kSaveSecondDevice, false);

  EXPECT_EQ(Run(kSaveRequestFindMain), kSaveStatusMainFound);
  sys::SetStorageDeviceRemoved(kSaveSecondDevice, true);
  EXPECT_EQ(Run(kSaveRequestDeleteKind4), kSaveStatusDeleteDeviceLost);
  EXPECT_EQ(ReadMain(4).first, kSaveStatusReadDeviceLost);
  EXPECT_EQ(WriteMain("x"), kSaveStatusWriteDeviceLost);
  EXPECT_EQ(Run(kSaveRequestFindMain), kSaveStatusListingFailed);
  EXPECT_EQ(Run(kSaveRequestRefreshDevice), kSaveStatusNoUsableDevice);
  sys::SetStorageDeviceRemoved(kSaveSecondDevice, false);
  EXPECT_EQ(Run(kSaveRequestFindMain), kSaveStatusMainFound);
  EXPECT_EQ(Run(kSaveRequestDeleteKind4), kSaveStatusDeleted);
  EXPECT_EQ(ReadMain(4).first, kSaveStatusMissing);
}

// A child process writes a new main save and is killed on the way; the worker started afterwards
// reads the old save whole.
TEST_F(SaveDataWorkerTest, AKilledSaveLeavesTheOldSaveWhole) {
  StartWorker();
  ASSERT_EQ(WriteMain("old progress"), kSaveStatusWritten);
  StopWorker();
  for (int nth : {0, 1, 2}) {
    SCOPED_TRACE(nth);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // 0: killed once the new data is written, at its first flush; else at the nth rename of the swap.
      const zix::filesystem::DurableStep step =
          nth == 0 ? zix::filesystem::DurableStep::kSyncFile : zix::filesystem::DurableStep::kRename;
      zix::filesystem::SetDurableStepHook([step, nth, seen = std::make_shared<int>(0)](zix::filesystem::DurableStep s,
                                                                                       const fs::path&) {
        if (s == step && ++*seen == std::max(nth, 1)) raise(SIGKILL);
        return 0;
      });
      StartWorker(false);
      SaveDataWorker::SetWriteBuffer(worker_, kSaveWriteBuffer, 12);
      std::memcpy(guest::HostAddress(kSaveWriteBuffer), "new progress", 12);
      SaveDataWorker::RunRequest(worker_, kSaveRequestWriteMain);
      raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    StartWorker();
    EXPECT_EQ(ReadMain(12), std::make_pair(u32{kSaveStatusRead}, std::string("old progress")));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Contents())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"PROGRESS.SAV"}) << "no staging folder remains";
    StopWorker();
  }
}

}  // namespace
}  // namespace game
