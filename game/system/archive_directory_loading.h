// Filling the archive directory: the main directory file read into the index's region and cut into
// sections named from the name list, archive files whose own directory (little-endian, at byte
// 2048) is converted and appended or prepended, client sections registered at the front, and the
// removal of registered sections. Sections nearer the front are searched first.
//
// Everything read is checked before it is used: directory data must fit the region and its
// sections, child tables must hold whole records of a known form, the name list must fit its
// table, and names must stay inside the game data folder. What does not is refused with a log line
// naming the file and the fault, and the directory stays as it was.
#pragma once

#include "game/system/archive_index.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kNameTableNames = 512;
inline constexpr u32 kNameListBufferSize = 6144;
inline constexpr u32 kArchiveHeaderSectors = 7;
inline constexpr u32 kArchiveHeaderBytes = kArchiveHeaderSectors * kArchiveSectorSize;
inline constexpr u32 kArchiveSectionOffset = 2048;
inline constexpr u32 kArchiveSectionLimit = 12288;
inline constexpr u32 kArchiveReadBufferSize = 14400;
inline constexpr u32 kSectionPathBufferSize = 256;

struct NameTable {
  /*0x0000*/ char names[kNameTableNames][kDirectoryNameSize];
  /*0x8000*/ be<u32> count;
};
GUEST_OFFSET(NameTable, count, 0x8000);
GUEST_SIZE(NameTable, 32772);

// The texts of archive_data_names.h in console memory.
extern guest::Constant<char[5]> ArchiveExtensionText;
extern guest::Constant<char[5]> ArchiveExtensionLowerText;
extern guest::Constant<char[18]> MainDirectoryPathText;
extern guest::Constant<char[20]> MainDirectoryPathWideText;
extern guest::Constant<char[18]> NameListPathText;
extern guest::Constant<char[7]> ArchivePathPrefixText;
extern guest::Constant<char[5]> PrefixedNameFormatText;
extern guest::Constant<char[3]> NameOnlyFormatText;
extern guest::Constant<char[3][16]> OptionalArchiveNames;

void MarkArchiveLoadedEnd();
// Reads the name list at `path` into `table`: 0, or the FileStream status of the failing step
// (kFileStreamFailed for a list refused, which leaves the count 0).
s32 ReadNameList(u32 table, u32 path);
void AppendArchiveDirectoryFile(u32 path, u32 image);
void PrependArchiveDirectoryFile(u32 path, u32 image);
// Converts a section from the archive file layout to the in-memory layout in place: 1, or 0 with
// nothing changed when its entries do not fit it or a child table is not whole records of a known
// form.
u32 ConvertDirectorySection(u32 index, u32 start, u32 size);
void RemoveArchiveDirectories(u32 first, u32 last);

}  // namespace game
