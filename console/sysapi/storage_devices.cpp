#include "console/sysapi/storage_devices.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <mutex>
#include <system_error>

#include "runtime/kernel/virtual_file_system.h"

namespace console::sysapi {

namespace fs = std::filesystem;

namespace {

std::mutex devicesMutex;

StorageDevice HardDrive() { return {kHardDriveDeviceId, "Hard Drive", kDeviceTypeHardDrive, {}, std::nullopt, false, false}; }

std::vector<StorageDevice>& Devices() {  // under devicesMutex, by id
  static auto* devices = new std::vector<StorageDevice>{HardDrive()};
  return *devices;
}

// The bytes the files below `root` take, counted in whole 4 KiB blocks as a device stores them.
u64 BytesUsedBelow(const fs::path& root) {
  constexpr u64 kBlock = 4096;
  u64 used = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code size_ec;
    if (it->is_regular_file(size_ec)) {
      const u64 size = it->file_size(size_ec);
      if (!size_ec) used += (size + kBlock - 1) / kBlock * kBlock;
    }
  }
  return used;
}

}  // namespace

std::optional<StorageDevice> FindStorageDevice(u32 id) {
  std::lock_guard lock(devicesMutex);
  for (const StorageDevice& device : Devices()) {
    if (device.id == id) return device;
  }
  return std::nullopt;
}

fs::path StorageDeviceRoot(const StorageDevice& device) {
  if (!device.root.empty()) return device.root;
  const fs::path user_data = zix::kernel::UserDataRoot();
  return user_data.empty() ? fs::path() : user_data / "content";
}

std::vector<StorageDevice> AttachedStorageDevices() {
  std::lock_guard lock(devicesMutex);
  std::vector<StorageDevice> attached;
  for (const StorageDevice& device : Devices()) {
    if (!device.removed) attached.push_back(device);
  }
  return attached;
}

std::optional<DeviceSpace> StorageDeviceSpace(const StorageDevice& device) {
  const fs::path root = StorageDeviceRoot(device);
  if (root.empty() || device.removed) return std::nullopt;
  std::error_code ec;
  fs::create_directories(root, ec);
  if (device.capacity) {
    const u64 used = BytesUsedBelow(root);
    return DeviceSpace{*device.capacity, used < *device.capacity ? *device.capacity - used : 0};
  }
  struct statvfs info {};
  if (statvfs(root.c_str(), &info) != 0) return std::nullopt;
  return DeviceSpace{static_cast<u64>(info.f_blocks) * info.f_frsize, static_cast<u64>(info.f_bavail) * info.f_frsize};
}

void AddStorageDevice(StorageDevice device) {
  std::lock_guard lock(devicesMutex);
  std::vector<StorageDevice>& devices = Devices();
  std::erase_if(devices, [&](const StorageDevice& d) { return d.id == device.id; });
  devices.push_back(std::move(device));
  std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
}

void SetStorageDeviceRemoved(u32 id, bool removed) {
  std::lock_guard lock(devicesMutex);
  for (StorageDevice& device : Devices()) {
    if (device.id == id) device.removed = removed;
  }
}

void SetStorageDeviceCorrupt(u32 id, bool corrupt) {
  std::lock_guard lock(devicesMutex);
  for (StorageDevice& device : Devices()) {
    if (device.id == id) device.corrupt = corrupt;
  }
}

void ResetStorageDevices() {
  std::lock_guard lock(devicesMutex);
  Devices() = {HardDrive()};
}

}  // namespace console::sysapi
