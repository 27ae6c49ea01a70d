// Building an element draw list: every slot record tied to its type record, its localized text,
// the image or layout entry its name finds, and (where the table brings its own readers) an
// animation reader of its own; the composite cells and cell objects made or shared; the group
// fields of the type records reset for the walk.
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/core/object_array.h"
#include "game/core/thread_heap_scope.h"
#include "game/ctrp/render_object_bundle.h"
#include "game/framework/draw/composite_cell.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/element_evaluation.h"
#include "game/framework/draw/element_values.h"
#include "game/render/ag2d.h"
#include "game/render/handle_table.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {

// Codes of slot records: category x 1000 + number.
constexpr s32 kCodeCategory = 1000;
enum : s32 { kOwnResource = 3, kSourceResource = 4, kOwnAnimation = 5, kSourceAnimation = 6 };

// A u32 array block of `count` entries; a count whose byte size does not fit 32 bits asks for a
// block that cannot exist.
u32 NewWordArray(s32 count) {
  const u32 n = count > 0 ? static_cast<u32>(count) : 0;
  return OperatorNewArray(n > 0x3FFFFFFFu ? 0xFFFFFFFFu : n * 4);
}

void InitSharedCells(u32 cells) {
  for (u32 i = 0; i < kSharedCells; ++i) {
    CompositeCell* c = guest::View<CompositeCell>(cells + i * sizeof(CompositeCell));
    for (u32 k = 0; k < kCellParts; ++k) {
      c->partWidth[k] = *CellDefaultSize;
      c->partHeight[k] = *CellDefaultSize;
      c->partSource[k] = static_cast<s32>(kCellParts * i + k);
    }
  }
}

s32 ResourceCount(u32 data) { return element::ImageCount(data); }
u32 ResourceArray(u32 data) {
  if (data == 0) return 0;
  return Layout2DData::GetResourceArray(data);
}

// The object of resource handle `index` of the layout data's list, resolved afresh (0 when dead).
u32 ResourceObject(u32 data, s32 index) {
  return HandleList::GetObjectAt(guest::View<Layout2DData>(data)->resources, index);
}

// The layout data's readers own; a table without layout data brings its own readers.
bool KeepsReaders(u32 data) { return data != 0 && guest::View<Layout2DData>(data)->mode == 1; }

void ReleaseReaders(u32 table) {
  SlotTable* t = element::T(table);
  if (t->readers != 0) {
    DeleteObjectArray(t->readers, sizeof(Ag2dReader), 4, 1, &Ag2dReader::ReleaseForward);
    element::T(table)->readers = 0;
  }
  if (element::T(table)->readerEntries != 0) {
    FreeHeapBlock(element::T(table)->readerEntries, 2);
    element::T(table)->readerEntries = 0;
  }
}

void ResetTypeRecords(u32 table) {
  const SlotTable* t = element::T(table);
  for (s32 i = 0; i < t->typeRecordCount && t->base.typeRecords != 0; ++i) {
    SlotTypeRecord* ty = element::Type(t->base.typeRecords + static_cast<u32>(i) * sizeof(SlotTypeRecord));
    for (u32 k = 0; k < 4; ++k) {
      ty->offset[k] = k == 3 ? 1.0f : 0.0f;
      ty->scale[k] = 1.0f;
      ty->tint[k] = 1.0f;
    }
    // Only group kinds name a group; any other index is left without records.
    const u32 g = ty->groupIndex;
    if (t->base.groups != 0 && g < static_cast<u32>(t->groupCount)) {
      const SlotGroup* group = guest::View<SlotGroup>(t->base.groups + g * sizeof(SlotGroup));
      ty->firstRecord = group->first;
      ty->recordCount = static_cast<u32>(group->count);
    } else {
      ty->firstRecord = 0;
      ty->recordCount = 0;
    }
    ty->hidden = 0;
    ty->alphaScale = 1.0f;
    ty->altAlphaMode = 0;
  }
}

u32 LocalizedText(u32 id) {
  const u32 strings = *LocalizedStringTablePtr;
  return strings != 0 ? guest::CallVirtual<u32>(strings, kLocalizedStringGetStringSlot, id) : 0;
}

}  // namespace

void BuildElementDrawList(u32 table, u32 refresh, u32 invalidate) {
  ThreadHeapScope heap(element::T(table)->heapIndex);
  if (invalidate != 0) element::T(table)->listBuilt = 0;
  if (refresh == 0 && element::T(table)->listBuilt != 0) return;
  const u32 own = element::T(table)->layoutData;
  if (own != 0 && guest::View<Layout2DData>(own)->loaded == 0) return;
  const u32 source = SlotTable::GetSourceTable(table);
  const u32 sourceData = element::T(source)->layoutData;

  if (element::T(table)->compositeCells == 0 && element::T(source)->compositeCells != 0) {
    element::T(table)->compositeCells = element::T(source)->compositeCells;
    element::T(table)->compositeCellMode = element::T(source)->compositeCellMode;
  }
  if (element::T(table)->compositeCells == 0 && element::T(table)->ownsCompositeCells == 0) {
    const u32 cells = OperatorNewArray(kSharedCells * sizeof(CompositeCell));
    // Without room the table stays without shared cells; kind 8 then draws nothing.
    if (cells != 0) {
      InitSharedCells(cells);
      element::T(table)->compositeCells = cells;
      element::T(table)->ownsCompositeCells = 1;
    }
  }
  if (element::T(table)->compositeCellMode == 1) {
    const u32 cellData = sourceData != 0 ? sourceData : own;
    for (u32 i = 0; i < kSharedCells; ++i) {
      if (const u32 old = element::T(table)->cellObjects[i])
        guest::CallVirtual<void>(old, CompositeCellObject::kDeletingDestructor, 1u);
      element::T(table)->cellObjects[i] = 0;
      const u32 object = OperatorNew(sizeof(CompositeCellObject));
      if (object != 0) {
        CompositeCellObject::Construct(object, static_cast<s32>(i), ResourceArray(cellData), ResourceCount(cellData),
                                       element::T(table)->compositeCells, kSharedCells);
      }
      element::T(table)->cellObjects[i] = object;
    }
  }

  // Readers the existing arrays hold: a refresh keeps them only while they are enough.
  const s32 heldReaders =
      element::T(table)->readers != 0 ? static_cast<s32>(ObjectArrayCount(element::T(table)->readers)) : 0;
  element::T(table)->readerCount = 0;
  u32 foundEntry = 0, fromSource = 0;
  {
    ThreadHeapScope scratch(GetLastHeapIndex(), kAllocateTopDown);
    foundEntry = NewWordArray(element::T(table)->recordCount);
    fromSource = NewWordArray(element::T(table)->recordCount);
  }
  const bool scratch = foundEntry != 0 && fromSource != 0;

  ResetTypeRecords(table);

  const bool dataReaders = KeepsReaders(own);
  for (s32 j = 0; j < element::T(table)->recordCount && element::T(table)->base.records != 0; ++j) {
    const u32 record = element::T(table)->base.records + static_cast<u32>(j) * sizeof(SlotRecord);
    SlotRecord* r = element::R(record);
    for (u32 k = 0; k < 4; ++k) {
      r->offset[k] = k == 3 ? 1.0f : 0.0f;
      r->scaleFactor[k] = 1.0f;
      r->tint[k] = 1.0f;
    }
    // A type index outside the type records gives the slot no type: it is not drawn.
    r->typeRecord = SlotTable::TypeRecordFor(table, record);
    r = element::R(record);
    r->hidden = 0;
    r->alphaOverride = *SlotResetAlpha;
    r->textStyle[0] = r->textStyle[1] = r->textStyle[2] = 0;
    r->overrideIndex = -1;
    r->imageNode = 0;
    r->stringId = 0xFFFFFFFFu;
    r->numberMode = 0;
    r->numberValue = 0;
    r->nodeFlags = 0;
    r->text = 0;
    u32 id = 0;
    if (r->textMode > 0 && SlotTable::StringIdAt(table, r->textIndex, &id)) {
      const u32 text = LocalizedText(id);
      r = element::R(record);
      r->text = text;
      r->stringId = id;
    }
    const s32 code = element::R(record)->code;
    const s32 category = code / kCodeCategory;
    element::R(record)->entryIndex = static_cast<u32>(code - category * kCodeCategory);
    const u32 name = record + offsetof(SlotRecord, name);
    if (category == kOwnResource || category == kSourceResource) {
      const u32 data = category == kOwnResource ? own : sourceData;
      const s32 count = ResourceCount(data);
      for (s32 w = 0; w < count; ++w) {
        const u32 object = ResourceObject(data, w);
        if (object == 0) continue;
        guest::StackFrame frame;
        const u32 objectName = frame.Alloc(17);
        std::memcpy(guest::HostAddress(objectName), guest::View<RenderObjectBase>(object)->name, 16);
        guest::Store8(objectName + 16, 0);
        if (CompareStringsNoCase(name, objectName) == 0) {
          element::R(record)->entryIndex = static_cast<u32>(w);
          break;
        }
      }
    } else if (category == kOwnAnimation || category == kSourceAnimation) {
      const s32 readerCount = element::T(table)->readerCount;
      if (scratch) guest::Store32(fromSource + static_cast<u32>(readerCount) * 4, category == kSourceAnimation ? 1 : 0);
      const u32 data = category == kOwnAnimation ? own : sourceData;
      if (data == 0) continue;
      const Layout2DData* d = guest::View<Layout2DData>(data);
      const u32 names = d->animNames;
      const u32 animCount = d->animCount;
      for (u32 i = 0; i < animCount && names != 0; ++i) {
        guest::StackFrame frame;
        const u32 entryName = frame.Alloc(17);
        std::memcpy(guest::HostAddress(entryName), guest::HostAddress(names + 16 * i), 16);
        guest::Store8(entryName + 16, 0);
        if (CompareStringsNoCase(name, entryName) != 0) continue;
        if (dataReaders) {
          element::R(record)->entryIndex = i;
        } else if (scratch) {
          // Without room for the scratch arrays no reader can be made: the slot keeps its code.
          element::R(record)->entryIndex = static_cast<u32>(readerCount);
          guest::Store32(foundEntry + static_cast<u32>(readerCount) * 4, i);
          element::T(table)->readerCount = readerCount + 1;
        }
        break;
      }
    }
  }

  const s32 readerCount = element::T(table)->readerCount;
  if (readerCount > 0 && (refresh == 0 || readerCount > heldReaders || element::T(table)->readerEntries == 0)) {
    ReleaseReaders(table);
    const u32 readers = NewObjectArray(static_cast<u32>(readerCount), sizeof(Ag2dReader), 4);
    if (readers != 0) {
      for (s32 k = 0; k < readerCount; ++k) Ag2dReader::Init(readers + static_cast<u32>(k) * sizeof(Ag2dReader), 0, 0);
    }
    element::T(table)->readers = readers;
    element::T(table)->readerEntries = NewWordArray(readerCount);
  }
  if (readerCount > 0 && element::T(table)->readers != 0 && element::T(table)->readerEntries != 0) {
    for (s32 k = 0; k < readerCount; ++k) {
      const u32 data = guest::Load32(fromSource + static_cast<u32>(k) * 4) == 1 ? sourceData : own;
      const u32 entry = guest::Load32(foundEntry + static_cast<u32>(k) * 4);
      guest::Store32(element::T(table)->readerEntries + static_cast<u32>(k) * 4, entry);
      Ag2dReader::Bind(element::T(table)->readers + static_cast<u32>(k) * sizeof(Ag2dReader),
                       Layout2DData::GetAnimEntry(data, static_cast<s32>(entry)));
    }
  }
  if (foundEntry != 0) FreeHeapBlock(foundEntry, 2);
  if (fromSource != 0) FreeHeapBlock(fromSource, 2);
  element::T(table)->listBuilt = 1;
}

}  // namespace game
