// Console file names and the host folders behind them. A name is "device:\dir\file"; the device
// names a mounted host folder and the rest is looked up in it component by component, matching
// each component case-insensitively (ASCII), so a folder whose names are lower case is found by
// the upper-case names the game uses. ".." components are refused, and so is a link that leads
// out of the device's folder; "." and empty components are skipped; '\' and '/' both separate.
//
// Folder listings are kept between look-ups, each with its folder's identity and change times
// (nanoseconds), and used again only while a fresh stat of the folder still shows the same ones; a
// folder changed too recently for its change times to be trusted is listed anew each time.
//
// Devices, set by the runtime at construction (SetContentRoots):
//   "game:\", "d:\"  the game data folder, read-only;
//   "cache:\"        the cache folder (by default "cache" inside the user data folder), writable.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/base/types.h"
#include "runtime/kernel/space_budget.h"

namespace zix::kernel {

// Statuses of name resolution and opening.
inline constexpr u32 kStatusAccessDenied = 0xC000'0022;
inline constexpr u32 kStatusObjectNameInvalid = 0xC000'0033;
inline constexpr u32 kStatusObjectNameNotFound = 0xC000'0034;
inline constexpr u32 kStatusObjectPathNotFound = 0xC000'003A;

class VirtualFileSystem {
 public:
  // Makes `device` (e.g. "game:", matched case-insensitively) name `root`; mounting a device again
  // replaces it. Files of a writable device with a space budget grow only as far as it allows.
  void Mount(std::string_view device, std::filesystem::path root, bool writable,
             std::shared_ptr<SpaceBudget> budget = nullptr);
  // False when `device` was not mounted.
  bool Unmount(std::string_view device);
  void UnmountAll();

  struct Resolution {
    u32 status = kStatusObjectNameNotFound;  // 0 on success
    std::filesystem::path host_path;         // the host file, free of links, inside the device's root
    bool exists = false;                     // false: the last component is new (only when may_create)
    bool writable = false;                   // the device is writable
    bool plain_file = false;                 // the entry was a plain file (not a link) when listed
    std::shared_ptr<SpaceBudget> budget;     // the device's space budget, or null
    // With plain_file: the kept listing it was found in (0 when that listing is not kept). While
    // later look-ups give the same serial, the name still names the same file.
    u64 listing_serial = 0;
  };

  // Finds the host file that `name` names. With `may_create`, a missing last component is given
  // its name as written (inside an existing folder), for a file about to be created.
  Resolution Resolve(std::string_view name, bool may_create) const;

  // A listing is kept only when its folder last changed at least this long before the listing was
  // read (3 seconds unless set).
  void SetSettleTime(std::chrono::nanoseconds time);
  std::chrono::nanoseconds settle_time() const;
  // How many folder listings were read from the host so far.
  u64 listings_read() const;

 private:
  struct Device {
    std::string name;  // lower case, with the colon
    std::filesystem::path root;
    bool writable = false;
    std::shared_ptr<SpaceBudget> budget;
  };

  struct FolderListing;
  struct RootIdentity {
    u64 device = 0;
    u64 inode = 0;
    std::filesystem::path canonical;
  };

  // Reads the folder `folder` (a path free of links) after noting the time in `listed_at`; null
  // when it cannot be read.
  std::shared_ptr<FolderListing> ReadListing(const std::filesystem::path& folder, timespec* listed_at) const;
  // The canonical folder of `device`, whose (followed) stat is `info`.
  std::filesystem::path CanonicalRoot(const Device& device, const struct stat& info) const;
  // The listing of canonical folder `folder`, whose stat is `info`: the kept one while it is
  // still current, else read now (and kept when it may be); null when it cannot be read.
  std::shared_ptr<const FolderListing> ListingOf(const std::filesystem::path& folder, const struct stat& info) const;

  mutable std::mutex mutex_;
  std::vector<Device> devices_;

  std::atomic<s64> settle_nanoseconds_{3'000'000'000};
  mutable std::atomic<u64> listings_read_{0};
  mutable std::mutex cache_mutex_;  // guards the members below
  mutable u64 last_listing_serial_ = 0;
  mutable std::unordered_map<std::string, RootIdentity> roots_;  // by device name
  mutable std::unordered_map<std::string, std::shared_ptr<const FolderListing>> listings_;  // by folder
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
