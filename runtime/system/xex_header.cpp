#include "runtime/system/xex_header.h"

#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "runtime/base/byte_order.h"

namespace zix::system {

namespace {
constexpr char kMagic[4] = {'X', 'E', 'X', '2'};
constexpr size_t kDirectoryCountOffset = 20;
constexpr size_t kEntrySize = 8;
}  // namespace

std::optional<XexHeader> XexHeader::Read(const std::filesystem::path& file, size_t max_bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<u8> bytes(max_bytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(max_bytes));
  bytes.resize(static_cast<size_t>(in.gcount()));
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

std::optional<std::span<const u8>> XexHeader::FindHeader(u32 key, size_t min_size) const {
  const std::optional<size_t> offset = FindHeaderOffset(key, min_size);
  if (!offset) return std::nullopt;
  return std::span<const u8>(bytes_).subspan(*offset);
}

void XexHeader::Store32(size_t offset, u32 value) {
  if (offset + 4 <= bytes_.size()) guest::StoreBigEndian(bytes_.data() + offset, value);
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
