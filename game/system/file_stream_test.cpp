#include "game/system/file_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "console/sysapi/sync.h"
#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/cpu/call.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/temp_folder.h"

namespace game {
namespace {

constexpr u32 kStreamNames = 0x20000000;
constexpr u32 kStreamBuffer = 0x20100000;
constexpr u32 kStreamWords = 0x20200000;  // out words: +0 count, +8 64-bit value, +16 write-through flag
constexpr u32 kCount = kStreamWords;
constexpr u32 kValue = kStreamWords + 8;
constexpr u32 kFlag = kStreamWords + 16;

class FileStreamTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    folder_.Write("game/DATA/DIR.BIN", "0123456789");
    folder_.Write("game/DATA/OTHER.BIN", "abcdef");
    std::filesystem::create_directories(folder_.path() / "user" / "cache");
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
    stream_ = FileStream::Construct(OperatorNew(sizeof(FileStream)));
  }
  void TearDown() override {
    if (stream_ != 0) guest::CallVirtual<void>(stream_, 0, 1u);
    GameHeapTest::TearDown();
    zix::kernel::FileSystem().UnmountAll();
  }
  u32 Name(const char* text) {
    const u32 address = kStreamNames + 0x400 * (next_++ % 64);
    std::memcpy(guest::HostAddress(address), text, std::strlen(text) + 1);
    return address;
  }
  u32 Handle() const { return guest::View<FileStream>(stream_)->handle; }
  std::string Console(u32 address, size_t size) const {
    return std::string(reinterpret_cast<const char*>(guest::HostAddress(address)), size);
  }

  testing_support::TempFolder folder_;
  u32 stream_ = 0;
  u32 next_ = 0;
};

TEST_F(FileStreamTest, ANewStreamIsClosedWithItsBaseParts) {
  const FileStream& s = *guest::View<FileStream>(stream_);
  EXPECT_EQ(s.classTable, FileStreamTable.address());
  EXPECT_EQ(s.value.classTable, ValueRecordBaseTable.address());
  EXPECT_EQ(s.lock.initialised, 1u);
  EXPECT_EQ(s.handle, 0xFFFFFFFFu);
}

TEST_F(FileStreamTest, EveryOperationOnAClosedStreamFailsWithoutWriting) {
  guest::Store32(kCount, 0xCCCCCCCC);
  guest::Store64(kValue, 0xCCCCCCCCCCCCCCCCull);
  EXPECT_EQ(FileStream::Read(stream_, kStreamBuffer, 4, 4, kCount), kFileStreamFailed);
  EXPECT_EQ(FileStream::Write(stream_, kStreamBuffer, 4, kCount), kFileStreamFailed);
  EXPECT_EQ(FileStream::Seek(stream_, 0, 0, kValue), kFileStreamFailed);
  EXPECT_EQ(FileStream::GetSize(stream_, kValue), kFileStreamNotOpenForSize);
  EXPECT_EQ(FileStream::Close(stream_), kFileStreamOk);
  EXPECT_EQ(FileStream::Close(stream_), kFileStreamOk);
  EXPECT_EQ(FileStream::Open(stream_, Name("game:\\DATA\\MISSING.BIN"), kFileStreamRead, 0), kFileStreamFailed);
  EXPECT_EQ(Handle(), 0xFFFFFFFFu) << "a failed open leaves the stream closed";
  EXPECT_EQ(guest::Load32(kCount), 0xCCCCCCCCu);
  EXPECT_EQ(guest::Load64(kValue), 0xCCCCCCCCCCCCCCCCull);
}

TEST_F(FileStreamTest, OpeningAnOpenStreamKeepsTheFirstFile) {
  ASSERT_EQ(FileStream::Open(stream_, Name("game:\\DATA\\DIR.BIN"), kFileStreamRead, 0), kFileStreamOk);
  const u32 first = Handle();
  EXPECT_EQ(FileStream::Open(stream_, Name("game:\\DATA\\OTHER.BIN"), kFileStreamRead, 0), kFileStreamAlreadyOpen);
  EXPECT_EQ(Handle(), first);
  ASSERT_EQ(FileStream::Read(stream_, kStreamBuffer, 4, 4, kCount), kFileStreamOk);
  EXPECT_EQ(Console(kStreamBuffer, 4), "0123");
  EXPECT_EQ(FileStream::Close(stream_), kFileStreamOk);
  EXPECT_EQ(console::sysapi::CloseHandle(first), 0u) << "closing gave the handle back";
  EXPECT_EQ(FileStream::Close(stream_), kFileStreamOk);
}

TEST_F(FileStreamTest, ReadsSeeksAndSizes) {
  guest::Store32(kFlag, 1);
  ASSERT_EQ(FileStream::Open(stream_, Name("game:\\DATA\\DIR.BIN"), kFileStreamRead, kFlag), kFileStreamOk)
      << "write-through reading";
  ASSERT_EQ(FileStream::GetSize(stream_, kValue), kFileStreamOk);
  EXPECT_EQ(guest::Load64(kValue), 10u);
  EXPECT_EQ(FileStream::GetSize(stream_, 0), kFileStreamOk);

  struct Case {
    u32 origin;
    s64 distance;
    s32 status;
    u64 position;  // when it succeeds
  };
  const Case cases[] = {
      {0, 3, kFileStreamOk, 3}, {1, 2, kFileStreamOk, 5},  {2, -1, kFileStreamOk, 9},
      {7, 4, kFileStreamOk, 4}, {1, -5, kFileStreamFailed, 0}, {0, -1, kFileStreamFailed, 0},
  };
  for (const Case& c : cases) {
    guest::Store64(kValue, 0xEEEE);
    EXPECT_EQ(FileStream::Seek(stream_, c.origin, c.distance, kValue), c.status) << c.origin << " " << c.distance;
    EXPECT_EQ(guest::Load64(kValue), c.status == kFileStreamOk ? c.position : 0xEEEEu) << c.origin << " " << c.distance;
  }
  // The position is 4: reading 10 bytes gives the 6 left.
  ASSERT_EQ(FileStream::Read(stream_, kStreamBuffer, 10, 10, kCount), kFileStreamOk);
  EXPECT_EQ(guest::Load32(kCount), 6u);
  EXPECT_EQ(Console(kStreamBuffer, 6), "456789");
  EXPECT_EQ(FileStream::Read(stream_, kStreamBuffer, 10, 10, 0), kFileStreamOk) << "at the end, and no out word";
  // A read the platform refuses is reported, and its count is not written.
  guest::Store32(kCount, 77);
  ASSERT_EQ(FileStream::Seek(stream_, 0, 0, 0), kFileStreamOk);
  EXPECT_EQ(FileStream::Read(stream_, 0x100, 4, 4, kCount), kFileStreamFailed);
  EXPECT_EQ(guest::Load32(kCount), 77u);
  // The game folder is not for writing.
  EXPECT_EQ(FileStream::Write(stream_, kStreamBuffer, 2, kCount), kFileStreamFailed);
}

TEST_F(FileStreamTest, CreatingWritesAFileInTheCacheAndNotInTheGameFolder) {
  std::memcpy(guest::HostAddress(kStreamBuffer), "cached!", 7);
  ASSERT_EQ(FileStream::Open(stream_, Name("cache:\\NEW.BIN"), kFileStreamWrite | kFileStreamCreate, 0), kFileStreamOk);
  ASSERT_EQ(FileStream::Write(stream_, kStreamBuffer, 7, kCount), kFileStreamOk);
  EXPECT_EQ(guest::Load32(kCount), 7u);
  EXPECT_EQ(FileStream::Read(stream_, kStreamBuffer, 1, 1, kCount), kFileStreamFailed) << "opened for writing only";
  FileStream::Close(stream_);
  EXPECT_EQ(folder_.Read("user/cache/NEW.BIN"), "cached!");

  // Creating replaces; read-write opens an existing file.
  ASSERT_EQ(FileStream::Open(stream_, Name("cache:\\new.bin"), kFileStreamReadWrite, 0), kFileStreamOk);
  ASSERT_EQ(FileStream::Read(stream_, kStreamBuffer + 16, 7, 7, kCount), kFileStreamOk);
  EXPECT_EQ(Console(kStreamBuffer + 16, 7), "cached!");
  FileStream::Close(stream_);
  ASSERT_EQ(FileStream::Open(stream_, Name("cache:\\NEW.BIN"), kFileStreamWrite | kFileStreamCreate, 0), kFileStreamOk);
  FileStream::Close(stream_);
  EXPECT_EQ(folder_.Read("user/cache/NEW.BIN"), "");

  for (u32 mode : {kFileStreamWrite | kFileStreamCreate, kFileStreamWrite, kFileStreamReadWrite,
                   kFileStreamRead | kFileStreamCreate}) {
    EXPECT_EQ(FileStream::Open(stream_, Name("game:\\DATA\\DIR.BIN"), mode, 0), kFileStreamFailed) << mode;
    EXPECT_EQ(Handle(), 0xFFFFFFFFu);
  }
  EXPECT_EQ(folder_.Read("game/DATA/DIR.BIN"), "0123456789");
}

TEST_F(FileStreamTest, DestroyingAnOpenStreamClosesItsFile) {
  ASSERT_EQ(FileStream::Open(stream_, Name("game:\\DATA\\DIR.BIN"), kFileStreamRead, 0), kFileStreamOk);
  const u32 handle = Handle();
  guest::CallVirtual<void>(stream_, 0, 1u);
  stream_ = 0;
  EXPECT_EQ(console::sysapi::CloseHandle(handle), 0u);
}

}  // namespace
}  // namespace game
