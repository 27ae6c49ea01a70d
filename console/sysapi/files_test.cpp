#include "console/sysapi/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "console/sysapi/last_error.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/kernel_fixture.h"
#include "testing/temp_folder.h"

namespace console::sysapi {
namespace {

constexpr u32 kGenericRead = 0x80000000;
constexpr u32 kGenericWrite = 0x40000000;
constexpr u32 kCreateAlways = 2;
constexpr u32 kOpenExisting = 3;

// Console scratch: names, a buffer, out words and an overlapped record.
constexpr u32 kName = 0x00100000;
constexpr u32 kFileBuffer = 0x00110000;
constexpr u32 kFileWord = 0x00120000;
constexpr u32 kWide = 0x00120008;
constexpr u32 kOverlapped = 0x00120010;
constexpr u32 kSleepResult = 0x00120040;

// What the completion routine saw.
struct CompletionLog {
  int count = 0;
  u32 thread_id = 0;
  u32 error = 0xFFFFFFFF;
  u32 bytes = 0xFFFFFFFF;
  u32 overlapped = 0;
};
CompletionLog g_completions;

void RecordCompletion(u32 error, u32 bytes, u32 overlapped) {
  ++g_completions.count;
  g_completions.thread_id = GetCurrentThreadId();
  g_completions.error = error;
  g_completions.bytes = bytes;
  g_completions.overlapped = overlapped;
}
GUEST_FUNCTION_AUTO(RecordCompletion);

// A console thread that sleeps alertably once and stores what the sleep returned.
u32 SleepAlertablyOnce(u32 result_address) {
  guest::Store32(result_address, SleepEx(0, 1));
  return 0;
}
GUEST_FUNCTION_AUTO(SleepAlertablyOnce);

class FilesTest : public testing_support::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_completions = {};
    folder_.Write("game/dir/file.arc", "archive data");
    folder_.Write("outside/secret.txt", "secret");
    std::filesystem::create_symlink("../outside/secret.txt", folder_.path() / "game" / "link.txt");
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
  }
  void TearDown() override {
    KernelTest::TearDown();
    zix::kernel::FileSystem().UnmountAll();
  }

  u32 Open(const char* name, u32 access = kGenericRead, u32 disposition = kOpenExisting) {
    std::memcpy(guest::HostAddress(kName), name, std::strlen(name) + 1);
    return CreateFile(kName, access, 1, 0, disposition, 0x80, 0);
  }
  std::string Console(u32 address, u32 size) { return std::string(reinterpret_cast<char*>(guest::HostAddress(address)), size); }
  void SetOverlappedOffset(u64 offset) {
    Overlapped* record = guest::View<Overlapped>(kOverlapped);
    *record = {};
    record->offset = static_cast<u32>(offset);
    record->offsetHigh = static_cast<u32>(offset >> 32);
  }

  testing_support::TempFolder folder_;
};

TEST_F(FilesTest, UpperCaseNamesOpenTheLowerCaseGameFolder) {
  const u32 file = Open("game:\\DIR\\FILE.ARC");
  ASSERT_NE(file, kInvalidHandleValue);
  EXPECT_EQ(ReadFile(file, kFileBuffer, 7, kFileWord, 0), 1u);
  EXPECT_EQ(guest::Load32(kFileWord), 7u);
  EXPECT_EQ(Console(kFileBuffer, 7), "archive");
  EXPECT_EQ(CloseHandle(file), 1u);
  EXPECT_EQ(ReadFile(file, kFileBuffer, 7, kFileWord, 0), 0u) << "a closed handle names nothing";
}

TEST_F(FilesTest, EscapesAndWritesToTheGameFolderAreRefused) {
  const std::string absolute = (folder_.path() / "outside/secret.txt").string();
  const char* refused[] = {"game:\\..\\outside\\secret.txt", "game:\\dir\\..\\..\\outside\\secret.txt",
                           absolute.c_str(), "game:\\link.txt"};
  for (const char* name : refused) EXPECT_EQ(Open(name), kInvalidHandleValue) << name;
  EXPECT_EQ(Open("game:\\dir\\file.arc", kGenericRead | kGenericWrite), kInvalidHandleValue);
  EXPECT_EQ(Open("d:\\dir\\file.arc", kGenericWrite), kInvalidHandleValue);
  EXPECT_EQ(Open("game:\\dir\\new.arc", kGenericWrite, kCreateAlways), kInvalidHandleValue);
  EXPECT_EQ(folder_.Read("game/dir/file.arc"), "archive data");
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "game/dir/new.arc"));
  EXPECT_EQ(Open("game:\\missing.arc"), kInvalidHandleValue);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound) << "a failed call says why";
  EXPECT_EQ(Open("game:\\nowhere\\missing.arc"), kInvalidHandleValue);
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  EXPECT_EQ(ReadFile(0x1234, kFileBuffer, 1, kFileWord, 0), 0u);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_EQ(CreateFile(0xFFFFFFF0, kGenericRead, 1, 0, kOpenExisting, 0, 0), kInvalidHandleValue)
      << "an unterminated name at the end of the space";
}

TEST_F(FilesTest, ReadFileExCompletesOnlyInTheIssuingThreadsAlertableWait) {
  const u32 file = Open("game:\\dir\\file.arc");
  ASSERT_NE(file, kInvalidHandleValue);
  const u32 routine = guest::FunctionAddress(&RecordCompletion);
  SetOverlappedOffset(8);
  ASSERT_EQ(ReadFileEx(file, kFileBuffer, 100, kOverlapped, routine), 1u);
  EXPECT_EQ(Console(kFileBuffer, 4), "data") << "the read itself is done at issue time";
  EXPECT_EQ(g_completions.count, 0);

  // Another thread's alertable sleep does not run it; neither do this thread's other waits.
  const u32 other = CreateThread(0, 0, guest::FunctionAddress(&SleepAlertablyOnce), kSleepResult, 0, 0);
  ASSERT_NE(other, 0u);
  EXPECT_EQ(WaitForSingleObject(other, kInfinite), kWaitObject0);
  EXPECT_EQ(guest::Load32(kSleepResult), 0u);
  Sleep(1);
  EXPECT_EQ(SleepEx(0, 0), 0u);
  const u32 event = CreateEvent(0, 1, 0, 0);
  EXPECT_EQ(WaitForSingleObjectEx(event, 1, 0), kWaitTimeout);
  EXPECT_EQ(g_completions.count, 0);

  EXPECT_EQ(SleepEx(kInfinite, 1), kWaitIoCompletion);
  EXPECT_EQ(g_completions.count, 1);
  EXPECT_EQ(g_completions.thread_id, GetCurrentThreadId());
  EXPECT_EQ(g_completions.error, 0u);
  EXPECT_EQ(g_completions.bytes, 4u);
  EXPECT_EQ(g_completions.overlapped, kOverlapped);
  EXPECT_EQ(guest::View<Overlapped>(kOverlapped)->internalHigh, 4u);

  // A read at the end still completes, with the end-of-file error; a wait on an object reports it too.
  SetOverlappedOffset(12);
  ASSERT_EQ(ReadFileEx(file, kFileBuffer, 16, kOverlapped, routine), 1u);
  EXPECT_EQ(WaitForSingleObjectEx(event, kInfinite, 1), kWaitIoCompletion);
  EXPECT_EQ(g_completions.count, 2);
  EXPECT_EQ(g_completions.error, kErrorHandleEof);
  EXPECT_EQ(g_completions.bytes, 0u);

  // A read that cannot be issued queues nothing.
  EXPECT_EQ(ReadFileEx(file, 0xFFFFFFF0, 100, kOverlapped, routine), 0u);
  EXPECT_EQ(ReadFileEx(file, kFileBuffer, 4, 0, routine), 0u);
  EXPECT_EQ(ReadFileEx(event, kFileBuffer, 4, kOverlapped, routine), 0u) << "an event is not a file";
  EXPECT_EQ(SleepEx(0, 1), 0u);
  EXPECT_EQ(g_completions.count, 2);
  CloseHandle(event);
  CloseHandle(other);
  CloseHandle(file);
}

TEST_F(FilesTest, PositionSizeAndBoundedTransfers) {
  const u32 file = Open("game:\\dir\\file.arc");
  ASSERT_NE(file, kInvalidHandleValue);
  EXPECT_EQ(GetFileSize(file, kFileWord), 12u);
  EXPECT_EQ(guest::Load32(kFileWord), 0u);
  EXPECT_EQ(GetFileSizeEx(file, kWide), 1u);
  EXPECT_EQ(guest::Load64(kWide), 12u);

  // As console code calls it, through the function table: the distance is one signed 64-bit register.
  EXPECT_EQ(guest::Call<u32>(guest::FunctionAddress(&SetFilePointerEx), file, s64{-4}, kWide, 2u), 1u);
  EXPECT_EQ(guest::Load64(kWide), 8u);
  EXPECT_EQ(ReadFile(file, kFileBuffer, 100, kFileWord, 0), 1u);
  EXPECT_EQ(guest::Load32(kFileWord), 4u);
  EXPECT_EQ(ReadFile(file, kFileBuffer, 100, kFileWord, 0), 1u) << "at the end: success, nothing read";
  EXPECT_EQ(guest::Load32(kFileWord), 0u);
  EXPECT_EQ(SetFilePointerEx(file, 3, 0, 7), 1u) << "an unknown method counts from the start";
  EXPECT_EQ(SetFilePointerEx(file, -4, kWide, 1), 0u);
  EXPECT_EQ(SetFilePointerEx(file, 0, kWide, 1), 1u);
  EXPECT_EQ(guest::Load64(kWide), 3u);

  guest::Store32(kFileWord, 0xAAAAAAAA);
  EXPECT_EQ(ReadFile(file, 0xFFFFFFFC, 8, kFileWord, 0), 0u) << "the buffer runs past the console space";
  EXPECT_EQ(ReadFile(file, kFileBuffer, 8, 0xFFFFFFFE, 0), 0u) << "the count word runs past it";

  const u32 done = CreateEvent(0, 1, 0, 0);
  SetOverlappedOffset(0);
  guest::View<Overlapped>(kOverlapped)->event = done;
  EXPECT_EQ(ReadFile(file, kFileBuffer, 7, kFileWord, kOverlapped), 1u);
  EXPECT_EQ(Console(kFileBuffer, 7), "archive");
  EXPECT_EQ(guest::View<Overlapped>(kOverlapped)->internal, 0u);
  EXPECT_EQ(guest::View<Overlapped>(kOverlapped)->internalHigh, 7u);
  EXPECT_EQ(WaitForSingleObject(done, 0), kWaitObject0) << "the record's event reports the end of the transfer";
  EXPECT_EQ(SetFilePointerEx(file, 0, kWide, 1), 1u);
  EXPECT_EQ(guest::Load64(kWide), 3u) << "an overlapped read leaves the position alone";
  SetOverlappedOffset(12);
  EXPECT_EQ(ReadFile(file, kFileBuffer, 7, kFileWord, kOverlapped), 0u) << "an overlapped read at the end fails";
  EXPECT_EQ(guest::View<Overlapped>(kOverlapped)->internal, 0xC0000011u);
  EXPECT_EQ(ReadFile(file, kFileBuffer, 0, kFileWord, kOverlapped), 1u) << "but not when it asks for nothing";
  CloseHandle(done);

  EXPECT_EQ(WriteFile(file, kFileBuffer, 4, kFileWord, 0), 0u) << "opened for reading";
  CloseHandle(file);
  EXPECT_EQ(GetFileSize(file, 0), kInvalidFileSize);
  EXPECT_EQ(GetFileSizeEx(file, kWide), 0u);
  EXPECT_EQ(SetFilePointerEx(file, 0, 0, 0), 0u);
}

TEST_F(FilesTest, WritableContentGoesToTheUserDataFolder) {
  const u32 file = Open("cache:\\Progress.bin", kGenericRead | kGenericWrite, kCreateAlways);
  ASSERT_NE(file, kInvalidHandleValue);
  std::memcpy(guest::HostAddress(kFileBuffer), "saved", 5);
  EXPECT_EQ(WriteFile(file, kFileBuffer, 5, kFileWord, 0), 1u);
  EXPECT_EQ(guest::Load32(kFileWord), 5u);
  EXPECT_EQ(WriteFile(file, 0xFFFFFFFE, 5, kFileWord, 0), 0u);
  EXPECT_EQ(GetFileSize(file, 0), 5u);
  CloseHandle(file);
  EXPECT_EQ(folder_.Read("user/cache/Progress.bin"), "saved");
}

}  // namespace
}  // namespace console::sysapi
