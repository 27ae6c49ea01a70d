#include "game/core/mode_scope.h"

#include "game/core/heap.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {

GUEST_GLOBAL(be<u32>, ModeScopeArgument, guest::kDataSegment);

// The scope entry's name says what it is: it is seen only while a mode switch is under way.
GUEST_DATA(char[10], ModeScopeName, guest::kDataSegment, "ModeScope");

void ModeScopeEntry::DeletingDestructor(u32 entry, u32 flags) {
  guest::View<ModeScopeEntry>(entry)->entry.classTable = ModeScopeEntryTable.address();
  NamedListEntry::Destruct(entry);
  if ((flags & 1) != 0) FreeHeapBlock(entry, kHeapBlockObject);
}

u32 RunInNamedScope(u32 storage, u32 argument, u32 routine) {
  NamedListEntry::Construct(storage, kModeScopeValue, ModeScopeName.address());
  ModeScopeEntry* scope = guest::View<ModeScopeEntry>(storage);
  scope->reserved = 0;
  scope->argument = argument;
  scope->routine = routine;
  scope->entry.classTable = ModeScopeEntryTable.address();
  *ModeScopeArgument = argument;
  guest::Call<void>(routine);
  guest::CallVirtual<void>(storage, NamedListEntry::kDeletingDestructorSlot, 1u);
  return storage;
}

GUEST_FUNCTION_AUTO(ModeScopeEntry::DeletingDestructor);

// Only the destructor is the scope's own; the frame operations are those of every mode entry.
GUEST_CLASS_TABLE(ModeScopeEntryTable, {ModeScopeEntry::DeletingDestructor, NamedListEntry::OnFrameStep,
                                        NamedListEntry::OnFrameStep, NamedListEntry::OnFrameStep,
                                        NamedListEntry::AllowCategory, NamedListEntry::AllowCategory});

}  // namespace game
