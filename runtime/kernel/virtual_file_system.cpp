#include "runtime/kernel/virtual_file_system.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "runtime/logging/logging.h"

namespace zix::kernel {

namespace fs = std::filesystem;

namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldCase(x) == FoldCase(y);
         });
}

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

// The entry of `folder` named `component`: the exact name when it exists, else the first (in
// name order) whose name matches ignoring case.
std::optional<fs::path> FindEntry(const fs::path& folder, std::string_view component) {
  std::error_code ec;
  fs::path exact = folder / fs::path(std::string(component));
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
  std::optional<std::string> best;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (SameIgnoringCase(name, component) && (!best || name < *best)) best = std::move(name);
  }
  if (!best) return std::nullopt;
  return folder / *best;
}

}  // namespace

void VirtualFileSystem::Mount(std::string_view device, fs::path root, bool writable) {
  std::lock_guard lock(mutex_);
  const std::string name = Folded(device);
  std::erase_if(devices_, [&](const Device& d) { return d.name == name; });
  devices_.push_back({name, std::move(root), writable});
}

void VirtualFileSystem::UnmountAll() {
  std::lock_guard lock(mutex_);
  devices_.clear();
}

VirtualFileSystem::Resolution VirtualFileSystem::Resolve(std::string_view name, bool may_create) const {
  Resolution result;
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon == 0 || name.substr(0, colon).find_first_of("\\/") != std::string_view::npos) {
    // Host paths, absolute or relative, never reach the host: only device names are files.
    Logger("kernel").warn("File name \"{}\" refused: it names no device", name);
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
    Logger("kernel").debug("File name \"{}\": no such device", name);
    result.status = kStatusObjectPathNotFound;
    return result;
  }
  const std::vector<std::string_view> components = SplitComponents(name.substr(colon + 1));
  for (std::string_view component : components) {
    if (component == "..") {
      Logger("kernel").warn("File name \"{}\" refused: \"..\" components are not followed", name);
      result.status = kStatusObjectNameInvalid;
      return result;
    }
  }

  std::error_code ec;
  // The writable folder is the runtime's own: it is made on first use.
  if (device->writable && !fs::exists(device->root, ec)) fs::create_directories(device->root, ec);
  const fs::path root = fs::canonical(device->root, ec);
  if (ec) {
    Logger("kernel").warn("File name \"{}\": the folder of {} ({}) is missing", name, device->name,
                          device->root.string());
    result.status = kStatusObjectPathNotFound;
    return result;
  }

  fs::path current = root;
  bool exists = true;
  for (size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    const std::optional<fs::path> entry = FindEntry(current, components[i]);
    if (!entry) {
      if (last && may_create) {
        current /= fs::path(std::string(components[i]));
        exists = false;
        break;
      }
      result.status = last ? kStatusObjectNameNotFound : kStatusObjectPathNotFound;
      return result;
    }
    fs::path resolved = fs::canonical(*entry, ec);
    if (ec) {  // a link to nothing
      result.status = last ? kStatusObjectNameNotFound : kStatusObjectPathNotFound;
      return result;
    }
    if (!IsWithin(resolved, root)) {
      Logger("kernel").warn("File name \"{}\" refused: {} leads out of the folder of {}", name, entry->string(),
                            device->name);
      result.status = kStatusAccessDenied;
      return result;
    }
    if (!last && !fs::is_directory(resolved, ec)) {
      result.status = kStatusObjectPathNotFound;
      return result;
    }
    current = std::move(resolved);
  }
  result.status = 0;
  result.host_path = std::move(current);
  result.exists = exists;
  result.writable = device->writable;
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
