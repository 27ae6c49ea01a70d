#include "runtime/filesystem/durable_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "runtime/filesystem/atomic_file.h"
#include "testing/temp_folder.h"

namespace zix::filesystem {
namespace {

namespace fs = std::filesystem;

// Fails the `count`-th step of kind `step` (counted from 1) with `code`; puts the hook back at the end.
class FailingStep {
 public:
  FailingStep(DurableStep step, int count, int code) {
    // The hook is copied for each step: the count lives outside it.
    SetDurableStepHook([=, seen = std::make_shared<int>(0)](DurableStep s, const fs::path&) {
      if (s != step) return 0;
      return ++*seen == count ? code : 0;
    });
  }
  ~FailingStep() { SetDurableStepHook(nullptr); }
};

class DurableReplaceTest : public testing::Test {
 protected:
  fs::path Live() const { return folder_.path() / "content"; }
  void WriteVersion(const fs::path& where, std::string_view text) const {
    fs::create_directories(where / "files");
    folder_.Write(fs::relative(where / "files" / "data", folder_.path()), text);
  }
  std::string LiveData() const { return folder_.Read("content/files/data"); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempFolder folder_;
};

TEST_F(DurableReplaceTest, LeftoverNamesAreRecognised) {
  EXPECT_EQ(StagingFolderFor("/a/b"), fs::path("/a/.b.staging"));
  EXPECT_EQ(PreviousFolderFor("/a/b"), fs::path("/a/.b.previous"));
  EXPECT_EQ(RemovedFolderFor("/a/b"), fs::path("/a/.b.removed"));
  struct Case {
    std::string_view entry;
    std::optional<std::string> live;
  };
  for (const Case& c : {Case{".save.staging", "save"}, Case{".x.y.previous", "x.y"}, Case{".save.removed", "save"},
                        Case{"save.staging", std::nullopt}, Case{"..staging", std::nullopt},
                        Case{".staging", std::nullopt}, Case{".save", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(LiveNameOfLeftover(c.entry), c.live) << c.entry;
  }
}

TEST_F(DurableReplaceTest, SwapPutsTheNewVersionInPlaceAndLeavesNothingBeside) {
  WriteVersion(Live(), "old");
  WriteVersion(StagingFolderFor(Live()), "new");
  std::string error;
  ASSERT_TRUE(SwapInStagingFolder(Live(), &error)) << error;
  EXPECT_EQ(LiveData(), "new");
  EXPECT_EQ(Entries(), std::vector<std::string>{"content"});

  // Without an old version the new one simply arrives.
  fs::remove_all(Live());
  WriteVersion(StagingFolderFor(Live()), "first");
  ASSERT_TRUE(SwapInStagingFolder(Live(), &error)) << error;
  EXPECT_EQ(LiveData(), "first");
  EXPECT_EQ(Entries(), std::vector<std::string>{"content"});
}

TEST_F(DurableReplaceTest, AFailedStepBeforeTheSwapKeepsTheOldVersion) {
  struct Case {
    DurableStep step;
    int count;
    int code;
  };
  // A file flush, the move aside, the move in, the flush of the parent after the move.
  for (const Case& c : {Case{DurableStep::kSyncFile, 1, EIO}, Case{DurableStep::kRename, 1, EIO},
                        Case{DurableStep::kRename, 2, EXDEV}, Case{DurableStep::kSyncFolder, 3, EIO}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.step) << " #" << c.count);
    fs::remove_all(Live());
    WriteVersion(Live(), "old");
    WriteVersion(StagingFolderFor(Live()), "new");
    {
      FailingStep failing(c.step, c.count, c.code);
      std::string error;
      EXPECT_FALSE(SwapInStagingFolder(Live(), &error));
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(errno, c.code);
    }
    EXPECT_EQ(LiveData(), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"content"}) << "the staging folder is gone";
  }
}

TEST_F(DurableReplaceTest, RecoveryPutsRightWhatACrashLeaves) {
  struct Case {
    bool live;
    bool staging;
    bool previous;
    bool removed;
    SwapRecovery outcome;
    std::string data;  // of the live version afterwards ("" when it is missing)
  };
  for (const Case& c : {
           Case{true, false, false, false, SwapRecovery::kNothingLeft, "live"},
           Case{true, true, false, false, SwapRecovery::kCleanedUp, "live"},      // killed while writing
           Case{true, false, true, false, SwapRecovery::kCleanedUp, "live"},      // killed before the old was removed
           Case{false, true, true, false, SwapRecovery::kRestored, "previous"},   // killed between the two moves
           Case{false, false, false, true, SwapRecovery::kCleanedUp, ""},         // killed while deleting
           Case{false, false, false, false, SwapRecovery::kNothingLeft, ""},
       }) {
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
    if (c.live) WriteVersion(Live(), "live");
    if (c.staging) WriteVersion(StagingFolderFor(Live()), "staging");
    if (c.previous) WriteVersion(PreviousFolderFor(Live()), "previous");
    if (c.removed) WriteVersion(RemovedFolderFor(Live()), "removed");
    std::string error;
    EXPECT_EQ(RecoverFolderSwap(Live(), &error), c.outcome) << error;
    EXPECT_EQ(LiveData(), c.data);
    EXPECT_EQ(Entries(), c.data.empty() ? std::vector<std::string>{} : std::vector<std::string>{"content"});
  }
}

TEST_F(DurableReplaceTest, RemovalIsWholeOrNothing) {
  WriteVersion(Live(), "old");
  {
    FailingStep failing(DurableStep::kSyncFolder, 1, EIO);
    std::string error;
    EXPECT_FALSE(RemoveFolderDurably(Live(), &error));
  }
  EXPECT_EQ(LiveData(), "old") << "an unflushed removal is undone";
  std::string error;
  ASSERT_TRUE(RemoveFolderDurably(Live(), &error)) << error;
  EXPECT_TRUE(Entries().empty());
}

TEST_F(DurableReplaceTest, AtomicFileWriteKeepsTheOldFileWhenTheDiskIsFull) {
  const fs::path file = folder_.Write("settings.txt", "old");
  {
    FailingStep failing(DurableStep::kWrite, 1, ENOSPC);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(file, "new", &error));
    EXPECT_NE(error.find("No space"), std::string::npos) << error;
  }
  {
    FailingStep failing(DurableStep::kSyncFolder, 1, EIO);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(file, "newer", &error)) << "a rename that is not known to be kept is a failure";
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"settings.txt"}) << "no temporary file stays";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(file, "new", &error)) << error;
  EXPECT_EQ(folder_.Read("settings.txt"), "new");
}

}  // namespace
}  // namespace zix::filesystem
