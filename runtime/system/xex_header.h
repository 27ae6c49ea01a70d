// The header of a console executable (default.xex) or of its title-update patch (default.xexp), as
// far as the runtime and the shell read it. All numbers are big-endian:
//
//   offset 0   "XEX2"
//   offset 20  number of header directory entries
//   offset 24  entries of {key, value}; for the headers read here the value is the offset of the
//              header's data from the start of the file
//
// Only the bytes read from the start of the file are looked at; every count and offset is checked
// against them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/base/types.h"

namespace zix::system {

// The execution information: version at offset 4, title id at offset 12 (24 bytes in all).
inline constexpr u32 kXexHeaderExecutionInfo = 0x00040006;
inline constexpr u32 kXexExecutionInfoSize = 24;
inline constexpr u32 kXexExecutionInfoVersionOffset = 4;
inline constexpr u32 kXexExecutionInfoTitleIdOffset = 12;

// The delta-patch descriptor of a patch: target version at offset 4, source version at offset 8.
inline constexpr u32 kXexHeaderDeltaPatchDescriptor = 0x000005FF;
inline constexpr u32 kXexPatchDescriptorSize = 12;

// The first bytes of a file that hold its header directory.
inline constexpr size_t kXexDirectoryStart = 24;
// A patch's header is looked for in its first 4096 bytes.
inline constexpr size_t kXexPatchHeaderBytes = 4096;
// An executable's header directory and optional headers lie within its first pages.
inline constexpr size_t kXexExecutableHeaderBytes = 64 * 1024;

class XexHeader {
 public:
  // The first `max_bytes` bytes of `file` (fewer when the file is shorter). Nothing when the file
  // cannot be read or is not a plain file (a FIFO is never waited on), is shorter than the
  // directory's start, or does not begin with "XEX2".
  static std::optional<XexHeader> Read(const std::filesystem::path& file, size_t max_bytes);
  // The same over bytes already in hand.
  static std::optional<XexHeader> Parse(std::vector<u8> bytes);

  u32 directory_count() const;
  // Whether every directory entry lies inside the bytes read.
  bool DirectoryComplete() const;

  // The data of the first directory entry with `key` whose data (at least `min_size` bytes at the
  // entry's offset) lies inside the bytes read; entries that point further are skipped. The span
  // runs to the end of the bytes read. The search ends at the first entry past the bytes read.
  std::optional<std::span<const u8>> FindHeader(u32 key, size_t min_size) const;
  // The offset of that data from the start of the file.
  std::optional<size_t> FindHeaderOffset(u32 key, size_t min_size) const;
  // The value of the first directory entry with `key` inside the bytes read, wherever it points.
  std::optional<u32> FindEntryValue(u32 key) const;

  std::span<const u8> bytes() const { return bytes_; }
  // For applying a patch to the loaded header.
  void Store32(size_t offset, u32 value);

 private:
  explicit XexHeader(std::vector<u8> bytes) : bytes_(std::move(bytes)) {}
  std::vector<u8> bytes_;
};

struct XexPatchVersions {
  u32 target = 0;
  u32 source = 0;
  bool operator==(const XexPatchVersions&) const = default;
};

// The header of the console executable `file`, from its first kXexExecutableHeaderBytes: it begins
// with "XEX2", its directory lies inside the bytes read, and so does its execution information (the
// title and version the runtime reports). Otherwise nothing, and `problem` says what is wrong,
// naming the file.
std::optional<XexHeader> ReadExecutableHeader(const std::filesystem::path& file, std::string* problem);

// The versions a title-update patch converts between, read from its first 4096 bytes; nothing
// for a file that is missing, short, foreign or without a descriptor inside those bytes.
std::optional<XexPatchVersions> ReadXexPatchVersions(const std::filesystem::path& file);

// "major.minor.build.revision" of a version word (4, 4, 16 and 8 bits, from the top).
std::string XexVersionText(u32 version);

}  // namespace zix::system
