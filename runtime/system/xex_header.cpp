#include "runtime/system/xex_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "runtime/base/byte_order.h"

namespace zix::system {

namespace {
constexpr char kMagic[4] = {'X', 'E', 'X', '2'};
constexpr size_t kDirectoryCountOffset = 20;
constexpr size_t kEntrySize = 8;

// The first `max_bytes` bytes of the plain file `file`; false when it cannot be opened or is
// anything else (opened without blocking, so that a FIFO is refused rather than waited on).
bool ReadFileStart(const std::filesystem::path& file, size_t max_bytes, std::vector<u8>* bytes) {
  const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return false;
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return false;
  }
  bytes->assign(max_bytes, 0);
  size_t done = 0;
  while (done < max_bytes) {
    const ssize_t got = read(descriptor, bytes->data() + done, max_bytes - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(descriptor);
  bytes->resize(done);
  return true;
}

}  // namespace

std::optional<XexHeader> XexHeader::Read(const std::filesystem::path& file, size_t max_bytes) {
  std::vector<u8> bytes;
  if (!ReadFileStart(file, max_bytes, &bytes)) return std::nullopt;
  return Parse(std::move(bytes));
}

std::optional<XexHeader> XexHeader::Parse(std::vector<u8> bytes) {
  if (bytes.size() < kXexDirectoryStart || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return std::nullopt;
  return XexHeader(std::move(bytes));
}

u32 XexHeader::directory_count() const { return guest::LoadBigEndian<u32>(bytes_.data() + kDirectoryCountOffset); }

bool XexHeader::DirectoryComplete() const {
  return kXexDirectoryStart + u64{directory_count()} * kEntrySize <= bytes_.size();
}

std::optional<size_t> XexHeader::FindHeaderOffset(u32 key, size_t min_size) const {
  const u64 n = bytes_.size();
  const u32 count = directory_count();
  for (u64 i = 0; i < count; ++i) {
    const u64 entry = kXexDirectoryStart + kEntrySize * i;
    if (entry + kEntrySize > n) return std::nullopt;
    if (guest::LoadBigEndian<u32>(bytes_.data() + entry) != key) continue;
    const u64 offset = guest::LoadBigEndian<u32>(bytes_.data() + entry + 4);
    // 64-bit sums: a 32-bit offset near 4 GiB cannot wrap around.
    if (offset + min_size <= n) return static_cast<size_t>(offset);
  }
  return std::nullopt;
}

std::optional<u32> XexHeader::FindEntryValue(u32 key) const {
  const u64 n = bytes_.size();
  for (u64 i = 0; i < directory_count(); ++i) {
    const u64 entry = kXexDirectoryStart + kEntrySize * i;
    if (entry + kEntrySize > n) return std::nullopt;
    if (guest::LoadBigEndian<u32>(bytes_.data() + entry) == key) return guest::LoadBigEndian<u32>(bytes_.data() + entry + 4);
  }
  return std::nullopt;
}

std::optional<std::span<const u8>> XexHeader::FindHeader(u32 key, size_t min_size) const {
  const std::optional<size_t> offset = FindHeaderOffset(key, min_size);
  if (!offset) return std::nullopt;
  return std::span<const u8>(bytes_).subspan(*offset);
}

void XexHeader::Store32(size_t offset, u32 value) {
  if (offset + 4 <= bytes_.size()) guest::StoreBigEndian(bytes_.data() + offset, value);
}

std::optional<XexHeader> ReadExecutableHeader(const std::filesystem::path& file, std::string* problem) {
  std::vector<u8> bytes;
  if (!ReadFileStart(file, kXexExecutableHeaderBytes, &bytes)) {
    *problem = fmt::format("{} cannot be read as a file", file.string());
    return std::nullopt;
  }
  const bool whole_file = bytes.size() < kXexExecutableHeaderBytes;
  std::optional<XexHeader> header = XexHeader::Parse(std::move(bytes));
  if (!header) {
    *problem = fmt::format("{} is not a console executable", file.string());
    return std::nullopt;
  }
  if (!header->DirectoryComplete()) {
    *problem = fmt::format("The header directory of {} runs past its end ({} entries)", file.string(),
                           header->directory_count());
    return std::nullopt;
  }
  if (!header->FindHeader(kXexHeaderExecutionInfo, kXexExecutionInfoSize)) {
    const std::optional<u32> offset = header->FindEntryValue(kXexHeaderExecutionInfo);
    if (!offset) {
      *problem = fmt::format("The header of {} is damaged: it has no execution information", file.string());
    } else {
      *problem = fmt::format("The header of {} is damaged: its execution information (at offset 0x{:X}) lies past {}",
                             file.string(), *offset,
                             whole_file ? std::string("the end of the file")
                                        : fmt::format("its first {} bytes", kXexExecutableHeaderBytes));
    }
    return std::nullopt;
  }
  return header;
}

std::optional<XexPatchVersions> ReadXexPatchVersions(const std::filesystem::path& file) {
  const std::optional<XexHeader> header = XexHeader::Read(file, kXexPatchHeaderBytes);
  if (!header) return std::nullopt;
  const auto descriptor = header->FindHeader(kXexHeaderDeltaPatchDescriptor, kXexPatchDescriptorSize);
  if (!descriptor) return std::nullopt;
  return XexPatchVersions{guest::LoadBigEndian<u32>(descriptor->data() + 4),
                          guest::LoadBigEndian<u32>(descriptor->data() + 8)};
}

std::string XexVersionText(u32 version) {
  return fmt::format("{}.{}.{}.{}", version >> 28, (version >> 24) & 0xF, (version >> 8) & 0xFFFF, version & 0xFF);
}

}  // namespace zix::system
