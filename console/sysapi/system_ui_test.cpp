#include "console/sysapi/system_ui.h"

#include <gtest/gtest.h>

#include "console/sysapi/async_call.h"
#include "console/sysapi/notify.h"
#include "console/sysapi/storage_devices.h"
#include "console/sysapi/sync.h"
#include "runtime/kernel/notification.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/kernel_fixture.h"
#include "testing/temp_folder.h"

namespace console::sysapi {
namespace {

constexpr u32 kUiRecord = 0x00170000;
constexpr u32 kUiDevice = 0x00170040;
constexpr u32 kUiWords = 0x00170050;

class SystemUiTest : public testing_support::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
    listener_ = XNotifyCreateListener(zix::kernel::kNotifyAreaSystem);
  }
  void TearDown() override {
    CloseHandle(listener_);
    ResetStorageDevices();
    zix::kernel::FileSystem().UnmountAll();
    KernelTest::TearDown();
  }
  // The parameters of the system-interface notifications queued since the last look.
  std::vector<u32> SystemUiNotifications() {
    std::vector<u32> parameters;
    while (XNotifyGetNext(listener_, zix::kernel::kNotifySystemUi, kUiWords, kUiWords + 4) != 0) {
      parameters.push_back(guest::Load32(kUiWords + 4));
    }
    return parameters;
  }

  testing_support::TempFolder folder_;
  u32 listener_ = 0;
};

TEST_F(SystemUiTest, TheSelectorChoosesTheFirstDeviceWithRoomOrNone) {
  AddStorageDevice({2, "Memory Unit", kDeviceTypeMemoryUnit, folder_.path() / "unit", u64{1} << 30, false, false});
  SetStorageDeviceRemoved(kHardDriveDeviceId, true);
  guest::Store32(kUiDevice, 0);
  EXPECT_EQ(XamShowDeviceSelectorUI(0, 1, 256, 1 << 20, kUiDevice, kUiRecord), kErrorIoPending);
  EXPECT_EQ(XGetOverlappedResult(kUiRecord, 0, 1), kErrorSuccess);
  EXPECT_EQ(guest::Load32(kUiDevice), 2u);
  EXPECT_EQ(SystemUiNotifications(), (std::vector<u32>{1, 0}));

  guest::Store32(kUiDevice, 0);
  EXPECT_EQ(XamShowDeviceSelectorUI(0, 1, 256, u64{2} << 30, kUiDevice, kUiRecord), kErrorIoPending);
  EXPECT_EQ(XGetOverlappedResult(kUiRecord, 0, 1), kErrorCancelled);
  EXPECT_EQ(guest::Load32(kUiDevice), 0u) << "no device id when none has the room";

  EXPECT_EQ(XamShowDeviceSelectorUI(4, 1, 256, 0, kUiDevice, kUiRecord), kErrorInvalidParameter);
  EXPECT_EQ(XamShowDeviceSelectorUI(0, 1, 256, 0, kUiDevice, 0xFFFFFFF0), kErrorInvalidParameter);
}

TEST_F(SystemUiTest, SigninShowsAndHidesTheSystemInterface) {
  SystemUiNotifications();
  EXPECT_EQ(XamShowSigninUI(1, 0), kErrorSuccess);
  EXPECT_EQ(SystemUiNotifications(), (std::vector<u32>{1, 0}));
  EXPECT_EQ(XUserGetSigninState(0), kSigninStateSignedInLocally);
}

}  // namespace
}  // namespace console::sysapi
