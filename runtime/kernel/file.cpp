#include "runtime/kernel/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/kernel/console_range.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace zix::kernel {

namespace {

constexpr u32 kWriteAccess = kGenericWrite | kGenericAll | kFileWriteData | kFileAppendData | kDelete;
constexpr u32 kReadAccess = kGenericRead | kGenericAll | kFileReadData;
constexpr u64 kLargestOffset = static_cast<u64>(std::numeric_limits<off_t>::max());

u32 StatusOfErrno(int error) {
  switch (error) {
    case ENOENT: return kStatusObjectNameNotFound;
    case ENOTDIR: return kStatusObjectPathNotFound;
    case EEXIST: return kStatusObjectNameCollision;
    case EISDIR: return kStatusFileIsADirectory;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP: return kStatusAccessDenied;
    case ENOSPC:
    case EDQUOT: return kStatusDiskFull;
    default: return kStatusUnsuccessful;
  }
}

// True when `changed` lies at least `settle` before now.
bool SettledSince(const timespec& changed, std::chrono::nanoseconds settle) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const s64 limit = static_cast<s64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec - settle.count();
  return static_cast<s64>(changed.tv_sec) * 1'000'000'000 + changed.tv_nsec < limit;
}

// Descriptors of files read from read-only devices, kept for the next open of the same file. Each
// is tied to the kept folder listing its name was found in: a look-up that gives another listing
// (the folder changed since) drops it. So does any change to the file's own status (its mode,
// owner or links; a write too), after which the file is opened anew, with the access checks of an
// open. As with folder listings, a file whose status changed too recently for its change time to
// be trusted is not kept.
class KeptDescriptors {
 public:
  std::shared_ptr<const HostDescriptor> Find(const std::string& path, u64 listing_serial) {
    std::unique_lock lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->path != path) continue;
      Kept found = std::move(*it);
      kept_.erase(it);
      lock.unlock();
      struct stat info {};
      if (found.listing_serial != listing_serial || fstat(found.descriptor->get(), &info) != 0 ||
          info.st_ctim.tv_sec != found.changed.tv_sec || info.st_ctim.tv_nsec != found.changed.tv_nsec) {
        return nullptr;
      }
      std::shared_ptr<const HostDescriptor> descriptor = found.descriptor;
      Keep(std::move(found));
      return descriptor;
    }
    return nullptr;
  }

  // `info` is the descriptor's status as it was opened.
  void Keep(const std::string& path, u64 listing_serial, std::shared_ptr<const HostDescriptor> descriptor,
            const struct stat& info) {
    Keep({path, listing_serial, info.st_ctim, std::move(descriptor)});
  }

 private:
  static constexpr size_t kMaxKept = 16;
  struct Kept {
    std::string path;
    u64 listing_serial;
    timespec changed;
    std::shared_ptr<const HostDescriptor> descriptor;
  };

  void Keep(Kept kept) {
    std::lock_guard lock(mutex_);
    std::erase_if(kept_, [&](const Kept& k) { return k.path == kept.path; });
    if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());
    kept_.push_back(std::move(kept));
  }

  std::mutex mutex_;
  std::vector<Kept> kept_;  // the most recently used last
};

KeptDescriptors& Kept() {
  static KeptDescriptors* kept = new KeptDescriptors();
  return *kept;
}

}  // namespace

HostDescriptor::~HostDescriptor() { close(descriptor_); }

File::File(int descriptor, bool readable, bool writable, std::string name, std::filesystem::path delete_on_close)
    : File(std::make_shared<const HostDescriptor>(descriptor), readable, writable, std::move(name),
           std::move(delete_on_close)) {}

File::File(std::shared_ptr<const HostDescriptor> descriptor, bool readable, bool writable, std::string name,
           std::filesystem::path delete_on_close, std::shared_ptr<SpaceBudget> budget)
    : KernelObject(Type::kFile, std::move(name)),
      descriptor_(std::move(descriptor)),
      readable_(readable),
      writable_(writable),
      delete_on_close_(std::move(delete_on_close)),
      budget_(std::move(budget)) {}

File::~File() {
  if (!delete_on_close_.empty()) {
    std::error_code ec;
    std::filesystem::remove(delete_on_close_, ec);
  }
}

File::Transfer File::Read(u32 buffer, u32 size, std::optional<u64> offset) {
  return Move(false, buffer, size, offset);
}

File::Transfer File::Write(u32 buffer, u32 size, std::optional<u64> offset) {
  return Move(true, buffer, size, offset);
}

File::Transfer File::Move(bool write, u32 buffer, u32 size, std::optional<u64> offset) {
  if (!(write ? writable_ : readable_)) return {kStatusAccessDenied, 0};
  if (size == 0) return {};
  if (!IsAccessibleRange(buffer, size)) return {kStatusInvalidParameter, 0};
  std::unique_lock lock(mutex_, std::defer_lock);
  if (!offset) lock.lock();
  const u64 start = offset.value_or(position_);
  if (start > kLargestOffset - size) return {kStatusInvalidParameter, 0};
  u8* const host = guest::HostAddress(buffer);
  u32 done = 0;
  u32 status = 0;
  // On a device with a space budget only the growth that the budget grants is written.
  u32 allowed = size;
  if (write && budget_) {
    u64 length = 0;
    if (const u32 failed = QuerySize(&length); failed != 0) return {failed, 0};
    const u64 growth = start + size > length ? start + size - length : 0;
    const u64 granted = budget_->Take(growth);
    if (granted < growth) {
      // The file may reach length + granted; a start beyond that writes nothing.
      const u64 reach = length + granted;
      allowed = reach > start ? static_cast<u32>(reach - start) : 0;
      status = kStatusDiskFull;
    }
  }
  while (done < allowed) {
    const off_t at = static_cast<off_t>(start + done);
    const ssize_t moved = write ? pwrite(descriptor_->get(), host + done, allowed - done, at)
                                : pread(descriptor_->get(), host + done, allowed - done, at);
    if (moved < 0 && errno == EINTR) continue;
    if (moved == 0 && !write) break;  // the end of the file
    if (moved <= 0) {
      const int error = moved < 0 ? errno : ENOSPC;  // a write of nothing: no room
      KernelLog().error("{} {} at {} failed: {}", write ? "Writing" : "Reading", name(), start + done,
                        std::strerror(error));
      status = StatusOfErrno(error) == kStatusDiskFull ? kStatusDiskFull : kStatusUnsuccessful;
      break;
    }
    done += static_cast<u32>(moved);
  }
  if (!offset) position_ = start + done;
  if (write && status != 0 && budget_) budget_->MarkWriteFailed();
  if (status == kStatusDiskFull && done == allowed && allowed < size) {
    KernelLog().warn("Writing {} at {}: the device is full after {} of {} bytes", name(), start, done, size);
  }
  return {status, done};
}

u32 File::Seek(s64 distance, u32 method, u64* new_position) {
  std::lock_guard lock(mutex_);
  s64 base = 0;
  if (method == kFileCurrent) {
    base = static_cast<s64>(position_);
  } else if (method == kFileEnd) {
    u64 size = 0;
    if (const u32 status = QuerySize(&size); status != 0) return status;
    base = static_cast<s64>(size);
  }
  s64 target = 0;
  if (__builtin_add_overflow(base, distance, &target) || target < 0) return kStatusInvalidParameter;
  position_ = static_cast<u64>(target);
  if (new_position != nullptr) *new_position = position_;
  return 0;
}

u32 File::QuerySize(u64* size) const {
  struct stat info {};
  if (fstat(descriptor_->get(), &info) != 0) return StatusOfErrno(errno);
  *size = static_cast<u64>(info.st_size);
  return 0;
}

OpenedFile OpenFile(std::string_view name, u32 desired_access, u32 disposition, u32 flags_and_attributes) {
  if (disposition < kCreateNew || disposition > kTruncateExisting) return {kStatusInvalidParameter, nullptr};
  const bool delete_on_close = (flags_and_attributes & kFileFlagDeleteOnClose) != 0;
  const bool writes = (desired_access & kWriteAccess) != 0 || delete_on_close;
  const bool reads = (desired_access & kReadAccess) != 0;
  const bool may_create = disposition == kCreateNew || disposition == kCreateAlways || disposition == kOpenAlways;
  const bool truncates = disposition == kCreateAlways || disposition == kTruncateExisting;

  const VirtualFileSystem::Resolution where = FileSystem().Resolve(name, may_create);
  if (where.status != 0) return {where.status, nullptr};
  if (!where.writable && (writes || truncates || !where.exists || disposition == kCreateNew)) {
    KernelLog().warn("Opening \"{}\" to change it refused: its device is read-only", name);
    return {kStatusAccessDenied, nullptr};
  }
  if (where.exists && disposition == kCreateNew) return {kStatusObjectNameCollision, nullptr};

  // Only reads reach here for a read-only device.
  const bool keep = !where.writable && where.plain_file && where.listing_serial != 0;
  if (keep) {
    if (std::shared_ptr<const HostDescriptor> kept = Kept().Find(where.host_path.native(), where.listing_serial)) {
      return {0, std::make_shared<File>(std::move(kept), reads, false, std::string(name), std::filesystem::path())};
    }
  }

  // Only plain files and folders are files to the console: a FIFO, socket or device node in a
  // content folder is as if it were not there. Checked before opening, since opening one may block
  // or act on the device; an entry the look-up has just seen listed as a plain file needs no check.
  struct stat info {};
  if (where.exists && !where.plain_file && stat(where.host_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
      !S_ISDIR(info.st_mode)) {
    KernelLog().warn("Opening \"{}\" refused: {} is not a plain file", name, where.host_path.string());
    return {kStatusObjectNameNotFound, nullptr};
  }

  // Opened without blocking in case the entry was swapped for a FIFO since the check; the file is
  // then read and written blocking, as a plain file is.
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  flags |= (writes || truncates || !where.exists) ? O_RDWR : O_RDONLY;
  if (disposition == kCreateNew) flags |= O_CREAT | O_EXCL;
  if (disposition == kCreateAlways || disposition == kOpenAlways) flags |= O_CREAT;
  if (truncates) flags |= O_TRUNC;
  const int descriptor = open(where.host_path.c_str(), flags, 0644);
  if (descriptor < 0) {
    const int error = errno;
    KernelLog().debug("Opening \"{}\" ({}) failed: {}", name, where.host_path.string(), std::strerror(error));
    return {StatusOfErrno(error), nullptr};
  }
  info = {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return {S_ISDIR(info.st_mode) ? kStatusFileIsADirectory : kStatusObjectNameNotFound, nullptr};
  }
  // Of the flags F_SETFL sets, the open asked for none but O_NONBLOCK: setting none clears it.
  if (fcntl(descriptor, F_SETFL, 0) != 0) {
    const int error = errno;
    close(descriptor);
    return {StatusOfErrno(error), nullptr};
  }
  auto host = std::make_shared<const HostDescriptor>(descriptor);
  if (keep && SettledSince(info.st_ctim, FileSystem().settle_time())) Kept().Keep(where.host_path.native(), where.listing_serial, host, info);
  return {0, std::make_shared<File>(std::move(host), reads, writes, std::string(name),
                                    delete_on_close ? where.host_path : std::filesystem::path(), where.budget)};
}

}  // namespace zix::kernel
