#include "console/sysapi/launch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <string>

#include "console/sysapi/notify.h"
#include "runtime/kernel/handle_table.h"
#include "runtime/kernel/notification.h"
#include "runtime/kernel/title_exit.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/temp_folder.h"

namespace console::sysapi {
namespace {

namespace fs = std::filesystem;

constexpr u32 kData = 0x20000000;
constexpr u32 kBuffer = 0x20001000;
constexpr u32 kWord = 0x20002000;

class LaunchDataTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
    ForgetLaunchData();
  }
  void TearDown() override {
    ForgetLaunchData();
    zix::kernel::ClearTitleRelaunchRequest();
    zix::kernel::ClearTitleExitRequest();
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots({}, {});
    zix::kernel::FileSystem().UnmountAll();
    ConsoleMemoryTest::TearDown();
  }
  fs::path File() const { return LaunchDataFile(folder_.path() / "user"); }
  static void Fill(u32 size, u8 seed) {
    for (u32 i = 0; i < size; ++i) guest::HostAddress(kData)[i] = static_cast<u8>(seed + i);
  }

  testing_support::TempFolder folder_;
};

TEST_F(LaunchDataTest, StoredDataIsTakenByTheNextStartOnceAndTheFileGoes) {
  EXPECT_EQ(XamLoaderGetLaunchDataSize(kWord), kErrorNotFound);
  Fill(116, 3);
  ASSERT_EQ(XamLoaderSetLaunchData(kData, 116), kErrorSuccess);
  ASSERT_TRUE(fs::is_regular_file(File()));
  EXPECT_EQ(fs::file_size(File()), 8u + 116u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path() / "user"), fs::directory_iterator()), 1);
  // This run took its launch data (none) already; the next start takes the new one.
  EXPECT_EQ(XamLoaderGetLaunchDataSize(kWord), kErrorNotFound);
  ForgetLaunchData();
  ASSERT_EQ(XamLoaderGetLaunchDataSize(kWord), kErrorSuccess);
  EXPECT_EQ(guest::Load32(kWord), 116u);
  EXPECT_FALSE(fs::exists(File()));
  std::memset(guest::HostAddress(kBuffer), 0xEE, 200);
  ASSERT_EQ(XamLoaderGetLaunchData(kBuffer, 116), kErrorSuccess);
  EXPECT_EQ(std::memcmp(guest::HostAddress(kBuffer), guest::HostAddress(kData), 116), 0);
  EXPECT_EQ(guest::HostAddress(kBuffer)[116], 0xEE);
  // A start after that has none.
  ForgetLaunchData();
  EXPECT_EQ(XamLoaderGetLaunchDataSize(kWord), kErrorNotFound);

  // A second store replaces the loader's own earlier file.
  ASSERT_EQ(XamLoaderSetLaunchData(kData, 116), kErrorSuccess);
  Fill(20, 9);
  ASSERT_EQ(XamLoaderSetLaunchData(kData, 20), kErrorSuccess);
  ForgetLaunchData();
  ASSERT_EQ(XamLoaderGetLaunchDataSize(kWord), kErrorSuccess);
  EXPECT_EQ(guest::Load32(kWord), 20u);
}

TEST_F(LaunchDataTest, NothingTheUserOwnsIsReplacedOrTakenForLaunchData) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"a file of the user's", [&] { folder_.Write("user/launch-data.bin", "my own notes"); }},
      {"a folder", [&] { fs::create_directories(File()); }},
      {"a link", [&] {
         folder_.Write("user/target.txt", "QLAUNCH1 but a link");
         fs::create_symlink(folder_.path() / "user" / "target.txt", File());
       }},
  };
  Fill(116, 1);
  for (const Case& c : cases) {
    fs::remove_all(folder_.path() / "user");
    c.arrange();
    const auto before = fs::symlink_status(File()).type();
    EXPECT_EQ(XamLoaderSetLaunchData(kData, 116), kErrorAccessDenied) << c.name;
    EXPECT_EQ(fs::symlink_status(File()).type(), before) << c.name;
    ForgetLaunchData();
    EXPECT_EQ(XamLoaderGetLaunchDataSize(kWord), kErrorNotFound) << c.name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(File()))) << c.name << ": still there";
  }
  fs::remove_all(folder_.path() / "user");
  folder_.Write("user/launch-data.bin", "my own notes");
  EXPECT_EQ(XamLoaderSetLaunchData(kData, 116), kErrorAccessDenied);
  EXPECT_EQ(folder_.Read("user/launch-data.bin"), "my own notes");

  // Too large to keep, or without a folder: refused.
  EXPECT_EQ(XamLoaderSetLaunchData(kData, kMaxLaunchDataSize + 1), kErrorInvalidParameter);
  std::string oversized(kLaunchDataMagic, sizeof(kLaunchDataMagic));
  oversized.append(kMaxLaunchDataSize + 1, 'x');
  folder_.Write("user/launch-data.bin", oversized);
  ForgetLaunchData();
  EXPECT_EQ(XamLoaderGetLaunchDataSize(kWord), kErrorNotFound);
}

TEST_F(LaunchDataTest, LaunchingAnImageAsksForTheTitlesEndAndTheProgramsRestart) {
  std::strcpy(reinterpret_cast<char*>(guest::HostAddress(kData)), "game:\\rm -rf anything.xex");
  EXPECT_FALSE(zix::kernel::TitleRelaunchRequested());
  XLaunchNewImage(kData, 0);
  EXPECT_TRUE(zix::kernel::TitleRelaunchRequested());
  EXPECT_TRUE(zix::kernel::TitleExitRequested());
  EXPECT_EQ(MusicPlayerRequest(0x70004, 2), 0u);
}

class SystemNotificationTest : public testing_support::ConsoleMemoryTest {};

TEST_F(SystemNotificationTest, OnlyTheFilteredNotificationIsTakenAndOthersStayQueued) {
  const u32 system = XNotifyCreateListener(zix::kernel::kNotifyAreaSystem);
  const u32 other = XNotifyCreateListener(0x8);
  ASSERT_NE(system, 0u);
  zix::kernel::PostNotification(0x11, 5);
  zix::kernel::PostNotification(zix::kernel::kNotifySystemUi, 1);
  zix::kernel::PostNotification(zix::kernel::kNotifySystemUi, 0);
  const auto take = [&](u32 listener, u32 filter) { return XNotifyGetNext(listener, filter, kWord, kWord + 4); };
  ASSERT_EQ(take(system, 9), 1u);
  EXPECT_EQ(guest::Load32(kWord), 9u);
  EXPECT_EQ(guest::Load32(kWord + 4), 1u);
  ASSERT_EQ(take(system, 9), 1u);
  EXPECT_EQ(guest::Load32(kWord + 4), 0u);
  EXPECT_EQ(take(system, 9), 0u);
  // The other notification stays queued for a reader that asks for it.
  ASSERT_EQ(take(system, 0), 1u);
  EXPECT_EQ(guest::Load32(kWord), 0x11u);
  EXPECT_EQ(guest::Load32(kWord + 4), 5u);
  EXPECT_EQ(take(other, 0), 0u);  // a listener of another area got none
  EXPECT_EQ(take(0x1234, 9), 0u);
  EXPECT_EQ(XUserGetSigninState(0), kSigninStateSignedInLocally);
  for (u32 user = 1; user < kUserCount; ++user) EXPECT_EQ(XUserGetSigninState(user), kSigninStateNotSignedIn);
  zix::kernel::Handles().Close(system);
  zix::kernel::Handles().Close(other);
}

}  // namespace
}  // namespace console::sysapi
