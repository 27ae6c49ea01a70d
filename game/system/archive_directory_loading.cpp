#include "game/system/archive_directory_loading.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/crt/ctype.h"
#include "console/crt/string.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/system/archive_data_names.h"
#include "game/system/file_service.h"
#include "game/system/file_stream.h"
#include "game/system/format_string.h"
#include "game/system/small_block_allocator.h"
#include "game/system/text_scan.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

namespace names = archive_names;

#define ARCHIVE_TEXT(name, text) \
  GUEST_DATA(std::remove_const_t<decltype(text)>, name, guest::kDataSegment, text)
ARCHIVE_TEXT(ArchiveExtensionText, names::kArchiveExtension);
ARCHIVE_TEXT(ArchiveExtensionLowerText, names::kArchiveExtensionLower);
ARCHIVE_TEXT(MainDirectoryPathText, names::kMainDirectoryPath);
ARCHIVE_TEXT(MainDirectoryPathWideText, names::kMainDirectoryPathWide);
ARCHIVE_TEXT(NameListPathText, names::kNameListPath);
ARCHIVE_TEXT(ArchivePathPrefixText, names::kArchivePathPrefix);
ARCHIVE_TEXT(PrefixedNameFormatText, names::kPrefixedNameFormat);
ARCHIVE_TEXT(NameOnlyFormatText, names::kNameOnlyFormat);
ARCHIVE_TEXT(OptionalArchiveNames, names::kOptionalArchives);
#undef ARCHIVE_TEXT

namespace {
NameTable* Names(u32 table) { return guest::View<NameTable>(table); }

// A console text for a log line or a check, read no further than `limit` bytes.
std::string Text(u32 address, u32 limit = kSectionPathBufferSize) {
  return address == 0 ? std::string() : std::string(console::crt::ConsoleString(address, limit));
}

u32 LoadLE32(u32 address) {
  const u8* p = guest::HostAddress(address);
  return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
         static_cast<u32>(p[3]) << 24;
}
void SwapWord(u32 address) { guest::Store32(address, LoadLE32(address)); }

constexpr u32 RoundToSectors(u32 bytes) {
  return static_cast<u32>((static_cast<u64>(bytes) + kArchiveSectorSize - 1) & ~u64{kArchiveSectorSize - 1});
}

// A stream on the console stack, opened for reading, closed and destroyed with the scope.
class ReadStream {
 public:
  ReadStream() : stream_(frame_.Alloc(sizeof(FileStream))), words_(frame_.Alloc(16)) { FileStream::Construct(stream_); }
  ~ReadStream() { FileStream::Destruct(stream_); }
  ReadStream(const ReadStream&) = delete;
  ReadStream& operator=(const ReadStream&) = delete;

  s32 Open(u32 path) { return FileStream::Open(stream_, path, kFileStreamRead, 0); }
  s32 Size(u64* size) {
    const s32 status = FileStream::GetSize(stream_, words_);
    if (status == kFileStreamOk) *size = guest::Load64(words_);
    return status;
  }
  // Reads `count` bytes of a file of `size` bytes: a short read is a failure, logged.
  s32 ReadWhole(u32 buffer, u32 count, u32 size, const std::string& what) {
    guest::Store32(words_ + 8, 0);
    const s32 status = FileStream::Read(stream_, buffer, count, count, words_ + 8);
    if (status != kFileStreamOk) return status;
    const u32 got = guest::Load32(words_ + 8);
    if (got != size) {
      zix::SystemLog().error("Archive directory: {} is refused: {} of its {} bytes were read", what, got, size);
      return kFileStreamFailed;
    }
    return kFileStreamOk;
  }

 private:
  guest::StackFrame frame_;
  u32 stream_;
  u32 words_;
};

// Why the main directory at [start, start + size) cannot be used, or "": whole entries, each
// child table inside the data, and the closing word as the last word.
std::string CheckMainDirectory(u32 start, u32 size) {
  if (size % 4 != 0) return fmt::format("its {} bytes are not whole words", size);
  const u32 end = start + size;
  u32 pos = start;
  while (true) {
    if (end - pos < 4) return "it does not end with the closing word 0xFFFFFFFF";
    const u32 word = guest::Load32(pos);
    if (word == kDirectoryEndWord) {
      if (end - pos != 4) return fmt::format("{} bytes follow its closing word", end - pos - 4);
      return "";
    }
    if (guest::Load8(pos) == kSectionEndByte) {
      pos += 4;
      continue;
    }
    if (end - pos < kDirectoryEntryHeaderSize) {
      return fmt::format("the entry at byte {} runs past the end of the data", pos - start);
    }
    const u32 tableWords = DirectoryTableWords(guest::Load32(pos + 4));
    if (end - pos - kDirectoryEntryHeaderSize < 4 * tableWords) {
      return fmt::format("the child table of the entry at byte {} ({} words) runs past its section", pos - start,
                         tableWords);
    }
    pos += kDirectoryEntryHeaderSize + 4 * tableWords;
  }
}

// Why the file-layout section at [start, start + size) cannot be converted, or "".
std::string CheckFileSection(u32 start, u32 size) {
  if (size % 4 != 0) return fmt::format("its directory section of {} bytes is not whole words", size);
  const u32 end = start + size;
  for (u32 pos = start; pos < end;) {
    const u32 at = pos - start;
    if (end - pos < kDirectoryEntryHeaderSize) return fmt::format("the entry at byte {} runs past its section", at);
    const u32 flags = LoadLE32(pos + 4);
    const u32 tableBytes = 4 * (flags & 0xFFF);
    if (end - pos - kDirectoryEntryHeaderSize < tableBytes) {
      return fmt::format("the child table of the entry at byte {} ({} words) runs past its section", at, flags & 0xFFF);
    }
    u32 recordSize = kIdChildSize;
    if ((flags & 0x8000) == 0) {
      const u32 form = (flags >> 16) & 0xF;
      if (form > 1) return fmt::format("the entry at byte {} has the unknown child form {}", at, form);
      recordSize = form == 0 ? kTagChildSize : kNameChildSize;
    }
    if (tableBytes % recordSize != 0) {
      return fmt::format("the child table of the entry at byte {} is not whole {}-byte records", at, recordSize);
    }
    pos += kDirectoryEntryHeaderSize + tableBytes;
  }
  return "";
}

// Converts a section CheckFileSection accepted.
void ConvertCheckedSection(u32 start, u32 size) {
  const u32 end = start + size;
  for (u32 pos = start; pos < end;) {
    SwapWord(pos + 8);
    const u32 f = LoadLE32(pos + 4);
    const u32 flags = (f & 0xFFF) << 20 | ((f >> 12) & 7) << 17 | ((f >> 15) & 1) << 16 | ((f >> 16) & 0xF) << 12 |
                      ((f >> 20) & 0xFFF);
    guest::Store32(pos + 4, flags);
    const u32 table = pos + kDirectoryEntryHeaderSize;
    const u32 tableEnd = table + 4 * DirectoryTableWords(flags);
    if (DirectoryIdKeyed(flags)) {
      for (u32 word = table; word < tableEnd; word += 4) SwapWord(word);
    } else {
      const u32 recordSize = DirectoryChildForm(flags) == 0 ? kTagChildSize : kNameChildSize;
      for (u32 record = table; record < tableEnd; record += recordSize) {
        SwapWord(record + recordSize - 8);
        SwapWord(record + recordSize - 4);
      }
    }
    pos = tableEnd;
  }
}

// Whether `needle` occurs in `name`. FindSubstring also answers 0 for a needle longer than the
// name, which is no occurrence.
bool Contains(u32 name, u32 needle) {
  const u32 length = console::crt::strlen(name);
  return console::crt::strlen(needle) <= length && static_cast<u32>(FindSubstring(name, needle)) != length;
}

// Why a listed name may not be used as a path inside the game data folder, or "".
std::string CheckListedName(std::string_view name) {
  if (name.find(':') != std::string_view::npos) return "names another device";
  if (name.front() == '\\' || name.front() == '/') return "is a host path";
  size_t begin = 0;
  while (begin <= name.size()) {
    size_t stop = name.find_first_of("\\/", begin);
    if (stop == std::string_view::npos) stop = name.size();
    if (name.substr(begin, stop - begin) == "..") return "leaves the game data folder";
    begin = stop + 1;
  }
  return "";
}

// Formats the path of listed name `name` into the 256-byte `buffer`: "" when it is usable (shorter
// than a node name), else why not.
std::string FormatListedPath(u32 buffer, u32 prefix, u32 name) {
  guest::Store8(buffer, 0);
  if (!Contains(name, ArchiveExtensionText.address())) return "has no archive extension";
  if (std::string fault = CheckListedName(Text(name, kDirectoryNameSize)); !fault.empty()) return fault;
  const s32 length = prefix != 0 ? FormatString(buffer, kSectionPathBufferSize, PrefixedNameFormatText.address(),
                                                prefix, name)
                                 : FormatString(buffer, kSectionPathBufferSize, NameOnlyFormatText.address(), name);
  if (length < 0 || static_cast<u32>(length) >= kDirectoryNameSize) {
    guest::Store8(buffer, 0);
    return fmt::format("makes a path of {} characters or more", kDirectoryNameSize);
  }
  return "";
}

u32 NameSlot(u32 table, u32 i) { return table + offsetof(NameTable, names) + i * kDirectoryNameSize; }

// The characters of the line at `text` before its NUL, carriage return or line feed, counted no
// further than `limit`.
u32 LineLength(u32 text, u32 limit) {
  u32 n = 0;
  while (n < limit) {
    const u8 c = guest::Load8(text + n);
    if (c == 0 || c == '\r' || c == '\n') break;
    ++n;
  }
  return n;
}

// The line endings in the run of `count` carriage returns and line feeds at `text`; a carriage
// return followed by a line feed is one.
u32 LineEndings(u32 text, u32 count) {
  u32 endings = 0;
  for (u32 n = 0; n < count; ++n) {
    const bool pair = guest::Load8(text + n) == '\r' && n + 1 < count && guest::Load8(text + n + 1) == '\n';
    if (pair) ++n;
    ++endings;
  }
  return endings;
}

std::string ParseNameList(u32 table, u32 buffer, u32 size) {
  u32 remaining = size;
  u32 pos = buffer;
  u32 count = 0;
  while (remaining > 0) {
    const u32 length = LineLength(pos, kDirectoryNameSize);
    if (length == 0) break;
    if (length >= kDirectoryNameSize) {
      return fmt::format("line {} has {} characters or more", count + 1, kDirectoryNameSize);
    }
    if (count == kNameTableNames) return fmt::format("it has more than {} names", kNameTableNames);
    const u32 consumed = ReadTextLine(NameSlot(table, count), pos);
    ++count;
    // The line reader takes every line break after the line; two or more of them enclose an
    // empty line, which ends the list.
    if (LineEndings(pos + length, consumed - length) > 1) break;
    remaining -= std::min(consumed, remaining);
    pos += consumed;
  }
  Names(table)->count = count;
  return "";
}

void AddDirectoryFile(u32 index, u32 path, u32 image, bool front) {
  ArchiveIndexLock lock(index);
  const std::string pathText = Text(path);
  if (console::crt::strstr(path, ArchiveExtensionText.address()) == 0 &&
      console::crt::strstr(path, ArchiveExtensionLowerText.address()) == 0) {
    zix::SystemLog().debug("Archive directory: \"{}\" is not an archive file name", pathText);
    return;
  }
  if (pathText.size() >= kDirectoryNameSize) {
    zix::SystemLog().error("Archive directory: \"{}\" is not added: its path has {} characters or more", pathText,
                           kDirectoryNameSize);
    return;
  }
  const u32 list = ArchiveIndexAt(index)->directoryList;
  if (list == 0) return;
  const u16 sectionId = static_cast<u16>(DirectoryListAt(list)->count);

  u32 buffer = 0;
  {
    ThreadHeapScope heap(GetLastHeapIndex());
    buffer = AllocateHeapBlockAligned(kArchiveReadBufferSize, 64, 0);
  }
  if (buffer == 0) {
    zix::SystemLog().error("Archive directory: \"{}\" is not added: no room to read its directory", pathText);
    return;
  }
  struct BufferRelease {
    u32 block;
    ~BufferRelease() { FreeHeapBlock(block, 0); }
  } release{buffer};

  u32 available = kArchiveHeaderBytes;
  if (image == 0) {
    image = (buffer + 63) & ~63u;
    const u32 file = FileOpen(path, kFileOpenRead, 511);
    if (file == 0) {
      zix::SystemLog().warn("Archive directory: \"{}\" cannot be opened; it is skipped", pathText);
      return;
    }
    const u32 sectors = FileReadSectors(file, image, kArchiveHeaderSectors);
    guest::StackFrame frame;
    const u32 high = frame.Alloc(4);
    guest::Store32(high, 0);
    const u64 fileSize = u64{FileGetSize(file, high)} | u64{guest::Load32(high)} << 32;
    FileClose(file);
    if (sectors == 0 && fileSize != 0) {
      zix::SystemLog().error("Archive directory: \"{}\" cannot be read; it is skipped", pathText);
      return;
    }
    available = static_cast<u32>(std::min<u64>(fileSize, kArchiveHeaderBytes));
  }
  if (available < 8) {
    zix::SystemLog().error("Archive directory: \"{}\" is refused: it has no header ({} bytes)", pathText, available);
    return;
  }
  const u32 size = LoadLE32(image + 4);
  if (size > kArchiveSectionLimit) {
    zix::SystemLog().error("Archive directory: \"{}\" is refused: its directory section of {} bytes is larger than {}",
                           pathText, size, kArchiveSectionLimit);
    return;
  }
  if (kArchiveSectionOffset + size > available) {
    zix::SystemLog().error(
        "Archive directory: \"{}\" is refused: its directory section of {} bytes passes the {} bytes read", pathText,
        size, available);
    return;
  }
  const u32 section = image + kArchiveSectionOffset;
  if (std::string fault = CheckFileSection(section, size); !fault.empty()) {
    zix::SystemLog().error("Archive directory: \"{}\" is refused: {}", pathText, fault);
    return;
  }
  ArchiveIndex* x = ArchiveIndexAt(index);
  const u32 terminator = x->terminator;
  if (x->regionEnd - terminator < size + 8) {
    zix::SystemLog().error(
        "Archive directory: \"{}\" is refused: its directory section of {} bytes does not fit the {} bytes "
        "left in the directory region",
        pathText, size, x->regionEnd - terminator);
    return;
  }
  const u32 copy = terminator + 4;
  const u32 node = front ? DirectoryList::InsertFront(list, copy, size) : DirectoryList::InsertBack(list, copy, size);
  if (node == 0) {
    zix::SystemLog().error("Archive directory: \"{}\" is not added: no directory node is left", pathText);
    return;
  }
  ConvertCheckedSection(section, size);
  // The old closing word becomes the end of the section before, carrying the new section's id.
  guest::Store8(terminator, kSectionEndByte);
  guest::Store16(terminator + 2, sectionId);
  std::memmove(guest::HostAddress(copy), guest::HostAddress(section), size);
  x = ArchiveIndexAt(index);
  x->terminator = copy + size;
  x->usedBytes = x->usedBytes + size;
  guest::Store32(copy + size, kDirectoryEndWord);
  DirectoryList::SetLastName(list, path);
}

}  // namespace

// --- The directory list ---------------------------------------------------------------------

u32 DirectoryList::InsertFront(u32 list, u32 data, u32 size) {
  const u32 allocator = SmallBlockAllocatorInstance->get();
  const u32 node = allocator != 0 ? SmallBlockAllocator::AllocRecord80(allocator) : 0;
  if (node == 0) return 0;
  DirectoryList* l = DirectoryListAt(list);
  DirectoryNode* n = DirectoryNodeAt(node);
  n->sectionData = data;
  n->sectionSize = size;
  const u32 first = l->first;
  if (first == 0) {
    n->previous = node;
    n->next = 0;
  } else {
    n->previous = DirectoryNodeAt(first)->previous;
    n->next = first;
    DirectoryNodeAt(first)->previous = node;
  }
  l->first = node;
  l->lastAdded = node;
  return node;
}

u32 DirectoryList::InsertBack(u32 list, u32 data, u32 size) {
  const u32 allocator = SmallBlockAllocatorInstance->get();
  const u32 node = allocator != 0 ? SmallBlockAllocator::AllocRecord80(allocator) : 0;
  if (node == 0) return 0;
  DirectoryList* l = DirectoryListAt(list);
  DirectoryNode* n = DirectoryNodeAt(node);
  n->sectionData = data;
  n->sectionSize = size;
  n->next = 0;
  const u32 first = l->first;
  if (first == 0) {
    n->previous = node;
    l->first = node;
  } else {
    const u32 last = DirectoryNodeAt(first)->previous;
    DirectoryNodeAt(last)->next = node;
    n->previous = last;
    DirectoryNodeAt(first)->previous = node;
  }
  l->lastAdded = node;
  return node;
}

void DirectoryList::SetLastName(u32 list, u32 name) {
  DirectoryList* l = DirectoryListAt(list);
  const u32 node = l->lastAdded;
  if (node == 0) return;
  DirectoryNode* n = DirectoryNodeAt(node);
  const std::string text = Text(name, kDirectoryNameSize - 1);
  std::memset(n->name, 0, sizeof(n->name));
  std::memcpy(n->name, text.data(), text.size());
  for (char& c : n->name) c = static_cast<char>(console::crt::toupper(static_cast<u8>(c)));
  l->count = l->count + 1;
}

void DirectoryList::RemoveRange(u32 list, u32 first, u32 last) {
  DirectoryList* l = DirectoryListAt(list);
  const u32 before = DirectoryNodeAt(first)->previous;
  const u32 after = DirectoryNodeAt(last)->next;
  if (l->first == first) {
    l->first = after;
  } else {
    DirectoryNodeAt(before)->next = after;
  }
  if (after != 0) {
    DirectoryNodeAt(after)->previous = before;
  } else if (l->first != 0) {
    DirectoryNodeAt(l->first)->previous = before;
  }
  const u32 allocator = SmallBlockAllocatorInstance->get();
  u32 node = first;
  while (node != 0) {
    const u32 next = DirectoryNodeAt(node)->next;
    if (l->lastAdded == node) l->lastAdded = 0;
    SmallBlockAllocator::FreeRecord80(allocator, node);
    l->count = l->count - 1;
    if (node == last) break;
    node = next;
  }
}

// --- Loading ----------------------------------------------------------------------------------

s32 ArchiveIndex::LoadMainDirectory(u32 index, u32 path) {
  const std::string pathText = Text(path);
  ReadStream stream;
  if (const s32 status = stream.Open(path); status != kFileStreamOk) return status;
  u64 size = 0;
  if (const s32 status = stream.Size(&size); status != kFileStreamOk) return status;
  ArchiveIndexLock lock(index);
  ArchiveIndex* x = ArchiveIndexAt(index);
  const u32 capacity = x->regionEnd - x->dataStart;
  if (size > capacity) {
    zix::SystemLog().error(
        "Archive directory: main directory \"{}\" is refused: its {} bytes are more than the {} of the "
        "directory region",
        pathText, size, capacity);
    return kFileStreamFailed;
  }
  const u32 bytes = static_cast<u32>(size);
  const u32 count = std::min(RoundToSectors(bytes), capacity);
  const std::string what = fmt::format("main directory \"{}\"", pathText);
  if (const s32 status = stream.ReadWhole(x->dataStart, count, bytes, what); status != kFileStreamOk) return status;
  x = ArchiveIndexAt(index);
  if (std::string fault = CheckMainDirectory(x->dataStart, bytes); !fault.empty()) {
    zix::SystemLog().error("Archive directory: main directory \"{}\" is refused: {}", pathText, fault);
    return kFileStreamFailed;
  }
  x->usedBytes = bytes;
  return kFileStreamOk;
}

void ArchiveIndex::MarkLoadedEnd(u32 index) {
  ArchiveIndexLock lock(index);
  ArchiveIndex* x = ArchiveIndexAt(index);
  // Without a loaded main directory the terminator stays at the data start.
  if (x->usedBytes >= 4) x->terminator = x->dataStart + x->usedBytes - 4;
}

void MarkArchiveLoadedEnd() {
  if (const u32 index = GetArchiveIndex(); index != 0) ArchiveIndex::MarkLoadedEnd(index);
}

s32 ArchiveIndex::LoadNameList(u32 index, u32 path) {
  const u32 table = OperatorNew(sizeof(NameTable));
  if (table != 0) std::memset(guest::HostAddress(table), 0, sizeof(NameTable));
  {
    ArchiveIndexLock lock(index);
    FreeHeapBlock(ArchiveIndexAt(index)->nameTable, kHeapBlockObject);
    ArchiveIndexAt(index)->nameTable = table;
  }
  if (table == 0) {
    zix::SystemLog().error("Archive directory: name list \"{}\" is not read: no room for its table", Text(path));
    return kFileStreamFailed;
  }
  return ReadNameList(table, path);
}

s32 ReadNameList(u32 table, u32 path) {
  const std::string pathText = Text(path);
  const u32 buffer = AllocateHeapBlockAligned(kNameListBufferSize, 64, 0);
  if (buffer == 0) {
    zix::SystemLog().error("Archive directory: name list \"{}\" is not read: no room for its buffer", pathText);
    return kFileStreamFailed;
  }
  struct BufferRelease {
    u32 block;
    ~BufferRelease() { FreeHeapBlock(block, 0); }
  } release{buffer};
  std::memset(guest::HostAddress(buffer), 0, kNameListBufferSize);
  ReadStream stream;
  if (const s32 status = stream.Open(path); status != kFileStreamOk) return status;
  u64 size = 0;
  if (const s32 status = stream.Size(&size); status != kFileStreamOk) return status;
  if (size >= kNameListBufferSize) {
    zix::SystemLog().error("Archive directory: name list \"{}\" is refused: its {} bytes are {} or more", pathText,
                           size, kNameListBufferSize);
    return kFileStreamFailed;
  }
  const u32 bytes = static_cast<u32>(size);
  const std::string what = fmt::format("name list \"{}\"", pathText);
  if (const s32 status = stream.ReadWhole(buffer, RoundToSectors(bytes), bytes, what); status != kFileStreamOk) {
    return status;
  }
  guest::Store8(buffer + bytes, 0);
  if (std::string fault = ParseNameList(table, buffer, bytes); !fault.empty()) {
    Names(table)->count = 0;
    zix::SystemLog().error("Archive directory: name list \"{}\" is refused: {}", pathText, fault);
    return kFileStreamFailed;
  }
  return kFileStreamOk;
}

void ArchiveIndex::FreeNameList(u32 index) {
  ArchiveIndexLock lock(index);
  FreeHeapBlock(ArchiveIndexAt(index)->nameTable, kHeapBlockObject);
  ArchiveIndexAt(index)->nameTable = 0;
}

void ArchiveIndex::RegisterMainSections(u32 index, u32 prefix) {
  guest::StackFrame frame;
  const u32 path = frame.Alloc(kSectionPathBufferSize);
  ArchiveIndexLock lock(index);
  const ArchiveIndex* x = ArchiveIndexAt(index);
  const u32 list = x->directoryList;
  const u32 table = x->nameTable;
  const u32 names = table != 0 ? static_cast<u32>(Names(table)->count) : 0;
  const u32 dataStart = x->dataStart;
  const u32 end = x->dataStart + x->usedBytes;
  u32 start = dataStart;
  u32 pos = dataStart;
  u32 section = 0;
  while (end - pos >= 4) {
    if (guest::Load8(pos) != kSectionEndByte) {
      const u32 advance = kDirectoryEntryHeaderSize + 4 * DirectoryTableWords(guest::Load32(pos + 4));
      if (end - pos < advance) break;
      pos += advance;
      continue;
    }
    if (pos > start) {
      // A section without a usable name is left out: it would name no archive, or another's.
      std::string fault = "the name list has no name for it";
      std::string name;
      if (section < names) {
        name = Text(NameSlot(table, section), kDirectoryNameSize);
        fault = FormatListedPath(path, prefix, NameSlot(table, section));
      }
      if (!fault.empty()) {
        zix::SystemLog().error("Archive directory: main section {} at byte {} is not registered: {}", section,
                               start - dataStart,
                               section < names ? fmt::format("its name \"{}\" {}", name, fault) : fault);
      } else if (list != 0 && DirectoryList::InsertBack(list, start, pos - start) != 0) {
        DirectoryList::SetLastName(list, path);
      } else {
        zix::SystemLog().error("Archive directory: main section {} is not registered: no directory node is left",
                               section);
      }
      ++section;
    }
    if (guest::Load32(pos) == kDirectoryEndWord) break;
    pos += 4;
    start = pos;
  }
}

void ArchiveIndex::LoadListedDirectoryFiles(u32 index, u32 prefix) {
  // The paths are made first: appending takes the lock again and reads files.
  std::vector<std::string> paths;
  {
    guest::StackFrame frame;
    const u32 path = frame.Alloc(kSectionPathBufferSize);
    ArchiveIndexLock lock(index);
    const u32 table = ArchiveIndexAt(index)->nameTable;
    const u32 names = table != 0 ? static_cast<u32>(Names(table)->count) : 0;
    for (u32 i = 0; i < names; ++i) {
      if (!Contains(NameSlot(table, i), ArchiveExtensionText.address())) continue;
      if (std::string fault = FormatListedPath(path, prefix, NameSlot(table, i)); !fault.empty()) {
        zix::SystemLog().error("Archive directory: listed archive \"{}\" is not loaded: it {}",
                               Text(NameSlot(table, i), kDirectoryNameSize), fault);
        continue;
      }
      paths.push_back(Text(path));
    }
  }
  for (const std::string& text : paths) {
    guest::StackFrame frame;
    const u32 path = frame.Alloc(static_cast<u32>(text.size()) + 1);
    std::memcpy(guest::HostAddress(path), text.c_str(), text.size() + 1);
    AppendDirectoryFile(index, path, 0);
  }
}

void ArchiveIndex::AppendDirectoryFile(u32 index, u32 path, u32 image) { AddDirectoryFile(index, path, image, false); }
void ArchiveIndex::PrependDirectoryFile(u32 index, u32 path, u32 image) { AddDirectoryFile(index, path, image, true); }

void AppendArchiveDirectoryFile(u32 path, u32 image) {
  if (const u32 index = GetArchiveIndex(); index != 0) ArchiveIndex::AppendDirectoryFile(index, path, image);
}

void PrependArchiveDirectoryFile(u32 path, u32 image) {
  if (const u32 index = GetArchiveIndex(); index != 0) ArchiveIndex::PrependDirectoryFile(index, path, image);
}

u32 ConvertDirectorySection(u32 /*index*/, u32 start, u32 size) {
  if (!CheckFileSection(start, size).empty()) return 0;
  ConvertCheckedSection(start, size);
  return 1;
}

u32 ArchiveIndex::AddDirectoryFront(u32 index, u32 data, u32 size, u32 name) {
  const std::string nameText = Text(name);
  if (nameText.size() >= kDirectoryNameSize) {
    zix::SystemLog().error("Archive directory: section \"{}\" is not registered: its name has {} characters or more",
                           nameText, kDirectoryNameSize);
    return 0;
  }
  ArchiveIndexLock lock(index);
  const u32 list = ArchiveIndexAt(index)->directoryList;
  const u32 node = list != 0 ? DirectoryList::InsertFront(list, data, size) : 0;
  if (node == 0) {
    zix::SystemLog().error("Archive directory: section \"{}\" is not registered: no directory node is left", nameText);
    return 0;
  }
  DirectoryList::SetLastName(list, name);
  return node;
}

void ArchiveIndex::RemoveDirectories(u32 index, u32 first, u32 last) {
  ArchiveIndexLock lock(index);
  const u32 list = ArchiveIndexAt(index)->directoryList;
  if (list == 0 || first == 0 || last == 0) return;
  // Only a run of this list, in order, is unlinked: anything else would tear the list.
  u32 node = DirectoryListAt(list)->first;
  while (node != 0 && node != first) node = DirectoryNodeAt(node)->next;
  while (node != 0 && node != last) node = DirectoryNodeAt(node)->next;
  if (node == 0) {
    zix::SystemLog().error(
        "Archive directory: sections {:#x} to {:#x} are not a run of the directory; nothing is removed", first, last);
    return;
  }
  DirectoryList::RemoveRange(list, first, last);
}

void RemoveArchiveDirectories(u32 first, u32 last) {
  if (const u32 index = GetArchiveIndex(); index != 0) ArchiveIndex::RemoveDirectories(index, first, last);
}

}  // namespace game
