#include "game/system/file_cache_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/sysapi/file_cache.h"
#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/temp_folder.h"

namespace game {
namespace {

constexpr u32 kScratch = 0x20000000;  // names, settings, lists, the statistics record
constexpr u32 kName = kScratch;
constexpr u32 kSettings = kScratch + 0x400;
constexpr u32 kList = kScratch + 0x800;
constexpr u32 kRecord = kScratch + 0xC00;
constexpr u32 kEqual = kScratch + 0x1000;

using console::sysapi::GetFileCacheState;

class FileCacheControlTest : public testing_support::GameHeapTest {
 protected:
  // The system library's cache is process-wide: released before and after each test.
  void SetUp() override {
    GameHeapTest::SetUp();
    console::sysapi::FileCacheRelease();
    std::string big(5000, 'x');
    big[4999] = 'y';
    folder_.Write("game/DATA/A.BIN", big);
    folder_.Write("game/DATA/EMPTY.BIN", "");
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
  }
  void TearDown() override {
    if (const u32 control = *FileCacheControlInstance) guest::CallVirtual<void>(control, 0, 1u);
    console::sysapi::FileCacheRelease();
    GameHeapTest::TearDown();
    zix::kernel::FileSystem().UnmountAll();
  }
  static u32 Create(u32 settings) {
    return FileCacheControl::Construct(OperatorNew(sizeof(FileCacheControl)), settings);
  }
  static const FileCacheControl& C(u32 control) { return *guest::View<FileCacheControl>(control); }
  static u32 Name(const char* text) {
    std::memcpy(guest::HostAddress(kName), text, std::strlen(text) + 1);
    return kName;
  }

  testing_support::TempFolder folder_;
};

TEST_F(FileCacheControlTest, StartingWithoutSettingsUsesTheDefaultRecord) {
  const u32 control = Create(0);
  EXPECT_EQ(*FileCacheControlInstance, control);
  EXPECT_EQ(C(control).active, 1u);
  EXPECT_EQ(C(control).mode, 0u);
  const console::sysapi::FileCacheState state = GetFileCacheState();
  EXPECT_EQ(std::vector<u32>(state.init_args, state.init_args + 5), (std::vector<u32>{0x100000C0, 0, 2, 0, 0}));
  EXPECT_EQ(state.start_args[0], 0u);
  EXPECT_EQ(state.start_args[1], 0u);
  EXPECT_EQ(state.mode, console::sysapi::kFileCacheModeOff);
  EXPECT_EQ(state.veto_routine, guest::FunctionAddress(&FileCacheVeto));
  EXPECT_EQ(state.veto_context, control);
}

TEST_F(FileCacheControlTest, GivenSettingsArePassedOnAndARestartUsesThemAgain) {
  const u32 words[7] = {0x200000C0, 0x4000, 96, 0x05000000, 4096, 0, 0x100000};
  for (u32 i = 0; i < 7; ++i) guest::Store32(kSettings + 4 * i, words[i]);
  const u32 control = Create(kSettings);
  console::sysapi::FileCacheState state = GetFileCacheState();
  EXPECT_EQ(std::vector<u32>(state.init_args, state.init_args + 5),
            (std::vector<u32>{0x200000C0, 96, 0x05000000, 4096, 0}));
  EXPECT_EQ(state.start_args[1], 0x100000u);

  EXPECT_EQ(FileCacheControl::Stop(control), 0);
  EXPECT_EQ(C(control).active, 0u);
  EXPECT_EQ(GetFileCacheState().state, 0u);
  EXPECT_EQ(FileCacheControl::Stop(control), 0) << "stopping twice";
  EXPECT_EQ(FileCacheControl::Start(control, kSettings), 0);
  EXPECT_EQ(C(control).active, 1u);
  EXPECT_EQ(GetFileCacheState().init_args[1], 96u);
  EXPECT_EQ(FileCacheControl::Start(control, 0), 0) << "a start while active restarts";
  EXPECT_EQ(GetFileCacheState().init_args[0], 0x100000C0u);

  // Destroying an active control shuts the cache down and releases it.
  guest::CallVirtual<void>(control, 0, 1u);
  EXPECT_EQ(*FileCacheControlInstance, 0u);
  EXPECT_EQ(GetFileCacheState().state, 0u);
  EXPECT_EQ(GetFileCacheState().veto_routine, 0u);
}

TEST_F(FileCacheControlTest, InactiveControlsAnswerMinus9999AndKeepTheirModeWord) {
  const u32 control = Create(0);
  ASSERT_EQ(FileCacheControl::SetMode(control, 1), 0);
  EXPECT_EQ(C(control).mode, 1u);
  EXPECT_EQ(GetFileCacheState().mode, console::sysapi::kFileCacheModeOn);
  FileCacheControl::Stop(control);
  EXPECT_EQ(FileCacheControl::SetMode(control, 0), kFileCacheInactive);
  EXPECT_EQ(C(control).mode, 1u) << "left as it was";
  EXPECT_EQ(FileCacheControl::Query(control, kRecord), kFileCacheInactive);
  EXPECT_EQ(FileCacheControl::ApplyList(control, 4, kList, 2), kFileCacheInactive);
  guest::Store32(kEqual, 5);
  EXPECT_EQ(CompareFileReads(control, Name("game:\\DATA\\A.BIN"), kEqual), kFileCacheInactive);
  EXPECT_EQ(guest::Load32(kEqual), 5u);

  // Started again the mode word is 0; stopped, SetMode(1) leaves it so.
  ASSERT_EQ(FileCacheControl::Start(control, 0), 0);
  EXPECT_EQ(C(control).mode, 0u);
  FileCacheControl::Stop(control);
  EXPECT_EQ(FileCacheControl::SetMode(control, 1), kFileCacheInactive);
  EXPECT_EQ(C(control).mode, 0u);
  EXPECT_EQ(GetFileCacheState().mode, 0u) << "nothing reached the cache";
}

TEST_F(FileCacheControlTest, ListsStatisticsAndModes) {
  const u32 control = Create(0);
  guest::Store32(kList, 11);
  guest::Store32(kList + 4, 22);
  EXPECT_EQ(FileCacheControl::ApplyList(control, 4, kList, 2), 0);
  EXPECT_EQ(FileCacheControl::ApplyList(control, 8, kList, 1), 0);
  EXPECT_EQ(GetFileCacheState().list_a, (std::vector<u32>{11, 22}));
  for (u32 mode : {0u, 5u, 6u}) EXPECT_EQ(FileCacheControl::ApplyList(control, mode, kList, 2), kFileCacheInactive);
  ASSERT_EQ(FileCacheControl::Query(control, kRecord), 0);
  EXPECT_EQ(guest::Load32(kRecord), 2u) << "started";
  EXPECT_EQ(guest::Load32(kRecord + 36), 2u) << "the list of kind 4";
  EXPECT_EQ(FileCacheControl::Query(control, 0), kFileCacheInactive) << "no record to fill";
}

TEST_F(FileCacheControlTest, TheVetoFollowsTheModeWord) {
  const u32 control = Create(0);
  const console::sysapi::FileCacheState state = GetFileCacheState();
  const auto veto = [&] { return guest::Call<u32>(state.veto_routine, state.veto_context); };
  EXPECT_EQ(veto(), kFileCacheVetoed);
  ASSERT_EQ(FileCacheControl::SetMode(control, 1), 0);
  EXPECT_EQ(veto(), 0u);
  ASSERT_EQ(FileCacheControl::SetMode(control, 0), 0);
  EXPECT_EQ(GetFileCacheState().mode, console::sysapi::kFileCacheModeOff);
  EXPECT_EQ(veto(), kFileCacheVetoed);
  EXPECT_EQ(FileCacheVeto(0), 0u) << "no context";
}

TEST_F(FileCacheControlTest, CompareFileReadsReadsTheFileTwice) {
  const u32 control = Create(0);
  struct Case {
    const char* path;
    u32 equal;
  };
  for (const Case& c : {Case{"game:\\DATA\\A.BIN", 1}, Case{"game:\\DATA\\EMPTY.BIN", 1},
                        Case{"game:\\DATA\\MISSING.BIN", 0}, Case{"game:\\DATA", 0}}) {
    guest::Store32(kEqual, 7);
    EXPECT_EQ(CompareFileReads(control, Name(c.path), kEqual), 0) << c.path;
    EXPECT_EQ(guest::Load32(kEqual), c.equal) << c.path;
  }
  EXPECT_EQ(CompareFileReads(control, Name("game:\\DATA\\A.BIN"), 0), kFileCacheInactive) << "no out word";
  EXPECT_EQ(game::heap_testing::CheckHeap(0), "") << "both buffers were given back";

  // The comparison itself: one byte apart is a difference.
  const u32 first = kScratch + 0x2000;
  const u32 second = kScratch + 0x4000;
  std::memset(guest::HostAddress(first), 0x5A, 4096);
  std::memset(guest::HostAddress(second), 0x5A, 4096);
  EXPECT_EQ(SameBytes(first, second, 4096), 1u);
  guest::Store8(second + 4095, 0x5B);
  EXPECT_EQ(SameBytes(first, second, 4096), 0u);
  EXPECT_EQ(SameBytes(first, second, 4095), 1u);
  guest::Store8(second, 0);
  EXPECT_EQ(SameBytes(first, second, 4095), 0u);
}

}  // namespace
}  // namespace game
