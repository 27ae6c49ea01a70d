#include "game/flow/request_record.h"

#include <cstddef>
#include <cstring>

#include "game/audio/sound_playback.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/core/thread_heap_scope.h"
#include "game/flow/flow_data.h"
#include "game/flow/layout_slot_owner.h"
#include "game/framework/core/adjustor.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/slots/slot_table.h"
#include "game/render/ag2d.h"
#include "game/render/render_state_block.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, RequestRecordInstance, guest::kDataSegment);

namespace {

// The slot records of the setters.
constexpr s32 kRequestValueRecord = 4;
constexpr s32 kRequestPairRecords[] = {5, 6};
// The notice's phases and the frames of its cool-down.
constexpr u32 kRequestPhaseOpening = 0;
constexpr u32 kRequestPhaseClosing = 1;
constexpr u32 kRequestPhaseHeld = 2;
constexpr u32 kRequestPhaseNone = 3;
constexpr s32 kRequestCoolDownLast = 3;
// The element-list groups of rows 0 and 1.
constexpr s32 kRequestRow0Group = 7;
constexpr s32 kRequestRow1Group = 8;

RequestRecord* Record(u32 record) { return guest::View<RequestRecord>(record); }

// Layout slot 3's layout, 0 without the set or the layout.
u32 RequestLayout() { return GetFlowLayoutSlot(*LayoutSlotOwnerInstance, kFlowLayoutSlot); }

s32 RequestRowEntry(u32 row, u32 phase) {
  if (row >= kRequestRowCount || phase >= 3) return -1;
  return RequestRowTable.value()[row][phase];
}

SlotRecord* RequestSlotRecord(u32 layout, s32 index) {
  const u32 record = layout != 0 ? SlotTable::RecordAt(layout, index) : 0;
  return record != 0 ? guest::View<SlotRecord>(record) : nullptr;
}

}  // namespace

u32 RequestRecord::Construct(u32 record, u32 category1, u32 category2, u32 heapIndex) {
  RegisteredObject::Construct(record, category1, 1);
  RegisteredObjectSecondary::Construct(record + offsetof(RequestRecord, secondary), category2, 1);
  RequestRecord* r = Record(record);
  r->primary.classTable = RequestRecordTable.address();
  r->secondary.classTable = RequestRecordSecondaryTable.address();
  r->row = kRequestRecordNoRow;
  r->heapIndex = heapIndex;
  r->state = kRequestRecordIdle;
  r->phase = kRequestPhaseNone;
  r->coolDown = 0;
  r->soundFlag = 1;
  return record;
}

void RequestRecord::Destruct(u32 record) {
  Record(record)->primary.classTable = RequestRecordTable.address();
  Record(record)->secondary.classTable = RequestRecordSecondaryTable.address();
  LayoutSlotOwner::ReleaseSlot(*LayoutSlotOwnerInstance, kFlowLayoutSlot);
  RegisteredObjectSecondary::Destruct(record + offsetof(RequestRecord, secondary));
  RegisteredObject::Destruct(record);
}

void RequestRecord::DeletingDestructor(u32 record, u32 flags) {
  Destruct(record);
  if ((flags & 1) != 0) FreeHeapBlock(record, 1);
}

void RequestRecord::Setup(u32 record) {
  Record(record)->coolDown = 0;
  const u32 set = *LayoutSlotOwnerInstance;
  if (HasSlotEntries(set, kFlowLayoutSlot) == 0) LayoutSlotOwner::BuildSlot3(set);
  Record(record)->secondary.active = 0;
  Record(record)->state = kRequestRecordWaitingForLayout;
}

void RequestRecord::SetPhase(u32 record, u32 phase) {
  const u32 layout = RequestLayout();
  if (layout == 0) return;
  const u32 row = Record(record)->row;
  for (u32 i = 0; i < 3; ++i) {
    if (SlotRecord* r = RequestSlotRecord(layout, RequestRowEntry(row, i))) r->hidden = 1;
  }
  const s32 entry = RequestRowEntry(row, phase);
  if (entry >= 0) {
    if (const u32 reader = SlotTable::GetEntry(layout, entry)) Ag2dReader::Reset(reader);
    if (SlotRecord* r = RequestSlotRecord(layout, entry)) r->hidden = 0;
  }
  Record(record)->phase = phase;
}

u32 RequestRecord::IsPhaseDone(u32 record) {
  const u32 layout = RequestLayout();
  if (layout == 0) return 0;
  const s32 entry = RequestRowEntry(Record(record)->row, Record(record)->phase);
  if (entry < 0) return 0;
  const u32 reader = SlotTable::GetEntry(layout, entry);
  if (reader == 0) return 0;
  return guest::View<Ag2dReader>(reader)->finished != 0 ? 1 : 0;
}

void RequestRecord::Begin(u32 record, u32 category, u32 row) {
  if (record == 0) return;
  if (Record(record)->state == kRequestRecordShown) return;
  Record(record)->row = row;
  RegisteredObjectSecondary::SetCategory(record + offsetof(RequestRecord, secondary), category);
  Record(record)->secondary.active = 1;
  SetPhase(record, kRequestPhaseOpening);
  Record(record)->state = kRequestRecordOpening;
  if (const u32 layout = RequestLayout()) {
    const u32 strings = *LocalizedStringTablePtr;
    for (u32 i = 0; i < kRequestTextRecordCount; ++i) {
      const u32 text = RequestTextRecords.address() + i * sizeof(RequestTextRecord);
      RequestTextRecord* t = guest::View<RequestTextRecord>(text);
      const u32 buffer = text + offsetof(RequestTextRecord, text);
      std::memset(t->text, 0, kRequestTextSize);
      const u32 string = strings != 0 ? LocalizedStringTable::GetString(strings, t->stringId) : 0;
      if (string != 0) AppendStringBounded(buffer, kRequestTextSize, string);
      if (SlotRecord* r = RequestSlotRecord(layout, t->slotRecord)) {
        r->text = buffer;
        r->numberMode = 0;
      }
    }
    for (s32 index : kRequestPairRecords) {
      if (SlotRecord* r = RequestSlotRecord(layout, index)) r->alphaOverride = 0.0f;
    }
  }
  if (Record(record)->soundFlag != 0) PlaySoundById(kRequestBeginCue);
}

void RequestRecord::Finish(u32 record) {
  if (record == 0) return;
  switch (Record(record)->state) {
    case kRequestRecordIdle:
      return;
    case kRequestRecordShown:
      SetPhase(record, kRequestPhaseClosing);
      Record(record)->state = kRequestRecordClosing;
      if (Record(record)->soundFlag != 0) PlaySoundById(kRequestFinishCue);
      return;
    default:
      Record(record)->secondary.active = 0;
      Record(record)->state = kRequestRecordCoolDown;
      return;
  }
}

void RequestRecord::Update(u32 record) {
  RequestRecord* r = Record(record);
  switch (r->state) {
    case kRequestRecordWaitingForLayout:
      if (IsSlotActive(*LayoutSlotOwnerInstance, kFlowLayoutSlot) != 0) {
        BuildElementDrawList(RequestLayout(), 0, 0);
        Record(record)->state = kRequestRecordReady;
      }
      break;
    case kRequestRecordOpening:
      if (IsPhaseDone(record) != 0) {
        SetPhase(record, kRequestPhaseHeld);
        Record(record)->state = kRequestRecordShown;
      }
      break;
    case kRequestRecordClosing:
      if (IsPhaseDone(record) != 0) {
        r->secondary.active = 0;
        r->state = kRequestRecordCoolDown;
      }
      break;
    case kRequestRecordCoolDown:
      if (r->coolDown < kRequestCoolDownLast) {
        r->coolDown = r->coolDown + 1;
      } else {
        r->state = kRequestRecordIdle;
        r->row = kRequestRecordNoRow;
        r->coolDown = 0;
      }
      break;
    default:
      break;
  }
}

void RequestRecord::Draw(u32 secondary) {
  const u32 record = secondary - offsetof(RequestRecord, secondary);
  const u32 row = Record(record)->row;
  if (row == kRequestRecordNoRow || IsSlotActive(*LayoutSlotOwnerInstance, kFlowLayoutSlot) == 0) return;
  const u32 r = *RenderStateBlockInstance;
  if (r == 0) return;  // nothing to draw with
  const u32 saved7 = GetRenderState7(r);
  const u32 saved6 = GetRenderState6(r);
  SetRenderState7(r, 0);
  SetRenderState6(r, 0);
  const s32 group = row == 0 ? kRequestRow0Group : row == 1 ? kRequestRow1Group : 0;
  DrawElementList(RequestLayout(), group, 1, 0);
  SetRenderState7(r, saved7);
  SetRenderState6(r, saved6);
}

u32 RequestRecord::IsBusy(u32 record) { return Record(record)->state != kRequestRecordIdle ? 1 : 0; }

u32 RequestRecord::IsShown(u32 record) { return Record(record)->state == kRequestRecordShown ? 1 : 0; }

void CreateRequestRecord(u32 category1, u32 category2, u32 heapIndex) {
  if (*RequestRecordInstance != 0) return;
  u32 block = 0;
  {
    ThreadHeapScope heap(heapIndex);
    block = OperatorNew(sizeof(RequestRecord));
  }
  *RequestRecordInstance = block != 0 ? RequestRecord::Construct(block, category1, category2, heapIndex) : 0;
}

void DestroyRequestRecord() {
  if (const u32 record = *RequestRecordInstance) guest::CallVirtual<void>(record, 0, 1u);
  *RequestRecordInstance = 0;
}

u32 IsRequestLayoutReady() { return IsSlotActive(*LayoutSlotOwnerInstance, kFlowLayoutSlot); }

void SetRequestElementValue(f32 value) {
  if (SlotRecord* r = RequestSlotRecord(RequestLayout(), kRequestValueRecord)) r->alphaOverride = value;
}

void SetRequestElementMark(u32 value) {
  if (SlotRecord* r = RequestSlotRecord(RequestLayout(), kRequestValueRecord)) r->hidden = value;
}

void SetRequestElementPairValue(f32 value) {
  for (s32 index : kRequestPairRecords) {
    if (SlotRecord* r = RequestSlotRecord(RequestLayout(), index)) r->alphaOverride = value;
  }
}

GUEST_FUNCTION_AUTO(RequestRecord::DeletingDestructor);
GUEST_FUNCTION_AUTO(RequestRecord::Update);
GUEST_FUNCTION_AUTO(RequestRecord::Draw);
GUEST_FUNCTION(0x82142D00, RequestRecord::Finish);
GUEST_FUNCTION_AUTO(RequestRecord::Begin);
GUEST_FUNCTION_AUTO(RequestRecord::IsBusy);
GUEST_FUNCTION_AUTO(RequestRecord::IsShown);

GUEST_CLASS_TABLE(RequestRecordTable, {RequestRecord::DeletingDestructor, RequestRecord::Update});
GUEST_CLASS_TABLE(RequestRecordSecondaryTable,
                  {BASE_ADJUSTOR(offsetof(RequestRecord, secondary), RequestRecord::DeletingDestructor),
                   RequestRecord::Draw});

}  // namespace game
