#include "game/framework/data/catalogue.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/tables/item_id_table.h"
#include "game/system/data_block_allocation.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

// An array whose byte size does not fit 32 bits asks for this, which no heap gives.
constexpr u32 kImpossibleSize = 0xFFFFFFFF;

// Offsets within a file record.
constexpr u32 kFileAmount1 = 0;
constexpr u32 kFileAmount2 = 4;
constexpr u32 kFileItemId = 8;
constexpr u32 kFileValue2 = 12;
constexpr u32 kFileValue3 = 16;
constexpr u32 kFileLevel = 20;
constexpr u32 kFileByte21 = 21;
constexpr u32 kFileKindCode = 22;
constexpr u32 kFileGroupId = 24;
constexpr u32 kFileId = 28;
constexpr u32 kFileValue1 = 32;
constexpr u32 kFileLinkId = 56;
constexpr u32 kFileRecordFlags = 60;
constexpr u32 kFileGroupMark = 64;
constexpr u32 kFileParams = 84;

constexpr u32 kRecordFlagGroupEnds = 2;

// The two-byte switches at 66..80 and the flag bit each sets.
struct FlagSwitch {
  u32 offset;
  u32 flag;
};
constexpr FlagSwitch kSwitches[] = {{66, 4},   {68, 1},   {70, 32},  {72, 64},
                                    {74, 128}, {76, 256}, {78, 512}, {80, 1024}};

CatalogueTable* CatalogueTableAt(u32 table) { return guest::View<CatalogueTable>(table); }

u32 ArrayBytes(u32 count, u32 elementSize) {
  const u64 bytes = static_cast<u64>(count) * elementSize;
  return bytes > 0xFFFFFFFFull ? kImpossibleSize : static_cast<u32>(bytes);
}

u32 RecordAt(u32 table, u32 index) { return CatalogueTableAt(table)->records + index * sizeof(CatalogueRecord); }
u32 DefaultOf(u32 table) { return table + offsetof(CatalogueTable, defaultRecord); }

u32 BE32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3]; }
u16 BE16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }

void BuildRecord(CatalogueRecord& r, const u8* f, u16 member) {
  r.amount1 = BE32(f + kFileAmount1);
  r.amount2 = BE32(f + kFileAmount2);
  r.itemId = static_cast<s32>(BE32(f + kFileItemId));
  r.value2 = BE32(f + kFileValue2);
  r.value3 = BE32(f + kFileValue3);
  const s8 level = static_cast<s8>(f[kFileLevel]);
  r.level = static_cast<u8>(level == 0 ? 0 : level - 1);
  r.kindCode = f[kFileKindCode];
  r.linkId = r.kindCode != 0 ? static_cast<s32>(BE32(f + kFileLinkId)) : -1;
  r.groupId = BE32(f + kFileGroupId);
  r.id = BE32(f + kFileId);
  r.value1 = BE32(f + kFileValue1);
  r.memberIndex = member;
  u32 flags = 0;
  if (f[kFileByte21] == 2) flags |= kCatalogueFlagByte21Is2;
  const u32 recordFlags = BE32(f + kFileRecordFlags);
  if (recordFlags & 1) flags |= kCatalogueFlagRecordBit1;
  if (recordFlags & 4) flags |= kCatalogueFlagRecordBit4;
  for (const FlagSwitch& s : kSwitches) {
    if (BE16(f + s.offset) & 1) flags |= s.flag;
  }
  r.flagBits = flags;
  for (u32 k = 0; k < kCatalogueParamCount; ++k) r.params[k] = BE32(f + kFileParams + 4 * k);
}

}  // namespace

void CatalogueRecord::SetDefaults(u32 record) {
  CatalogueRecord* r = guest::View<CatalogueRecord>(record);
  r->id = 0xFFFFFFFF;
  r->linkId = -1;
  r->groupId = 0;
  r->memberIndex = 0xFFFF;
  r->kindCode = 0xFF;
  r->level = 1;
  r->itemId = -1;
  r->value1 = 0xFFFFFFFF;
  r->amount1 = kNoCatalogueAmount;
  r->amount2 = kNoCatalogueAmount;
  r->value2 = 0;
  r->value3 = 0;
  r->flagBits = 0;
  for (auto& p : r->params) p = 0;
}

u32 CatalogueRecord::IsItemAvailable(u32 record) {
  const s32 itemId = guest::View<CatalogueRecord>(record)->itemId;
  if (itemId == -1) return 0;
  return IsItemIdAvailable(static_cast<u32>(itemId), 1);
}

u32 CatalogueTable::Construct(u32 table) {
  CatalogueTableAt(table)->recordCount = 0;
  CatalogueTableAt(table)->records = 0;
  CatalogueRecord::SetDefaults(DefaultOf(table));
  CatalogueTableAt(table)->groupCount = 0;
  CatalogueTableAt(table)->groups = 0;
  return table;
}

void CatalogueTable::Clear(u32 table) {
  CatalogueTable* t = CatalogueTableAt(table);
  t->recordCount = 0;
  if (t->records != 0) FreeHeapBlock(t->records, 2);
  t->records = 0;
  t->groupCount = 0;
  if (t->groups != 0) FreeHeapBlock(t->groups, 2);
  t->groups = 0;
}

u32 CatalogueTable::Allocate(u32 table, s32 count, u32 heapIndex) {
  if (count <= 0) return 0;
  Clear(table);
  u32 records = 0;
  {
    ThreadHeapScope heap(heapIndex);
    records = OperatorNewArray(ArrayBytes(static_cast<u32>(count), sizeof(CatalogueRecord)));
  }
  if (records == 0) {
    // A count with no array would send every look-up past nothing.
    zix::FrameworkLog().error("Record catalogue: no room in heap {} for {} records; the catalogue is empty", heapIndex,
                              count);
    return 0;
  }
  CatalogueTableAt(table)->records = records;
  CatalogueTableAt(table)->recordCount = count;
  for (u32 i = 0; i < static_cast<u32>(count); ++i) CatalogueRecord::SetDefaults(RecordAt(table, i));
  return 1;
}

void CatalogueTable::SetRecord(u32 table, s32 index, u32 record) {
  const CatalogueTable* t = CatalogueTableAt(table);
  if (t->records == 0 || index < 0 || index >= t->recordCount) return;
  std::memmove(guest::HostAddress(RecordAt(table, static_cast<u32>(index))), guest::HostAddress(record),
               sizeof(CatalogueRecord));
}

u32 CatalogueTable::FindById(u32 table, u32 id) {
  const CatalogueTable* t = CatalogueTableAt(table);
  if (t->records == 0 || t->recordCount <= 0) return DefaultOf(table);
  const s32 wanted = static_cast<s32>(id);
  s32 lo = 0, hi = t->recordCount - 1;
  while (lo <= hi) {
    const s32 mid = lo + (hi - lo) / 2;
    const u32 record = RecordAt(table, static_cast<u32>(mid));
    const s32 at = static_cast<s32>(static_cast<u32>(guest::View<CatalogueRecord>(record)->id));
    if (at == wanted) return record;
    if (wanted < at) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return DefaultOf(table);
}

u32 CatalogueTable::FindByGroupMember(u32 table, u32 groupId, u32 memberIndex) {
  const CatalogueTable* t = CatalogueTableAt(table);
  if (t->records == 0) return DefaultOf(table);
  const u16 member = static_cast<u16>(memberIndex);
  u32 begin = 0;
  u32 end = t->recordCount > 0 ? static_cast<u32>(t->recordCount) : 0;
  if (t->groups != 0 && static_cast<s32>(groupId) >= 0 && static_cast<s32>(groupId) < t->groupCount) {
    const CatalogueGroup* g = guest::View<CatalogueGroup>(t->groups + groupId * sizeof(CatalogueGroup));
    begin = g->first;
    end = begin + g->count;
  }
  for (u32 i = begin; i < end; ++i) {
    const CatalogueRecord* r = guest::View<CatalogueRecord>(RecordAt(table, i));
    if (r->groupId == groupId && r->memberIndex == member) return RecordAt(table, i);
  }
  return DefaultOf(table);
}

u32 CatalogueTable::FindByKindLink(u32 table, u32 kindCode, u32 memberOffset, s32 linkId) {
  const CatalogueTable* t = CatalogueTableAt(table);
  if (t->groups == 0) return DefaultOf(table);
  for (s32 g = 0; g < t->groupCount; ++g) {
    const CatalogueGroup* group = guest::View<CatalogueGroup>(t->groups + static_cast<u32>(g) * sizeof(CatalogueGroup));
    if (group->kindCode != static_cast<u8>(kindCode) || group->linkId != linkId) continue;
    const u64 v = static_cast<u64>(group->first) + static_cast<u16>(memberOffset);
    if (t->records != 0 && t->recordCount > 0 && v < static_cast<u64>(t->recordCount)) {
      return RecordAt(table, static_cast<u32>(v));
    }
    return DefaultOf(table);
  }
  return DefaultOf(table);
}

void CatalogueTable::BuildGroupIndex(u32 table, u32 heapIndex) {
  CatalogueTable* t = CatalogueTableAt(table);
  t->groupCount = 0;
  if (t->groups != 0) FreeHeapBlock(t->groups, 2);
  t->groups = 0;
  const u32 n = t->records != 0 && t->recordCount > 0 ? static_cast<u32>(t->recordCount) : 0;
  s32 maxGroup = 0;
  for (u32 i = 0; i < n; ++i) {
    const s32 g = static_cast<s32>(static_cast<u32>(guest::View<CatalogueRecord>(RecordAt(table, i))->groupId));
    if (g > maxGroup) maxGroup = g;
  }
  const u32 count = static_cast<u32>(maxGroup) + 1;
  u32 groups = 0;
  {
    ThreadHeapScope heap(heapIndex);
    groups = OperatorNewArray(ArrayBytes(count, sizeof(CatalogueGroup)));
  }
  if (groups == 0) {
    // The look-ups by group then scan the whole table.
    zix::FrameworkLog().warn("Record catalogue: no room in heap {} for the index of {} groups", heapIndex, count);
    return;
  }
  std::memset(guest::HostAddress(groups), 0, static_cast<size_t>(count) * sizeof(CatalogueGroup));
  // One pass: a group's entry takes the first run of its records; records of the group after a
  // record of another group are not counted.
  std::vector<bool> seen;
  u32 i = 0;
  while (i < n) {
    const CatalogueRecord* first = guest::View<CatalogueRecord>(RecordAt(table, i));
    const u32 g = first->groupId;
    u32 j = i + 1;
    while (j < n && guest::View<CatalogueRecord>(RecordAt(table, j))->groupId == g) ++j;
    if (static_cast<s32>(g) >= 0) {
      if (seen.size() <= g) seen.resize(g + 1, false);
      if (!seen[g]) {
        seen[g] = true;
        CatalogueGroup* entry = guest::View<CatalogueGroup>(groups + g * sizeof(CatalogueGroup));
        entry->first = i;
        entry->count = static_cast<u16>(j - i);
        entry->kindCode = first->kindCode;
        entry->linkId = first->linkId;
      }
    }
    i = j;
  }
  t = CatalogueTableAt(table);
  t->groups = groups;
  t->groupCount = static_cast<s32>(count);
}

u32 CatalogueTable::Parse(u32 table, u32 data, u32 size, u32 heapIndex) {
  if (data == 0 || size == 0) return 0;
  if (size < kCatalogueHeaderSize || !guest::RangeFits(data, size)) {
    zix::FrameworkLog().error("Record catalogue: a file of {} bytes has no room for its header; refused", size);
    return 0;
  }
  const u8* header = guest::HostAddress(data);
  const u32 n = BE32(header + 4);
  const u32 m = BE32(header + 8);
  if (n < 1 || n > kCatalogueMaxRecords || m < 1 || m > kCatalogueMaxRecords) {
    zix::FrameworkLog().error("Record catalogue: {} file records for {} catalogue records are outside 1..{}; refused",
                              n, m, kCatalogueMaxRecords);
    return 0;
  }
  if (static_cast<u64>(kCatalogueHeaderSize) + static_cast<u64>(n) * kCatalogueFileRecordSize > size) {
    zix::FrameworkLog().error("Record catalogue: {} file records do not fit the {}-byte file; refused", n, size);
    return 0;
  }
  Clear(table);
  if (Allocate(table, static_cast<s32>(m), heapIndex) == 0) return 0;

  guest::StackFrame frame;
  const u32 record = frame.Alloc(sizeof(CatalogueRecord));
  u32 written = 0;
  u16 member = 0;
  for (u32 j = 0; j < n; ++j) {
    const u8* f = guest::HostAddress(data + kCatalogueHeaderSize + j * kCatalogueFileRecordSize);
    const bool groupEnds = (BE32(f + kFileRecordFlags) & kRecordFlagGroupEnds) != 0;
    if (BE16(f + kFileGroupMark) & 1) {
      if (groupEnds) member = 0;
      continue;
    }
    if (written == m) break;
    BuildRecord(*guest::View<CatalogueRecord>(record), f, member);
    SetRecord(table, static_cast<s32>(written), record);
    ++written;
    member = groupEnds ? 0 : static_cast<u16>(member + 1);
  }
  BuildGroupIndex(table, heapIndex);
  return 1;
}

// --- the catalogue objects ---

u32 Catalogue::Construct(u32 catalogue) {
  Catalogue* c = guest::View<Catalogue>(catalogue);
  c->classTable = CatalogueClassTable.address();
  CatalogueTable::Construct(catalogue + offsetof(Catalogue, table));
  c = guest::View<Catalogue>(catalogue);
  c->stateByte = 0;
  std::memset(c->pad_61, 0, sizeof(c->pad_61));
  c->stateWord = 0;
  c->stateIndex = -1;
  c->stateMember = 0xFFFF;
  std::memset(c->pad_6E, 0, sizeof(c->pad_6E));
  ResetSelections(catalogue);
  return catalogue;
}

void Catalogue::ResetSelections(u32 catalogue) {
  for (CatalogueSelection& s : guest::View<Catalogue>(catalogue)->selections) {
    s.index = -1;
    s.value = 0;
    s.member = 0xFFFF;
    s.kind = 0xFF;
    s.flag = 0;
  }
}

void Catalogue::Destruct(u32 catalogue) {
  guest::View<Catalogue>(catalogue)->classTable = CatalogueClassTable.address();
  CatalogueTable::Clear(catalogue + offsetof(Catalogue, table));
}

void Catalogue::DeletingDestructor(u32 catalogue, u32 flags) {
  Destruct(catalogue);
  if (flags & 1) FreeHeapBlock(catalogue, 1);
}

u32 LoadableCatalogue::Construct(u32 catalogue) {
  Catalogue::Construct(catalogue);
  const u32 request = catalogue + offsetof(LoadableCatalogue, request);
  AsyncRequest::Construct(request);
  LoadableCatalogue* c = guest::View<LoadableCatalogue>(catalogue);
  c->base.classTable = LoadableCatalogueTable.address();
  c->request.classTable = LoadableCatalogueRequestTable.address();
  c->heapIndex = GetLastHeapIndex();
  return catalogue;
}

void LoadableCatalogue::Load(u32 catalogue, u32 name, u32 heapIndex, u32 startMode) {
  guest::View<LoadableCatalogue>(catalogue)->heapIndex = heapIndex;
  AsyncRequest::Start(catalogue + offsetof(LoadableCatalogue, request), name, startMode);
}

s32 LoadableCatalogue::OnRequestData(u32 request, u32 data, u32 size) {
  const u32 catalogue = request - offsetof(LoadableCatalogue, request);
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, data, size, 0);
  const s32 entry = ResourcePack::FindKey(pack, 0);
  const u32 workSize = entry < 0 ? 0 : ResourcePack::GetUnpackedSize(pack, static_cast<u32>(entry));
  u32 buffer = 0;
  if (workSize != 0) {
    ThreadHeapScope heap(GetLastHeapIndex(), kAllocateTopDown);
    buffer = AllocateDataBlock(workSize);
  }
  if (buffer == 0) {
    if (workSize != 0)
      zix::FrameworkLog().error("Record catalogue: no room for a {}-byte work buffer; the table stays", workSize);
    else
      zix::FrameworkLog().error("Record catalogue: the delivered pack has no key 0; the table stays");
  } else {
    // The buffer was made for exactly the unpacked size: the extraction is held to it.
    if (ResourcePack::ExtractEntry(pack, buffer, static_cast<u32>(entry), static_cast<s32>(workSize)) != 0) {
      CatalogueTable::Parse(catalogue + offsetof(Catalogue, table), buffer, workSize,
                            guest::View<LoadableCatalogue>(catalogue)->heapIndex);
    }
    FreeHeapBlock(buffer, 0);
  }
  ResourcePack::Release(pack);
  // The table keeps nothing of the block: the receiver frees what the service handed it to keep.
  if (guest::View<AsyncRequest>(request)->ownsData != 0 && data != 0) FreeHeapBlock(data, 0);
  return 0;
}

void LoadableCatalogue::DeletingDestructor(u32 catalogue, u32 flags) {
  LoadableCatalogue* c = guest::View<LoadableCatalogue>(catalogue);
  c->base.classTable = LoadableCatalogueTable.address();
  c->request.classTable = LoadableCatalogueRequestTable.address();
  AsyncRequest::Destruct(catalogue + offsetof(LoadableCatalogue, request));
  Catalogue::Destruct(catalogue);
  if (flags & 1) FreeHeapBlock(catalogue, 1);
}

void LoadableCatalogue::RequestDeletingDestructor(u32 request, u32 flags) {
  DeletingDestructor(request - offsetof(LoadableCatalogue, request), flags);
}

GUEST_FUNCTION_AUTO(Catalogue::DeletingDestructor);
GUEST_FUNCTION_AUTO(LoadableCatalogue::DeletingDestructor);
GUEST_FUNCTION_AUTO(LoadableCatalogue::RequestDeletingDestructor);
GUEST_FUNCTION_AUTO(LoadableCatalogue::OnRequestData);
GUEST_CLASS_TABLE(CatalogueClassTable, {Catalogue::DeletingDestructor});
GUEST_CLASS_TABLE(LoadableCatalogueTable, {LoadableCatalogue::DeletingDestructor});
GUEST_CLASS_TABLE(LoadableCatalogueRequestTable,
                  {LoadableCatalogue::RequestDeletingDestructor, LoadableCatalogue::OnRequestData, AsyncRequest::OnDone});

}  // namespace game
