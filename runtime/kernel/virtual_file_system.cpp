#include "runtime/kernel/virtual_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::kernel {

namespace fs = std::filesystem;

// The parts of a kept folder listing. Not file-local: the listing they make up is the class's own,
// and a type with linkage holds no file-local types.
namespace folder_listing {

// A folder's identity and change times: while a stat shows the same ones, no entry of the folder
// was added, removed or renamed (each of those sets both change times).
struct FolderStamp {
  u64 device = 0;
  u64 inode = 0;
  s64 modified_seconds = 0;
  s64 modified_nanoseconds = 0;
  s64 changed_seconds = 0;
  s64 changed_nanoseconds = 0;
  bool operator==(const FolderStamp&) const = default;
};

enum class EntryKind : u8 { kFile, kFolder, kLink, kOther };

}  // namespace folder_listing

namespace {

using folder_listing::EntryKind;
using folder_listing::FolderStamp;

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldCase(c);
  return out;
}

std::vector<std::string_view> SplitComponents(std::string_view rest) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t stop = rest.find_first_of("\\/", start);
    const size_t end = stop == std::string_view::npos ? rest.size() : stop;
    const std::string_view part = rest.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// `path` and `root` are canonical: true when `path` is `root` or lies below it.
bool IsWithin(const fs::path& path, const fs::path& root) {
  const auto [stop, unused] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return stop == root.end();
}

FolderStamp StampOf(const struct stat& info) {
  return {static_cast<u64>(info.st_dev),        static_cast<u64>(info.st_ino),
          static_cast<s64>(info.st_mtim.tv_sec), static_cast<s64>(info.st_mtim.tv_nsec),
          static_cast<s64>(info.st_ctim.tv_sec), static_cast<s64>(info.st_ctim.tv_nsec)};
}

s64 Nanoseconds(s64 seconds, s64 nanoseconds) { return seconds * 1'000'000'000 + nanoseconds; }

// A change made in the same clock tick as an earlier one may leave the change times as they were;
// file systems keep them at different granularities (up to two seconds) and clocks of network
// file systems may lag ours. So a listing is kept only when its folder last changed at least
// `settle` nanoseconds before the listing was read.
bool Settled(const FolderStamp& stamp, const timespec& listed_at, s64 settle) {
  const s64 limit = Nanoseconds(listed_at.tv_sec, listed_at.tv_nsec) - settle;
  return Nanoseconds(stamp.modified_seconds, stamp.modified_nanoseconds) < limit &&
         Nanoseconds(stamp.changed_seconds, stamp.changed_nanoseconds) < limit;
}

// More folders than this and the kept listings are dropped together.
constexpr size_t kMaxKeptListings = 4096;

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

}  // namespace

struct VirtualFileSystem::FolderListing {
  struct Entry {
    std::string name;
    EntryKind kind;
  };
  FolderStamp stamp;
  u64 serial = 0;  // set when the listing is kept; unique to it
  std::unordered_map<std::string, std::vector<Entry>> entries;  // by folded name, each list in name order

  // The entry named `component`: the exact name when it exists, else the first (in name order)
  // whose name matches ignoring case.
  const Entry* Find(std::string_view component) const {
    const auto found = entries.find(Folded(component));
    if (found == entries.end()) return nullptr;
    for (const Entry& entry : found->second) {
      if (entry.name == component) return &entry;
    }
    return &found->second.front();
  }
};

std::shared_ptr<VirtualFileSystem::FolderListing> VirtualFileSystem::ReadListing(const fs::path& folder,
                                                                                  timespec* listed_at) const {
  listings_read_.fetch_add(1, std::memory_order_relaxed);
  clock_gettime(CLOCK_REALTIME, listed_at);
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat info {};
  if (fstat(descriptor, &info) != 0) {
    close(descriptor);
    return nullptr;
  }
  DIR* stream = fdopendir(descriptor);
  if (stream == nullptr) {
    close(descriptor);
    return nullptr;
  }
  auto listing = std::make_shared<VirtualFileSystem::FolderListing>();
  listing->stamp = StampOf(info);
  for (;;) {
    errno = 0;  // readdir's end and its failure differ only in errno
    const dirent* entry = readdir(stream);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind = EntryKind::kOther;
    switch (entry->d_type) {
      case DT_REG: kind = EntryKind::kFile; break;
      case DT_DIR: kind = EntryKind::kFolder; break;
      case DT_LNK: kind = EntryKind::kLink; break;
      case DT_UNKNOWN: {
        struct stat entry_info {};
        if (fstatat(dirfd(stream), entry->d_name, &entry_info, AT_SYMLINK_NOFOLLOW) == 0) {
          kind = KindOfMode(entry_info.st_mode);
        }
        break;
      }
      default: break;
    }
    listing->entries[Folded(name)].push_back({std::string(name), kind});
  }
  // A listing cut short by an error is no listing: nothing of it is used or kept.
  const bool failed = errno != 0;
  closedir(stream);
  if (failed) return nullptr;
  for (auto& [folded, list] : listing->entries) {
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  }
  return listing;
}

fs::path VirtualFileSystem::CanonicalRoot(const Device& device, const struct stat& info) const {
  {
    std::lock_guard lock(cache_mutex_);
    const auto found = roots_.find(device.name);
    if (found != roots_.end() && found->second.device == static_cast<u64>(info.st_dev) &&
        found->second.inode == static_cast<u64>(info.st_ino)) {
      return found->second.canonical;
    }
  }
  std::error_code ec;
  fs::path canonical = fs::canonical(device.root, ec);
  if (ec) return {};
  struct stat canonical_info {};
  // Kept only when it is the very folder that was looked at.
  if (lstat(canonical.c_str(), &canonical_info) == 0 && canonical_info.st_dev == info.st_dev &&
      canonical_info.st_ino == info.st_ino) {
    std::lock_guard lock(cache_mutex_);
    roots_[device.name] = {static_cast<u64>(info.st_dev), static_cast<u64>(info.st_ino), canonical};
  }
  return canonical;
}

std::shared_ptr<const VirtualFileSystem::FolderListing> VirtualFileSystem::ListingOf(const fs::path& folder,
                                                                                      const struct stat& info) const {
  const FolderStamp stamp = StampOf(info);
  {
    std::lock_guard lock(cache_mutex_);
    const auto found = listings_.find(folder.native());
    if (found != listings_.end() && found->second->stamp == stamp) return found->second;
  }
  timespec listed_at{};
  const std::shared_ptr<FolderListing> listing = ReadListing(folder, &listed_at);
  std::lock_guard lock(cache_mutex_);
  if (listing && Settled(listing->stamp, listed_at, settle_nanoseconds_.load(std::memory_order_relaxed))) {
    listing->serial = ++last_listing_serial_;
    if (listings_.size() >= kMaxKeptListings) listings_.clear();
    listings_[folder.native()] = listing;
  } else {
    listings_.erase(folder.native());
  }
  return listing;
}

void VirtualFileSystem::SetSettleTime(std::chrono::nanoseconds time) {
  settle_nanoseconds_.store(time.count(), std::memory_order_relaxed);
}

std::chrono::nanoseconds VirtualFileSystem::settle_time() const {
  return std::chrono::nanoseconds(settle_nanoseconds_.load(std::memory_order_relaxed));
}

u64 VirtualFileSystem::listings_read() const { return listings_read_.load(std::memory_order_relaxed); }

void VirtualFileSystem::Mount(std::string_view device, fs::path root, bool writable,
                              std::shared_ptr<SpaceBudget> budget) {
  {
    std::lock_guard lock(mutex_);
    const std::string name = Folded(device);
    std::erase_if(devices_, [&](const Device& d) { return d.name == name; });
    devices_.push_back({name, std::move(root), writable, std::move(budget)});
  }
  std::lock_guard lock(cache_mutex_);
  roots_.clear();
  listings_.clear();
}

bool VirtualFileSystem::Unmount(std::string_view device) {
  bool found = false;
  {
    std::lock_guard lock(mutex_);
    const std::string name = Folded(device);
    found = std::erase_if(devices_, [&](const Device& d) { return d.name == name; }) != 0;
  }
  std::lock_guard lock(cache_mutex_);
  roots_.clear();
  listings_.clear();
  return found;
}

void VirtualFileSystem::UnmountAll() {
  {
    std::lock_guard lock(mutex_);
    devices_.clear();
  }
  std::lock_guard lock(cache_mutex_);
  roots_.clear();
  listings_.clear();
}

VirtualFileSystem::Resolution VirtualFileSystem::Resolve(std::string_view name, bool may_create) const {
  Resolution result;
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon == 0 || name.substr(0, colon).find_first_of("\\/") != std::string_view::npos) {
    // Host paths, absolute or relative, never reach the host: only device names are files.
    KernelLog().warn("File name \"{}\" refused: it names no device", name);
    result.status = kStatusObjectNameInvalid;
    return result;
  }
  std::optional<Device> device;
  {
    std::lock_guard lock(mutex_);
    const std::string wanted = Folded(name.substr(0, colon + 1));
    for (const Device& d : devices_) {
      if (d.name == wanted) device = d;
    }
  }
  if (!device) {
    KernelLog().debug("File name \"{}\": no such device", name);
    result.status = kStatusObjectPathNotFound;
    return result;
  }
  const std::vector<std::string_view> components = SplitComponents(name.substr(colon + 1));
  for (std::string_view component : components) {
    if (component == "..") {
      KernelLog().warn("File name \"{}\" refused: \"..\" components are not followed", name);
      result.status = kStatusObjectNameInvalid;
      return result;
    }
  }

  const auto missing_root = [&] {
    KernelLog().warn("File name \"{}\": the folder of {} ({}) is missing", name, device->name,
                     device->root.string());
    result.status = kStatusObjectPathNotFound;
    return result;
  };
  std::error_code ec;
  struct stat root_info {};
  if (stat(device->root.c_str(), &root_info) != 0) {
    // The writable folder is the runtime's own: it is made on first use.
    if (!device->writable) return missing_root();
    fs::create_directories(device->root, ec);
    if (stat(device->root.c_str(), &root_info) != 0) return missing_root();
  }
  if (!S_ISDIR(root_info.st_mode)) return missing_root();
  const fs::path root = CanonicalRoot(*device, root_info);
  if (root.empty()) return missing_root();
  // `current_info` is always the stat of `current` itself, by its link-free name.
  struct stat current_info = root_info;
  if (root.native() != device->root.native() &&
      (lstat(root.c_str(), &current_info) != 0 || current_info.st_dev != root_info.st_dev ||
       current_info.st_ino != root_info.st_ino)) {
    return missing_root();
  }

  fs::path current = root;
  bool exists = true;
  bool plain_file = false;
  for (size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    const std::shared_ptr<const FolderListing> listing = ListingOf(current, current_info);
    const FolderListing::Entry* entry = listing ? listing->Find(components[i]) : nullptr;
    if (entry == nullptr) {
      if (last && may_create) {
        current /= fs::path(std::string(components[i]));
        exists = false;
        break;
      }
      result.status = last ? kStatusObjectNameNotFound : kStatusObjectPathNotFound;
      return result;
    }
    fs::path path = current / entry->name;
    if (entry->kind == EntryKind::kLink) {
      fs::path resolved = fs::canonical(path, ec);
      if (ec) {  // a link to nothing
        result.status = last ? kStatusObjectNameNotFound : kStatusObjectPathNotFound;
        return result;
      }
      if (!IsWithin(resolved, root)) {
        KernelLog().warn("File name \"{}\" refused: {} leads out of the folder of {}", name, path.string(),
                         device->name);
        result.status = kStatusAccessDenied;
        return result;
      }
      path = std::move(resolved);
    }
    if (!last) {
      // Not followed: an entry swapped for a link since it was listed is no folder here.
      if (lstat(path.c_str(), &current_info) != 0 || !S_ISDIR(current_info.st_mode)) {
        result.status = kStatusObjectPathNotFound;
        return result;
      }
    } else {
      plain_file = entry->kind == EntryKind::kFile;
      if (plain_file) result.listing_serial = listing->serial;
    }
    current = std::move(path);
  }
  result.status = 0;
  result.host_path = std::move(current);
  result.exists = exists;
  result.writable = device->writable;
  result.plain_file = plain_file;
  result.budget = device->budget;
  return result;
}

VirtualFileSystem& FileSystem() {
  static VirtualFileSystem* file_system = new VirtualFileSystem();
  return *file_system;
}

namespace {
std::mutex userDataMutex;
fs::path& UserDataRootSlot() {
  static fs::path* root = new fs::path();
  return *root;
}
}  // namespace

fs::path UserDataRoot() {
  std::lock_guard lock(userDataMutex);
  return UserDataRootSlot();
}

void SetContentRoots(const fs::path& game_data_root, const fs::path& user_data_root, const fs::path& cache_root) {
  {
    std::lock_guard lock(userDataMutex);
    UserDataRootSlot() = user_data_root;
  }
  VirtualFileSystem& files = FileSystem();
  files.Mount("game:", game_data_root, false);
  files.Mount("d:", game_data_root, false);
  files.Mount("cache:", cache_root.empty() ? user_data_root / "cache" : cache_root, true);
}

}  // namespace zix::kernel
