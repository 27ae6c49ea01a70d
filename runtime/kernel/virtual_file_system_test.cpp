#include "runtime/kernel/virtual_file_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testing/temp_folder.h"

namespace zix::kernel {
namespace {

namespace fs = std::filesystem;
class VirtualFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    folder_.Write("game/dir/file.arc", "archive");
    folder_.Write("game/dir/Sub/Deep.bin", "deep");
    folder_.Write("game/top.txt", "top");
    folder_.Write("outside/secret.txt", "secret");
    fs::create_directory_symlink("../outside", game() / "escape_dir");
    fs::create_symlink("../outside/secret.txt", game() / "escape_link");
    fs::create_symlink("dir/file.arc", game() / "inside_link");
    FileSystem().UnmountAll();
    SetContentRoots(game(), folder_.path() / "user");
  }
  void TearDown() override { FileSystem().UnmountAll(); }

  fs::path game() const { return folder_.path() / "game"; }

  testing_support::TempFolder folder_;
};

TEST_F(VirtualFileSystemTest, NamesResolveComponentByComponentIgnoringCase) {
  struct Case {
    const char* name;
    const char* expected;  // relative to the temporary folder
  };
  const Case cases[] = {
      {"game:\\DIR\\FILE.ARC", "game/dir/file.arc"},
      {"GAME:\\dir\\file.arc", "game/dir/file.arc"},
      {"d:\\Dir\\sub\\DEEP.BIN", "game/dir/Sub/Deep.bin"},
      {"game:/dir//.\\file.arc", "game/dir/file.arc"},
      {"game:\\inside_link", "game/dir/file.arc"},
      {"game:\\", "game"},
  };
  for (const Case& c : cases) {
    const auto found = FileSystem().Resolve(c.name, false);
    EXPECT_EQ(found.status, 0u) << c.name;
    EXPECT_EQ(found.host_path, fs::canonical(folder_.path() / c.expected)) << c.name;
    EXPECT_TRUE(found.exists) << c.name;
    EXPECT_FALSE(found.writable) << c.name;
  }
}

TEST_F(VirtualFileSystemTest, EscapesAndMissingNamesAreRefused) {
  struct Case {
    const char* name;
    u32 status;
  };
  const Case cases[] = {
      {"game:\\..\\outside\\secret.txt", kStatusObjectNameInvalid},
      {"game:\\dir\\..\\top.txt", kStatusObjectNameInvalid},
      {"/etc/passwd", kStatusObjectNameInvalid},
      {"dir\\file.arc", kStatusObjectNameInvalid},
      {"\\game:\\top.txt", kStatusObjectNameInvalid},
      {"game:\\escape_link", kStatusAccessDenied},
      {"game:\\ESCAPE_DIR\\secret.txt", kStatusAccessDenied},
      {"game:\\missing.bin", kStatusObjectNameNotFound},
      {"game:\\nodir\\file.arc", kStatusObjectPathNotFound},
      {"game:\\top.txt\\file.arc", kStatusObjectPathNotFound},
      {"save:\\file.arc", kStatusObjectPathNotFound},
  };
  for (const Case& c : cases) {
    const auto found = FileSystem().Resolve(c.name, false);
    EXPECT_EQ(found.status, c.status) << c.name;
    EXPECT_TRUE(found.host_path.empty()) << c.name;
  }
}

TEST_F(VirtualFileSystemTest, TheCacheDeviceIsTheCacheFolderWhenOneIsGiven) {
  SetContentRoots(game(), folder_.path() / "user", folder_.path() / "elsewhere");
  const auto fresh = FileSystem().Resolve("cache:\\New.bin", true);
  ASSERT_EQ(fresh.status, 0u);
  EXPECT_EQ(fresh.host_path, fs::canonical(folder_.path() / "elsewhere") / "New.bin");
}

TEST_F(VirtualFileSystemTest, NewNamesAreGivenOnlyToTheLastComponent) {
  const auto fresh = FileSystem().Resolve("CACHE:\\New.bin", true);
  ASSERT_EQ(fresh.status, 0u);
  EXPECT_FALSE(fresh.exists);
  EXPECT_TRUE(fresh.writable);
  EXPECT_EQ(fresh.host_path, fs::canonical(folder_.path() / "user" / "cache") / "New.bin")
      << "the new name keeps its case";

  EXPECT_EQ(FileSystem().Resolve("cache:\\New.bin", false).status, kStatusObjectNameNotFound);
  EXPECT_EQ(FileSystem().Resolve("cache:\\a\\b.bin", true).status, kStatusObjectPathNotFound);
  EXPECT_EQ(FileSystem().Resolve("cache:\\..\\x.bin", true).status, kStatusObjectNameInvalid);

  const auto read_only = FileSystem().Resolve("game:\\new.bin", true);
  EXPECT_EQ(read_only.status, 0u);
  EXPECT_FALSE(read_only.writable) << "the caller refuses to create it";
}

TEST_F(VirtualFileSystemTest, CaseInsensitiveMatchesPreferTheExactName) {
  folder_.Write("game/dir/FILE.ARC", "upper");
  EXPECT_EQ(FileSystem().Resolve("game:\\dir\\FILE.ARC", false).host_path.filename(), "FILE.ARC");
  EXPECT_EQ(FileSystem().Resolve("game:\\dir\\file.arc", false).host_path.filename(), "file.arc");
  EXPECT_EQ(FileSystem().Resolve("game:\\dir\\File.Arc", false).host_path.filename(), "FILE.ARC")
      << "otherwise the first in name order";
}

// Listings kept between look-ups. The folders settle for a short time here instead of seconds: long
// enough for any later change to move a folder's change times past those of its kept listing.
class KeptListingTest : public VirtualFileSystemTest {
 protected:
  void SetUp() override {
    VirtualFileSystemTest::SetUp();
    saved_settle_time_ = FileSystem().settle_time();
    FileSystem().SetSettleTime(std::chrono::milliseconds(40));
    Settle();
  }
  void TearDown() override {
    FileSystem().SetSettleTime(saved_settle_time_);
    VirtualFileSystemTest::TearDown();
  }

  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(80)); }

  // Resolves `name` twice, checking that the second time read no folder from the host.
  VirtualFileSystem::Resolution ResolveFromKeptListings(const char* name) {
    FileSystem().Resolve(name, false);
    const u64 before = FileSystem().listings_read();
    VirtualFileSystem::Resolution found = FileSystem().Resolve(name, false);
    EXPECT_EQ(FileSystem().listings_read(), before) << name << " was not resolved from kept listings";
    return found;
  }
  fs::path Real(const char* relative) const { return fs::canonical(folder_.path() / relative); }

  std::chrono::nanoseconds saved_settle_time_{};
};

TEST_F(KeptListingTest, NamesStillMatchIgnoringCaseAndPreferTheExactName) {
  folder_.Write("game/dir/FILE.ARC", "upper");
  Settle();
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"game:\\dir\\FILE.ARC", "game/dir/FILE.ARC"}, {"game:\\dir\\file.arc", "game/dir/file.arc"},
      {"GAME:\\Dir\\File.Arc", "game/dir/FILE.ARC"}, {"d:\\DIR\\sub\\deep.BIN", "game/dir/Sub/Deep.bin"},
      {"game:\\INSIDE_LINK", "game/dir/file.arc"},
  };
  for (const Case& c : cases) {
    const auto found = ResolveFromKeptListings(c.name);
    EXPECT_EQ(found.status, 0u) << c.name;
    EXPECT_EQ(found.host_path, Real(c.expected)) << c.name;
  }
  EXPECT_TRUE(ResolveFromKeptListings("game:\\DIR\\SUB\\DEEP.BIN").plain_file);
  EXPECT_FALSE(ResolveFromKeptListings("game:\\inside_link").plain_file) << "a link is checked again when opened";
  EXPECT_FALSE(ResolveFromKeptListings("game:\\dir\\sub").plain_file);
}

TEST_F(KeptListingTest, FilesAddedRenamedOrRemovedAfterAKeptLookUpAreSeen) {
  ASSERT_EQ(ResolveFromKeptListings("game:\\DIR\\FILE.ARC").host_path, Real("game/dir/file.arc"));

  folder_.Write("game/dir/File.arc", "first in name order");
  EXPECT_EQ(FileSystem().Resolve("game:\\DIR\\FILE.ARC", false).host_path, Real("game/dir/File.arc")) << "added";
  Settle();
  ASSERT_EQ(ResolveFromKeptListings("game:\\DIR\\FILE.ARC").host_path, Real("game/dir/File.arc"));

  fs::rename(game() / "dir/File.arc", game() / "dir/Renamed.arc");
  EXPECT_EQ(FileSystem().Resolve("game:\\DIR\\FILE.ARC", false).host_path, Real("game/dir/file.arc")) << "renamed";
  EXPECT_EQ(FileSystem().Resolve("game:\\DIR\\RENAMED.ARC", false).host_path, Real("game/dir/Renamed.arc"));
  Settle();
  ASSERT_EQ(ResolveFromKeptListings("game:\\DIR\\RENAMED.ARC").status, 0u);

  fs::remove(game() / "dir/Renamed.arc");
  EXPECT_EQ(FileSystem().Resolve("game:\\DIR\\RENAMED.ARC", false).status, kStatusObjectNameNotFound) << "removed";
  Settle();
  ASSERT_EQ(ResolveFromKeptListings("game:\\DIR\\SUB\\DEEP.BIN").status, 0u);

  // A folder replaced by another of the same name: its parent changed, so nothing of it is used.
  fs::rename(game() / "dir/Sub", game() / "old_sub");
  folder_.Write("game/dir/SUB/other.bin", "other");
  EXPECT_EQ(FileSystem().Resolve("game:\\DIR\\SUB\\DEEP.BIN", false).status, kStatusObjectNameNotFound);
  EXPECT_EQ(FileSystem().Resolve("game:\\DIR\\SUB\\OTHER.BIN", false).host_path, Real("game/dir/SUB/other.bin"));
  Settle();
  ASSERT_EQ(ResolveFromKeptListings("game:\\DIR\\SUB\\OTHER.BIN").status, 0u);

  // A change inside a kept folder that leaves its parent alone.
  folder_.Write("game/dir/SUB/late.bin", "late");
  EXPECT_EQ(FileSystem().Resolve("game:\\DIR\\SUB\\LATE.BIN", false).host_path, Real("game/dir/SUB/late.bin"));
}

TEST_F(KeptListingTest, EscapesStayRefusedAfterKeptLookUps) {
  struct Case {
    const char* name;
    u32 status;
  };
  const Case refused[] = {
      {"game:\\escape_link", kStatusAccessDenied},
      {"game:\\ESCAPE_DIR\\secret.txt", kStatusAccessDenied},
      {"game:\\dir\\..\\top.txt", kStatusObjectNameInvalid},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : refused) {
      const auto found = FileSystem().Resolve(c.name, false);
      EXPECT_EQ(found.status, c.status) << c.name << " in round " << round;
      EXPECT_TRUE(found.host_path.empty()) << c.name;
    }
  }

  // Entries swapped for links that lead out after they were resolved from kept listings.
  ASSERT_EQ(ResolveFromKeptListings("game:\\TOP.TXT").status, 0u);
  ASSERT_EQ(ResolveFromKeptListings("game:\\DIR\\SUB\\DEEP.BIN").status, 0u);
  fs::remove(game() / "top.txt");
  fs::create_symlink("../outside/secret.txt", game() / "top.txt");
  fs::rename(game() / "dir/Sub", game() / "old_sub");
  fs::create_directory_symlink("../../outside", game() / "dir/Sub");
  folder_.Write("outside/Deep.bin", "outside");
  EXPECT_EQ(FileSystem().Resolve("game:\\TOP.TXT", false).status, kStatusAccessDenied);
  EXPECT_EQ(FileSystem().Resolve("game:\\DIR\\SUB\\DEEP.BIN", false).status, kStatusAccessDenied);
  Settle();
  EXPECT_EQ(FileSystem().Resolve("game:\\TOP.TXT", false).status, kStatusAccessDenied);
  EXPECT_EQ(FileSystem().Resolve("game:\\DIR\\SUB\\DEEP.BIN", false).status, kStatusAccessDenied);
}

TEST_F(KeptListingTest, RecentlyChangedFoldersAreListedOnEveryLookUp) {
  FileSystem().SetSettleTime(std::chrono::hours(1));
  FileSystem().Resolve("game:\\DIR\\FILE.ARC", false);
  const u64 before = FileSystem().listings_read();
  EXPECT_EQ(FileSystem().Resolve("game:\\DIR\\FILE.ARC", false).status, 0u);
  EXPECT_EQ(FileSystem().listings_read(), before + 2) << "the game folder and dir, read again";
}

}  // namespace
}  // namespace zix::kernel
