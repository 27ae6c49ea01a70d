#include "game/screens/setup/setup_record_set.h"

#include <algorithm>
#include <cstring>

#include "game/core/allocation.h"
#include "game/system/string_utilities.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, SetupRecordSetInstance, guest::kDataSegment);

namespace {

SetupRecord& CurrentRecordOf(u32 set) {
  SetupRecordSet& s = *SetupRecordSetAt(set);
  return s.records[s.current % kSetupRecordCount];
}

// Entry i of the current record, or null (logged) outside 0..5.
ParticipantEntry* SetupEntry(u32 set, u32 i, const char* what) {
  if (i < kSetupEntryCount) return &CurrentRecordOf(set).entries[i];
  zix::FrameworkLog().warn("{}: set-up entry {} is outside the six; nothing written", what, i);
  return nullptr;
}

}  // namespace

void ParticipantEntry::Reset(u32 entry) {
  ParticipantEntry& e = *guest::View<ParticipantEntry>(entry);
  e.id = kNoParticipantId;
  e.primary = 0;
  e.present = 0;
  e.side = 0;
  e.valueA = 0;
  e.valueB = -1;
  e.valueC = 0;
  std::memset(e.nameA, 0, sizeof(e.nameA));
  std::memset(e.nameB, 0, sizeof(e.nameB));
  e.valueD = -1;
  e.byteE = 0;
  for (auto& t : e.triple) t = -1;
  e.valueF = -1;
  e.userSlot = -1;
  e.noUser = 1;
  e.valueG = 0;
  e.valueH = -1;
  e.selected = 0;
  e.userMask = 0;
  e.sideLeader = 0;
  e.wasLeader = 0;
  e.active = 1;
  e.confirmed = 0;
  e.spareD = 0;
  e.marked = 0;
  e.spareE = 0;
  e.spareF = 0;
  e.spareG = 0;
  e.spareH = 0;
  e.spareI = 0;
  e.spareJ = 0;
  e.spareK = 0;
  e.last = 1;
}

void SetupRecordSet::Construct(u32 set) {
  SetupRecordSet& s = *SetupRecordSetAt(set);
  s.current = 0;
  s.filled = 0;
  s.started = 0;
  s.locked = 0;
  s.prepared = 0;
  s.exclusiveMode = 0;
  s.spareA = 0;
  s.spareB = 0;
  s.allowedList = 0;
  s.confirmedCount = 0;
  s.screenWord = kDefaultSetupScreenWord;
  s.commitMode = 1;
  for (auto& callback : s.commitCallbacks) callback = 0;
}

u32 NewSetupRecordSet() {
  const u32 set = OperatorNew(sizeof(SetupRecordSet));
  if (set == 0) {
    zix::FrameworkLog().error("No room for the game set-up records ({} bytes)", sizeof(SetupRecordSet));
    return 0;
  }
  // The constructor leaves the records alone; zeros give an unfilled set no definition to read.
  std::memset(guest::HostAddress(set), 0, sizeof(SetupRecordSet));
  SetupRecordSet::Construct(set);
  return set;
}

void SetupRecordSet::ResetIndexTable(u32 set) {
  for (auto& word : SetupRecordSetAt(set)->indexTable) word = kSetupIndexTableSize;
}

u32 SetupRecordSet::GetCurrentRecord(u32 set) { return guest::AddressOf(&CurrentRecordOf(set)); }

u32 GetCurrentRecordSubEntry(u32 set, u32 i) {
  ParticipantEntry* e = SetupEntry(set, i, "GetCurrentRecordSubEntry");
  return e == nullptr ? 0 : guest::AddressOf(e);
}

void SetupRecordSet::SetOptionA(u32 set, u32 value) { CurrentRecordOf(set).optionA = value; }
void SetupRecordSet::SetOptionB(u32 set, u32 value) { CurrentRecordOf(set).optionB = value; }
void SetupRecordSet::SetOptionC(u32 set, u32 value) { CurrentRecordOf(set).optionC = value; }
void SetupRecordSet::SetOptionD(u32 set, u32 value) { CurrentRecordOf(set).optionD = value; }
void SetupRecordSet::SetOptionE(u32 set, u32 value) { CurrentRecordOf(set).optionE = value; }
void SetupRecordSet::SetAllUsersMode(u32 set, u32 value) { SetupRecordSetAt(set)->allUsersMode = value; }

u32 SetupRecordSet::GetConfirmedId(u32 set, u32 index) {
  if (index < kConfirmedIdCapacity) return SetupRecordSetAt(set)->confirmedIds[index];
  zix::FrameworkLog().warn("GetConfirmedId: index {} is outside the thirty confirmed ids", index);
  return 0;
}

void SetupRecordSet::SetEntryId(u32 set, u32 i, u32 id) {
  if (ParticipantEntry* e = SetupEntry(set, i, "SetEntryId")) {
    e->id = id;
    e->valueA = 0;
  }
}

void SetupRecordSet::SetEntryValueA(u32 set, u32 i, u32 value) {
  if (ParticipantEntry* e = SetupEntry(set, i, "SetEntryValueA")) e->valueA = value;
}

void SetupRecordSet::SetEntryNameA(u32 set, u32 i, u32 text) {
  if (ParticipantEntry* e = SetupEntry(set, i, "SetEntryNameA"))
    StringCopy(guest::AddressOf(e->nameA), kParticipantNameSize, text);
}

void SetupRecordSet::SetEntryNameB(u32 set, u32 i, u32 text) {
  if (ParticipantEntry* e = SetupEntry(set, i, "SetEntryNameB"))
    StringCopy(guest::AddressOf(e->nameB), kParticipantNameSize, text);
}

void SetupRecordSet::SetEntryValueD(u32 set, u32 i, s32 value) {
  if (ParticipantEntry* e = SetupEntry(set, i, "SetEntryValueD")) e->valueD = value;
}

void SetupRecordSet::SetEntryByteE(u32 set, u32 i, u32 value) {
  if (ParticipantEntry* e = SetupEntry(set, i, "SetEntryByteE")) e->byteE = static_cast<u8>(value);
}

void SetupRecordSet::SetEntryTriple(u32 set, u32 i, s32 a, s32 b, s32 c) {
  if (ParticipantEntry* e = SetupEntry(set, i, "SetEntryTriple")) {
    e->triple[0] = a;
    e->triple[1] = b;
    e->triple[2] = c;
  }
}

void SetupRecordSet::SetEntryUserSlot(u32 set, u32 i, s32 slot) {
  if (ParticipantEntry* e = SetupEntry(set, i, "SetEntryUserSlot")) {
    e->userSlot = slot;
    e->noUser = slot == -1 ? 1 : 0;
  }
}

void SetupRecordSet::SetEntryValueH(u32 set, u32 i, s32 value) {
  if (ParticipantEntry* e = SetupEntry(set, i, "SetEntryValueH")) e->valueH = value;
}

void SetupRecordSet::MarkEntry(u32 set, u32 i) {
  if (ParticipantEntry* e = SetupEntry(set, i, "MarkEntry")) e->marked = 1;
}

void SetupRecordSet::UnmarkEntry(u32 set, u32 i) {
  if (ParticipantEntry* e = SetupEntry(set, i, "UnmarkEntry")) {
    e->marked = 0;
    e->valueA = 0;
    e->valueB = -1;
  }
}

void SetupRecordSet::SetEntryConfirmed(u32 set, u32 i) {
  if (ParticipantEntry* e = SetupEntry(set, i, "SetEntryConfirmed")) e->confirmed = 1;
}

ParticipantCounts GetParticipantCounts(u32 set) {
  const SetupRecord& rec = CurrentRecordOf(set);
  const s32 primaries = std::clamp<s32>(rec.primaryCount, 0, kSetupEntryCount);
  const s32 secondaries = std::clamp<s32>(rec.secondaryCount, 0, kSetupEntryCount - primaries);
  return {static_cast<u32>(primaries), static_cast<u32>(secondaries)};
}

u32 SetupRecordSet::GetFirstValueA(u32 set) { return CurrentRecordOf(set).entries[0].valueA; }
s32 SetupRecordSet::GetFirstValueB(u32 set) { return CurrentRecordOf(set).entries[0].valueB; }

}  // namespace game
