// The storage devices behind the content services, as the stand-in has them. Device 1, "Hard
// Drive", is the folder "content" in the user data folder, with the size and free space of the
// host file system it is on. Tests add devices of their own over other folders, each with a
// capacity (its free space is what its files leave of it), and can make a device removed or
// corrupt.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/base/types.h"

namespace console::sysapi {

inline constexpr u32 kHardDriveDeviceId = 1;
// Device ids the content services accept; 0 stands for every device where a call allows it.
inline constexpr u32 kMaxStorageDeviceId = 63;
// The device data's device types.
inline constexpr u32 kDeviceTypeHardDrive = 1;
inline constexpr u32 kDeviceTypeMemoryUnit = 2;

struct StorageDevice {
  u32 id = 0;
  std::string name;
  u32 type = kDeviceTypeMemoryUnit;
  std::filesystem::path root;   // empty for device 1: "content" in the user data folder
  std::optional<u64> capacity;  // none: the host file system's size and free space
  bool removed = false;         // the content services answer as for a device pulled out
  bool corrupt = false;         // every content on it reads as corrupt
};

struct DeviceSpace {
  u64 total = 0;
  u64 free = 0;
};

// The device of `id`, removed or not; nothing when there is no such device.
std::optional<StorageDevice> FindStorageDevice(u32 id);
// The folder of a device (device 1's from the user data folder; empty while that is not known).
std::filesystem::path StorageDeviceRoot(const StorageDevice& device);
// The devices that are attached (not removed), by id.
std::vector<StorageDevice> AttachedStorageDevices();
// The device's size and free space; nothing when they cannot be read.
std::optional<DeviceSpace> StorageDeviceSpace(const StorageDevice& device);

// Tests: add (or replace) a device, change its state, and go back to device 1 alone.
void AddStorageDevice(StorageDevice device);
void SetStorageDeviceRemoved(u32 id, bool removed);
void SetStorageDeviceCorrupt(u32 id, bool corrupt);
void ResetStorageDevices();

}  // namespace console::sysapi
