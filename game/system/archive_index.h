// The archive directory: the in-memory list of directory sections that turns a path such as
// "CHAR/1A2B" into the archive sectors holding it. Sections live in one region (the main directory
// and the archive directories appended to it) or, for sections a client registers itself, in the
// client's memory; each is named by the archive file its data is read from.
//
// Directory data is big-endian words. An entry is {tag, flags, offset} followed by its child table
// of (flags >> 20) words; flags bits 17-19 are the entry's level, bit 16 marks children keyed by
// 16-bit ids, bits 12-15 the form of other children (0: 12-byte tag records, 1: 16-byte name
// records). A word whose first byte is 0xFF ends a section and carries the next section's id in its
// low 16 bits; 0xFFFFFFFF ends the directory data.
//
// Look-ups and changes of the list take the index's lock, so look-ups may come from any thread
// while the loader adds or removes sections. Every entry and child table is read within its
// section only.
#pragma once

#include "game/core/mutex.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

inline constexpr u32 kArchiveSectorSize = 2048;
inline constexpr u32 kDirectoryNameSize = 64;
inline constexpr u32 kArchivePathCopySize = 16;
// Path parsing looks at components that start below this index.
inline constexpr u32 kArchivePathLimit = 64;

inline constexpr u32 kDirectoryEntryHeaderSize = 12;
inline constexpr u32 kIdChildSize = 8;
inline constexpr u32 kTagChildSize = 12;
inline constexpr u32 kNameChildSize = 16;
inline constexpr u32 kDirectoryEndWord = 0xFFFFFFFF;
inline constexpr u8 kSectionEndByte = 0xFF;

// Fields of an entry's flags word (in-memory layout).
constexpr u32 DirectoryTableWords(u32 flags) { return flags >> 20; }
constexpr u32 DirectoryLevel(u32 flags) { return (flags >> 17) & 7; }
constexpr bool DirectoryIdKeyed(u32 flags) { return (flags & 0x10000) != 0; }
constexpr u32 DirectoryChildForm(u32 flags) { return (flags >> 12) & 0xF; }
// Sectors an id-keyed child occupies: its size word counts 256-byte units.
constexpr u32 DirectoryChildSectors(u32 sizeWord) { return ((sizeWord + 7) >> 3) & 0x1FFFFF; }

struct ArchiveIndexConfig {
  /*0x00*/ be<u32> regionStart;
  /*0x04*/ be<u32> regionSize;
  /*0x08*/ be<u32> baseSectorOffset;  // added to every data position found
  /*0x0C*/ be<u32> heapIndex;         // the small-block allocator's heap
};
GUEST_SIZE(ArchiveIndexConfig, 0x10);

struct DirectoryList {
  /*0x00*/ be<u32> first;
  /*0x04*/ be<u32> lastAdded;
  /*0x08*/ be<u32> count;
  /*0x0C*/ be<u32> reserved[2];

  // A new node for the section, first or last in the list; 0 (list unchanged) when no record is
  // left. The node is named and counted by SetLastName.
  static u32 InsertFront(u32 list, u32 data, u32 size);
  static u32 InsertBack(u32 list, u32 data, u32 size);
  // Names the node added last (at most 63 characters, upper-cased) and counts it.
  static void SetLastName(u32 list, u32 name);
  // Unlinks and frees the nodes from `first` to `last`, which must be a run of the list in order.
  static void RemoveRange(u32 list, u32 first, u32 last);
};
GUEST_SIZE(DirectoryList, 20);

struct DirectoryNode {
  /*0x00*/ char name[kDirectoryNameSize];  // the archive file of this section, upper-cased
  /*0x40*/ be<u32> sectionData;
  /*0x44*/ be<u32> sectionSize;
  /*0x48*/ be<u32> previous;  // the first node's previous is the last node
  /*0x4C*/ be<u32> next;
};
GUEST_OFFSET(DirectoryNode, sectionData, 0x40);
GUEST_SIZE(DirectoryNode, 80);

struct ArchiveEntryInfo {
  /*0x00*/ be<u32> dataPosition;  // in 2048-byte sectors, base sector offset included
  /*0x04*/ be<u32> reserved;
  /*0x08*/ be<u32> sizeWord;  // in 256-byte units
  /*0x0C*/ be<u16> sectionId;
  /*0x0E*/ char path[kArchivePathCopySize];  // the path asked for when shorter than 16, else empty
  /*0x1E*/ u8 pad_1E[6];
  /*0x24*/ be<u32> node;  // the node whose section held the entry, 0 when not found
};
GUEST_OFFSET(ArchiveEntryInfo, sectionId, 0x0C);
GUEST_OFFSET(ArchiveEntryInfo, path, 0x0E);
GUEST_OFFSET(ArchiveEntryInfo, node, 0x24);
GUEST_SIZE(ArchiveEntryInfo, 40);

struct ArchiveIndex {
  /*0x00*/ be<u32> classTable;  // deleting destructor
  /*0x04*/ Mutex lock;          // guards the list, the region and the name table word
  /*0x28*/ ArchiveIndexConfig config;
  /*0x38*/ be<u32> dataStart;
  /*0x3C*/ be<u32> terminator;  // the word that currently ends the directory data
  /*0x40*/ be<u32> regionEnd;
  /*0x44*/ be<u32> usedBytes;   // 0 until directory data was loaded
  /*0x48*/ be<u32> directoryList;
  /*0x4C*/ be<u32> nameTable;
  // Not used: each look-up keeps its component scratch on its own stack, so look-ups may overlap.
  /*0x50*/ u8 componentScratch[12];

  static u32 Construct(u32 index, u32 config);
  static void Destruct(u32 index);
  static void DeletingDestructor(u32 index, u32 flags);

  // 1 when the path names an entry (out filled), else 0 (out cleared, its node 0).
  static u32 FindByPath(u32 index, u32 path, u32 out);
  // 1 when none of the section's children can be found already, 0 as soon as one can.
  static u32 IsSectionNew(u32 index, u32 sectionStart, u32 sectionSize);

  // Loading (archive_directory_loading.h).
  // Reads the main directory file into the region: 0, or the FileStream status of the failing
  // step (kFileStreamFailed for data refused; nothing is then taken).
  static s32 LoadMainDirectory(u32 index, u32 path);
  // The terminator becomes the main directory's closing word.
  static void MarkLoadedEnd(u32 index);
  static s32 LoadNameList(u32 index, u32 path);
  static void FreeNameList(u32 index);
  // Registers each non-empty main section under the next listed name; `prefix` may be 0.
  static void RegisterMainSections(u32 index, u32 prefix);
  // Appends the directory of every listed archive.
  static void LoadListedDirectoryFiles(u32 index, u32 prefix);
  // `image`: 0 to read the archive file, else its first seven sectors already in memory (its
  // section is converted in place).
  static void AppendDirectoryFile(u32 index, u32 path, u32 image);
  static void PrependDirectoryFile(u32 index, u32 path, u32 image);
  // Registers a section in the caller's memory (in-memory layout, not copied) at the front: the
  // new node, or 0 when the name does not fit or no record is left.
  static u32 AddDirectoryFront(u32 index, u32 data, u32 size, u32 name);
  // Unregisters the run of nodes from `first` to `last`; a run that is not one of the list's is
  // left alone.
  static void RemoveDirectories(u32 index, u32 first, u32 last);
};
GUEST_OFFSET(ArchiveIndex, lock, 0x04);
GUEST_OFFSET(ArchiveIndex, config, 0x28);
GUEST_OFFSET(ArchiveIndex, dataStart, 0x38);
GUEST_OFFSET(ArchiveIndex, usedBytes, 0x44);
GUEST_OFFSET(ArchiveIndex, directoryList, 0x48);
GUEST_OFFSET(ArchiveIndex, nameTable, 0x4C);
GUEST_SIZE(ArchiveIndex, 0x5C);

extern guest::ClassTable ArchiveIndexTable;
// The program's archive directory, 0 while there is none.
extern guest::Global<be<u32>> ArchiveIndexInstance;

u32 GetArchiveIndex();
// FindByPath on the program's index (0 when there is none); `out` may be 0.
u32 FindArchiveEntry(u32 path, u32 out);

// The index's lock, held while it lives.
class ArchiveIndexLock {
 public:
  explicit ArchiveIndexLock(u32 index);
  ~ArchiveIndexLock();
  ArchiveIndexLock(const ArchiveIndexLock&) = delete;
  ArchiveIndexLock& operator=(const ArchiveIndexLock&) = delete;

 private:
  u32 lock_;
};

// Views of console memory as these objects.
inline ArchiveIndex* ArchiveIndexAt(u32 address) { return guest::View<ArchiveIndex>(address); }
inline DirectoryList* DirectoryListAt(u32 address) { return guest::View<DirectoryList>(address); }
inline DirectoryNode* DirectoryNodeAt(u32 address) { return guest::View<DirectoryNode>(address); }

}  // namespace game
