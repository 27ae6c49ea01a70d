// Byte images of the archive directory's files: main directories (big-endian, the in-memory
// layout), directory sections in the archive file layout (little-endian, flags packed for the
// file), archive files (header, directory section at byte 2048, data from sector 8) and name
// lists. Used by make_sample_data, the tests and the fuzz target; header-only, so the fuzz build
// needs nothing from tools/ but this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sample_data {

using ArchiveBytes = std::vector<uint8_t>;

inline constexpr uint32_t kArchiveSector = 2048;
inline constexpr uint32_t kArchiveDirectoryOffset = 2048;
inline constexpr uint32_t kArchiveDataSector = 8;

// How an entry's children are keyed.
enum class ChildKeys : uint32_t { kTag = 0, kName = 1, kId = 0x100 };

struct DirectoryChild {
  uint32_t id = 0;    // id-keyed children
  std::string key;    // tag (4) or name (8) children, space-padded
  uint32_t offset = 0;  // in sectors; tag and name children only
  uint32_t sizeWord = 0;  // in 256-byte units
};

struct DirectoryEntry {
  std::string tag;  // four characters, space-padded
  uint32_t level = 0;
  ChildKeys keys = ChildKeys::kId;
  uint32_t offset = 0;  // in sectors, from the archive's base sector offset
  std::vector<DirectoryChild> children;
  // For malformed images: a form number other than 0 and 1 (not id-keyed), the low flag bits
  // carried along, and a child-table size in words other than the children's.
  int32_t formOverride = -1;
  uint32_t carried = 0;
  int32_t tableWordsOverride = -1;
};

inline DirectoryChild IdChild(uint32_t id, uint32_t sizeWord) {
  DirectoryChild c;
  c.id = id;
  c.sizeWord = sizeWord;
  return c;
}
inline DirectoryChild KeyChild(const std::string& key, uint32_t offset, uint32_t sizeWord) {
  DirectoryChild c;
  c.key = key;
  c.offset = offset;
  c.sizeWord = sizeWord;
  return c;
}
inline DirectoryEntry Entry(const std::string& tag, ChildKeys keys, uint32_t offset,
                            std::vector<DirectoryChild> children, uint32_t level = 0) {
  DirectoryEntry e;
  e.tag = tag;
  e.keys = keys;
  e.offset = offset;
  e.children = std::move(children);
  e.level = level;
  return e;
}

namespace archive_detail {

inline void PutBE(ArchiveBytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
inline void PutLE(ArchiveBytes& out, uint32_t v) {
  for (int shift = 0; shift <= 24; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
inline void PutKey(ArchiveBytes& out, const std::string& key, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(i < key.size() ? static_cast<uint8_t>(key[i]) : ' ');
}
inline uint32_t RecordWords(const DirectoryEntry& e) {
  const uint32_t record = e.keys == ChildKeys::kId ? 8 : e.keys == ChildKeys::kTag ? 12 : 16;
  return static_cast<uint32_t>(e.children.size()) * record / 4;
}
inline uint32_t TableWords(const DirectoryEntry& e) {
  return e.tableWordsOverride >= 0 ? static_cast<uint32_t>(e.tableWordsOverride) : RecordWords(e);
}
inline uint32_t Form(const DirectoryEntry& e) {
  if (e.formOverride >= 0) return static_cast<uint32_t>(e.formOverride);
  return e.keys == ChildKeys::kName ? 1 : 0;
}

// One entry in either byte order; `little` also packs the flags the file's way.
inline void PutEntry(ArchiveBytes& out, const DirectoryEntry& e, bool little) {
  const auto put = [&](uint32_t v) { little ? PutLE(out, v) : PutBE(out, v); };
  const bool id = e.keys == ChildKeys::kId && e.formOverride < 0;
  const uint32_t words = TableWords(e) & 0xFFF;
  const uint32_t carried = e.carried & 0xFFF;
  PutKey(out, e.tag, 4);
  if (little) {
    put(words | (e.level & 7) << 12 | (id ? 1u : 0u) << 15 | (Form(e) & 0xF) << 16 | carried << 20);
  } else {
    put(words << 20 | (e.level & 7) << 17 | (id ? 1u : 0u) << 16 | (Form(e) & 0xF) << 12 | carried);
  }
  put(e.offset);
  const size_t tableStart = out.size();
  for (const DirectoryChild& c : e.children) {
    if (e.keys == ChildKeys::kId) {
      put(c.id);
    } else {
      PutKey(out, c.key, e.keys == ChildKeys::kTag ? 4 : 8);
      put(c.offset);
    }
    put(c.sizeWord);
  }
  // A declared table longer than the children is padded; a shorter one leaves the children in
  // place, past the table.
  while (out.size() < tableStart + 4 * size_t{words}) out.push_back(0);
}

}  // namespace archive_detail

// A section in the in-memory layout (big-endian), without its end word.
inline ArchiveBytes MemorySection(const std::vector<DirectoryEntry>& entries) {
  ArchiveBytes out;
  for (const DirectoryEntry& e : entries) archive_detail::PutEntry(out, e, false);
  return out;
}

// A section in the archive file layout (little-endian).
inline ArchiveBytes FileSection(const std::vector<DirectoryEntry>& entries) {
  ArchiveBytes out;
  for (const DirectoryEntry& e : entries) archive_detail::PutEntry(out, e, true);
  return out;
}

// A main directory: each section closed by an end word carrying the next section's number
// (1, 2, ...), the last by 0xFFFFFFFF. An empty section gives two end words in a row.
inline ArchiveBytes MainDirectory(const std::vector<std::vector<DirectoryEntry>>& sections) {
  ArchiveBytes out;
  for (size_t s = 0; s < sections.size(); ++s) {
    const ArchiveBytes bytes = MemorySection(sections[s]);
    out.insert(out.end(), bytes.begin(), bytes.end());
    archive_detail::PutBE(out, s + 1 == sections.size() ? 0xFFFFFFFFu : 0xFFFF0000u | static_cast<uint32_t>(s + 1));
  }
  if (sections.empty()) archive_detail::PutBE(out, 0xFFFFFFFFu);
  return out;
}

// An archive file: "ARCH", the section's size (little-endian; `declaredSize` when not -1), the
// section at byte 2048, and `data` from sector 8.
inline ArchiveBytes ArchiveFile(const ArchiveBytes& fileSection, const ArchiveBytes& data, int64_t declaredSize = -1) {
  ArchiveBytes out = {'A', 'R', 'C', 'H'};
  archive_detail::PutLE(out, declaredSize >= 0 ? static_cast<uint32_t>(declaredSize)
                                               : static_cast<uint32_t>(fileSection.size()));
  out.resize(kArchiveDirectoryOffset, 0);
  out.insert(out.end(), fileSection.begin(), fileSection.end());
  if (!data.empty()) {
    if (out.size() < kArchiveDataSector * kArchiveSector) out.resize(kArchiveDataSector * kArchiveSector, 0);
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

// A name list: the names, each followed by `lineEnd`.
inline ArchiveBytes NameList(const std::vector<std::string>& names, const std::string& lineEnd = "\r\n") {
  ArchiveBytes out;
  for (const std::string& name : names) {
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), lineEnd.begin(), lineEnd.end());
  }
  return out;
}

}  // namespace sample_data
