#include "console/sysapi/content.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "console/crt/utf.h"
#include "console/sysapi/async_call.h"
#include "console/sysapi/storage_devices.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/filesystem/durable_replace.h"
#include "runtime/kernel/console_range.h"
#include "runtime/kernel/handle_table.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/kernel/space_budget.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace console::sysapi {

namespace fs = std::filesystem;

namespace {

constexpr char kDisplayNameFile[] = "display-name";
constexpr char kContentFilesFolder[] = "files";
// The folder of saved games below a title's folder.
constexpr char kSavedGamesFolder[] = "00000001";
constexpr u32 kMaxUsers = 4;
// A display name file longer than this is not read further: its record holds 127 characters, and
// UTF-8 needs at most four bytes for each.
constexpr std::size_t kMaxDisplayNameBytes = 4 * (kContentDisplayNameSize - 1);

std::atomic<u32> contentTitleId{0};

// A content open under a root name.
struct OpenContent {
  std::string device;  // the root name with its colon, lower case
  fs::path live;       // the content's folder
  bool made = false;   // written into the staging folder, swapped in at the close
  std::shared_ptr<zix::kernel::SpaceBudget> budget;
};

std::mutex contentMutex;
std::vector<OpenContent>& OpenContents() {  // under contentMutex
  static auto* contents = new std::vector<OpenContent>;
  return *contents;
}
// The read-only devices that XamContentResolve mounted, by content folder.
std::vector<std::pair<fs::path, std::string>>& ResolvedDevices() {  // under contentMutex
  static auto* devices = new std::vector<std::pair<fs::path, std::string>>;
  return *devices;
}

struct EnumeratedContent {
  u32 deviceId = 0;
  ListedContent content;
};

class ContentEnumerator final : public zix::kernel::KernelObject {
 public:
  ContentEnumerator(std::vector<EnumeratedContent> contents, u32 maxItems)
      : KernelObject(Type::kEnumerator, "content enumerator"), contents_(std::move(contents)), maxItems_(maxItems) {}

  // The next records, at most `room` of them.
  std::vector<EnumeratedContent> Take(u32 room) {
    std::lock_guard lock(mutex_);
    const std::size_t count = std::min<std::size_t>({room, maxItems_, contents_.size() - next_});
    std::vector<EnumeratedContent> taken(contents_.begin() + static_cast<std::ptrdiff_t>(next_),
                                         contents_.begin() + static_cast<std::ptrdiff_t>(next_ + count));
    next_ += count;
    return taken;
  }

 private:
  std::mutex mutex_;
  const std::vector<EnumeratedContent> contents_;
  const u32 maxItems_;
  std::size_t next_ = 0;
};

// The asynchronous-call record, when the call was given one, is completed before the call returns.
u32 Finish(u32 overlapped, u32 result, u32 length = 0) {
  if (overlapped != 0 && StartOverlapped(overlapped)) CompleteOverlapped(overlapped, result, length);
  return result;
}

bool IsWritable(u32 address, u32 size) { return address != 0 && zix::kernel::IsAccessibleRange(address, size); }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The root name at `address`: 1 to 12 letters and digits, zero-ended.
std::optional<std::string> ReadRootName(u32 address) {
  std::string name;
  for (u32 i = 0; i <= kMaxContentRootNameLength; ++i) {
    if (!zix::kernel::IsAccessibleRange(address + i, 1)) return std::nullopt;
    const char c = static_cast<char>(guest::Load8(address + i));
    if (c == 0) return name.empty() ? std::nullopt : std::optional<std::string>(name);
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    name.push_back(c);
  }
  return std::nullopt;
}

// The file name of a record, bounded by its field.
std::string RecordFileName(const XContentData& record) {
  return std::string(record.fileName, strnlen(record.fileName, kContentFileNameSize));
}

void StoreRecord(XContentData* record, u32 deviceId, const ListedContent& content) {
  std::memset(static_cast<void*>(record), 0, sizeof(XContentData));
  record->deviceId = deviceId;
  record->contentType = kContentTypeSavedGame;
  const std::size_t units = std::min<std::size_t>(content.displayName.size(), kContentDisplayNameSize - 1);
  for (std::size_t i = 0; i < units; ++i) record->displayName[i] = static_cast<u16>(content.displayName[i]);
  std::memcpy(record->fileName, content.fileName.data(), std::min<std::size_t>(content.fileName.size(), kContentFileNameSize));
}

// The attached device of `deviceId`; the error for one that is not there.
std::optional<StorageDevice> AttachedDevice(u32 deviceId, u32* error) {
  const std::optional<StorageDevice> device = FindStorageDevice(deviceId);
  if (!device || StorageDeviceRoot(*device).empty()) {
    *error = kErrorDeviceNotConnected;
    return std::nullopt;
  }
  if (device->removed) {
    *error = kErrorDeviceRemoved;
    return std::nullopt;
  }
  return device;
}

bool ExistsAsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

// Puts right what a crash left beside the contents in `folder`.
void RecoverContents(const fs::path& folder) {
  std::error_code ec;
  std::vector<std::string> lives;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (std::optional<std::string> live = zix::filesystem::LiveNameOfLeftover(it->path().filename().string())) {
      lives.push_back(*live);
    }
  }
  for (const std::string& live : lives) {
    std::string error;
    switch (zix::filesystem::RecoverFolderSwap(folder / live, &error)) {
      case zix::filesystem::SwapRecovery::kNothingLeft: break;
      case zix::filesystem::SwapRecovery::kCleanedUp:
        zix::KernelLog().info("Content {}: what an unfinished save left beside it was removed", (folder / live).string());
        break;
      case zix::filesystem::SwapRecovery::kRestored:
        zix::KernelLog().warn("Content {}: put back from its copy after an unfinished save", (folder / live).string());
        break;
      case zix::filesystem::SwapRecovery::kFailed:
        zix::KernelLog().error("Content {}: cannot put right after an unfinished save: {}", (folder / live).string(), error);
        break;
    }
  }
}

// The contents of `userIndex` on `device`, by name, at most kMaxEnumeratedContents.
std::vector<EnumeratedContent> ListDevice(const StorageDevice& device, u32 userIndex) {
  const fs::path folder = ContentsFolder(StorageDeviceRoot(device), userIndex);
  RecoverContents(folder);
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec) && !it->is_symlink(type_ec)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<EnumeratedContent> listed;
  for (const std::string& name : names) {
    if (listed.size() == kMaxEnumeratedContents) {
      zix::KernelLog().warn("Contents in {}: only the first {} are listed", folder.string(), kMaxEnumeratedContents);
      break;
    }
    std::string display(kMaxDisplayNameBytes + 1, '\0');
    std::ifstream in(folder / name / kDisplayNameFile, std::ios::binary);
    in.read(display.data(), static_cast<std::streamsize>(display.size()));
    display.resize(static_cast<std::size_t>(in.gcount()));
    if (std::optional<ListedContent> content = ReadListedContent(name, display)) {
      listed.push_back({device.id, std::move(*content)});
    }
  }
  return listed;
}

// The content's folder; nothing (with the error) when the record or its device is not usable.
std::optional<fs::path> ContentFolderOf(u32 userIndex, u32 contentData, u32* error, StorageDevice* deviceOut) {
  *error = kErrorInvalidParameter;
  if (userIndex >= kMaxUsers || !zix::kernel::IsAccessibleRange(contentData, sizeof(XContentData))) return std::nullopt;
  const XContentData* record = guest::View<XContentData>(contentData);
  const std::string name = RecordFileName(*record);
  if (!IsContentFileName(name)) {
    zix::KernelLog().warn("Content name \"{}\" refused: not a content name", name);
    return std::nullopt;
  }
  const std::optional<StorageDevice> device = AttachedDevice(record->deviceId, error);
  if (!device) return std::nullopt;
  if (deviceOut != nullptr) *deviceOut = *device;
  const fs::path folder = ContentsFolder(StorageDeviceRoot(*device), userIndex);
  RecoverContents(folder);
  return folder / name;
}

bool WriteDisplayName(const fs::path& content, const XContentData& record) {
  std::u16string wide;
  for (u32 i = 0; i < kContentDisplayNameSize - 1 && record.displayName[i] != 0; ++i) {
    wide.push_back(static_cast<char16_t>(static_cast<u16>(record.displayName[i])));
  }
  const std::string text = console::crt::Utf16ToUtf8(wide, false).value_or(std::string());
  std::ofstream out(content / kDisplayNameFile, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

u32 MakeContent(const OpenContent& opened, const XContentData& record) {
  const fs::path staging = zix::filesystem::StagingFolderFor(opened.live);
  std::error_code ec;
  fs::remove_all(staging, ec);
  fs::create_directories(staging / kContentFilesFolder, ec);
  if (ec || !WriteDisplayName(staging, record)) {
    zix::KernelLog().error("Content {}: cannot make its staging folder: {}", opened.live.string(), ec.message());
    fs::remove_all(staging, ec);
    return kErrorGenFailure;
  }
  zix::kernel::FileSystem().Mount(opened.device, staging / kContentFilesFolder, true, opened.budget);
  return kErrorSuccess;
}

}  // namespace

void SetContentTitleId(u32 titleId) { contentTitleId.store(titleId, std::memory_order_relaxed); }

fs::path ContentsFolder(const fs::path& deviceRoot, u32 userIndex) {
  return deviceRoot / fmt::format("user{}", userIndex) /
         fmt::format("{:08X}", contentTitleId.load(std::memory_order_relaxed)) / kSavedGamesFolder;
}

bool IsContentFileName(std::string_view name) {
  if (name.empty() || name.size() > kContentFileNameSize || name.front() == '.' || name.front() == ' ') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c > ' ' - 1 && c < 0x7F && std::strchr("/\\:*?\"<>|", c) == nullptr;
  });
}

std::optional<ListedContent> ReadListedContent(std::string_view folderName, std::string_view displayNameBytes) {
  const std::string shown(folderName.substr(0, std::min<std::size_t>(folderName.size(), 64)));
  if (!IsContentFileName(folderName)) {
    zix::KernelLog().warn("Content folder \"{}\" skipped: not a content name of at most {} characters", shown,
                          kContentFileNameSize);
    return std::nullopt;
  }
  ListedContent content;
  content.fileName = std::string(folderName);
  if (displayNameBytes.size() > kMaxDisplayNameBytes) displayNameBytes = displayNameBytes.substr(0, kMaxDisplayNameBytes);
  std::optional<std::u16string> wide = console::crt::Utf8ToUtf16(displayNameBytes, true);
  if (!wide) {
    zix::KernelLog().warn("Content \"{}\": its display name is not UTF-8; listed without one", shown);
    return content;
  }
  if (wide->size() > kContentDisplayNameSize - 1) {
    zix::KernelLog().warn("Content \"{}\": its display name is cut to {} characters", shown, kContentDisplayNameSize - 1);
    wide->resize(kContentDisplayNameSize - 1);
  }
  content.displayName = std::move(*wide);
  return content;
}

u32 XamContentCreateEnumerator(u32 userIndex, u32 deviceId, u32 contentType, u32 /*flags*/, u32 maxItems,
                               u32 bufferSizeOut, u32 handleOut) {
  if (userIndex >= kMaxUsers || contentType != kContentTypeSavedGame || maxItems == 0 ||
      maxItems > kMaxEnumeratedContents || deviceId > kMaxStorageDeviceId || !IsWritable(handleOut, 4) ||
      (bufferSizeOut != 0 && !IsWritable(bufferSizeOut, 4))) {
    return kResultInvalidArgument;
  }
  std::vector<StorageDevice> devices;
  if (deviceId == 0) {
    devices = AttachedStorageDevices();
  } else {
    u32 error = 0;
    const std::optional<StorageDevice> device = AttachedDevice(deviceId, &error);
    if (!device) return kErrorDeviceNotConnected;
    devices.push_back(*device);
  }
  std::vector<EnumeratedContent> contents;
  for (const StorageDevice& device : devices) {
    if (StorageDeviceRoot(device).empty()) continue;
    for (EnumeratedContent& content : ListDevice(device, userIndex)) {
      if (contents.size() < kMaxEnumeratedContents) contents.push_back(std::move(content));
    }
  }
  const u32 handle = zix::kernel::Handles().Insert(std::make_shared<ContentEnumerator>(std::move(contents), maxItems));
  if (handle == 0) return kErrorGenFailure;
  if (bufferSizeOut != 0) guest::Store32(bufferSizeOut, maxItems * static_cast<u32>(sizeof(XContentData)));
  guest::Store32(handleOut, handle);
  return kErrorSuccess;
}

u32 XamEnumerate(u32 handle, u32 /*flags*/, u32 buffer, u32 bufferSize, u32 countOut, u32 overlapped) {
  const auto enumerator = zix::kernel::Handles().LookupAs<ContentEnumerator>(handle);
  if (enumerator == nullptr) return Finish(overlapped, kErrorInvalidHandle);
  if ((countOut != 0 && !IsWritable(countOut, 4)) || !zix::kernel::IsAccessibleRange(buffer, bufferSize)) {
    return Finish(overlapped, kErrorInvalidParameter);
  }
  const std::vector<EnumeratedContent> taken = enumerator->Take(bufferSize / sizeof(XContentData));
  if (countOut != 0) guest::Store32(countOut, static_cast<u32>(taken.size()));
  if (taken.empty()) return Finish(overlapped, kErrorNoMoreFiles);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    StoreRecord(guest::View<XContentData>(buffer + static_cast<u32>(i * sizeof(XContentData))), taken[i].deviceId,
                taken[i].content);
  }
  return Finish(overlapped, kErrorSuccess, static_cast<u32>(taken.size()));
}

u32 XamContentCreateEx(u32 userIndex, u32 rootName, u32 contentData, u32 contentFlags, u32 dispositionOut,
                       u64 /*contentSize*/, u32 overlapped) {
  const std::optional<std::string> root = ReadRootName(rootName);
  if (!root || (dispositionOut != 0 && !IsWritable(dispositionOut, 4))) return Finish(overlapped, kErrorInvalidParameter);
  const u32 disposition = contentFlags & kContentDispositionMask;
  if (disposition != kContentCreateNew && disposition != kContentCreateAlways && disposition != kContentOpenExisting) {
    return Finish(overlapped, kErrorInvalidParameter);
  }
  u32 error = 0;
  StorageDevice device;
  const std::optional<fs::path> live = ContentFolderOf(userIndex, contentData, &error, &device);
  if (!live) return Finish(overlapped, error);

  std::lock_guard lock(contentMutex);
  OpenContent opened{Lower(*root + ":"), *live, disposition != kContentOpenExisting, nullptr};
  if (std::any_of(OpenContents().begin(), OpenContents().end(), [&](const OpenContent& c) { return c.device == opened.device; })) {
    zix::KernelLog().warn("Content root {} is already open", *root);
    return Finish(overlapped, kErrorAccessDenied);
  }
  const bool exists = ExistsAsFolder(*live);
  if (exists && !ExistsAsFolder(*live / kContentFilesFolder)) {
    zix::KernelLog().warn("Content folder {} is not a content; left alone", live->string());
    return Finish(overlapped, kErrorAccessDenied);
  }
  if (disposition == kContentOpenExisting && !exists) return Finish(overlapped, kErrorPathNotFound);
  if (disposition == kContentCreateNew && exists) return Finish(overlapped, kErrorAlreadyExists);

  if (opened.made) {
    std::error_code ec;
    fs::create_directories(live->parent_path(), ec);
    const std::optional<DeviceSpace> space = StorageDeviceSpace(device);
    opened.budget = std::make_shared<zix::kernel::SpaceBudget>(space ? space->free : 0);
    if (const u32 made = MakeContent(opened, *guest::View<XContentData>(contentData)); made != 0) {
      return Finish(overlapped, made);
    }
  } else {
    zix::kernel::FileSystem().Mount(opened.device, *live / kContentFilesFolder, false);
  }
  OpenContents().push_back(opened);
  if (dispositionOut != 0) {
    guest::Store32(dispositionOut, exists && disposition == kContentOpenExisting ? kContentDispositionOpened
                                                                                   : kContentDispositionCreated);
  }
  // The content is open all the same: writing it anew mends it.
  if (device.corrupt) return Finish(overlapped, kErrorFileCorrupt);
  return Finish(overlapped, kErrorSuccess);
}

u32 XamContentClose(u32 rootName, u32 overlapped) {
  const std::optional<std::string> root = ReadRootName(rootName);
  if (!root) return Finish(overlapped, kErrorInvalidParameter);
  OpenContent closing;
  {
    std::lock_guard lock(contentMutex);
    auto& contents = OpenContents();
    const auto it = std::find_if(contents.begin(), contents.end(), [&](const OpenContent& c) { return c.device == Lower(*root + ":"); });
    if (it == contents.end()) return Finish(overlapped, kErrorNotFound);
    closing = *it;
    contents.erase(it);
  }
  zix::kernel::FileSystem().Unmount(closing.device);
  if (!closing.made) return Finish(overlapped, kErrorSuccess);
  std::string error;
  if (closing.budget && closing.budget->write_failed()) {
    // What was written is not whole: the old content stays.
    zix::KernelLog().error("Content {}: a write failed; the old content is kept", closing.live.string());
    std::error_code ec;
    fs::remove_all(zix::filesystem::StagingFolderFor(closing.live), ec);
    return Finish(overlapped, kErrorDiskFull);
  }
  if (!zix::filesystem::SwapInStagingFolder(closing.live, &error)) {
    zix::KernelLog().error("Content {}: cannot put the new version in place; the old one is kept: {}",
                           closing.live.string(), error);
    return Finish(overlapped, errno == ENOSPC || errno == EDQUOT ? kErrorDiskFull : kErrorWriteFault);
  }
  return Finish(overlapped, kErrorSuccess);
}

u32 XamContentDelete(u32 userIndex, u32 contentData, u32 overlapped) {
  u32 error = 0;
  const std::optional<fs::path> live = ContentFolderOf(userIndex, contentData, &error, nullptr);
  if (!live) return Finish(overlapped, error);
  if (!ExistsAsFolder(*live)) return Finish(overlapped, kErrorFileNotFound);
  std::string reason;
  if (!zix::filesystem::RemoveFolderDurably(*live, &reason)) {
    zix::KernelLog().error("Content {}: cannot delete it: {}", live->string(), reason);
    return Finish(overlapped, kErrorAccessDenied);
  }
  return Finish(overlapped, kErrorSuccess);
}

u32 XamContentResolve(u32 userIndex, u32 contentData, u32 pathOut, u32 pathSize) {
  u32 error = 0;
  const std::optional<fs::path> live = ContentFolderOf(userIndex, contentData, &error, nullptr);
  if (!live) return error;
  if (!ExistsAsFolder(*live / kContentFilesFolder)) return kErrorPathNotFound;
  std::string device;
  {
    std::lock_guard lock(contentMutex);
    auto& devices = ResolvedDevices();
    const auto it = std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d.first == *live; });
    device = it != devices.end() ? it->second : fmt::format("content{}:", devices.size());
    if (it == devices.end()) devices.emplace_back(*live, device);
    zix::kernel::FileSystem().Mount(device, *live / kContentFilesFolder, false);
  }
  const std::string path = fmt::format("{}\\{}", device, kContentDataFileName);
  if (!IsWritable(pathOut, pathSize) || path.size() + 1 > pathSize) return kErrorInvalidParameter;
  std::memcpy(guest::HostAddress(pathOut), path.c_str(), path.size() + 1);
  return kErrorSuccess;
}

u32 XamContentGetDeviceData(u32 deviceId, u32 deviceDataOut) {
  if (!IsWritable(deviceDataOut, sizeof(XDeviceData))) return kErrorInvalidParameter;
  u32 error = 0;
  const std::optional<StorageDevice> device = AttachedDevice(deviceId, &error);
  if (!device) return kErrorDeviceNotConnected;
  const std::optional<DeviceSpace> space = StorageDeviceSpace(*device);
  if (!space) return kErrorDeviceNotConnected;
  XDeviceData* data = guest::View<XDeviceData>(deviceDataOut);
  std::memset(static_cast<void*>(data), 0, sizeof(XDeviceData));
  data->deviceId = device->id;
  data->deviceType = device->type;
  data->totalBytes = space->total;
  data->freeBytes = space->free;
  for (std::size_t i = 0; i < device->name.size() && i < kDeviceNameSize - 1; ++i) {
    data->name[i] = static_cast<u16>(static_cast<unsigned char>(device->name[i]));
  }
  return kErrorSuccess;
}

u32 XamContentGetDeviceState(u32 deviceId, u32 overlapped) {
  u32 error = 0;
  const std::optional<StorageDevice> device = AttachedDevice(deviceId, &error);
  return Finish(overlapped, device && StorageDeviceSpace(*device) ? kErrorSuccess : kErrorDeviceNotConnected);
}

u64 XContentCalculateSize(u64 dataBytes, u32 directoryCount) {
  constexpr u64 kBlock = 4096;
  return (dataBytes + kBlock - 1) / kBlock * kBlock + (u64{directoryCount} + 1) * kBlock;
}

void ForgetOpenContents() {
  std::lock_guard lock(contentMutex);
  for (const OpenContent& content : OpenContents()) zix::kernel::FileSystem().Unmount(content.device);
  OpenContents().clear();
  for (const auto& [live, device] : ResolvedDevices()) zix::kernel::FileSystem().Unmount(device);
  ResolvedDevices().clear();
}

GUEST_FUNCTION_AUTO(XamContentCreateEnumerator);
GUEST_FUNCTION_AUTO(XamEnumerate);
GUEST_FUNCTION_AUTO(XamContentCreateEx);
GUEST_FUNCTION_AUTO(XamContentClose);
GUEST_FUNCTION_AUTO(XamContentDelete);
GUEST_FUNCTION_AUTO(XamContentResolve);
GUEST_FUNCTION_AUTO(XamContentGetDeviceData);
GUEST_FUNCTION_AUTO(XamContentGetDeviceState);
GUEST_FUNCTION_AUTO(XContentCalculateSize);

}  // namespace console::sysapi
