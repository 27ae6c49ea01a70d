#include "runtime/filesystem/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "runtime/filesystem/durable_replace.h"

namespace zix::filesystem {

namespace {

bool WriteAll(int fd, const std::filesystem::path& path, std::string_view contents) {
  if (!PassDurableStep(DurableStep::kWrite, path)) return false;
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Where a chain of symbolic links ends (the target need not exist yet); the path itself when it is
// no link. False for a chain that loops or cannot be read.
bool FollowLinks(std::filesystem::path path, std::filesystem::path* target) {
  constexpr int kMaxLinks = 40;  // as the kernel's own bound for a path
  for (int i = 0; i <= kMaxLinks; ++i) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
      *target = std::move(path);
      return true;
    }
    std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) return false;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& given, std::string_view contents, std::string* error) {
  auto fail_for = [&](const std::filesystem::path& path, std::string_view step) {
    if (error != nullptr) *error = fmt::format("cannot {} for {}: {}", step, path.string(), std::strerror(errno));
    return false;
  };
  // A symbolic link stays a link: its target is replaced, with the temporary file in the target's
  // folder so that the rename stays within one file system.
  std::filesystem::path path;
  if (!FollowLinks(given, &path)) return fail_for(given, "follow the symbolic link");
  auto fail = [&](std::string_view step) { return fail_for(path, step); };

  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return fail("create a temporary file");

  // Keep the permissions of the file being replaced.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);
  else ::fchmod(fd, 0644);

  const bool written = WriteAll(fd, temporary, contents) && SyncDescriptor(fd, temporary);
  const int saved_errno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    errno = written ? errno : saved_errno;
    ::unlink(temporary.c_str());
    return fail("write a temporary file");
  }
  // The rename itself reaches the disk once the folder is flushed.
  std::string rename_error;
  if (!RenameDurably(temporary, path, &rename_error)) {
    const int rename_errno = errno;
    ::unlink(temporary.c_str());  // nothing when the rename was done but the flush failed
    if (error != nullptr) *error = fmt::format("cannot replace the file for {}: {}", path.string(), rename_error);
    errno = rename_errno;
    return false;
  }
  return true;
}

}  // namespace zix::filesystem
