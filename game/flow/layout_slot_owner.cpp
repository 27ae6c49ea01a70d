#include "game/flow/layout_slot_owner.h"

#include <cstddef>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/tables/string_table_base.h"
#include "game/flow/component_host.h"
#include "game/flow/flow_data.h"
#include "game/flow/hmcl.h"
#include "game/framework/data/layout_data.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/slots/layout_2d.h"
#include "game/system/archive_index.h"
#include "game/system/format_string.h"
#include "game/system/language_table.h"
#include "game/system/resource_pack.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, LayoutSlotOwnerInstance, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, FlowLayoutMode, guest::kDataSegment);
GUEST_GLOBAL(be<f32>, FlowLayoutOpacity, guest::kDataSegment);

namespace {

LayoutSlotOwner* LayoutSet(u32 set) { return guest::View<LayoutSlotOwner>(set); }

// One source binding of a slot's layout: (binding, entry, value).
struct LayoutSetBinding {
  s32 binding;
  s32 entry;
  s32 value;
};

constexpr LayoutSetBinding kSlot0Bindings[] = {{0, 0, 0}, {1, 1, 2}, {2, 2, 0}, {4, 4, 0}, {3, 3, 0}, {5, 0, 0}};
constexpr LayoutSetBinding kSlotBindings[] = {{0, 0, 0}, {1, 1, 2}, {2, 2, 0}};

// Binds `count` of `bindings` to the HMCl host's element array; nothing without the host.
void BindLayoutSetSources(u32 layout, const LayoutSetBinding* bindings, u32 count) {
  const u32 elements = GetHostElementArray();
  if (*ComponentHostInstance == 0) return;
  for (u32 i = 0; i < count; ++i) {
    SetSourceSlot(layout, elements, bindings[i].binding, bindings[i].entry, bindings[i].value);
  }
}

void DeleteLayoutSetObject(be<u32>& pointer) {
  if (const u32 object = pointer) guest::CallVirtual<void>(object, 0, 1u);
  pointer = 0;
}

bool LayoutSetSlotReady(u32 set, u32 slot) {
  if (set == 0 || slot >= kLayoutSlotCount) return false;
  const u32 layout = LayoutSet(set)->layouts[slot];
  const u32 data = LayoutSet(set)->companions[slot];
  return layout != 0 && data != 0 && guest::View<Layout2DData>(data)->loaded != 0 &&
         guest::View<Layout2D>(layout)->loaded != 0;
}

}  // namespace

u32 LayoutSlotOwner::Construct(u32 set, u32 heapIndex) {
  AsyncRequest::Construct(set);
  LayoutSlotOwner* s = LayoutSet(set);
  s->request.classTable = LayoutSlotOwnerTable.address();
  for (LayoutSlotAuxRecord& r : s->auxRecords) {
    r.a = 0;
    r.b = 0;
    r.word = 0;
  }
  s->heapIndex = heapIndex;
  for (u32 i = 0; i < kLayoutSlotCount; ++i) {
    s->layouts[i] = 0;
    s->companions[i] = 0;
  }
  {
    ThreadHeapScope heap(heapIndex);
    if (const u32 layout = OperatorNew(sizeof(Layout2D))) s->layouts[0] = Layout2D::Construct(layout, heapIndex);
    if (const u32 data = OperatorNew(sizeof(Layout2DData))) s->companions[0] = Layout2DData::Construct(data, heapIndex, 1);
  }
  guest::StackFrame frame;
  const u32 name = frame.Alloc(kFlowLayoutNameSize);
  BuildLocalizedLayoutName(FlowLayoutPackName.address(), name);
  AsyncRequest::Start(set, name, 0);
  if (const u32 layout = s->layouts[0]) {
    guest::View<SlotTable>(layout)->layoutData = s->companions[0];
    BindLayoutSetSources(layout, kSlot0Bindings, std::size(kSlot0Bindings));
  }
  return set;
}

void LayoutSlotOwner::Destruct(u32 set) {
  LayoutSlotOwner* s = LayoutSet(set);
  s->request.classTable = LayoutSlotOwnerTable.address();
  // The request ends first: a delivery of the set's pack in progress on the loading thread fills
  // slot 0, so it is waited for before slot 0 goes.
  AsyncRequest::Destruct(set);
  ReleaseSlots(set);
  DeleteLayoutSetObject(s->companions[0]);
  DeleteLayoutSetObject(s->layouts[0]);
}

void LayoutSlotOwner::DeletingDestructor(u32 set, u32 flags) {
  Destruct(set);
  if ((flags & 1) != 0) FreeHeapBlock(set, 1);
}

s32 LayoutSlotOwner::OnLoaded(u32 set, u32 data, u32 size) {
  LayoutSlotOwner* s = LayoutSet(set);
  {
    guest::StackFrame frame;
    const u32 pack = frame.Alloc(sizeof(ResourcePack));
    ResourcePack::Init(pack, data, size, 0);
    u32 buffer = 0;
    u32 bytes = 0;
    {
      ThreadHeapScope temporary(GetLastHeapIndex(), kAllocateTopDown);
      const s32 index = ResourcePack::FindKey(pack, kFlowLayoutKey);
      if (index >= 0) {
        bytes = ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index));
        buffer = ResourcePack::LoadEntry(pack, static_cast<u32>(index));
      }
    }
    {
      ThreadHeapScope heap(s->heapIndex);
      if (buffer != 0) {
        if (const u32 layout = s->layouts[0]) Layout2D::Parse(layout, buffer, bytes, 0);
        FreeHeapBlock(buffer, 0);
      }
      if (const u32 companion = s->companions[0]) {
        Layout2DData::Build(companion, pack, kLayoutDataResourceKey, kLayoutDataAnimKey);
      }
    }
    ResourcePack::Release(pack);
  }
  // The receiver frees what the request service handed it to keep.
  if (s->request.ownsData != 0 && data != 0) FreeHeapBlock(data, 0);
  return 0;
}

void LayoutSlotOwner::ReleaseSlots(u32 set) {
  LayoutSlotOwner* s = LayoutSet(set);
  for (u32 i = 1; i < kLayoutSlotCount; ++i) {
    DeleteLayoutSetObject(s->layouts[i]);
    DeleteLayoutSetObject(s->companions[i]);
  }
}

void LayoutSlotOwner::ReleaseSlot(u32 set, u32 slot) {
  if (set == 0 || slot >= kLayoutSlotCount) return;
  DeleteLayoutSetObject(LayoutSet(set)->companions[slot]);
  DeleteLayoutSetObject(LayoutSet(set)->layouts[slot]);
}

void LayoutSlotOwner::BuildSlotK(u32 set, u32 slot) {
  if (set == 0 || slot == 0 || slot >= kLayoutSlotCount) return;
  LayoutSlotOwner* s = LayoutSet(set);
  DeleteLayoutSetObject(s->layouts[slot]);
  DeleteLayoutSetObject(s->companions[slot]);
  {
    ThreadHeapScope heap(s->heapIndex);
    if (const u32 layout = OperatorNew(sizeof(Layout2D))) s->layouts[slot] = Layout2D::Construct(layout, s->heapIndex);
    if (const u32 data = OperatorNew(sizeof(Layout2DData))) {
      s->companions[slot] = Layout2DData::Construct(data, s->heapIndex, 0);
    }
  }
  guest::StackFrame frame;
  const u32 name = frame.Alloc(kFlowLayoutNameSize);
  BuildLocalizedLayoutName(FlowLayoutDataNames.address() + slot * kFlowLayoutNameSize, name);
  if (const u32 data = s->companions[slot]) {
    Layout2DData::Load(data, name, kLayoutDataResourceKey, kLayoutDataAnimKey, 0, 0);
  }
  const u32 layout = s->layouts[slot];
  if (layout == 0) return;
  guest::View<SlotTable>(layout)->layoutData = s->companions[slot];
  guest::View<SlotTable>(layout)->sourceTable = s->layouts[0];
  const u32 count = slot == kFlowLayoutSlot ? 2 : 3;
  BindLayoutSetSources(layout, kSlotBindings, count);
  // Slot 1 expands its groups; the layout is entry 0 of its pack.
  Layout2D::Load(layout, FlowLayoutLayoutNames.address() + slot * kFlowLayoutNameSize, 0, slot == 1 ? 1 : 0);
}

void LayoutSlotOwner::BuildSlot1(u32 set) { BuildSlotK(set, 1); }
void LayoutSlotOwner::BuildSlot3(u32 set) { BuildSlotK(set, 3); }
void LayoutSlotOwner::BuildSlot8(u32 set) { BuildSlotK(set, 8); }
void LayoutSlotOwner::BuildSlot9(u32 set) { BuildSlotK(set, 9); }
void LayoutSlotOwner::BuildSlot10(u32 set) { BuildSlotK(set, 10); }
void LayoutSlotOwner::BuildSlot11(u32 set) { BuildSlotK(set, 11); }
void LayoutSlotOwner::BuildSlot12(u32 set) { BuildSlotK(set, 12); }

void LayoutSlotOwner::FinishSlot0(u32 set) {
  if (!LayoutSetSlotReady(set, 0)) return;
  if (*ComponentHostInstance != 0 && IsStringTableLoaded() != 1) return;
  const u32 layout = LayoutSet(set)->layouts[0];
  if (guest::View<SlotTable>(layout)->listBuilt == 0) BuildElementDrawList(layout, 0, 0);
}

void CreateFlowLayoutSet(u32 heapIndex) {
  if (*LayoutSlotOwnerInstance != 0) return;
  u32 block = 0;
  {
    ThreadHeapScope heap(heapIndex);
    block = OperatorNew(sizeof(LayoutSlotOwner));
  }
  // Constructed in the caller's heap: the set switches to its own for what it makes.
  *LayoutSlotOwnerInstance = block != 0 ? LayoutSlotOwner::Construct(block, heapIndex) : 0;
}

void DestroyFlowLayoutSet() {
  if (const u32 set = *LayoutSlotOwnerInstance) guest::CallVirtual<void>(set, 0, 1u);
  *LayoutSlotOwnerInstance = 0;
}

void BuildLocalizedLayoutName(u32 base, u32 out) {
  const u32 language = *GameLanguageSetting;
  if (language < kLanguageCount) {
    const u32 suffix = FlowLanguageSuffixes.address() + language * kFlowLanguageSuffixSize;
    // A name too long for the buffer is refused by the format: the base name is used then.
    if (FormatString(out, kFlowLayoutNameSize, FlowLocalizedNameFormat.address(), suffix, base) >= 0 &&
        FindArchiveEntry(out, 0) != 0) {
      return;
    }
  }
  if (FormatString(out, kFlowLayoutNameSize, FlowPlainNameFormat.address(), base) >= 0) return;
  // Too long for the buffer: the name is cut at its capacity.
  guest::StackFrame frame;
  const u32 whole = frame.Alloc(kFormatWorkBufferSize);
  if (FormatString(whole, kFormatWorkBufferSize, FlowPlainNameFormat.address(), base) < 0) guest::Store8(whole, 0);
  CopyStringBounded(out, kFlowLayoutNameSize, whole, kFlowLayoutNameSize - 1);
}

u32 GetFlowLayoutSlot(u32 set, u32 slot) {
  if (set == 0 || slot >= kLayoutSlotCount) return 0;
  return LayoutSet(set)->layouts[slot];
}

u32 HasSlotEntries(u32 set, u32 slot) {
  if (set == 0 || slot >= kLayoutSlotCount) return 0;
  return LayoutSet(set)->layouts[slot] != 0 && LayoutSet(set)->companions[slot] != 0 ? 1 : 0;
}

u32 IsSlotActive(u32 set, u32 slot) { return LayoutSetSlotReady(set, slot) ? 1 : 0; }

u32 GetFlowDrawList(u32 set) {
  if (set == 0) return 0;
  const u32 layout = LayoutSet(set)->layouts[0];
  return layout != 0 ? u32{guest::View<SlotTable>(layout)->listBuilt} : 0;
}

u32 IsFlowDrawListBuilt() {
  const u32 set = *LayoutSlotOwnerInstance;
  return LayoutSetSlotReady(set, 0) && GetFlowDrawList(set) != 0 ? 1 : 0;
}

u32 GetHostElementArray() {
  const u32 host = *ComponentHostInstance;
  return host != 0 ? u32{guest::View<ComponentHost>(host)->elements} : 0;
}

LayoutSlot GetLayoutSlot(u32 slot) {
  const u32 owner = *LayoutSlotOwnerInstance;
  if (owner == 0 || slot >= kLayoutSlotCount) return {};
  const LayoutSlotOwner* o = LayoutSet(owner);
  return {o->companions[slot], o->layouts[slot]};
}

void SetFlowLayoutMode(u32 mode) { *FlowLayoutMode = mode; }

void SetFlowLayoutOpacity(f32 opacity) { *FlowLayoutOpacity = opacity; }

void DrawFlowLayout() {
  const LayoutSlot s = GetLayoutSlot(kFlowLayoutSlot);
  if (s.layout == 0 || s.companion == 0) return;
  DrawElementList(s.layout, -1, 1, 0);
}

GUEST_CLASS_TABLE_DERIVED(LayoutSlotOwnerTable, AsyncRequestTable, 3,
                          {{0, LayoutSlotOwner::DeletingDestructor}, {AsyncRequest::kOnDataSlot, LayoutSlotOwner::OnLoaded}});

GUEST_FUNCTION_AUTO(LayoutSlotOwner::DeletingDestructor);
GUEST_FUNCTION_AUTO(LayoutSlotOwner::OnLoaded);
GUEST_FUNCTION_AUTO(IsSlotActive);
GUEST_FUNCTION_AUTO(HasSlotEntries);
GUEST_FUNCTION_AUTO(GetFlowLayoutSlot);
GUEST_FUNCTION_AUTO(BuildLocalizedLayoutName);

}  // namespace game
