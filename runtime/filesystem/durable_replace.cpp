#include "runtime/filesystem/durable_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

namespace zix::filesystem {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStagingSuffix = ".staging";
constexpr std::string_view kPreviousSuffix = ".previous";
constexpr std::string_view kRemovedSuffix = ".removed";

std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}
DurableStepHook& Hook() {
  static DurableStepHook hook;
  return hook;
}

fs::path Beside(const fs::path& live, std::string_view suffix) {
  return live.parent_path() / fmt::format(".{}{}", live.filename().string(), suffix);
}

fs::path ParentOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

bool Fail(std::string* error, std::string_view step, const fs::path& path, int code) {
  if (error != nullptr) *error = fmt::format("cannot {} {}: {}", step, path.string(), std::strerror(code));
  errno = code;
  return false;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Removes a tree; false (errno set) when something of it stays.
bool RemoveTree(const fs::path& path) {
  if (!PassDurableStep(DurableStep::kRemove, path)) return false;
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) errno = ec.value();
  return !ec;
}

}  // namespace

void SetDurableStepHook(DurableStepHook hook) {
  std::lock_guard lock(HookMutex());
  Hook() = std::move(hook);
}

bool PassDurableStep(DurableStep step, const fs::path& path) {
  DurableStepHook hook;
  {
    std::lock_guard lock(HookMutex());
    hook = Hook();
  }
  if (!hook) return true;
  const int code = hook(step, path);
  if (code == 0) return true;
  errno = code;
  return false;
}

bool SyncDescriptor(int descriptor, const fs::path& path) {
  if (!PassDurableStep(DurableStep::kSyncFile, path)) return false;
  while (::fsync(descriptor) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool SyncFolder(const fs::path& folder) {
  if (!PassDurableStep(DurableStep::kSyncFolder, folder)) return false;
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  int result = 0;
  while ((result = ::fsync(descriptor)) != 0 && errno == EINTR) {
  }
  const int saved = errno;
  ::close(descriptor);
  errno = saved;
  return result == 0;
}

bool SyncTree(const fs::path& folder, std::string* error) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_directory(status)) {
      if (!SyncFolder(it->path())) return Fail(error, "flush the folder", it->path(), errno);
    } else if (fs::is_regular_file(status)) {
      const int descriptor = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (descriptor < 0) return Fail(error, "open for flushing", it->path(), errno);
      const bool synced = SyncDescriptor(descriptor, it->path());
      const int saved = errno;
      ::close(descriptor);
      if (!synced) return Fail(error, "flush", it->path(), saved);
    }
  }
  if (ec) return Fail(error, "list", folder, ec.value());
  if (!SyncFolder(folder)) return Fail(error, "flush the folder", folder, errno);
  return true;
}

bool RenameDurably(const fs::path& from, const fs::path& to, std::string* error) {
  if (!PassDurableStep(DurableStep::kRename, to) || ::rename(from.c_str(), to.c_str()) != 0) {
    return Fail(error, fmt::format("rename {} to", from.string()), to, errno);
  }
  if (!SyncFolder(ParentOf(to))) return Fail(error, "flush the folder of", to, errno);
  if (ParentOf(from) != ParentOf(to) && !SyncFolder(ParentOf(from))) {
    return Fail(error, "flush the folder of", from, errno);
  }
  return true;
}

fs::path StagingFolderFor(const fs::path& live) { return Beside(live, kStagingSuffix); }
fs::path PreviousFolderFor(const fs::path& live) { return Beside(live, kPreviousSuffix); }
fs::path RemovedFolderFor(const fs::path& live) { return Beside(live, kRemovedSuffix); }

std::optional<std::string> LiveNameOfLeftover(std::string_view entry) {
  if (entry.size() < 2 || entry.front() != '.') return std::nullopt;
  for (std::string_view suffix : {kStagingSuffix, kPreviousSuffix, kRemovedSuffix}) {
    if (entry.size() > suffix.size() + 1 && entry.substr(entry.size() - suffix.size()) == suffix) {
      return std::string(entry.substr(1, entry.size() - suffix.size() - 1));
    }
  }
  return std::nullopt;
}

bool SwapInStagingFolder(const fs::path& live, std::string* error) {
  const fs::path staging = StagingFolderFor(live);
  const fs::path previous = PreviousFolderFor(live);
  const fs::path parent = ParentOf(live);
  auto give_up = [&](bool old_moved_aside) {
    const int saved = errno;
    std::error_code ec;
    if (old_moved_aside) fs::rename(previous, live, ec);  // recovery does it when this fails
    fs::remove_all(staging, ec);
    errno = saved;
    return false;
  };

  if (!SyncTree(staging, error)) return give_up(false);
  const bool had_live = Exists(live);
  // A previous version left by a crash is older than `live`: it goes first.
  if (had_live && Exists(previous) && !RemoveTree(previous)) {
    Fail(error, "remove the old", previous, errno);
    return give_up(false);
  }
  if (had_live && (!PassDurableStep(DurableStep::kRename, previous) || ::rename(live.c_str(), previous.c_str()) != 0)) {
    Fail(error, "move aside", live, errno);
    return give_up(false);
  }
  if (!PassDurableStep(DurableStep::kRename, live) || ::rename(staging.c_str(), live.c_str()) != 0) {
    Fail(error, "move in", staging, errno);
    return give_up(had_live);
  }
  if (!SyncFolder(parent)) {
    // Not known to be kept: the old version goes back, so that what is reported is what stays.
    Fail(error, "flush the folder of", live, errno);
    const int saved = errno;
    std::error_code ec;
    fs::rename(live, staging, ec);
    errno = saved;
    return give_up(had_live);
  }
  // The new version is in place for good; an old copy that stays is removed by recovery.
  if (had_live) RemoveTree(previous);
  return true;
}

bool RemoveFolderDurably(const fs::path& live, std::string* error) {
  const fs::path removed = RemovedFolderFor(live);
  if (Exists(removed) && !RemoveTree(removed)) return Fail(error, "remove", removed, errno);
  if (!PassDurableStep(DurableStep::kRename, removed) || ::rename(live.c_str(), removed.c_str()) != 0) {
    return Fail(error, "move aside", live, errno);
  }
  if (!SyncFolder(ParentOf(live))) {
    const int saved = errno;
    std::error_code ec;
    fs::rename(removed, live, ec);
    return Fail(error, "flush the folder of", live, saved);
  }
  RemoveTree(removed);  // left to recovery when it stays
  return true;
}

SwapRecovery RecoverFolderSwap(const fs::path& live, std::string* error) {
  const fs::path previous = PreviousFolderFor(live);
  auto failed = [&](const fs::path& path) {
    Fail(error, "remove", path, errno);
    return SwapRecovery::kFailed;
  };
  SwapRecovery outcome = SwapRecovery::kNothingLeft;
  for (const fs::path& leftover : {StagingFolderFor(live), RemovedFolderFor(live)}) {
    if (!Exists(leftover)) continue;
    if (!RemoveTree(leftover)) return failed(leftover);
    outcome = SwapRecovery::kCleanedUp;
  }
  if (!Exists(previous)) return outcome;
  if (Exists(live)) {
    if (!RemoveTree(previous)) return failed(previous);
    return SwapRecovery::kCleanedUp;
  }
  return RenameDurably(previous, live, error) ? SwapRecovery::kRestored : SwapRecovery::kFailed;
}

}  // namespace zix::filesystem
