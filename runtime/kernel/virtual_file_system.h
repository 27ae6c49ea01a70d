// Console file names and the host folders behind them. A name is "device:\dir\file"; the device
// names a mounted host folder and the rest is looked up in it component by component, matching
// each component case-insensitively (ASCII), so a folder whose names are lower case is found by
// the upper-case names the game uses. ".." components are refused, and so is a link that leads
// out of the device's folder; "." and empty components are skipped; '\' and '/' both separate.
//
// Devices, set by the runtime at construction (SetContentRoots):
//   "game:\", "d:\"  the game data folder, read-only;
//   "cache:\"        the cache folder (by default "cache" inside the user data folder), writable.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/types.h"

namespace zix::kernel {

// Statuses of name resolution and opening.
inline constexpr u32 kStatusAccessDenied = 0xC000'0022;
inline constexpr u32 kStatusObjectNameInvalid = 0xC000'0033;
inline constexpr u32 kStatusObjectNameNotFound = 0xC000'0034;
inline constexpr u32 kStatusObjectPathNotFound = 0xC000'003A;

class VirtualFileSystem {
 public:
  // Makes `device` (e.g. "game:", matched case-insensitively) name `root`; mounting a device again
  // replaces it.
  void Mount(std::string_view device, std::filesystem::path root, bool writable);
  void UnmountAll();

  struct Resolution {
    u32 status = kStatusObjectNameNotFound;  // 0 on success
    std::filesystem::path host_path;         // the host file, free of links, inside the device's root
    bool exists = false;                     // false: the last component is new (only when may_create)
    bool writable = false;                   // the device is writable
  };

  // Finds the host file that `name` names. With `may_create`, a missing last component is given
  // its name as written (inside an existing folder), for a file about to be created.
  Resolution Resolve(std::string_view name, bool may_create) const;

 private:
  struct Device {
    std::string name;  // lower case, with the colon
    std::filesystem::path root;
    bool writable = false;
  };

  mutable std::mutex mutex_;
  std::vector<Device> devices_;
};

// The process's file names, as CreateFile sees them.
VirtualFileSystem& FileSystem();

// Mounts the devices listed above; an empty cache folder means "cache" inside the user data folder.
void SetContentRoots(const std::filesystem::path& game_data_root, const std::filesystem::path& user_data_root,
                     const std::filesystem::path& cache_root = {});

// The user data folder the last SetContentRoots named (empty before): where the system keeps what
// it holds for the title across runs, such as the launch data.
std::filesystem::path UserDataRoot();

}  // namespace zix::kernel
