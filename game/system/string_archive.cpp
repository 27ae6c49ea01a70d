#include "game/system/string_archive.h"

#include <cstring>
#include <string_view>

#include "console/crt/convert.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/text_reader.h"
#include "game/core/thread_heap_scope.h"
#include "game/system/node_list.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, NextStringBankId, guest::kDataSegment);
GUEST_DATA(char[sizeof(string_document::kCountAttribute)], StringDocumentCountName, guest::kDataSegment,
           string_document::kCountAttribute);
GUEST_DATA(char[sizeof(string_document::kTextSizeAttribute)], StringDocumentTextSizeName, guest::kDataSegment,
           string_document::kTextSizeAttribute);

namespace {

constexpr u32 kTableAlignment = 64;
// Record arrays of more records ask for an impossible block.
constexpr u32 kMaxDocumentRecords = 0x0FFFFFFF;
constexpr u32 kImpossibleSize = 0xFFFFFFFF;

StringArchive* Archive(u32 archive) { return guest::View<StringArchive>(archive); }

u32 FreeIfSet(u32 block, u32 kind) {
  if (block != 0) FreeHeapBlock(block, kind);
  return 0;
}

// Frees whatever the archive holds and leaves it without data.
void FreeArchiveData(u32 archive) {
  StringArchive* a = Archive(archive);
  if (a->documentForm != 0) {
    FreeIfSet(a->header, kHeapBlockObject);
    FreeIfSet(a->records, kHeapBlockArray);
    FreeIfSet(a->textBase, kHeapBlockArray);
  } else {
    FreeIfSet(a->textBase, 0);
  }
  a->textBase = 0;
  a->header = 0;
  a->records = 0;
  a->dataSize = 0;
}

// Whether the table at `base` (`size` bytes, record count and records in console order) keeps its
// records and their texts inside it.
const char* CheckTable(u32 base, u32 size, u32* badRecord) {
  const u32 count = guest::Load32(base + 4);
  if (u64{kStringArchiveHeaderSize} + u64{count} * sizeof(StringRecord) > size) return "its records leave the entry";
  for (u32 i = 0; i < count; ++i) {
    const StringRecord* r = guest::View<StringRecord>(base + kStringArchiveHeaderSize + i * sizeof(StringRecord));
    // The text's NUL may be the terminator the archive adds after the entry.
    if (u64{r->textOffset} + r->textLength > size) {
      *badRecord = i;
      return "a text leaves the entry";
    }
  }
  return nullptr;
}

// Loads the table form of the pack's entry with the archive's key, in the thread's current heap
// and direction.
void LoadTable(u32 archive, u32 pack) {
  FreeArchiveData(archive);
  StringArchive* a = Archive(archive);
  const u32 key = a->key;
  const s32 index = ResourcePack::FindKey(pack, key);
  if (index < 0) return;  // no data: every look-up answers null
  const u32 size = ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index));
  // One byte more than the entry, zero: every text ends inside the block.
  const u32 base = size < kImpossibleSize ? AllocateHeapBlockAligned(size + 1, kTableAlignment, 0) : 0;
  a = Archive(archive);
  if (base == 0) {
    zix::SystemLog().error("String archive {}: no room for entry {} of {} bytes; loaded as empty", a->bankId.get(), key,
                           size);
    a->loaded = 1;
    return;
  }
  guest::Store8(base + size, 0);
  if (ResourcePack::ExtractEntry(pack, base, static_cast<u32>(index), 0) == 0) {
    zix::SystemLog().error("String archive {}: entry {} does not decode; loaded as empty", a->bankId.get(), key);
    FreeHeapBlock(base, 0);
    Archive(archive)->loaded = 1;
    return;
  }
  if (size < kStringArchiveHeaderSize) {
    zix::SystemLog().error("String archive {}: entry {} of {} bytes cannot hold its header; loaded as empty",
                           a->bankId.get(), key, size);
    FreeHeapBlock(base, 0);
    a->loaded = 1;
    return;
  }
  u8* bytes = guest::HostAddress(base);
  std::swap(bytes[4], bytes[7]);
  std::swap(bytes[5], bytes[6]);
  if (bytes[0] == 0xFF || (bytes[0] == 's' && bytes[1] == 'd' && bytes[2] == 'b')) std::memset(bytes, 0, 4);
  const u32 count = guest::Load32(base + 4);
  if (u64{kStringArchiveHeaderSize} + u64{count} * sizeof(StringRecord) <= size) {
    for (u32 i = 0; i < count; ++i) SwapStringRecord(base + kStringArchiveHeaderSize + i * sizeof(StringRecord));
  }
  u32 badRecord = 0;
  if (const char* problem = CheckTable(base, size, &badRecord)) {
    zix::SystemLog().error("String archive {}: entry {} of {} bytes with {} records: {} (record {}); loaded as empty",
                           a->bankId.get(), key, size, count, problem, badRecord);
    FreeHeapBlock(base, 0);
    a->loaded = 1;
    return;
  }
  a->textBase = base;
  a->dataSize = size;
  a->header = base;
  a->records = base + kStringArchiveHeaderSize;
  a->loaded = 1;
}

std::string_view HostText(u32 address) {
  return address != 0 ? std::string_view(reinterpret_cast<const char*>(guest::HostAddress(address))) : std::string_view();
}

// Parses the document form of the pack's entry with the archive's key.
void LoadDocument(u32 archive, u32 pack) {
  namespace names = string_document;
  FreeArchiveData(archive);
  const u32 key = Archive(archive)->key;
  const u32 bank = Archive(archive)->bankId;
  const s32 index = ResourcePack::FindKey(pack, key);
  if (index < 0) {
    zix::SystemLog().error("String archive {}: the request's pack has no entry {}; nothing loaded", bank, key);
    return;
  }

  // The temporaries come from the top of the heap, the archive's blocks from the bottom.
  SetThreadAllocationDirection(kAllocateTopDown);
  const u32 size = ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index));
  const u32 copy = size != 0 ? ResourcePack::LoadEntry(pack, static_cast<u32>(index)) : 0;
  if (copy == 0) {
    zix::SystemLog().error("String archive {}: document entry {} of {} bytes cannot be loaded; loaded as empty", bank,
                           key, size);
    SetThreadAllocationDirection(kAllocateBottomUp);
    Archive(archive)->loaded = 1;
    return;
  }
  guest::StackFrame frame;
  const u32 reader = frame.Alloc(sizeof(TextReader));
  TextReader::Init(reader, copy, size);

  u32 count = 0;
  u32 textSize = 0;
  bool haveHeader = false;
  while (TextReader::ReadNode(reader) != 0) {
    if (guest::View<TextReader>(reader)->nodeType != TextNodeType::StartTag) continue;
    // Each value is converted before the next look-up: both share the reader's value buffer.
    const u32 countValue = TextReader::GetAttribute(reader, StringDocumentCountName.address());
    count = countValue != 0 ? static_cast<u32>(console::crt::atol(countValue)) : 0;
    const u32 sizeValue = TextReader::GetAttribute(reader, StringDocumentTextSizeName.address());
    textSize = sizeValue != 0 ? static_cast<u32>(console::crt::atol(sizeValue)) : 0;
    haveHeader = true;
    break;
  }

  SetThreadAllocationDirection(kAllocateBottomUp);
  const u64 poolSize = u64{count} + textSize;
  const u32 header = OperatorNew(kStringArchiveHeaderSize);
  const u32 records = count == 0 ? 0 : OperatorNewArray(count > kMaxDocumentRecords ? kImpossibleSize : count * 16);
  const u32 pool = poolSize == 0 ? 0 : OperatorNewArray(poolSize > kImpossibleSize ? kImpossibleSize : static_cast<u32>(poolSize));
  if (!haveHeader || header == 0 || (count != 0 && records == 0) || (poolSize != 0 && pool == 0)) {
    if (!haveHeader) {
      zix::SystemLog().error("String archive {}: document entry {} has no element; loaded as empty", bank, key);
    } else {
      zix::SystemLog().error(
          "String archive {}: no room for a document of {} records and {} text bytes; loaded as empty", bank, count,
          textSize);
    }
    FreeIfSet(header, kHeapBlockObject);
    FreeIfSet(records, kHeapBlockArray);
    FreeIfSet(pool, kHeapBlockArray);
  } else {
    guest::Store32(header, 0);
    guest::Store32(header + 4, count);
    if (pool != 0) std::memset(guest::HostAddress(pool), 0, static_cast<size_t>(poolSize));
    // A record without its text (never given, or one that would overrun the pool) has an empty one:
    // the pool's last byte, which no text reaches (each needs its length and a NUL).
    const u32 emptyText = poolSize != 0 ? static_cast<u32>(poolSize - 1) : 0;
    for (u32 i = 0; i < count; ++i) {
      StringRecord* r = guest::View<StringRecord>(records + i * sizeof(StringRecord));
      std::memset(guest::HostAddress(records + i * sizeof(StringRecord)), 0, sizeof(StringRecord));
      r->textOffset = emptyText;
    }
    u32 record = 0;
    u64 cursor = 0;
    std::string field;
    while (TextReader::ReadNode(reader) != 0) {
      const TextReader* r = guest::View<TextReader>(reader);
      const TextNodeType type = r->nodeType;
      if (type == TextNodeType::StartTag) {
        field = HostText(r->nameBuffer);
      } else if (type == TextNodeType::EndTag) {
        if (HostText(r->nameBuffer) == names::kRecordElement) {
          ++record;
          if (record < count) guest::View<StringRecord>(records + record * sizeof(StringRecord))->textLength = 0;
        }
      } else if (type == TextNodeType::Text && record < count) {
        StringRecord* out = guest::View<StringRecord>(records + record * sizeof(StringRecord));
        const u32 text = r->text;
        if (field == names::kIdField) {
          out->stringId = console::crt::atol(text);
        } else if (field == names::kFirstValueField) {
          out->firstValue = static_cast<u16>(console::crt::atol(text));
        } else if (field == names::kSecondValueField) {
          out->secondValue = static_cast<u16>(console::crt::atol(text));
        } else if (field == names::kLengthField) {
          out->textLength = static_cast<u32>(console::crt::atol(text));
        } else if (field == names::kTextField) {
          const u32 length = out->textLength;
          if (cursor + length + 1 <= poolSize) {
            // The text node may hold fewer bytes than the record says: the pool's zeros fill the rest.
            const size_t present = HostText(text).size();
            std::memcpy(guest::HostAddress(pool + static_cast<u32>(cursor)), guest::HostAddress(text),
                        std::min<size_t>(length, present));
            out->textOffset = static_cast<u32>(cursor);
            cursor += u64{length} + 1;
          }
        }
      }
    }
    StringArchive* a = Archive(archive);
    a->header = header;
    a->records = records;
    a->textBase = pool;
    a->dataSize = static_cast<u32>(poolSize);
  }
  TextReader::Close(reader);
  FreeHeapBlock(copy, 0);
  Archive(archive)->loaded = 1;
}

// The archive's record of `stringId`, or 0. Walks nothing: one archive.
u32 SearchArchive(u32 archive, s32 stringId) {
  const StringArchive* a = Archive(archive);
  const s32 count = static_cast<s32>(guest::Load32(a->header + 4));
  if (count <= 0) return 0;
  const u32 records = a->records;
  s32 low = 0;
  s32 high = count - 1;
  while (low <= high) {
    const s32 mid = low + (high - low) / 2;
    const u32 record = records + static_cast<u32>(mid) * sizeof(StringRecord);
    const s32 id = guest::View<StringRecord>(record)->stringId;
    if (stringId < id) {
      high = mid - 1;
    } else if (stringId > id) {
      low = mid + 1;
    } else {
      return record;
    }
  }
  return 0;
}

// Walks the set's archives of `bankId`: the archive and record of the first hit; a matching archive
// without data ends the walk with nothing.
bool FindRecord(u32 set, u32 bankId, s32 stringId, u32* archiveOut, u32* recordOut) {
  *archiveOut = 0;
  *recordOut = 0;
  const u32 list = guest::View<StringArchiveSet>(set)->list;
  if (list == 0) return false;
  for (u32 node = guest::View<NodeList>(list)->first; node != 0; node = guest::View<NodeListNode>(node)->next) {
    const u32 archive = guest::View<NodeListNode>(node)->value;
    if (archive == 0 || Archive(archive)->bankId != bankId) continue;
    if (Archive(archive)->header == 0) {
      *archiveOut = archive;
      return false;
    }
    if (const u32 record = SearchArchive(archive, stringId)) {
      *archiveOut = archive;
      *recordOut = record;
      return true;
    }
  }
  return false;
}

}  // namespace

void SwapStringRecord(u32 record) {
  u8* p = guest::HostAddress(record);
  for (u32 word = 0; word < 12; word += 4) {
    std::swap(p[word], p[word + 3]);
    std::swap(p[word + 1], p[word + 2]);
  }
  std::swap(p[12], p[13]);
  std::swap(p[14], p[15]);
}

u32 StringArchive::Construct(u32 archive, u32 pack, u32 heap, u32 key, u32 documentForm) {
  AsyncRequest::Construct(archive);
  StringArchive* a = Archive(archive);
  a->base.classTable = StringArchiveTable.address();
  a->textBase = 0;
  a->dataSize = 0;
  a->loaded = 0;
  a->header = 0;
  a->records = 0;
  a->heapIndex = heap;
  a->key = static_cast<u16>(key);
  a->pad_3E[0] = 0;
  a->pad_3E[1] = 0;
  a->documentForm = documentForm;
  a->bankId = static_cast<u32>(*NextStringBankId);
  *NextStringBankId = a->bankId + 1;
  LoadFromPack(archive, pack);
  return archive;
}

void StringArchive::Destruct(u32 archive) {
  Archive(archive)->base.classTable = StringArchiveTable.address();
  // The request goes first: once it has ended no delivery can write into the blocks freed next.
  AsyncRequest::Destruct(archive);
  FreeArchiveData(archive);
}

void StringArchive::DeletingDestructor(u32 archive, u32 flags) {
  Destruct(archive);
  if ((flags & 1) != 0) FreeHeapBlock(archive, kHeapBlockObject);
}

void StringArchive::LoadFromPack(u32 archive, u32 pack) {
  if (Archive(archive)->documentForm != 0) return;
  ThreadHeapScope heap(Archive(archive)->heapIndex);
  LoadTable(archive, pack);
}

s32 StringArchive::OnRequestData(u32 archive, u32 data, u32 size) {
  const bool ownsData = Archive(archive)->base.ownsData != 0;
  {
    ThreadHeapScope heap(Archive(archive)->heapIndex, kAllocateBottomUp);
    guest::StackFrame frame;
    const u32 pack = frame.Alloc(sizeof(ResourcePack));
    ResourcePack::Init(pack, data, size, 0);
    if (Archive(archive)->documentForm != 0) {
      LoadDocument(archive, pack);
    } else {
      LoadTable(archive, pack);
    }
    ResourcePack::Release(pack);
  }
  // Both forms copy what they keep: a delivered buffer that is ours goes back now.
  if (ownsData && data != 0) FreeHeapBlock(data, 0);
  return 0;
}

u32 StringArchiveSet::Construct(u32 set, u32 heapIndex, u32 nodesPerBlock) {
  StringArchiveSet* s = guest::View<StringArchiveSet>(set);
  s->classTable = StringArchiveSetTable.address();
  const u32 list = OperatorNew(sizeof(NodeList));
  guest::View<StringArchiveSet>(set)->list = list != 0 ? NodeList::Construct(list, heapIndex, nodesPerBlock) : 0;
  return set;
}

void StringArchiveSet::Destruct(u32 set) {
  guest::View<StringArchiveSet>(set)->classTable = StringArchiveSetTable.address();
  Clear(set);
  if (const u32 list = guest::View<StringArchiveSet>(set)->list) {
    guest::CallVirtual<void>(list, 0, 1u);
    guest::View<StringArchiveSet>(set)->list = 0;
  }
}

void StringArchiveSet::DeletingDestructor(u32 set, u32 flags) {
  Destruct(set);
  if ((flags & 1) != 0) FreeHeapBlock(set, kHeapBlockObject);
}

u32 StringArchiveSet::AddArchive(u32 set, u32 pack, u32 heap, u32 key) {
  const u32 list = guest::View<StringArchiveSet>(set)->list;
  if (list == 0) {
    zix::SystemLog().error("String archives: the set at {:08X} has no list; archive {} not added", set, key);
    return kNoStringBank;
  }
  ThreadHeapScope scope(heap);
  const u32 archive = OperatorNew(sizeof(StringArchive));
  if (archive == 0) {
    zix::SystemLog().error("String archives: no room in heap {} for archive {}", heap, key);
    return kNoStringBank;
  }
  StringArchive::Construct(archive, pack, heap, key, 0);
  const u32 bank = Archive(archive)->bankId;
  if (NodeList::PushBack(list, archive) == 0) {
    zix::SystemLog().error("String archives: no room in the set's list for archive {}", key);
    guest::CallVirtual<void>(archive, 0, 1u);
    return kNoStringBank;
  }
  return bank;
}

u32 StringArchiveSet::FindString(u32 set, u32 bankId, s32 stringId) {
  u32 archive = 0;
  u32 record = 0;
  if (!FindRecord(set, bankId, stringId, &archive, &record)) return 0;
  return Archive(archive)->textBase + guest::View<StringRecord>(record)->textOffset;
}

u32 StringArchiveSet::GetArchiveKind(u32 set, u32 bankId, s32 stringId) {
  u32 archive = 0;
  u32 record = 0;
  if (!FindRecord(set, bankId, stringId, &archive, &record)) return kStringArchiveKindNotFound;
  return guest::Load8(Archive(archive)->header);
}

u32 StringArchiveSet::RemoveArchive(u32 set, u32 bankId) {
  const u32 list = guest::View<StringArchiveSet>(set)->list;
  if (list == 0) return 0;
  for (u32 node = guest::View<NodeList>(list)->first; node != 0; node = guest::View<NodeListNode>(node)->next) {
    const u32 archive = guest::View<NodeListNode>(node)->value;
    if (archive == 0 || Archive(archive)->bankId != bankId) continue;
    NodeList::Remove(list, node);
    guest::CallVirtual<void>(archive, 0, 1u);
    return 1;
  }
  return 0;
}

void StringArchiveSet::Clear(u32 set) {
  const u32 list = guest::View<StringArchiveSet>(set)->list;
  if (list == 0) return;
  u32 node = guest::View<NodeList>(list)->first;
  while (node != 0) {
    const u32 next = guest::View<NodeListNode>(node)->next;
    const u32 archive = guest::View<NodeListNode>(node)->value;
    NodeList::Remove(list, node);
    if (archive != 0) guest::CallVirtual<void>(archive, 0, 1u);
    node = next;
  }
}

u32 StringArchiveSet::AreAllLoaded(u32 set) {
  const u32 list = guest::View<StringArchiveSet>(set)->list;
  if (list == 0) return 1;
  for (u32 node = guest::View<NodeList>(list)->first; node != 0; node = guest::View<NodeListNode>(node)->next) {
    const u32 archive = guest::View<NodeListNode>(node)->value;
    if (archive != 0 && Archive(archive)->loaded == 0) return 0;
  }
  return 1;
}

u32 LookupKeyedEntry(u32 set, u32 bankId, s32 stringId) { return StringArchiveSet::FindString(set, bankId, stringId); }

GUEST_FUNCTION_AUTO(StringArchive::DeletingDestructor);
GUEST_FUNCTION_AUTO(StringArchive::OnRequestData);
GUEST_FUNCTION_AUTO(StringArchiveSet::DeletingDestructor);
GUEST_CLASS_TABLE(StringArchiveTable, {StringArchive::DeletingDestructor, StringArchive::OnRequestData,
                                       AsyncRequest::OnDone});
GUEST_CLASS_TABLE(StringArchiveSetTable, {StringArchiveSet::DeletingDestructor});

}  // namespace game
