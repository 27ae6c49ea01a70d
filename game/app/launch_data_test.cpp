#include "game/app/launch_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/sysapi/launch.h"
#include "game/app/game_instance.h"
#include "game/app/memory_hooks.h"
#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/object_registry.h"
#include "game/core/region_settings.h"
#include "game/render/renderer.h"
#include "runtime/cpu/call.h"
#include "runtime/kernel/handle_table.h"
#include "runtime/kernel/notification.h"
#include "runtime/kernel/title_exit.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"

namespace game {
namespace {

constexpr u32 kScratch = 0x21000000;

// A launch record as the loader would hand it back, in console byte order.
std::string RecordBytes(u32 kind, s32 sessionUser, size_t size = sizeof(LaunchData)) {
  std::string bytes(size, '\0');
  const auto put = [&](size_t at, u32 v) {
    for (int i = 0; i < 4 && at + i < size; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put(0, kind);
  put(4, 77);
  put(8, static_cast<u32>(sessionUser));
  put(20, 0xABCDEF01);
  put(108, 1);
  return bytes;
}

class LaunchDataTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
    console::sysapi::ForgetLaunchData();
    *StartedByRelaunch = 0;
    CreateObjectRegistry(8);
    CreateGameInstance();
  }
  void TearDown() override {
    if (const u32 listener = *SystemStatusListenerInstance) guest::CallVirtual<void>(listener, 0, 1u);
    DestroyGameInstance();
    DestroyObjectRegistry();
    DestroyRegionSettings();
    console::sysapi::ForgetLaunchData();
    zix::kernel::ClearTitleRelaunchRequest();
    zix::kernel::ClearTitleExitRequest();
    *StartedByRelaunch = 0;
    *RendererInstance = 0;
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots({}, {});
    zix::kernel::FileSystem().UnmountAll();
    GameHeapTest::TearDown();
  }
  void LeaveLaunchData(const std::string& bytes) {
    std::string file(console::sysapi::kLaunchDataMagic, sizeof(console::sysapi::kLaunchDataMagic));
    folder_.Write("user/launch-data.bin", file + bytes);
    console::sysapi::ForgetLaunchData();
  }
  // The record the relaunch stored, as the next start reads it.
  LaunchData StoredRecord() {
    console::sysapi::ForgetLaunchData();
    LaunchData r{};
    EXPECT_EQ(console::sysapi::XamLoaderGetLaunchDataSize(kScratch), 0u);
    EXPECT_EQ(guest::Load32(kScratch), sizeof(LaunchData));
    EXPECT_EQ(console::sysapi::XamLoaderGetLaunchData(kScratch + 16, sizeof(LaunchData)), 0u);
    std::memcpy(&r, guest::HostAddress(kScratch + 16), sizeof(LaunchData));
    return r;
  }
  static const LaunchData& Record() { return *LaunchDataRecord; }
  static u32 MakeListener() {
    CreateSystemStatusListener();
    return *SystemStatusListenerInstance;
  }
  static SystemStatusListener& L(u32 listener) { return *guest::View<SystemStatusListener>(listener); }
  static void SetObjectsActive(u32 value) { guest::View<GameObjectTable>(GetGameObjectTable())->header[2] = value; }

  testing_support::TempFolder folder_;
  testing_support::LogCapture log_;
};

TEST_F(LaunchDataTest, TheRecordHasItsDefaultsWithoutLaunchData) {
  std::memset(guest::HostAddress(GetLaunchDataRecord()), 0x5A, sizeof(LaunchData));
  ReadLaunchData();
  std::vector<u8> expected(sizeof(LaunchData), 0);
  expected[111] = 1;  // flagB
  EXPECT_EQ(std::memcmp(guest::HostAddress(GetLaunchDataRecord()), expected.data(), expected.size()), 0);
  EXPECT_EQ(*StartedByRelaunch, 0u);
}

TEST_F(LaunchDataTest, ASessionRecordOfASignedOutUserBecomesAUserRelaunchAndOtherLengthsAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    u32 kind;
    u32 userIndex;
    u32 startedByRelaunch;
    const char* logged;
  };
  const Case cases[] = {
      {"kind 2, user 1 signed out", RecordBytes(2, 1), 1, 1, 1, nullptr},
      {"kind 2, user 0 signed in", RecordBytes(2, 0), 2, 77, 0, nullptr},
      {"kind 1", RecordBytes(1, 3), 1, 77, 0, nullptr},
      {"kind 4", RecordBytes(4, 3), 4, 77, 0, nullptr},
      {"unknown kind", RecordBytes(9, 1), 0, 77, 0, "Launch data of unknown kind 9 reads as none"},
      {"one byte short", RecordBytes(2, 1, 115), 0, 0, 0,
       "Launch data of 115 bytes is not a launch record (116 bytes); the defaults stay"},
      {"one byte long", RecordBytes(2, 1, 117), 0, 0, 0,
       "Launch data of 117 bytes is not a launch record (116 bytes); the defaults stay"},
  };
  for (const Case& c : cases) {
    *StartedByRelaunch = 0;
    LeaveLaunchData(c.bytes);
    ReadLaunchData();
    EXPECT_EQ(Record().kind.get(), c.kind) << c.name;
    EXPECT_EQ(Record().userIndex.get(), c.userIndex) << c.name;
    EXPECT_EQ(*StartedByRelaunch, c.startedByRelaunch) << c.name;
    if (c.userIndex == 77) {
      EXPECT_EQ(Record().sessionInfo[0], 0xAB) << c.name;
      EXPECT_EQ(Record().flagB.get(), 1u) << c.name;
    } else if (c.logged != nullptr) {
      EXPECT_EQ(Record().flagB.get(), 1u) << c.name << ": the defaults";
    }
    if (c.logged != nullptr) {
      EXPECT_TRUE(log_.Has(spdlog::level::warn, "app", c.logged)) << c.name;
    }
  }
  // The check again later (as a screen runs it) changes a converted record no more.
  EXPECT_EQ(CheckLaunchUserSignedIn(), 0u);
}

TEST_F(LaunchDataTest, TheListenerMarksARelaunchedStartAndKeepsBusyBits) {
  struct Case {
    u32 kind, started;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{3, 1}, Case{4, 1}}) {
    *StartedByRelaunch = 0;
    LaunchDataRecord->kind = c.kind;
    const u32 listener = MakeListener();
    ASSERT_NE(listener, 0u);
    EXPECT_EQ(*StartedByRelaunch, c.started) << "kind " << c.kind;
    EXPECT_NE(L(listener).listener.get(), 0u);
    EXPECT_EQ(L(listener).overlayShown.get(), 0u);
    guest::CallVirtual<void>(listener, 0, 1u);
    EXPECT_EQ(*SystemStatusListenerInstance, 0u);
  }
  const u32 listener = MakeListener();
  SystemStatusListener::SetBusyBit(listener, 0);
  SystemStatusListener::SetBusyBit(listener, 31);
  SystemStatusListener::SetBusyBit(listener, 5);
  EXPECT_EQ(L(listener).busyMask.get(), 0x80000021u);
  SystemStatusListener::ClearBusyBit(listener, 31);
  SystemStatusListener::ClearBusyBit(listener, 4);
  EXPECT_EQ(L(listener).busyMask.get(), 0x21u);
}

TEST_F(LaunchDataTest, TheUpdateTakesOneSystemInterfaceNotificationAFrameAndShowsThePanelForAReason) {
  const u32 listener = MakeListener();
  const auto update = [&] { SystemStatusListener::Update(listener); };
  const auto systemListener = zix::kernel::Handles().LookupAs<zix::kernel::NotificationListener>(L(listener).listener);
  ASSERT_NE(systemListener, nullptr);

  zix::kernel::PostNotification(0x11, 3);
  zix::kernel::PostNotification(zix::kernel::kNotifySystemUi, 1);
  zix::kernel::PostNotification(zix::kernel::kNotifySystemUi, 0);
  update();
  EXPECT_EQ(L(listener).systemUiVisible.get(), 1u);
  EXPECT_EQ(systemListener->pending(), 2u);  // one a frame; the other id stays
  update();
  EXPECT_EQ(L(listener).systemUiVisible.get(), 0u);
  update();
  EXPECT_EQ(systemListener->pending(), 1u);
  // No reason: the pass ends after the poll.
  EXPECT_EQ(L(listener).overlayShown.get(), 0u);

  // Busy save tasks hold the panel back, not the poll.
  SetObjectsActive(1);
  SystemStatusListener::SetBusyBit(listener, 3);
  zix::kernel::PostNotification(zix::kernel::kNotifySystemUi, 1);
  update();
  EXPECT_EQ(L(listener).systemUiVisible.get(), 1u);
  EXPECT_EQ(L(listener).overlayShown.get(), 0u);
  // Without the status textures nothing is drawn, yet the panel counts as shown.
  SystemStatusListener::ClearBusyBit(listener, 3);
  update();
  EXPECT_EQ(IsStatusPanelReady(), 0u);
  EXPECT_EQ(L(listener).overlayShown.get(), 1u);
  EXPECT_EQ(L(listener).contentBusy.get(), 0u);

  // The registry runs it once a frame as the listener's update-begin hook.
  L(listener).overlayShown = 0;
  UpdateObjectRegistry();
  EXPECT_EQ(L(listener).overlayShown.get(), 1u);
}

TEST_F(LaunchDataTest, TheRelaunchActsOnTheThirdCallAfterThePanelShowedAndNeverUnderTheSystemInterface) {
  ASSERT_NE(CreateRegionSettings(), 0u);
  const u32 listener = MakeListener();
  EXPECT_EQ(PerformRelaunch(listener), 0u);
  EXPECT_EQ(L(listener).relaunchFrames.get(), 0u);  // nothing shown yet

  L(listener).overlayShown = 1;
  L(listener).systemUiVisible = 1;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(PerformRelaunch(listener), 0u);
  EXPECT_EQ(L(listener).relaunchFrames.get(), 0u);
  EXPECT_FALSE(zix::kernel::TitleRelaunchRequested());

  L(listener).systemUiVisible = 0;
  PerformRelaunch(listener);
  PerformRelaunch(listener);
  EXPECT_FALSE(zix::kernel::TitleRelaunchRequested());
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "user" / "launch-data.bin"));
  PerformRelaunch(listener);
  EXPECT_EQ(L(listener).relaunchFrames.get(), 3u);
  EXPECT_TRUE(zix::kernel::TitleRelaunchRequested());
  EXPECT_TRUE(zix::kernel::TitleExitRequested());
  const LaunchData stored = StoredRecord();
  EXPECT_EQ(stored.kind.get(), 1u);
  EXPECT_EQ(stored.userIndex.get(), 0u);
  EXPECT_EQ(stored.flagA.get(), 1u);
  EXPECT_EQ(stored.flagB.get(), 0u);
  EXPECT_EQ(stored.flagC.get(), 1u);
  EXPECT_TRUE(log_.Has(spdlog::level::info, "kernel",
                       "Title launch of \"default.xex\" (flags 0x0): the program starts again once the title "
                       "has ended"));
}

TEST_F(LaunchDataTest, TheKindFollowsTheReasonAndAnUnknownModeStoresWithoutLaunching) {
  struct Case {
    u32 contentBusy, mode;
    u32 kind;
    bool launched;
  };
  for (const Case& c : {Case{1, 0, 3, true}, Case{0, 1, 1, true}, Case{1, 1, 3, true}, Case{0, 2, 1, false}}) {
    zix::kernel::ClearTitleRelaunchRequest();
    zix::kernel::ClearTitleExitRequest();
    std::filesystem::remove(folder_.path() / "user" / "launch-data.bin");
    if (const u32 old = *SystemStatusListenerInstance) guest::CallVirtual<void>(old, 0, 1u);
    const u32 listener = MakeListener();
    L(listener).overlayShown = 1;
    L(listener).contentBusy = c.contentBusy;
    L(listener).relaunchMode = c.mode;
    for (int i = 0; i < 3; ++i) PerformRelaunch(listener);
    EXPECT_EQ(StoredRecord().kind.get(), c.kind) << c.contentBusy << " " << c.mode;
    EXPECT_EQ(zix::kernel::TitleRelaunchRequested(), c.launched) << c.contentBusy << " " << c.mode;
    // A launch that returns is entered again at the next pass and stores the record again.
    PerformRelaunch(listener);
    EXPECT_EQ(L(listener).relaunchFrames.get(), 4u);
    EXPECT_TRUE(std::filesystem::exists(folder_.path() / "user" / "launch-data.bin"));
  }
}

TEST_F(LaunchDataTest, TheStatusBandFollowsTheReasonInItsOrder) {
  struct Case {
    u32 deviceLost, contentBusy, session, signedIn;
    u32 top, bottom;
    float height;
  };
  const Case cases[] = {
      {1, 0, 0, 1, 78, 128, 50.0f}, {0, 1, 1, 0, 78, 128, 50.0f}, {1, 1, 1, 1, 78, 128, 50.0f},
      {0, 0, 1, 0, 52, 76, 24.0f},  {0, 0, 0, 0, 26, 50, 24.0f},  {0, 0, 0, 1, 0, 24, 24.0f},
  };
  for (const Case& c : cases) {
    const StatusBand band = SelectStatusBand(c.deviceLost, c.contentBusy, c.session, c.signedIn);
    EXPECT_EQ(band.left, 0u);
    EXPECT_EQ(band.right, 256u);
    EXPECT_EQ(band.top, c.top);
    EXPECT_EQ(band.bottom, c.bottom);
    EXPECT_EQ(band.stripHeight, c.height);
    // The strip shows exactly the band's texels.
    EXPECT_EQ(static_cast<float>(band.bottom - band.top), band.stripHeight);
  }
  const StatusPanelLayout& layout = *StatusPanelLayoutConstants;
  EXPECT_EQ(layout.stripWidth.get(), layout.panelWidth.get());
  EXPECT_LE(layout.tallStripHeight.get(), layout.panelHeight.get());
  EXPECT_LE(layout.panelX.get() + layout.panelWidth.get(), 1280.0f);
  EXPECT_LE(layout.panelY.get() + layout.panelHeight.get(), 720.0f);
  EXPECT_LE(std::strlen(*StatusTextureName), 15u);
  // Without platform services user 0 is asked.
  EXPECT_EQ(StatusPanelActiveUser(), 0u);
}

TEST_F(LaunchDataTest, TheCaptureTakesTheFirstEnabledPoolWithRoomInOneBlock) {
  EXPECT_EQ(CaptureBytesFor(1280, 720), 4734976u);
  for (u32 pool = 0; pool < kXMemPoolSlots; ++pool) (*XMemPools)[pool].enabled = 0;
  EXPECT_EQ(FindCapturePool(CaptureBytesFor(1280, 720)), -1);
  const auto setPool = [](u32 pool, u32 enabled, u32 start, u32 mib) {
    (*XMemPools)[pool].enabled = enabled;
    (*XMemPools)[pool].start = start;
    (*XMemPools)[pool].end = start + mib * 1024 * 1024;
  };
  setPool(2, 1, 0x04000000, 4);   // enabled, too small
  setPool(3, 0, 0x05000000, 16);  // room, but not enabled
  setPool(5, 1, 0x06000000, 8);   // the first with room
  setPool(9, 1, 0x07000000, 16);
  setPool(50, 1, 0x08000000, 16);  // beyond the 48 pools a capture may use
  EXPECT_EQ(FindCapturePool(CaptureBytesFor(1280, 720)), 5);
  (*XMemPools)[5].enabled = 0;
  EXPECT_EQ(FindCapturePool(CaptureBytesFor(1280, 720)), 9);
  (*XMemPools)[9].enabled = 0;
  EXPECT_EQ(FindCapturePool(CaptureBytesFor(1280, 720)), -1);
  EXPECT_EQ(FindCapturePool(4 * 1024 * 1024), 2);
  for (u32 pool = 0; pool < kXMemPoolSlots; ++pool) (*XMemPools)[pool].enabled = 0;
}

}  // namespace
}  // namespace game
