#include "game/system/archive_index.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "console/crt/string.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/system/format_string.h"
#include "game/system/small_block_allocator.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

GUEST_GLOBAL(be<u32>, ArchiveIndexInstance, guest::kDataSegment);
// The separator and the id format of the paths IsSectionNew builds: the ids print as upper-case
// hexadecimal, which the look-up parses back to the same id.
GUEST_DATA(char[2], ArchivePathSeparatorText, guest::kDataSegment, "/");
GUEST_DATA(char[3], ArchiveIdFormatText, guest::kDataSegment, "%X");

namespace {

constexpr u8 kSpace = 0x20;
u32 IndexLockOf(u32 index) { return index + offsetof(ArchiveIndex, lock); }

// The three component words of a path: the root tag (bytes 0-3) and the leaf (bytes 4-11).
struct PathComponents {
  u8 scratch[12];
  u32 count = 0;
};

PathComponents ParsePath(u32 path) {
  PathComponents parsed;
  std::memset(parsed.scratch, kSpace, sizeof(parsed.scratch));
  u32 i = 0;
  while (i < kArchivePathLimit) {
    if (guest::Load8(path + i) == '/') ++i;
    if (guest::Load8(path + i) == 0) break;
    // The first component fills bytes 0-7, every later one bytes 4-11; nothing is cleared in
    // between, so a short leaf keeps a longer predecessor's later characters.
    const u32 at = parsed.count == 0 ? 0 : 4;
    u32 n = 0;
    u8 c = guest::Load8(path + i);
    while (n < 8 && c != '/' && c != 0) {
      parsed.scratch[at + n] = c;
      ++n;
      c = guest::Load8(path + ++i);
    }
    ++parsed.count;
    if (c == 0) break;
    // The '/' that ended the component, or its dropped 9th character.
    ++i;
  }
  return parsed;
}

// The leaf's first four characters as a hexadecimal id: a space ends it, 'a'-'f' count 10-15,
// '0'-'9' their value, anything else (character - 55).
u16 ParseLeafId(const u8* leaf) {
  u16 id = 0;
  for (u32 n = 0; n < 4; ++n) {
    const u8 c = leaf[n];
    if (c == kSpace) break;
    u32 digit;
    if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10u;
    } else if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else {
      digit = c - 55u;
    }
    id = static_cast<u16>((id << 4) + digit);
  }
  return id;
}

bool SameBytes(u32 address, const u8* bytes, u32 count) {
  return std::memcmp(guest::HostAddress(address), bytes, count) == 0;
}

struct Answer {
  u32 position;
  u32 sizeWord;
};

// Searches the child table [table, tableEnd) of the entry at `entry` for the leaf; whole records
// only.
bool SearchChildren(u32 entry, u32 flags, u32 table, u32 tableEnd, const u8* leaf, Answer* answer) {
  if (DirectoryIdKeyed(flags)) {
    const u16 id = ParseLeafId(leaf);
    u32 position = guest::Load32(entry + 8);
    for (u32 record = table; record + kIdChildSize <= tableEnd; record += kIdChildSize) {
      const u32 sizeWord = guest::Load32(record + 4);
      if (guest::Load32(record) == id) {
        *answer = {position, sizeWord};
        return true;
      }
      position += DirectoryChildSectors(sizeWord);
    }
    return false;
  }
  const u32 form = DirectoryChildForm(flags);
  if (form > 1) return false;
  const u32 recordSize = form == 0 ? kTagChildSize : kNameChildSize;
  const u32 keySize = form == 0 ? 4 : 8;
  for (u32 record = table; record + recordSize <= tableEnd; record += recordSize) {
    if (SameBytes(record, leaf, keySize)) {
      *answer = {guest::Load32(record + keySize), guest::Load32(record + keySize + 4)};
      return true;
    }
  }
  return false;
}

u32 FindLocked(u32 index, const PathComponents& parsed, ArchiveEntryInfo* info) {
  const ArchiveIndex* x = ArchiveIndexAt(index);
  const u32 list = x->directoryList;
  if (list == 0) return 0;
  u32 node = DirectoryListAt(list)->first;
  if (node == 0) return 0;
  info->node = node;
  const u32 targetDepth = parsed.count - 2;
  const u8* root = parsed.scratch;
  const u8* leaf = parsed.scratch + 4;
  const u32 regionStart = x->dataStart;
  const u32 regionEnd = x->regionEnd;
  u32 pos = DirectoryNodeAt(node)->sectionData;
  u32 end = pos + DirectoryNodeAt(node)->sectionSize;
  u32 depth = 0;
  while (true) {
    const bool inside = pos < end && end - pos >= 4;
    const bool endWord = inside && guest::Load8(pos) == kSectionEndByte;
    // An entry that does not fit its section ends the section's search: nothing past it is read.
    const bool headerFits = inside && end - pos >= kDirectoryEntryHeaderSize;
    if (endWord || !headerFits) {
      // The word after a section in the region is the end word that carries the next id; a
      // client's section outside the region is not read past.
      const bool regionWord = pos >= regionStart && pos < regionEnd && regionEnd - pos >= 4;
      if (endWord || (pos == end && regionWord && guest::Load8(pos) == kSectionEndByte)) {
        info->sectionId = static_cast<u16>(guest::Load32(pos));
      }
      node = DirectoryNodeAt(node)->next;
      info->node = node;
      if (node == 0) return 0;
      pos = DirectoryNodeAt(node)->sectionData;
      end = pos + DirectoryNodeAt(node)->sectionSize;
      depth = 0;
      continue;
    }
    const u32 flags = guest::Load32(pos + 4);
    const u32 tableBytes = 4 * DirectoryTableWords(flags);
    const u32 table = pos + kDirectoryEntryHeaderSize;
    const bool tableFits = end - table >= tableBytes;
    if (DirectoryLevel(flags) != depth || !SameBytes(pos, root, 4)) {
      pos = tableFits ? table + tableBytes : end;
      continue;
    }
    if (depth < targetDepth) {
      ++depth;
      pos = table;
      continue;
    }
    Answer answer{};
    if (tableFits && SearchChildren(pos, flags, table, table + tableBytes, leaf, &answer)) {
      info->dataPosition = answer.position + x->config.baseSectorOffset;
      info->sizeWord = answer.sizeWord;
      return 1;
    }
    depth = 0;
    const bool searchable = DirectoryIdKeyed(flags) || DirectoryChildForm(flags) <= 1;
    pos = !tableFits ? end : searchable ? table + tableBytes : table;
  }
}

// The key text of a tag or name: its characters up to the first space (or NUL).
std::string KeyText(u32 address, u32 size) {
  std::string text;
  for (u32 n = 0; n < size; ++n) {
    const u8 c = guest::Load8(address + n);
    if (c == kSpace || c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

// Whether FindArchiveEntry finds tag + "/" + key.
bool ChildFound(const std::string& tag, const std::string& key) {
  guest::StackFrame frame;
  const std::string path = tag + ArchivePathSeparatorText.value() + key;
  const u32 text = frame.Alloc(static_cast<u32>(path.size()) + 1);
  std::memcpy(guest::HostAddress(text), path.c_str(), path.size() + 1);
  return FindArchiveEntry(text, 0) != 0;
}

}  // namespace

ArchiveIndexLock::ArchiveIndexLock(u32 index) : lock_(IndexLockOf(index)) { Mutex::Lock(lock_); }
ArchiveIndexLock::~ArchiveIndexLock() { Mutex::Unlock(lock_); }

u32 ArchiveIndex::Construct(u32 index, u32 config) {
  ArchiveIndex* x = ArchiveIndexAt(index);
  x->classTable = ArchiveIndexTable.address();
  x->lock.held = 0;
  x->lock.initialised = 0;
  Mutex::Init(IndexLockOf(index));
  x->config = *guest::View<ArchiveIndexConfig>(config);
  x->dataStart = x->config.regionStart;
  x->terminator = x->config.regionStart;
  x->regionEnd = x->config.regionStart + x->config.regionSize;
  x->usedBytes = 0;
  CreateSmallBlockAllocator(x->config.heapIndex);
  const u32 list = OperatorNew(sizeof(DirectoryList));
  if (list != 0) std::memset(guest::HostAddress(list), 0, sizeof(DirectoryList));
  x = ArchiveIndexAt(index);
  x->directoryList = list;
  x->nameTable = 0;
  std::memset(x->componentScratch, kSpace, sizeof(x->componentScratch));
  return index;
}

void ArchiveIndex::Destruct(u32 index) {
  ArchiveIndex* x = ArchiveIndexAt(index);
  x->classTable = ArchiveIndexTable.address();
  FreeHeapBlock(x->directoryList, kHeapBlockObject);
  x->directoryList = 0;
  // A name table still loaded would otherwise be lost with the index.
  FreeHeapBlock(x->nameTable, kHeapBlockObject);
  x->nameTable = 0;
  DestroySmallBlockAllocator();
  Mutex::Release(IndexLockOf(index));
}

void ArchiveIndex::DeletingDestructor(u32 index, u32 flags) {
  Destruct(index);
  if ((flags & 1) != 0) FreeHeapBlock(index, kHeapBlockObject);
}

u32 ArchiveIndex::FindByPath(u32 index, u32 path, u32 out) {
  std::memset(guest::HostAddress(out), 0, sizeof(ArchiveEntryInfo));
  if (index == 0 || path == 0) return 0;
  ArchiveIndexLock lock(index);
  if (ArchiveIndexAt(index)->usedBytes == 0) return 0;
  StringCopy(out + offsetof(ArchiveEntryInfo, path), kArchivePathCopySize, path);
  const PathComponents parsed = ParsePath(path);
  if (parsed.count < 2) return 0;
  return FindLocked(index, parsed, guest::View<ArchiveEntryInfo>(out));
}

u32 ArchiveIndex::IsSectionNew(u32 /*index*/, u32 sectionStart, u32 sectionSize) {
  const u32 end = sectionStart + (sectionSize & ~3u);
  u32 pos = sectionStart;
  while (end - pos >= kDirectoryEntryHeaderSize && guest::Load8(pos) != kSectionEndByte) {
    const u32 flags = guest::Load32(pos + 4);
    const u32 table = pos + kDirectoryEntryHeaderSize;
    const u32 tableBytes = 4 * DirectoryTableWords(flags);
    if (end - table < tableBytes) break;
    const u32 tableEnd = table + tableBytes;
    const std::string tag = KeyText(pos, 4);
    if (DirectoryIdKeyed(flags)) {
      for (u32 record = table; record + kIdChildSize <= tableEnd; record += kIdChildSize) {
        guest::StackFrame frame;
        const u32 text = frame.Alloc(kArchivePathCopySize + 1);
        if (FormatString(text, kArchivePathCopySize + 1, ArchiveIdFormatText.address(), guest::Load32(record)) < 0) {
          continue;
        }
        if (ChildFound(tag, std::string(console::crt::ConsoleString(text)))) return 0;
      }
    } else if (DirectoryChildForm(flags) <= 1) {
      const u32 recordSize = DirectoryChildForm(flags) == 0 ? kTagChildSize : kNameChildSize;
      const u32 keySize = DirectoryChildForm(flags) == 0 ? 4 : 8;
      for (u32 record = table; record + recordSize <= tableEnd; record += recordSize) {
        if (ChildFound(tag, KeyText(record, keySize))) return 0;
      }
    }
    pos = tableEnd;
  }
  return 1;
}

u32 GetArchiveIndex() { return ArchiveIndexInstance->get(); }

u32 FindArchiveEntry(u32 path, u32 out) {
  guest::StackFrame frame;
  const u32 info = out != 0 ? out : frame.Alloc(sizeof(ArchiveEntryInfo));
  const u32 index = GetArchiveIndex();
  if (index == 0) {
    std::memset(guest::HostAddress(info), 0, sizeof(ArchiveEntryInfo));
    return 0;
  }
  return ArchiveIndex::FindByPath(index, path, info);
}

GUEST_FUNCTION(0x821F3050, FindArchiveEntry);
GUEST_FUNCTION_AUTO(ArchiveIndex::DeletingDestructor);
GUEST_CLASS_TABLE(ArchiveIndexTable, {ArchiveIndex::DeletingDestructor});

}  // namespace game
