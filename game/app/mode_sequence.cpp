#include "game/app/mode_sequence.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

#include "game/app/game_instance.h"
#include "game/app/memory_categories.h"
#include "game/app/startup_step_table.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"

namespace game {

ModeSequenceStepTable ModeSequenceSteps("ModeSequenceSteps", guest::kDataSegment);
GUEST_GLOBAL(ModeSequenceGlobals, ModeSequenceState, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, RootModeEntryPtr, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, IntroVariantFlag, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, BootScreensStarted, guest::kDataSegment);
GUEST_DATA(char[13], ModeSequenceName, guest::kDataSegment, "ModeSequence");

namespace {

ModeSequence* Sequence(u32 sequence) { return guest::View<ModeSequence>(sequence); }
ModeSequenceGlobals* SequenceState() { return ModeSequenceState.ptr(); }
const ModeSequenceStep& Step(u32 index) { return (*ModeSequenceSteps)[index]; }

// Each fault of the step table is reported once a run, not once a frame.
std::atomic<bool> reportedBadStep{false};
std::atomic<bool> reportedCycle{false};

void DeleteStepObject(u32 sequence) {
  if (const u32 object = Sequence(sequence)->stepObject) {
    Sequence(sequence)->stepObject = 0;
    guest::CallVirtual<void>(object, ModeSequence::kStepDeleteSlot, 1u);
  }
}

// Makes the object of the current step (when the step has a create routine) and marks the step
// visited. The current step is below the table's size here.
void CreateCurrentStep(u32 sequence) {
  const u32 step = SequenceState()->currentStep;
  if (const u32 create = Step(step).create) {
    const u32 object = guest::Call<u32>(create);
    Sequence(sequence)->stepObject = object;
  }
  SequenceState()->visitedSteps[step] = 1;
}

bool StepInTable(u32 step) {
  if (step < kModeSequenceStepCount) return true;
  if (!reportedBadStep.exchange(true)) {
    zix::AppLog().error("Mode sequence: step {} is beyond the step table's {} entries; the sequence stays where it is",
                        step, kModeSequenceStepCount);
  }
  return false;
}

}  // namespace

u32 ModeSequence::Construct(u32 sequence) {
  NamedListEntry::Construct(sequence, kModeSequenceValue, ModeSequenceName.address());
  Sequence(sequence)->entry.classTable = ModeSequenceTable.address();
  Sequence(sequence)->stepObject = 0;
  if (SequenceState()->currentStep == 0)
    std::memset(SequenceState()->visitedSteps, 0, sizeof(SequenceState()->visitedSteps));
  const u32 holder = IsThreadAllocationBottomUp() != 0 ? AllocateHeapBlock(4, 1) : AllocateHeapUnits(1, 1);
  if (holder != 0) guest::Store32(holder, 0);
  SequenceState()->sequenceHolder = holder;
  EnterStep(sequence);
  return sequence;
}

void ModeSequence::EnterStep(u32 sequence) {
  DeleteStepObject(sequence);
  if (!StepInTable(SequenceState()->currentStep)) return;
  CreateCurrentStep(sequence);
}

void ModeSequence::Update(u32 sequence) {
  if (const u32 object = Sequence(sequence)->stepObject) {
    if (guest::CallVirtual<u32>(object, kStepIsFinishedSlot) == 0) return;
  }
  // Steps without an object pass at once; a step met twice in one update is a cycle that would
  // never end, so the update stops there and tries again next frame.
  bool met[kModeSequenceStepCount] = {};
  for (;;) {
    SetThreadHeapIndex(GetLastHeapIndex());
    const u32 from = SequenceState()->currentStep;
    if (!StepInTable(from)) return;
    const ModeSequenceStep entry = Step(from);
    u32 next = entry.nextWhenNonZero;
    if (const u32 object = Sequence(sequence)->stepObject) {
      next = guest::CallVirtual<u32>(object, kStepGetResultSlot) != 0 ? static_cast<u32>(entry.nextWhenNonZero)
                                                                       : static_cast<u32>(entry.nextWhenZero);
    }
    if (!StepInTable(next)) return;
    if (met[next]) {
      if (!reportedCycle.exchange(true)) {
        zix::AppLog().warn(
            "Mode sequence: step {} comes round again in one update without making an object; "
            "the update stops there",
            next);
      }
      return;
    }
    met[next] = true;
    SequenceState()->currentStep = next;
    if (const u32 hook = entry.hook) {
      if (guest::Call<u32>(hook) == 1) return;
    }
    DeleteStepObject(sequence);
    CreateCurrentStep(sequence);
    if (Sequence(sequence)->stepObject != 0) return;
  }
}

void ModeSequence::Destruct(u32 sequence) {
  Sequence(sequence)->entry.classTable = ModeSequenceTable.address();
  DeleteStepObject(sequence);
  if (const u32 holder = SequenceState()->sequenceHolder) {
    if (const u32 owned = guest::Load32(holder)) {
      guest::Store32(holder, 0);
      guest::CallVirtual<void>(owned, 0, 1u);
    }
    FreeHeapBlock(holder, 1);
  }
  SequenceState()->sequenceHolder = 0;
  *RootModeEntryPtr = 0;
  NamedListEntry::Destruct(sequence);
}

void ModeSequence::DeletingDestructor(u32 sequence, u32 flags) {
  Destruct(sequence);
  if ((flags & 1) != 0) FreeHeapBlock(sequence, 1);
}

bool ModeSequenceStepTable::Write(u8* dest, std::string* error) const {
  std::memset(dest, 0, sizeof(ModeSequenceStep) * kModeSequenceStepCount);
  ModeSequenceStep* steps = reinterpret_cast<ModeSequenceStep*>(dest);
  u32 index = 0;
  for (const StartupStepRow& row : StartupStepRows()) {
    if (index >= kModeSequenceStepCount) break;
    ModeSequenceStep& step = steps[index++];
    if (row.create != nullptr) {
      step.create = guest::FunctionRegistry::Global().AddressOfHost(row.create);
      if (step.create == 0) {
        *error = "the start-up step table names a creator that is not a registered function (step " +
                 std::to_string(index - 1) + ")";
        return false;
      }
    }
    step.nextWhenNonZero = row.nextWhenNonZero;
    step.nextWhenZero = row.nextWhenZero;
  }
  return true;
}

u32 GetBootStepIndex() { return SequenceState()->currentStep; }

u32 IsBootStepShown(u32 step) { return step < kModeSequenceStepCount ? SequenceState()->visitedSteps[step] : 0; }

u32 CreateNamedEntry2Singleton() {
  const u32 block = OperatorNew(sizeof(ModeSequence));
  const u32 sequence = block != 0 ? ModeSequence::Construct(block) : 0;
  *RootModeEntryPtr = sequence;
  return sequence;
}

void EnterGamePhase() {
  GlobalGameRecord* record = guest::View<GlobalGameRecord>(GetGlobalGameRecord());
  if (record->gameFlag == 1) return;
  record->gameFlag = 1;
  ReconfigureUpperMemory();
  SetThreadHeapIndex(0);
}

GUEST_FUNCTION_AUTO(ModeSequence::DeletingDestructor);
GUEST_FUNCTION_AUTO(ModeSequence::Update);
GUEST_FUNCTION_AUTO(CreateNamedEntry2Singleton);
GUEST_FUNCTION_AUTO(EnterGamePhase);

GUEST_CLASS_TABLE(ModeSequenceTable, {ModeSequence::DeletingDestructor, ModeSequence::Update,
                                      NamedListEntry::OnFrameStep, NamedListEntry::OnFrameStep,
                                      NamedListEntry::AllowCategory, NamedListEntry::AllowCategory});

}  // namespace game
