// The first mode of the game: a sequence that walks a table of steps, making one step object at a
// time and choosing the next step from the finished step's result. Also the entry into the game
// phase.
#pragma once

#include "game/system/mode_list.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kModeSequenceValue = 2;
inline constexpr u32 kModeSequenceStepCount = 64;

// One step of the table; the create routine and the hook may be 0.
struct ModeSequenceStep {
  /*0x00*/ be<u32> create;           // routine() -> step object or 0
  /*0x04*/ be<u32> nextWhenNonZero;  // also when there was no step object
  /*0x08*/ be<u32> nextWhenZero;
  /*0x0C*/ be<u32> hook;  // routine() -> 1 to stop the update at once
};
GUEST_SIZE(ModeSequenceStep, 16);

struct ModeSequenceGlobals {
  /*0x00*/ be<u32> currentStep;
  /*0x04*/ u8 visitedSteps[kModeSequenceStepCount];
  /*0x44*/ be<u32> sequenceHolder;  // one-word holder of an owned object, or 0
};
GUEST_SIZE(ModeSequenceGlobals, 0x48);

struct ModeSequence {
  /*0x00*/ NamedListEntry entry;
  /*0x2C*/ be<u32> stepObject;

  // Class-table slots of a step object that the sequence uses.
  static constexpr u32 kStepDeleteSlot = 0;
  static constexpr u32 kStepIsFinishedSlot = 9;
  static constexpr u32 kStepGetResultSlot = 12;

  static u32 Construct(u32 sequence);
  static void EnterStep(u32 sequence);
  // The per-frame operation (class-table slot 1).
  static void Update(u32 sequence);
  static void Destruct(u32 sequence);
  static void DeletingDestructor(u32 sequence, u32 flags);
};
GUEST_OFFSET(ModeSequence, stepObject, 0x2C);
GUEST_SIZE(ModeSequence, 0x30);

// The step table: console-image data like a class table, its create routines the start-up's
// creators (game/app/startup_step_table.h), resolved when the image data is written.
class ModeSequenceStepTable : public guest::Global<ModeSequenceStep[kModeSequenceStepCount]> {
 public:
  using Global::Global;
  bool Write(u8* dest, std::string* error) const override;
};
extern ModeSequenceStepTable ModeSequenceSteps;
extern guest::Global<ModeSequenceGlobals> ModeSequenceState;
// The latest mode sequence made (the root mode entry); cleared by its destructor.
extern guest::Global<be<u32>> RootModeEntryPtr;
extern guest::ClassTable ModeSequenceTable;
// 1 while the intro's other variant runs: the start step then ends through stage 3; the title
// clears it.
extern guest::Global<be<u32>> IntroVariantFlag;
// 0 until the first splash screen's creator has run.
extern guest::Global<be<u32>> BootScreensStarted;
// The current step and whether a step's object was made before: the start-up screens skip what a
// visit of the sequence already showed.
u32 GetBootStepIndex();
u32 IsBootStepShown(u32 step);

// Allocates a ModeSequence in the calling thread's current heap, constructs it and stores it (or
// 0) in RootModeEntryPtr.
u32 CreateNamedEntry2Singleton();

// Enters the game phase once: the game flag becomes 1, the upper memory is laid out for play and
// heap 0 becomes current. Nothing when the flag is already 1.
void EnterGamePhase();

}  // namespace game
