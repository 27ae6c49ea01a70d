#include "console/sysapi/content.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "console/sysapi/content_listing_fuzz_harness.h"
#include "console/sysapi/files.h"
#include "console/sysapi/last_error.h"
#include "console/sysapi/sync.h"
#include "console/sysapi/storage_devices.h"
#include "runtime/filesystem/durable_replace.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"
#include "testing/byte_mutation.h"
#include "testing/kernel_fixture.h"
#include "testing/temp_folder.h"

namespace console::sysapi {
namespace {

namespace fs = std::filesystem;

constexpr u32 kContentRoot = 0x00140000;
constexpr u32 kContentRecord = 0x00140100;
constexpr u32 kContentWords = 0x00140300;  // handle, size, count, disposition
constexpr u32 kContentPath = 0x00140320;
constexpr u32 kContentBuffer = 0x00141000;
constexpr u32 kContentDeviceData = 0x00150000;
constexpr u32 kContentSecondDevice = 2;

class ContentTest : public testing_support::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
    SetContentTitleId(0x12345678);
    std::memcpy(guest::HostAddress(kContentRoot), "save", 5);
  }
  void TearDown() override {
    ForgetOpenContents();
    ResetStorageDevices();
    SetContentTitleId(0);
    zix::kernel::FileSystem().UnmountAll();
    KernelTest::TearDown();
  }

  fs::path Contents(u32 device = kHardDriveDeviceId) const {
    return ContentsFolder(StorageDeviceRoot(*FindStorageDevice(device)), 0);
  }
  void AddSecondDevice(u64 capacity) {
    AddStorageDevice({kContentSecondDevice, "Memory Unit", kDeviceTypeMemoryUnit, folder_.path() / "unit", capacity, false, false});
  }
  void SetRecord(std::string_view name, u32 device = kHardDriveDeviceId, std::u16string_view display = u"Save") {
    XContentData* record = guest::View<XContentData>(kContentRecord);
    std::memset(static_cast<void*>(record), 0, sizeof(XContentData));
    record->deviceId = device;
    record->contentType = kContentTypeSavedGame;
    for (std::size_t i = 0; i < display.size(); ++i) record->displayName[i] = display[i];
    std::memcpy(record->fileName, name.data(), name.size());
  }
  // Makes the content of the record with `data` as its data file through the services; their result.
  u32 Save(std::string_view data) {
    if (const u32 made = XamContentCreateEx(0, kContentRoot, kContentRecord, 2066, kContentWords + 12, 0, 0); made != 0) return made;
    const u32 file = WriteData(data);
    if (file == 0) return kErrorDiskFull;
    return XamContentClose(kContentRoot, 0);
  }
  // Writes the data file of the content open under "save"; 0 when the write failed.
  u32 WriteData(std::string_view data) {
    std::memcpy(guest::HostAddress(kContentPath), "save:\\data", 11);
    const u32 file = CreateFile(kContentPath, 0xC0000000, 0, 0, 2, 128, 0);
    if (file == kInvalidHandleValue) return 0;
    std::memcpy(guest::HostAddress(kContentBuffer), data.data(), data.size());
    const u32 written = WriteFile(file, kContentBuffer, static_cast<u32>(data.size()), kContentWords + 8, 0);
    CloseHandle(file);
    return written;
  }
  // The data file of the content open under "save", or nothing.
  std::optional<std::string> Load() {
    if (XamContentCreateEx(0, kContentRoot, kContentRecord, kContentOpenExisting, 0, 0, 0) != 0) return std::nullopt;
    std::memcpy(guest::HostAddress(kContentPath), "save:\\data", 11);
    const u32 file = CreateFile(kContentPath, 0x80000000, 0, 0, 3, 128, 0);
    std::optional<std::string> data;
    if (file != kInvalidHandleValue && ReadFile(file, kContentBuffer, 4096, kContentWords + 8, 0) != 0) {
      data = std::string(reinterpret_cast<char*>(guest::HostAddress(kContentBuffer)), guest::Load32(kContentWords + 8));
    }
    if (file != kInvalidHandleValue) CloseHandle(file);
    EXPECT_EQ(XamContentClose(kContentRoot, 0), 0u);
    return data;
  }
  // The file names that enumeration lists on `device`.
  std::vector<std::string> Listed(u32 device = kHardDriveDeviceId) {
    std::vector<std::string> names;
    EXPECT_EQ(XamContentCreateEnumerator(0, device, 1, 0, 70, kContentWords + 4, kContentWords), 0u);
    const u32 handle = guest::Load32(kContentWords);
    while (XamEnumerate(handle, 0, kContentBuffer, 70 * sizeof(XContentData), kContentWords + 8, 0) == 0) {
      for (u32 i = 0; i < guest::Load32(kContentWords + 8); ++i) {
        const XContentData* record = guest::View<XContentData>(kContentBuffer + i * sizeof(XContentData));
        names.emplace_back(record->fileName, strnlen(record->fileName, kContentFileNameSize));
      }
    }
    CloseHandle(handle);
    return names;
  }
  std::vector<std::string> Entries(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempFolder folder_;
};

TEST_F(ContentTest, AMadeContentReplacesTheOldOneOnlyAtTheClose) {
  SetRecord("MAIN.SAV");
  ASSERT_EQ(Save("first"), 0u);
  EXPECT_EQ(Load(), "first");
  EXPECT_EQ(folder_.Read(fs::relative(Contents() / "MAIN.SAV" / "display-name", folder_.path())), "Save");

  ASSERT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, 2066, kContentWords + 12, 0, 0), 0u);
  EXPECT_EQ(guest::Load32(kContentWords + 12), kContentDispositionCreated);
  ASSERT_NE(WriteData("second"), 0u);
  EXPECT_EQ(folder_.Read(fs::relative(Contents() / "MAIN.SAV" / "files" / "data", folder_.path())), "first")
      << "the live content is untouched while the new one is written";
  ASSERT_EQ(XamContentClose(kContentRoot, 0), 0u);
  EXPECT_EQ(Load(), "second");
  EXPECT_EQ(Entries(Contents()), std::vector<std::string>{"MAIN.SAV"});
  EXPECT_EQ(Listed(), std::vector<std::string>{"MAIN.SAV"});

  EXPECT_EQ(XamContentClose(kContentRoot, 0), kErrorNotFound) << "nothing is open any more";
  EXPECT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, kContentCreateNew, 0, 0, 0), kErrorAlreadyExists);
  SetRecord("OTHER.SAV");
  EXPECT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, kContentOpenExisting, 0, 0, 0), kErrorPathNotFound);
}

TEST_F(ContentTest, AContentOpenedToReadIsReadOnly) {
  SetRecord("MAIN.SAV");
  ASSERT_EQ(Save("kept"), 0u);
  ASSERT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, kContentOpenExisting, kContentWords + 12, 0, 0), 0u);
  EXPECT_EQ(guest::Load32(kContentWords + 12), kContentDispositionOpened);
  EXPECT_EQ(WriteData("changed"), 0u);
  EXPECT_EQ(XamContentClose(kContentRoot, 0), 0u);
  EXPECT_EQ(Load(), "kept");
}

TEST_F(ContentTest, AFullDeviceKeepsTheOldContent) {
  AddSecondDevice(6 * 4096);
  SetRecord("MAIN.SAV", kContentSecondDevice);
  ASSERT_EQ(Save(std::string(4096, 'a')), 0u);
  ASSERT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, 2066, 0, 0, 0), 0u);
  EXPECT_EQ(WriteData(std::string(5 * 4096, 'b')), 0u);
  EXPECT_EQ(GetLastError(), kErrorDiskFull);
  EXPECT_EQ(XamContentClose(kContentRoot, 0), kErrorDiskFull);
  EXPECT_TRUE(Load() == std::string(4096, 'a')) << "the old save stays";
  EXPECT_EQ(Entries(Contents(kContentSecondDevice)), std::vector<std::string>{"MAIN.SAV"});

  ASSERT_EQ(XamContentGetDeviceData(kContentSecondDevice, kContentDeviceData), 0u);
  const XDeviceData* data = guest::View<XDeviceData>(kContentDeviceData);
  EXPECT_EQ(u64{data->totalBytes}, 6u * 4096);
  EXPECT_EQ(u64{data->freeBytes}, 4u * 4096) << "the kept save's data and display name take a block each";
  EXPECT_EQ(u32{data->deviceType}, kDeviceTypeMemoryUnit);
  EXPECT_EQ(data->name[0], u'M');
}

TEST_F(ContentTest, RemovedCorruptAndUnknownDevices) {
  AddSecondDevice(1 << 20);
  SetRecord("MAIN.SAV", kContentSecondDevice);
  ASSERT_EQ(Save("x"), 0u);

  SetStorageDeviceCorrupt(kContentSecondDevice, true);
  EXPECT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, kContentOpenExisting, 0, 0, 0), kErrorFileCorrupt);
  EXPECT_EQ(XamContentClose(kContentRoot, 0), 0u) << "a corrupt content is open all the same";
  SetStorageDeviceCorrupt(kContentSecondDevice, false);

  SetStorageDeviceRemoved(kContentSecondDevice, true);
  EXPECT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, kContentOpenExisting, 0, 0, 0), kErrorDeviceRemoved);
  EXPECT_EQ(XamContentDelete(0, kContentRecord, 0), kErrorDeviceRemoved);
  EXPECT_EQ(XamContentGetDeviceData(kContentSecondDevice, kContentDeviceData), kErrorDeviceNotConnected);
  EXPECT_EQ(XamContentGetDeviceState(kContentSecondDevice, 0), kErrorDeviceNotConnected);
  EXPECT_EQ(XamContentCreateEnumerator(0, kContentSecondDevice, 1, 0, 70, 0, kContentWords), kErrorDeviceNotConnected);
  EXPECT_EQ(XamContentCreateEnumerator(0, 0, 1, 0, 70, 0, kContentWords), 0u) << "device 0: every attached device";
  CloseHandle(guest::Load32(kContentWords));
  SetStorageDeviceRemoved(kContentSecondDevice, false);

  SetRecord("MAIN.SAV", 9);
  EXPECT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, kContentOpenExisting, 0, 0, 0), kErrorDeviceNotConnected);
  EXPECT_EQ(XamContentCreateEnumerator(0, 0, 1, 0, 71, 0, kContentWords), kResultInvalidArgument);
  EXPECT_EQ(XamContentCreateEnumerator(0, 0, 2, 0, 70, 0, kContentWords), kResultInvalidArgument);

  SetRecord("MAIN.SAV", kContentSecondDevice);
  EXPECT_EQ(XamContentDelete(0, kContentRecord, 0), 0u);
  EXPECT_EQ(XamContentDelete(0, kContentRecord, 0), kErrorFileNotFound);
  EXPECT_TRUE(Entries(Contents(kContentSecondDevice)).empty());
}

TEST_F(ContentTest, BadRecordsAndRootNamesAreRefused) {
  for (std::string_view name : {"", "..", "a/b", "a\\b", ".hidden", "c:x"}) {
    SetRecord(name);
    EXPECT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, 2066, 0, 0, 0), kErrorInvalidParameter) << name;
  }
  SetRecord("MAIN.SAV");
  std::memcpy(guest::HostAddress(kContentRoot), "sa:ve", 6);
  EXPECT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, 2066, 0, 0, 0), kErrorInvalidParameter);
  std::memcpy(guest::HostAddress(kContentRoot), "abcdefghijklm", 14);
  EXPECT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, 2066, 0, 0, 0), kErrorInvalidParameter) << "13 characters";
  // A full 42-character name with no terminator is still one name.
  XContentData* record = guest::View<XContentData>(kContentRecord);
  std::memset(record->fileName, 'N', kContentFileNameSize);
  std::memcpy(guest::HostAddress(kContentRoot), "save", 5);
  EXPECT_EQ(XamContentCreateEx(0, kContentRoot, kContentRecord, 2066, 0, 0, 0), 0u);
  EXPECT_EQ(XamContentClose(kContentRoot, 0), 0u);
  EXPECT_EQ(Listed(), std::vector<std::string>{std::string(kContentFileNameSize, 'N')});
}

TEST_F(ContentTest, ListingReadsNamesAndDisplayNamesFromTheDiskAsOutsideInput) {
  const fs::path contents = Contents();
  const std::string long_name(43, 'L');
  for (const std::string& name : {std::string("01GOOD.SAV"), long_name, std::string("02BAD.SAV"), std::string("03LONG.SAV")}) {
    fs::create_directories(contents / name / "files");
  }
  folder_.Write(fs::relative(contents / "01GOOD.SAV" / "display-name", folder_.path()), "01(A.Good");
  folder_.Write(fs::relative(contents / "02BAD.SAV" / "display-name", folder_.path()), "\xFF\xFE bad");
  folder_.Write(fs::relative(contents / "03LONG.SAV" / "display-name", folder_.path()), std::string(4000, 'x'));
  folder_.Write(fs::relative(contents / "a-file", folder_.path()), "not a content");

  EXPECT_EQ(Listed(), (std::vector<std::string>{"01GOOD.SAV", "02BAD.SAV", "03LONG.SAV"}));
  ASSERT_EQ(XamContentCreateEnumerator(0, 1, 1, 0, 2, kContentWords + 4, kContentWords), 0u);
  EXPECT_EQ(guest::Load32(kContentWords + 4), 2 * sizeof(XContentData));
  const u32 handle = guest::Load32(kContentWords);
  ASSERT_EQ(XamEnumerate(handle, 0, kContentBuffer, 70 * sizeof(XContentData), kContentWords + 8, 0), 0u);
  ASSERT_EQ(guest::Load32(kContentWords + 8), 2u) << "at most the enumerator's item count a call";
  const XContentData* records = guest::View<XContentData>(kContentBuffer);
  EXPECT_EQ(u32{records[0].deviceId}, 1u);
  EXPECT_EQ(u32{records[0].displayName[2]}, u'(');
  EXPECT_EQ(u32{records[0].displayName[9]}, 0u);
  EXPECT_EQ(u32{records[1].displayName[0]}, 0u) << "a display name that is not UTF-8 lists empty";
  ASSERT_EQ(XamEnumerate(handle, 0, kContentBuffer, sizeof(XContentData), kContentWords + 8, 0), 0u);
  EXPECT_EQ(u32{records[0].displayName[126]}, u'x');
  EXPECT_EQ(u32{records[0].displayName[127]}, 0u) << "a long display name is cut to its record";
  EXPECT_EQ(XamEnumerate(handle, 0, kContentBuffer, sizeof(XContentData), kContentWords + 8, 0), kErrorNoMoreFiles);
  EXPECT_EQ(XamEnumerate(handle, 0, kContentBuffer, 10, kContentWords + 8, 0), kErrorNoMoreFiles);
  CloseHandle(handle);
  EXPECT_EQ(XamEnumerate(handle, 0, kContentBuffer, sizeof(XContentData), kContentWords + 8, 0), kErrorInvalidHandle);
}

// A child process runs `save` and is killed at the `nth` step of kind `step` (or after `save` when
// that never comes); the parent then looks at what is left.
void RunAndKillAt(zix::filesystem::DurableStep step, int nth, const std::function<void()>& save) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    zix::filesystem::SetDurableStepHook([step, nth, seen = std::make_shared<int>(0)](zix::filesystem::DurableStep s,
                                                                                     const fs::path&) {
      if (s == step && ++*seen == nth) raise(SIGKILL);
      return 0;
    });
    save();
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(ContentTest, AKilledSaveLeavesTheOldContentWholeAndNothingBeside) {
  SetRecord("MAIN.SAV");
  ASSERT_EQ(Save("old save"), 0u);
  using zix::filesystem::DurableStep;
  struct Case {
    const char* when;
    bool close;
    int nth_rename;
    std::vector<std::string> left;  // beside the contents right after the kill
  };
  const std::vector<Case> cases = {
      {"while the new data is written", false, 0, {".MAIN.SAV.staging", "MAIN.SAV"}},
      {"after the flush, before the swap", true, 1, {".MAIN.SAV.staging", "MAIN.SAV"}},
      {"between moving the old one aside and the new one in", true, 2, {".MAIN.SAV.previous", ".MAIN.SAV.staging"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    RunAndKillAt(DurableStep::kRename, c.nth_rename, [&] {
      if (XamContentCreateEx(0, kContentRoot, kContentRecord, 2066, 0, 0, 0) != 0) return;
      WriteData(std::string(8192, 'n'));
      if (c.close) XamContentClose(kContentRoot, 0);
    });
    EXPECT_EQ(Entries(Contents()), c.left);
    EXPECT_EQ(Listed(), std::vector<std::string>{"MAIN.SAV"}) << "the listing puts right what the kill left";
    EXPECT_EQ(Entries(Contents()), std::vector<std::string>{"MAIN.SAV"});
    EXPECT_EQ(Load(), "old save");
  }
}

TEST_F(ContentTest, MutatedContentFoldersListOnlyWholeRecords) {
  const std::vector<uint8_t> seed = testdata::ContentListingInput(
      {{"00SLOT.SAV", "01(A.Slot one"}, {"MAIN.SAV", "Saved game"}, {"03.BIN", std::string(600, 'd')}});
  ASSERT_EQ(testdata::RunContentListing(seed.data(), seed.size()), "");
  const spdlog::level::level_enum level = zix::KernelLog().level();
  zix::KernelLog().set_level(spdlog::level::off);
  std::mt19937 random(83);
  for (int i = 0; i < 150; ++i) {
    const std::vector<uint8_t> input = testing_support::MutateBytes(seed, random);
    const std::string failure = testdata::RunContentListing(input.data(), input.size());
    EXPECT_EQ(failure, "") << "mutation " << i;
    if (!failure.empty()) break;
  }
  zix::KernelLog().set_level(level);
}

TEST_F(ContentTest, SizesAndNames) {
  EXPECT_EQ(XContentCalculateSize(0, 0), 4096u);
  EXPECT_EQ(XContentCalculateSize(1, 0), 2 * 4096u);
  EXPECT_EQ(XContentCalculateSize(4096, 2), 4 * 4096u);
  EXPECT_TRUE(IsContentFileName("00SLOT.SAV"));
  EXPECT_TRUE(IsContentFileName(std::string(42, 'a')));
  EXPECT_FALSE(IsContentFileName(std::string(43, 'a')));
  EXPECT_FALSE(IsContentFileName(" lead"));
  EXPECT_FALSE(IsContentFileName("tab\there"));
  EXPECT_FALSE(IsContentFileName("wild*"));
}

}  // namespace
}  // namespace console::sysapi
