#include "console/sysapi/launch.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/title_exit.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace console::sysapi {

namespace fs = std::filesystem;

namespace {

std::mutex launchMutex;
bool launchDataTaken = false;                 // under launchMutex
std::optional<std::vector<u8>> launchData;  // under launchMutex

// Reads and removes the file once per start. A file that is not the loader's own, or larger than
// the loader keeps, is left alone and gives no launch data.
void TakeLaunchDataLocked() {
  if (launchDataTaken) return;
  launchDataTaken = true;
  const fs::path root = zix::kernel::UserDataRoot();
  if (root.empty()) return;
  const fs::path file = LaunchDataFile(root);
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) {
    zix::KernelLog().warn("Launch data: {} is not a file; ignored", file.string());
    return;
  }
  const uintmax_t size = fs::file_size(file, ec);
  if (ec || size < sizeof(kLaunchDataMagic) || size > sizeof(kLaunchDataMagic) + kMaxLaunchDataSize) {
    zix::KernelLog().warn("Launch data: {} has an unexpected size; ignored", file.string());
    return;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<u8> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() != size || std::memcmp(bytes.data(), kLaunchDataMagic, sizeof(kLaunchDataMagic)) != 0) {
    zix::KernelLog().warn("Launch data: {} is not launch data; ignored", file.string());
    return;
  }
  launchData.emplace(bytes.begin() + sizeof(kLaunchDataMagic), bytes.end());
  fs::remove(file, ec);
  zix::KernelLog().info("Launch data: took {} bytes left by the previous run", launchData->size());
}

}  // namespace

fs::path LaunchDataFile(const fs::path& userDataRoot) { return userDataRoot / kLaunchDataFileName; }

void ForgetLaunchData() {
  std::lock_guard lock(launchMutex);
  launchDataTaken = false;
  launchData.reset();
}

u32 XamLoaderGetLaunchDataSize(u32 sizeOut) {
  std::lock_guard lock(launchMutex);
  TakeLaunchDataLocked();
  if (!launchData) return kErrorNotFound;
  if (sizeOut != 0) guest::Store32(sizeOut, static_cast<u32>(launchData->size()));
  return kErrorSuccess;
}

u32 XamLoaderGetLaunchData(u32 buffer, u32 size) {
  std::lock_guard lock(launchMutex);
  TakeLaunchDataLocked();
  if (!launchData) return kErrorNotFound;
  const u32 count = std::min<u32>(size, static_cast<u32>(launchData->size()));
  if (count != 0) std::memcpy(guest::HostAddress(buffer), launchData->data(), count);
  return kErrorSuccess;
}

u32 XamLoaderSetLaunchData(u32 data, u32 size) {
  if (size > kMaxLaunchDataSize || (size != 0 && data == 0)) return kErrorInvalidParameter;
  const fs::path root = zix::kernel::UserDataRoot();
  if (root.empty()) {
    zix::KernelLog().error("Launch data: no user data folder to keep it in");
    return kErrorAccessDenied;
  }
  std::error_code ec;
  fs::create_directories(root, ec);
  const fs::path file = LaunchDataFile(root);
  // Only a launch-data file of the loader's own is replaced.
  const fs::file_status status = fs::symlink_status(file, ec);
  if (status.type() != fs::file_type::not_found) {
    bool ours = fs::is_regular_file(status);
    if (ours) {
      char head[sizeof(kLaunchDataMagic)] = {};
      std::ifstream in(file, std::ios::binary);
      in.read(head, sizeof(head));
      ours = in.gcount() == sizeof(head) && std::memcmp(head, kLaunchDataMagic, sizeof(head)) == 0;
    }
    if (!ours) {
      zix::KernelLog().error("Launch data: {} is not the loader's own file; it is kept and no launch data is stored",
                             file.string());
      return kErrorAccessDenied;
    }
  }
  std::string temp = (root / ".launch-data-XXXXXX").string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    zix::KernelLog().error("Launch data: cannot make a temporary file in {}", root.string());
    return kErrorWriteFault;
  }
  std::vector<u8> bytes(kLaunchDataMagic, kLaunchDataMagic + sizeof(kLaunchDataMagic));
  if (size != 0) {
    const u8* source = guest::HostAddress(data);
    bytes.insert(bytes.end(), source, source + size);
  }
  bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  written = ::fsync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  if (written) {
    fs::rename(temp, file, ec);
    written = !ec;
  }
  if (!written) {
    fs::remove(temp, ec);
    zix::KernelLog().error("Launch data: cannot write {}", file.string());
    return kErrorWriteFault;
  }
  zix::KernelLog().info("Launch data: {} bytes kept for the next start", size);
  return kErrorSuccess;
}

void XLaunchNewImage(u32 imagePath, u32 flags) {
  std::string path;
  if (imagePath != 0) {
    const char* text = reinterpret_cast<const char*>(guest::HostAddress(imagePath));
    path.assign(text, strnlen(text, 260));
  }
  // Nothing the title names is ever run: only the program itself starts again.
  zix::KernelLog().info("Title launch of \"{}\" (flags {:#x}): the program starts again once the title has ended", path,
                        flags);
  zix::kernel::RequestTitleRelaunch();
}

u32 MusicPlayerRequest(u32 request, u32 value) {
  zix::KernelLog().debug("Music player request {:#x} with {}", request, value);
  return 0;
}

namespace {
std::atomic<bool> g_user_music_playing{false};
}  // namespace

u32 MusicPlayerTitleHasControl(u32 resultOut) {
  if (resultOut != 0) guest::Store32(resultOut, g_user_music_playing.load() ? 0 : 1);
  return 0;
}

void SetMusicPlayerUserMusicPlaying(bool playing) { g_user_music_playing = playing; }

GUEST_FUNCTION_AUTO(XamLoaderGetLaunchDataSize);
GUEST_FUNCTION_AUTO(XamLoaderGetLaunchData);
GUEST_FUNCTION_AUTO(XamLoaderSetLaunchData);
GUEST_FUNCTION_AUTO(XLaunchNewImage);
GUEST_FUNCTION_AUTO(MusicPlayerRequest);
GUEST_FUNCTION_AUTO(MusicPlayerTitleHasControl);

}  // namespace console::sysapi
