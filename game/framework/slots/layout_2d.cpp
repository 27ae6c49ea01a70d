#include "game/framework/slots/layout_2d.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/framework/core/adjustor.h"
#include "game/system/resource_pack.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_DATA(char[12], LayoutSignature, guest::kDataSegment, "QRLLAYOUT2D");

namespace {

Layout2D* L(u32 layout) { return guest::View<Layout2D>(layout); }

u32 LoadLE32(u32 address) { return __builtin_bswap32(guest::Load32(address)); }

// A block for `count` elements of `size` bytes in the thread's heap and direction; 0 for no room
// or a size past 32 bits. A count of 0 makes no block.
u32 NewElements(u64 count, u64 size) {
  if (count == 0) return 0;
  const u64 bytes = count * size;
  if (bytes > 0xFFFFFFFFull) return 0;
  const u32 block = OperatorNewArray(static_cast<u32>(bytes));
  if (block != 0) std::memset(guest::HostAddress(block), 0, static_cast<size_t>(bytes));
  return block;
}

void FreeWord(be<u32>& field) {
  if (field != 0) FreeHeapBlock(field, 2);
  field = 0;
}

// The bounded 32-character copy of a C library: stops at a NUL and pads with zeros.
void BoundedCopy(char* dest, const char* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i] != '\0'; ++i) dest[i] = src[i];
  for (; i < n; ++i) dest[i] = '\0';
}

// The decimal number from character 11 of the header: leading blanks and a sign, then digits up
// to the first other character or the header's end.
s32 HeaderVersion(u32 data) {
  u32 i = kLayoutSignatureLength;
  auto c = [&](u32 k) { return static_cast<char>(guest::Load8(data + k)); };
  while (i < 16 && (c(i) == ' ' || c(i) == '\t')) ++i;
  bool negative = false;
  if (i < 16 && (c(i) == '-' || c(i) == '+')) negative = c(i++) == '-';
  s32 value = 0;
  while (i < 16 && c(i) >= '0' && c(i) <= '9') value = value * 10 + (c(i++) - '0');
  return negative ? -value : value;
}

// What a check of the file found: the counts, each type record's kind and group, and each slot
// record's type index, so that the fill reads what was checked.
struct LayoutShape {
  s32 version = 1;
  u32 typeCount = 0, recordCount = 0, groupCount = 0, stringCount = 0;
  u32 typeSize = kLayoutTypeRecordSize, recordSize = kLayoutSlotRecordSize;
  u32 typesAt = kLayoutHeaderSize, groupsAt = 0, stringsAt = 0;
  std::vector<u32> kinds, groupOfType;
  std::vector<s32> typeOfRecord;
  std::vector<u32> groupFirst, groupCountOf;
};

struct Refusal {
  u64 offset;
  std::string fault;
};

// Checks the file against its size: the counts, the groups (exactly R records in exactly G
// groups) and the string ids must all be inside.
bool CheckShape(u32 data, u32 size, LayoutShape& s, Refusal& why) {
  if (size < kLayoutHeaderSize) {
    why = {0, "the file is shorter than its header (" + std::to_string(size) + " bytes)"};
    return false;
  }
  s.version = HeaderVersion(data);
  if (s.version >= 2) {
    s.typeSize = kLayoutTypeRecordSizeV2;
    s.recordSize = kLayoutSlotRecordSizeV2;
  }
  s.typeCount = LoadLE32(data + 16);
  s.recordCount = LoadLE32(data + 20);
  s.groupCount = LoadLE32(data + 24);
  s.stringCount = LoadLE32(data + 28);
  u64 at = kLayoutHeaderSize;
  if (static_cast<u64>(s.typeCount) * s.typeSize > size - at) {
    why = {at, std::to_string(s.typeCount) + " type records do not fit"};
    return false;
  }
  s.kinds.resize(s.typeCount);
  s.groupOfType.resize(s.typeCount);
  for (u32 i = 0; i < s.typeCount; ++i) {
    s.kinds[i] = LoadLE32(data + static_cast<u32>(at) + 4);
    s.groupOfType[i] = LoadLE32(data + static_cast<u32>(at) + 8);
    at += s.typeSize;
  }
  s.groupsAt = static_cast<u32>(at);
  // Every group takes at least its count word, every record its bytes: both counts are bounded
  // by the size before anything is reserved for them.
  if (s.groupCount > (size - at) / 4 || static_cast<u64>(s.recordCount) * s.recordSize > size - at) {
    why = {at, std::to_string(s.groupCount) + " groups of " + std::to_string(s.recordCount) + " records do not fit"};
    return false;
  }
  s.typeOfRecord.resize(s.recordCount);
  s.groupFirst.reserve(s.groupCount);
  s.groupCountOf.reserve(s.groupCount);
  u32 r = 0;
  u32 g = 0;
  while (r < s.recordCount) {
    if (size - at < 4) {
      why = {at, "the file ends inside group " + std::to_string(g)};
      return false;
    }
    const u32 n = LoadLE32(data + static_cast<u32>(at));
    if (g >= s.groupCount) {
      why = {at, "more groups than the " + std::to_string(s.groupCount) + " the header gives"};
      return false;
    }
    if (n > s.recordCount - r) {
      why = {at, "group " + std::to_string(g) + " holds " + std::to_string(n) + " records, past the " +
                     std::to_string(s.recordCount) + " the header gives"};
      return false;
    }
    at += 4;
    if (static_cast<u64>(n) * s.recordSize > size - at) {
      why = {at, "the records of group " + std::to_string(g) + " do not fit"};
      return false;
    }
    for (u32 j = 0; j < n; ++j) {
      s.typeOfRecord[r + j] = static_cast<s32>(LoadLE32(data + static_cast<u32>(at) + 64));
      at += s.recordSize;
    }
    s.groupFirst.push_back(r);
    s.groupCountOf.push_back(n);
    r += n;
    ++g;
  }
  if (g != s.groupCount) {
    why = {at, "the groups number " + std::to_string(g) + ", the header gives " + std::to_string(s.groupCount)};
    return false;
  }
  s.stringsAt = static_cast<u32>(at);
  if (static_cast<u64>(s.stringCount) * 4 > size - at) {
    why = {at, std::to_string(s.stringCount) + " string ids do not fit"};
    return false;
  }
  return true;
}

// The kind and group of the type record a slot's type index designates during the parse: the
// file's own, or, for a negative index, the source table's (whose arrays are final). False when
// there is none.
bool TypeOf(u32 layout, const LayoutShape& s, s32 t, u32* kind, u32* group) {
  if (t >= 0) {
    if (static_cast<u32>(t) >= s.typeCount) return false;
    *kind = s.kinds[static_cast<u32>(t)];
    *group = s.groupOfType[static_cast<u32>(t)];
    return true;
  }
  if (t == INT32_MIN) return false;
  const u32 source = SlotTable::GetSourceTable(layout);
  if (source == layout) {
    // No source table: entry -t of the layout's own type records.
    if (static_cast<u32>(-t) >= s.typeCount) return false;
    *kind = s.kinds[static_cast<u32>(-t)];
    *group = s.groupOfType[static_cast<u32>(-t)];
    return true;
  }
  const SlotTable* src = guest::View<SlotTable>(source);
  if (src->base.typeRecords == 0 || -t >= src->typeRecordCount) return false;
  const SlotTypeRecord* type = guest::View<SlotTypeRecord>(src->base.typeRecords + static_cast<u32>(-t) * sizeof(SlotTypeRecord));
  *kind = type->kind;
  *group = type->groupIndex;
  return true;
}

// A group that reaches itself through the group references of its records would be expanded and
// drawn without end. Depth-first over the groups, iteratively: a file may hold many.
bool FindCycle(u32 layout, const LayoutShape& s, u32* cyclic) {
  const u32 G = s.groupCount;
  std::vector<u8> state(G, 0);  // 0 unseen, 1 on the path, 2 done
  std::vector<std::pair<u32, u32>> stack;  // group, next record to look at
  for (u32 root = 0; root < G; ++root) {
    if (state[root] != 0) continue;
    stack.push_back({root, 0});
    state[root] = 1;
    while (!stack.empty()) {
      auto& [g, next] = stack.back();
      if (next >= s.groupCountOf[g]) {
        state[g] = 2;
        stack.pop_back();
        continue;
      }
      const s32 t = s.typeOfRecord[s.groupFirst[g] + next];
      ++next;
      u32 kind = 0, target = 0;
      if (!TypeOf(layout, s, t, &kind, &target)) continue;
      if ((kind != kSlotKindGroup && kind != kSlotKindGroupCopy) || target >= G) continue;
      if (state[target] == 1) {
        *cyclic = target;
        return true;
      }
      if (state[target] == 0) {
        state[target] = 1;
        stack.push_back({target, 0});
      }
    }
  }
  return false;
}

void FillTypeRecord(u32 dest, u32 src, const LayoutShape& s) {
  SlotTypeRecord* t = guest::View<SlotTypeRecord>(dest);
  t->id = LoadLE32(src);
  t->kind = LoadLE32(src + 4);
  t->groupIndex = LoadLE32(src + 8);
  if (s.version >= 2) std::memmove(t->name, guest::HostAddress(src + 12), kSlotTypeNameSize);
}

void FillSlotRecord(u32 dest, u32 src, const LayoutShape& s) {
  SlotRecord* r = guest::View<SlotRecord>(dest);
  // The 19 numbers of the file are the record's first 19 words, in order.
  for (u32 k = 0; k < 19; ++k) guest::Store32(dest + 4 * k, LoadLE32(src + 4 * k));
  const char* name = reinterpret_cast<const char*>(guest::HostAddress(src + 76));
  std::memset(r->name, 0, sizeof(r->name));
  for (u32 k = 0; k < kSlotNameSize - 1 && name[k] != '\0'; ++k) r->name[k] = name[k];
  if (s.version >= 2) {
    BoundedCopy(r->longName, reinterpret_cast<const char*>(guest::HostAddress(src + 92)), kSlotLongNameSize);
    for (u32 k = 0; k < 4; ++k) r->sourceRect[k] = LoadLE32(src + 124 + 4 * k);
    r->mirror = static_cast<s8>(guest::Load8(src + 140));
    r->layer = static_cast<s8>(guest::Load8(src + 141));
    r->reserved = guest::Load8(src + 142);
    r->textLayout = guest::Load8(src + 143);
  } else {
    BoundedCopy(r->longName, r->name, kSlotLongNameSize);
    for (u32 k = 0; k < 4; ++k) r->sourceRect[k] = 0;
    r->mirror = 0;
    r->layer = 0;
    r->reserved = 0;
    r->textLayout = 4;
  }
}

// Frees what one parse made and leaves the table empty.
void ForgetParse(u32 layout) {
  Layout2D* l = L(layout);
  FreeWord(l->tempTypeRecords);
  FreeWord(l->tempRecords);
  FreeWord(l->tempGroups);
  FreeWord(l->instanceCounters);
  for (be<u32>* list : {&l->typeChunks, &l->groupChunks, &l->recordChunks}) {
    if (*list != 0) ChunkList<SlotRecord>::Free(*list);
    *list = 0;
  }
  l->fileTypeCount = 0;
  FreeWord(l->table.base.stringIds);
  FreeWord(l->table.base.groups);
  FreeWord(l->table.base.records);
  FreeWord(l->table.base.typeRecords);
  l->table.typeRecordCount = 0;
  l->table.recordCount = 0;
  l->table.groupCount = 0;
  l->table.stringIdCount = 0;
  l->loaded = 0;
}

void LogRefusal(u32 layout, u64 offset, const std::string& fault) {
  const Layout2D* l = L(layout);
  const std::string name(l->request.name, strnlen(l->request.name, sizeof(l->request.name)));
  zix::FrameworkLog().error("Layout '{}' (key {}): refused at offset {}: {}", name,
                            static_cast<u32>(l->packKey) & 0xFFFF, offset, fault);
}

// The element of `index` when the n elements from it lie in one block, else 0.
template <typename T>
u32 Span(u32 list, s32 index, s32 n) {
  const u32 first = ChunkList<T>::At(list, index);
  const u32 last = ChunkList<T>::At(list, index + n - 1);
  if (first == 0 || last != first + static_cast<u32>(n - 1) * sizeof(T)) return 0;
  return first;
}

bool ExpandGroupAt(u32 layout, s32 first, s32 count, s32 depth);

bool ExpandReference(u32 layout, s32 s, s32 depth) {
  const u32 rec = ChunkList<SlotRecord>::At(L(layout)->recordChunks, s);
  if (rec == 0) {
    LogRefusal(layout, 0, "expansion: slot " + std::to_string(s) + " is missing");
    return false;
  }
  const s32 t = guest::View<SlotRecord>(rec)->typeIndex;
  u32 type = 0;
  if (t >= 0) {
    type = ChunkList<SlotTypeRecord>::At(L(layout)->typeChunks, t);
  } else {
    const u32 source = SlotTable::GetSourceTable(layout);
    const SlotTable* src = guest::View<SlotTable>(source);
    if (t == INT32_MIN) {
      type = 0;
    } else if (source == layout) {
      // No source table: the layout's own type records, those of the file only, as the check for
      // groups that reach themselves saw them.
      if (-t < L(layout)->fileTypeCount) type = ChunkList<SlotTypeRecord>::At(L(layout)->typeChunks, -t);
    } else if (src->base.typeRecords != 0 && -t < src->typeRecordCount) {
      type = src->base.typeRecords + static_cast<u32>(-t) * sizeof(SlotTypeRecord);
    }
  }
  if (type == 0) {
    zix::FrameworkLog().warn("Layout: slot {} names type {}, which does not exist; it has no type", s, t);
    return true;
  }
  const u32 kind = guest::View<SlotTypeRecord>(type)->kind;
  if (kind != kSlotKindGroup && kind != kSlotKindGroupCopy) return true;
  const u32 groupIndex = guest::View<SlotTypeRecord>(type)->groupIndex;
  const u32 grp = groupIndex > 0x7FFFFFFF ? 0 : ChunkList<SlotGroup>::At(L(layout)->groupChunks, static_cast<s32>(groupIndex));
  if (grp == 0) {
    zix::FrameworkLog().warn("Layout: slot {} refers to group {}, which does not exist; it is not expanded", s,
                             groupIndex);
    return true;
  }
  const s32 n = guest::View<SlotGroup>(grp)->count;
  const s32 f = guest::View<SlotGroup>(grp)->firstIndex;
  if (depth >= kLayoutMaxExpansionDepth) {
    LogRefusal(layout, 0, "expansion: groups nest deeper than " + std::to_string(kLayoutMaxExpansionDepth));
    return false;
  }
  if (kind == kSlotKindGroup && t >= 0 && t < L(layout)->fileTypeCount) {
    const u32 counter = L(layout)->instanceCounters + 4 * static_cast<u32>(t);
    guest::Store32(counter, guest::Load32(counter) + 1);
    if (guest::Load32(counter) == 1) return ExpandGroupAt(layout, f, n, depth + 1);
  }
  // A new instance: a type record, a copy of the group's records and a group of its own.
  Layout2D* l = L(layout);
  if (l->table.typeRecordCount >= kLayoutMaxElements || l->table.groupCount >= kLayoutMaxElements ||
      n > kLayoutMaxElements - l->table.recordCount) {
    LogRefusal(layout, 0, "expansion: more than " + std::to_string(kLayoutMaxElements) + " elements");
    return false;
  }
  guest::StackFrame frame;
  const u32 newType = frame.Alloc(sizeof(SlotTypeRecord));
  std::memset(guest::HostAddress(newType), 0, sizeof(SlotTypeRecord));
  SlotTypeRecord* nt = guest::View<SlotTypeRecord>(newType);
  nt->id = static_cast<u32>(static_cast<s32>(l->table.typeRecordCount));
  nt->kind = kSlotKindGroup;
  nt->groupIndex = static_cast<u32>(static_cast<s32>(l->table.groupCount));
  BoundedCopy(nt->name, guest::View<SlotTypeRecord>(type)->name, kSlotTypeNameSize);
  if (!ChunkList<SlotTypeRecord>::Append(l->typeChunks, newType, 1)) {
    LogRefusal(layout, 0, "expansion: no room for a type record");
    return false;
  }
  if (n > 0) {
    const u32 from = Span<SlotRecord>(L(layout)->recordChunks, f, n);
    if (from == 0 || !ChunkList<SlotRecord>::Append(L(layout)->recordChunks, from, n)) {
      LogRefusal(layout, 0, "expansion: no room for the records of group " + std::to_string(groupIndex));
      return false;
    }
  }
  const s32 copyFirst = L(layout)->table.recordCount;
  const u32 newGroup = frame.Alloc(sizeof(SlotGroup));
  SlotGroup* ng = guest::View<SlotGroup>(newGroup);
  ng->count = n;
  ng->first = ChunkList<SlotRecord>::At(L(layout)->recordChunks, copyFirst);
  ng->firstIndex = copyFirst;
  if (!ChunkList<SlotGroup>::Append(L(layout)->groupChunks, newGroup, 1)) {
    LogRefusal(layout, 0, "expansion: no room for a group");
    return false;
  }
  l = L(layout);
  l->table.groupCount = l->table.groupCount + 1;
  guest::View<SlotRecord>(ChunkList<SlotRecord>::At(l->recordChunks, s))->typeIndex = l->table.typeRecordCount;
  l->table.typeRecordCount = l->table.typeRecordCount + 1;
  l->table.recordCount = l->table.recordCount + n;
  return ExpandGroupAt(layout, copyFirst, n, depth + 1);
}

bool ExpandGroupAt(u32 layout, s32 first, s32 count, s32 depth) {
  for (s32 i = 0; i < count; ++i) {
    if (!ExpandReference(layout, first + i, depth)) return false;
  }
  return true;
}

// Makes an array of the list's `count` elements in the thread's heap; false for no room.
template <typename T>
bool FinalArray(u32 list, s32 count, be<u32>& field) {
  field = 0;
  if (count <= 0) return true;
  const u32 array = NewElements(static_cast<u64>(count), sizeof(T));
  if (array == 0) return false;
  ChunkList<T>::CopyTo(list, array, count);
  field = array;
  return true;
}

}  // namespace

// --- chunk lists ---

void ChunkBlock::Destruct(u32 block) {
  ChunkBlock* b = guest::View<ChunkBlock>(block);
  if (b->elements != 0) FreeHeapBlock(b->elements, 2);
  b->elements = 0;
  // Iteratively: a list may have a block per instance.
  u32 next = b->next;
  b->next = 0;
  while (next != 0) {
    ChunkBlock* n = guest::View<ChunkBlock>(next);
    const u32 after = n->next;
    if (n->elements != 0) FreeHeapBlock(n->elements, 2);
    FreeHeapBlock(next, 1);
    next = after;
  }
}

namespace {

// Where the blocks of the lists this thread is growing lie: an expansion appends and looks up tens
// of thousands of times, and walking the links each time would cost the square of that. A list
// made elsewhere, or not yet indexed, is walked.
struct ChunkIndex {
  std::vector<u32> blocks;  // full blocks in order, then the tail
};
thread_local std::unordered_map<u32, ChunkIndex> t_chunkIndices;

ChunkIndex* IndexOf(u32 list) {
  const auto it = t_chunkIndices.find(list);
  return it == t_chunkIndices.end() ? nullptr : &it->second;
}

}  // namespace

template <typename T>
u32 ChunkList<T>::Create() {
  const u32 block = OperatorNew(sizeof(ChunkBlock));
  if (block == 0) return 0;
  *guest::View<ChunkBlock>(block) = ChunkBlock{};
  t_chunkIndices[block] = ChunkIndex{{block}};
  return block;
}

template <typename T>
bool ChunkList<T>::Append(u32 list, u32 source, s32 n) {
  if (n <= 0) return true;
  ChunkIndex* index = IndexOf(list);
  u32 tail = list;
  if (index != nullptr) {
    tail = index->blocks.back();
  } else {
    while (guest::View<ChunkBlock>(tail)->next != 0) tail = guest::View<ChunkBlock>(tail)->next;
  }
  const u32 array = NewElements(static_cast<u64>(n), sizeof(T));
  if (array == 0) return false;
  const u32 newTail = OperatorNew(sizeof(ChunkBlock));
  if (newTail == 0) {
    FreeHeapBlock(array, 2);
    return false;
  }
  std::memmove(guest::HostAddress(array), guest::HostAddress(source), static_cast<size_t>(n) * sizeof(T));
  ChunkBlock* t = guest::View<ChunkBlock>(tail);
  t->elements = array;
  t->count = n;
  t->end = t->end + n;
  *guest::View<ChunkBlock>(newTail) = ChunkBlock{{0}, {0}, t->end, {0}};
  t->next = newTail;
  if (index != nullptr) index->blocks.push_back(newTail);
  return true;
}

template <typename T>
u32 ChunkList<T>::At(u32 list, s32 index) {
  if (index < 0) return 0;
  if (const ChunkIndex* chunks = IndexOf(list)) {
    // The first block whose end lies past the index holds it, unless it is the tail.
    const auto& blocks = chunks->blocks;
    const auto it = std::upper_bound(blocks.begin(), blocks.end(), index,
                                     [](s32 i, u32 block) { return i < guest::View<ChunkBlock>(block)->end; });
    if (it == blocks.end()) return 0;
    const ChunkBlock* b = guest::View<ChunkBlock>(*it);
    if (b->elements == 0) return 0;
    return b->elements + static_cast<u32>(index - (b->end - b->count)) * sizeof(T);
  }
  s32 start = 0;
  for (u32 block = list; block != 0; block = guest::View<ChunkBlock>(block)->next) {
    const ChunkBlock* b = guest::View<ChunkBlock>(block);
    if (index < b->end && b->elements != 0) return b->elements + static_cast<u32>(index - start) * sizeof(T);
    start = b->end;
  }
  return 0;
}

template <typename T>
void ChunkList<T>::CopyTo(u32 list, u32 destination, s32 count) {
  s32 done = 0;
  for (u32 block = list; block != 0 && done < count; block = guest::View<ChunkBlock>(block)->next) {
    const ChunkBlock* b = guest::View<ChunkBlock>(block);
    if (b->elements == 0) continue;
    const s32 n = std::min<s32>(b->count, count - done);
    std::memmove(guest::HostAddress(destination + static_cast<u32>(done) * sizeof(T)), guest::HostAddress(b->elements),
                 static_cast<size_t>(n) * sizeof(T));
    done += n;
  }
}

template <typename T>
void ChunkList<T>::Free(u32 list) {
  if (list == 0) return;
  t_chunkIndices.erase(list);
  ChunkBlock::Destruct(list);
  FreeHeapBlock(list, 1);
}

template struct ChunkList<SlotTypeRecord>;
template struct ChunkList<SlotGroup>;
template struct ChunkList<SlotRecord>;

// --- the layout ---

u32 Layout2D::Construct(u32 layout, u32 heapIndex) {
  SlotTable::Construct(layout, heapIndex);
  AsyncRequest::Construct(layout + kRequestOffset);
  Layout2D* l = L(layout);
  l->table.base.classTable = Layout2DTable.address();
  l->request.classTable = Layout2DRequestTable.address();
  l->layoutHeapIndex = heapIndex;
  l->packKey = 0;
  l->loaded = 0;
  l->expandGroups = 0;
  l->tempTypeRecords = 0;
  l->tempRecords = 0;
  l->tempGroups = 0;
  l->instanceCounters = 0;
  l->fileTypeCount = 0;
  l->typeChunks = 0;
  l->groupChunks = 0;
  l->recordChunks = 0;
  return layout;
}

void Layout2D::Destruct(u32 layout) {
  L(layout)->table.base.classTable = Layout2DTable.address();
  AsyncRequest::Destruct(layout + kRequestOffset);
  SlotTable::Destruct(layout);
}

void Layout2D::DeletingDestructor(u32 layout, u32 flags) {
  Destruct(layout);
  if ((flags & 1) != 0) FreeHeapBlock(layout, 1);
}

void Layout2D::Load(u32 layout, u32 name, u32 packKey, u32 expandGroups) {
  L(layout)->packKey = packKey;
  L(layout)->expandGroups = expandGroups;
  AsyncRequest::Start(layout + kRequestOffset, name, 0);
}

s32 Layout2D::OnRequestData(u32 layout, u32 data, u32 size) {
  {
    ThreadHeapScope heap(L(layout)->layoutHeapIndex, kAllocateTopDown);
    guest::StackFrame frame;
    const u32 view = frame.Alloc(sizeof(ResourcePack));
    ResourcePack::Init(view, data, size, 0);
    const u32 key = L(layout)->packKey & 0xFFFF;
    const s32 index = ResourcePack::FindKey(view, key);
    if (index < 0 || ResourcePack::GetEntryData(view, static_cast<u32>(index)) == 0) {
      LogRefusal(layout, 0, "the pack has no entry " + std::to_string(key));
    } else {
      L(layout)->table.version = 1;
      const u32 unpacked = ResourcePack::GetUnpackedSize(view, static_cast<u32>(index));
      const u64 bytes = (static_cast<u64>(unpacked) + kLayoutBufferUnit - 1) & ~static_cast<u64>(kLayoutBufferUnit - 1);
      u32 buffer = 0;
      if (unpacked >= kLayoutHeaderSize && bytes <= 0x7FFFFFFF) {
        ThreadHeapScope temporary(GetLastHeapIndex(), kAllocateTopDown);
        buffer = OperatorNewArray(static_cast<u32>(bytes));
      }
      if (unpacked < kLayoutHeaderSize) {
        LogRefusal(layout, 0, "the entry holds " + std::to_string(unpacked) + " bytes, less than a header");
      } else if (buffer == 0) {
        LogRefusal(layout, 0, "no room to unpack " + std::to_string(unpacked) + " bytes");
      } else if (ResourcePack::ExtractEntry(view, buffer, static_cast<u32>(index), static_cast<s32>(bytes)) == 0) {
        LogRefusal(layout, 0, "the entry does not unpack");
      } else {
        const u32 header = frame.Alloc(16);
        std::memmove(guest::HostAddress(header), guest::HostAddress(buffer), 16);
        guest::Store8(header + 15, 0);
        if (CompareStringsBounded(header, LayoutSignature.address(), kLayoutSignatureLength) != 0) {
          LogRefusal(layout, 0, "the signature is wrong");
        } else {
          Parse(layout, buffer, unpacked, L(layout)->expandGroups);
        }
      }
      if (buffer != 0) FreeHeapBlock(buffer, 2);
    }
    ResourcePack::Release(view);
  }
  // The receiver frees what the request service handed it to keep.
  if (L(layout)->request.ownsData != 0 && data != 0) FreeHeapBlock(data, 0);
  return 0;
}

u32 Layout2D::Parse(u32 layout, u32 data, u32 size, u32 expandGroups) {
  if (data == 0) return 0;
  ThreadHeapScope scope(L(layout)->layoutHeapIndex, kAllocateBottomUp);
  LayoutShape s;
  Refusal why;
  if (!CheckShape(data, size, s, why)) {
    ForgetParse(layout);
    LogRefusal(layout, why.offset, why.fault);
    return 0;
  }
  if (u32 cyclic = 0; FindCycle(layout, s, &cyclic)) {
    ForgetParse(layout);
    LogRefusal(layout, s.groupsAt, "group " + std::to_string(cyclic) + " reaches itself through its references");
    return 0;
  }
  // Counts past what an index of the table can hold are refused rather than wrapped.
  if (s.typeCount > kLayoutMaxElements || s.recordCount > kLayoutMaxElements || s.groupCount > kLayoutMaxElements ||
      s.stringCount > 0x7FFFFFFF) {
    ForgetParse(layout);
    LogRefusal(layout, 16, "more than " + std::to_string(kLayoutMaxElements) + " elements of a kind");
    return 0;
  }
  auto refuse = [&](const std::string& fault) {
    ForgetParse(layout);
    LogRefusal(layout, 0, fault);
    return 0u;
  };
  Layout2D* l = L(layout);
  l->table.version = s.version;
  l->table.typeRecordCount = static_cast<s32>(s.typeCount);
  l->table.recordCount = static_cast<s32>(s.recordCount);
  l->table.groupCount = static_cast<s32>(s.groupCount);
  l->table.stringIdCount = static_cast<s32>(s.stringCount);
  const u32 stringIds = NewElements(s.stringCount, 4);
  L(layout)->table.base.stringIds = stringIds;
  if (s.stringCount != 0 && stringIds == 0) return refuse("no room for the string ids");
  {
    ThreadHeapScope temporary(GetLastHeapIndex(), kAllocateTopDown);
    L(layout)->tempTypeRecords = NewElements(s.typeCount, sizeof(SlotTypeRecord));
    L(layout)->tempRecords = NewElements(s.recordCount, sizeof(SlotRecord));
    L(layout)->tempGroups = NewElements(s.groupCount, sizeof(SlotGroup));
    L(layout)->instanceCounters = NewElements(s.typeCount, 4);
    L(layout)->fileTypeCount = static_cast<s32>(s.typeCount);
  }
  l = L(layout);
  if ((s.typeCount != 0 && (l->tempTypeRecords == 0 || l->instanceCounters == 0)) ||
      (s.recordCount != 0 && l->tempRecords == 0) || (s.groupCount != 0 && l->tempGroups == 0)) {
    return refuse("no room for the file's records");
  }
  for (u32 i = 0; i < s.typeCount; ++i) {
    FillTypeRecord(l->tempTypeRecords + i * sizeof(SlotTypeRecord), data + s.typesAt + i * s.typeSize, s);
  }
  u32 at = s.groupsAt;
  for (u32 g = 0; g < s.groupCount; ++g) {
    const u32 n = s.groupCountOf[g];
    const u32 r = s.groupFirst[g];
    at += 4;
    for (u32 j = 0; j < n; ++j) {
      FillSlotRecord(l->tempRecords + (r + j) * sizeof(SlotRecord), data + at, s);
      at += s.recordSize;
    }
    SlotGroup* group = guest::View<SlotGroup>(l->tempGroups + g * sizeof(SlotGroup));
    group->count = static_cast<s32>(n);
    group->first = l->tempRecords == 0 ? 0 : l->tempRecords + r * sizeof(SlotRecord);
    group->firstIndex = static_cast<s32>(r);
  }
  for (u32 i = 0; i < s.stringCount; ++i) guest::Store32(stringIds + 4 * i, LoadLE32(data + s.stringsAt + 4 * i));

  if (expandGroups == 1) {
    {
      ThreadHeapScope temporary(GetLastHeapIndex(), kAllocateTopDown);
      L(layout)->typeChunks = ChunkList<SlotTypeRecord>::Create();
      L(layout)->groupChunks = ChunkList<SlotGroup>::Create();
      L(layout)->recordChunks = ChunkList<SlotRecord>::Create();
      l = L(layout);
      bool ok = l->typeChunks != 0 && l->groupChunks != 0 && l->recordChunks != 0 &&
                ChunkList<SlotTypeRecord>::Append(l->typeChunks, l->tempTypeRecords, static_cast<s32>(s.typeCount)) &&
                ChunkList<SlotGroup>::Append(l->groupChunks, l->tempGroups, static_cast<s32>(s.groupCount)) &&
                ChunkList<SlotRecord>::Append(l->recordChunks, l->tempRecords, static_cast<s32>(s.recordCount));
      FreeWord(L(layout)->tempRecords);
      if (!ok) return refuse("no room for the expansion's lists");
      for (u32 i = 0; i < s.typeCount; ++i) {
        const SlotTypeRecord* type = guest::View<SlotTypeRecord>(L(layout)->tempTypeRecords + i * sizeof(SlotTypeRecord));
        if (type->kind != kSlotKindTopGroup) continue;
        const u32 g = type->groupIndex;
        if (g >= s.groupCount) {
          zix::FrameworkLog().warn(
              "Layout: top-level type {} refers to group {}, which does not exist; it is not expanded", i, g);
          continue;
        }
        const SlotGroup* group = guest::View<SlotGroup>(L(layout)->tempGroups + g * sizeof(SlotGroup));
        if (!ExpandGroupAt(layout, group->firstIndex, group->count, 1)) return refuse("the expansion was refused");
      }
      FreeWord(L(layout)->tempTypeRecords);
      FreeWord(L(layout)->tempGroups);
    }
    l = L(layout);
    bool ok = FinalArray<SlotTypeRecord>(l->typeChunks, l->table.typeRecordCount, l->table.base.typeRecords);
    ok = ok && FinalArray<SlotGroup>(L(layout)->groupChunks, L(layout)->table.groupCount, L(layout)->table.base.groups);
    ok = ok && FinalArray<SlotRecord>(L(layout)->recordChunks, L(layout)->table.recordCount, L(layout)->table.base.records);
    l = L(layout);
    for (be<u32>* list : {&l->typeChunks, &l->groupChunks, &l->recordChunks}) {
      ChunkList<SlotRecord>::Free(*list);
      *list = 0;
    }
    if (!ok) return refuse("no room for the expanded layout");
  } else {
    l = L(layout);
    bool ok = true;
    if (s.typeCount != 0) {
      l->table.base.typeRecords = NewElements(s.typeCount, sizeof(SlotTypeRecord));
      ok = ok && l->table.base.typeRecords != 0;
    }
    if (s.recordCount != 0) {
      L(layout)->table.base.records = NewElements(s.recordCount, sizeof(SlotRecord));
      ok = ok && L(layout)->table.base.records != 0;
    }
    if (s.groupCount != 0) {
      L(layout)->table.base.groups = NewElements(s.groupCount, sizeof(SlotGroup));
      ok = ok && L(layout)->table.base.groups != 0;
    }
    if (!ok) return refuse("no room for the layout's records");
    l = L(layout);
    auto copy = [](u32 to, u32 from, u64 bytes) {
      if (bytes != 0) std::memmove(guest::HostAddress(to), guest::HostAddress(from), static_cast<size_t>(bytes));
    };
    copy(l->table.base.typeRecords, l->tempTypeRecords, static_cast<u64>(s.typeCount) * sizeof(SlotTypeRecord));
    copy(l->table.base.records, l->tempRecords, static_cast<u64>(s.recordCount) * sizeof(SlotRecord));
    copy(l->table.base.groups, l->tempGroups, static_cast<u64>(s.groupCount) * sizeof(SlotGroup));
    FreeWord(l->tempTypeRecords);
    FreeWord(l->tempRecords);
    FreeWord(l->tempGroups);
  }
  FreeWord(L(layout)->instanceCounters);
  L(layout)->fileTypeCount = 0;
  l = L(layout);
  for (s32 g = 0; g < l->table.groupCount; ++g) {
    SlotGroup* group = guest::View<SlotGroup>(l->table.base.groups + static_cast<u32>(g) * sizeof(SlotGroup));
    group->first = l->table.base.records == 0 ? 0 : l->table.base.records + static_cast<u32>(static_cast<s32>(group->firstIndex)) * sizeof(SlotRecord);
  }
  l->loaded = 1;
  return 1;
}

bool Layout2D::ExpandGroup(u32 layout, s32 first, s32 count) { return ExpandGroupAt(layout, first, count, 1); }

GUEST_FUNCTION_AUTO(Layout2D::DeletingDestructor);
GUEST_FUNCTION_AUTO(Layout2D::OnRequestData);
GUEST_CLASS_TABLE(Layout2DTable, {Layout2D::DeletingDestructor});
GUEST_CLASS_TABLE(Layout2DRequestTable, {BASE_ADJUSTOR(Layout2D::kRequestOffset, Layout2D::DeletingDestructor),
                                         BASE_ADJUSTOR(Layout2D::kRequestOffset, Layout2D::OnRequestData),
                                         AsyncRequest::OnDone});

}  // namespace game
