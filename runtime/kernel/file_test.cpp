#include "runtime/kernel/file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "runtime/kernel/status.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/temp_folder.h"

namespace zix::kernel {
namespace {

constexpr u32 kBuffer = 0x00200000;

class FileTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    folder_.Write("game/data.bin", "0123456789");
    FileSystem().UnmountAll();
    SetContentRoots(folder_.path() / "game", folder_.path() / "user");
  }
  void TearDown() override { FileSystem().UnmountAll(); }

  std::string Console(u32 address, u32 size) { return std::string(reinterpret_cast<char*>(guest::HostAddress(address)), size); }

  testing_support::TempFolder folder_;
};

TEST_F(FileTest, ReadsAtThePositionOrAtAGivenOffset) {
  OpenedFile opened = OpenFile("game:\\DATA.BIN", kGenericRead, kOpenExisting, 0);
  ASSERT_EQ(opened.status, 0u);
  File& file = *opened.file;

  File::Transfer t = file.Read(kBuffer, 4, std::nullopt);
  EXPECT_EQ(t.status, 0u);
  EXPECT_EQ(t.bytes, 4u);
  EXPECT_EQ(Console(kBuffer, 4), "0123");
  t = file.Read(kBuffer, 3, u64{7});
  EXPECT_EQ(Console(kBuffer, 3), "789");
  t = file.Read(kBuffer, 100, std::nullopt);
  EXPECT_EQ(t.bytes, 6u) << "the offset read did not move the position; a short read at the end";
  EXPECT_EQ(Console(kBuffer, 6), "456789");
  t = file.Read(kBuffer, 100, std::nullopt);
  EXPECT_EQ(t.status, 0u);
  EXPECT_EQ(t.bytes, 0u);

  u64 position = 0;
  EXPECT_EQ(file.Seek(-3, kFileEnd, &position), 0u);
  EXPECT_EQ(position, 7u);
  EXPECT_EQ(file.Seek(-2, kFileCurrent, &position), 0u);
  EXPECT_EQ(position, 5u);
  EXPECT_EQ(file.Seek(2, 7, &position), 0u);
  EXPECT_EQ(position, 2u) << "an unknown method counts from the start";
  EXPECT_EQ(file.Seek(-3, kFileCurrent, &position), kStatusInvalidParameter);
  EXPECT_EQ(position, 2u);
  u64 size = 0;
  EXPECT_EQ(file.QuerySize(&size), 0u);
  EXPECT_EQ(size, 10u);
}

TEST_F(FileTest, TransfersStayInsideConsoleMemoryAndTheGrantedAccess) {
  OpenedFile opened = OpenFile("game:\\data.bin", kGenericRead, kOpenExisting, 0);
  ASSERT_EQ(opened.status, 0u);
  EXPECT_EQ(opened.file->Read(0xFFFFFFF8, 10, std::nullopt).status, kStatusInvalidParameter) << "past the end of the space";
  EXPECT_EQ(opened.file->Read(0x100, 4, std::nullopt).status, kStatusInvalidParameter) << "the null guard";
  EXPECT_EQ(opened.file->Write(kBuffer, 4, std::nullopt).status, kStatusAccessDenied);

  OpenedFile writer = OpenFile("cache:\\out.bin", kGenericWrite, kCreateAlways, 0);
  ASSERT_EQ(writer.status, 0u);
  std::memcpy(guest::HostAddress(kBuffer), "hello", 5);
  const File::Transfer put = writer.file->Write(kBuffer, 5, std::nullopt);
  EXPECT_EQ(put.status, 0u);
  EXPECT_EQ(put.bytes, 5u);
  EXPECT_EQ(writer.file->Write(kBuffer, 1, u64{1}).bytes, 1u);
  EXPECT_EQ(writer.file->Read(kBuffer, 4, u64{0}).status, kStatusAccessDenied);
  EXPECT_EQ(folder_.Read("user/cache/out.bin"), "hhllo");
}

TEST_F(FileTest, OpenDispositionsOnAWritableDevice) {
  EXPECT_EQ(OpenFile("cache:\\a.bin", kGenericRead, kOpenExisting, 0).status, kStatusObjectNameNotFound);
  ASSERT_EQ(OpenFile("cache:\\a.bin", kGenericRead | kGenericWrite, kCreateNew, 0).status, 0u);
  EXPECT_EQ(OpenFile("CACHE:\\A.BIN", kGenericWrite, kCreateNew, 0).status, kStatusObjectNameCollision);
  folder_.Write("user/cache/a.bin", "abc");
  EXPECT_EQ(OpenFile("cache:\\a.bin", kGenericWrite, kTruncateExisting, 0).status, 0u);
  EXPECT_EQ(folder_.Read("user/cache/a.bin"), "");
  EXPECT_EQ(OpenFile("cache:\\a.bin", kGenericRead, 0, 0).status, kStatusInvalidParameter) << "no such disposition";
  EXPECT_EQ(OpenFile("cache:\\", kGenericRead, kOpenExisting, 0).status, kStatusFileIsADirectory);

  {
    OpenedFile scratch = OpenFile("cache:\\scratch.bin", kGenericWrite, kCreateAlways, kFileFlagDeleteOnClose);
    ASSERT_EQ(scratch.status, 0u);
    EXPECT_TRUE(std::filesystem::exists(folder_.path() / "user/cache/scratch.bin"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "user/cache/scratch.bin"));
}

TEST_F(FileTest, ADeviceWithASpaceBudgetFillsUpLikeAFullDisk) {
  auto budget = std::make_shared<SpaceBudget>(6);
  FileSystem().Mount("small:", folder_.path() / "small", true, budget);
  std::filesystem::create_directories(folder_.path() / "small");
  OpenedFile opened = OpenFile("small:\\save.bin", kGenericRead | kGenericWrite, kCreateAlways, 0);
  ASSERT_EQ(opened.status, 0u);
  std::memcpy(guest::HostAddress(kBuffer), "abcdefgh", 8);

  File::Transfer t = opened.file->Write(kBuffer, 4, std::nullopt);
  EXPECT_EQ(t.status, 0u);
  t = opened.file->Write(kBuffer, 4, u64{0});
  EXPECT_EQ(t.status, 0u) << "rewriting what is there takes no room";
  EXPECT_EQ(t.bytes, 4u);
  EXPECT_FALSE(budget->write_failed());
  t = opened.file->Write(kBuffer, 8, std::nullopt);
  EXPECT_EQ(t.status, kStatusDiskFull);
  EXPECT_EQ(t.bytes, 2u) << "what fitted is written";
  EXPECT_EQ(folder_.Read("small/save.bin"), "abcdab");
  EXPECT_EQ(budget->remaining(), 0u);
  EXPECT_TRUE(budget->write_failed());

  EXPECT_TRUE(FileSystem().Unmount("SMALL:"));
  EXPECT_FALSE(FileSystem().Unmount("small:"));
  EXPECT_EQ(OpenFile("small:\\save.bin", kGenericRead, kOpenExisting, 0).status, kStatusObjectPathNotFound);
}

TEST_F(FileTest, TheGameDataFolderIsReadOnly) {
  struct Case {
    const char* what;
    const char* name;
    u32 access, disposition, flags;
  };
  const Case cases[] = {
      {"write access", "game:\\data.bin", kGenericWrite, kOpenExisting, 0},
      {"read and write", "d:\\data.bin", kGenericRead | kGenericWrite, kOpenExisting, 0},
      {"all access", "game:\\data.bin", kGenericAll, kOpenExisting, 0},
      {"truncation", "game:\\data.bin", kGenericRead, kTruncateExisting, 0},
      {"replacing", "game:\\data.bin", kGenericRead, kCreateAlways, 0},
      {"creating", "game:\\new.bin", kGenericRead, kOpenAlways, 0},
      {"deleting on close", "game:\\data.bin", kGenericRead, kOpenExisting, kFileFlagDeleteOnClose},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenFile(c.name, c.access, c.disposition, c.flags).status, kStatusAccessDenied) << c.what;
  }
  EXPECT_EQ(folder_.Read("game/data.bin"), "0123456789");
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "game/new.bin"));
  EXPECT_EQ(OpenFile("game:\\data.bin", kGenericRead, kOpenAlways, 0).status, 0u) << "open-always of a file that is there";
}

TEST_F(FileTest, EntriesThatAreNotPlainFilesAreRefusedLikeMissingOnesWithoutBlocking) {
  const std::filesystem::path game = folder_.path() / "game";
  ASSERT_EQ(mkfifo((game / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("pipe", game / "link_to_pipe");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (game / "socket").string();
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  folder_.Write("user/cache/pipe_dir/keep", "");
  ASSERT_EQ(mkfifo((folder_.path() / "user/cache/pipe").c_str(), 0600), 0);

  struct Case {
    const char* name;
    u32 access, disposition;
  };
  const Case cases[] = {
      {"game:\\pipe", kGenericRead, kOpenExisting},
      {"d:\\PIPE", kGenericRead, kOpenAlways},
      {"game:\\link_to_pipe", kGenericRead, kOpenExisting},
      {"game:\\socket", kGenericRead, kOpenExisting},
      {"cache:\\pipe", kGenericRead | kGenericWrite, kOpenExisting},
      {"cache:\\pipe", kGenericWrite, kOpenAlways},
      {"cache:\\pipe", kGenericWrite, kTruncateExisting},
  };
  for (const Case& c : cases) {
    // A blocked open would hang the test: it is run aside, and a writer is offered to end it.
    auto opened = std::async(std::launch::async, [&] { return OpenFile(c.name, c.access, c.disposition, 0).status; });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << " blocked";
      for (const char* pipe : {"game/pipe", "user/cache/pipe"}) {
        const int writer = open((folder_.path() / pipe).c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
      }
    }
    EXPECT_EQ(opened.get(), kStatusObjectNameNotFound) << c.name;
  }
  close(sock);
  EXPECT_EQ(OpenFile("game:\\data.bin", kGenericRead, kOpenExisting, 0).status, 0u);
  EXPECT_EQ(OpenFile("cache:\\pipe_dir", kGenericRead, kOpenExisting, 0).status, kStatusFileIsADirectory);
}

TEST_F(FileTest, AFileSwappedForAPipeAfterAKeptLookUpIsRefusedWithoutBlocking) {
  const std::chrono::nanoseconds saved = FileSystem().settle_time();
  FileSystem().SetSettleTime(std::chrono::milliseconds(40));
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(OpenFile("game:\\DATA.BIN", kGenericRead, kOpenExisting, 0).status, 0u);
  const u64 before = FileSystem().listings_read();
  EXPECT_EQ(OpenFile("game:\\DATA.BIN", kGenericRead, kOpenExisting, 0).status, 0u);
  EXPECT_EQ(FileSystem().listings_read(), before) << "opened through the kept listing";

  const std::filesystem::path data = folder_.path() / "game/data.bin";
  std::filesystem::remove(data);
  ASSERT_EQ(mkfifo(data.c_str(), 0600), 0);
  auto opened = std::async(std::launch::async, [] { return OpenFile("game:\\DATA.BIN", kGenericRead, kOpenExisting, 0).status; });
  if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the open blocked";
    const int writer = open(data.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
  }
  EXPECT_EQ(opened.get(), kStatusObjectNameNotFound);
  FileSystem().SetSettleTime(saved);
}

size_t OpenHostDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST_F(FileTest, AKeptDescriptorServesOnlyWhileTheNameStillNamesTheUnchangedFile) {
  const std::chrono::nanoseconds saved = FileSystem().settle_time();
  FileSystem().SetSettleTime(std::chrono::milliseconds(40));
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(80)); };
  const auto read_all = [&](const char* name) -> std::string {
    OpenedFile opened = OpenFile(name, kGenericRead, kOpenExisting, 0);
    if (opened.status != 0) return "status " + std::to_string(opened.status);
    const File::Transfer t = opened.file->Read(kBuffer, 64, u64{0});
    return Console(kBuffer, t.bytes);
  };
  settle();

  OpenedFile first = OpenFile("game:\\DATA.BIN", kGenericRead, kOpenExisting, 0);
  ASSERT_EQ(first.status, 0u);
  const size_t descriptors = OpenHostDescriptors();
  OpenedFile second = OpenFile("game:\\data.bin", kGenericRead, kOpenExisting, 0);
  ASSERT_EQ(second.status, 0u);
  EXPECT_EQ(OpenHostDescriptors(), descriptors) << "the second open shares the first one's descriptor";
  EXPECT_EQ(second.file->Read(kBuffer, 4, std::nullopt).bytes, 4u);
  EXPECT_EQ(first.file->Read(kBuffer, 4, std::nullopt).bytes, 4u);
  EXPECT_EQ(Console(kBuffer, 4), "0123") << "each file keeps its own position";

  // A change to the file's status (here its mode) opens it anew.
  std::filesystem::permissions(folder_.path() / "game/data.bin", std::filesystem::perms::owner_read);
  OpenedFile third = OpenFile("game:\\DATA.BIN", kGenericRead, kOpenExisting, 0);
  ASSERT_EQ(third.status, 0u);
  EXPECT_EQ(OpenHostDescriptors(), descriptors + 1);
  OpenedFile fourth = OpenFile("game:\\DATA.BIN", kGenericRead, kOpenExisting, 0);
  ASSERT_EQ(fourth.status, 0u);
  EXPECT_EQ(OpenHostDescriptors(), descriptors + 2) << "a file whose status changed moments ago is not kept";
  fourth = {};
  first = {};
  second = {};
  third = {};

  folder_.Write("game/data.new", "replaced");
  std::filesystem::rename(folder_.path() / "game/data.new", folder_.path() / "game/data.bin");
  EXPECT_EQ(read_all("game:\\DATA.BIN"), "replaced");
  settle();
  EXPECT_EQ(read_all("game:\\DATA.BIN"), "replaced");
  EXPECT_EQ(read_all("game:\\DATA.BIN"), "replaced");

  folder_.Write("game/data.bin", "in place");  // the same file, rewritten
  EXPECT_EQ(read_all("game:\\DATA.BIN"), "in place");
  settle();
  EXPECT_EQ(read_all("game:\\DATA.BIN"), "in place");
  std::filesystem::remove(folder_.path() / "game/data.bin");
  EXPECT_EQ(read_all("game:\\DATA.BIN"), "status " + std::to_string(kStatusObjectNameNotFound));

  // Files of the writable device are never shared.
  folder_.Write("user/cache/scratch.bin", "scratch");
  settle();
  OpenedFile written = OpenFile("cache:\\scratch.bin", kGenericRead, kOpenExisting, 0);
  ASSERT_EQ(written.status, 0u);
  const size_t with_one = OpenHostDescriptors();
  OpenedFile again = OpenFile("cache:\\scratch.bin", kGenericRead, kOpenExisting, 0);
  EXPECT_EQ(OpenHostDescriptors(), with_one + 1);
  FileSystem().SetSettleTime(saved);
}

}  // namespace
}  // namespace zix::kernel
