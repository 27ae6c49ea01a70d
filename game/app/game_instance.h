// The game instance: the main game object, created by the main game thread right after the
// memory categories and freed at shutdown, with its five members (header, entry record banks,
// slot set-up record, a word pair and the 500-slot game object table). Beside it the global game
// record, a 692-byte record in static storage, and a few small shared record functions.
#pragma once

#include "game/render/entry_record_banks.h"
#include "game/render/game_instance_header.h"
#include "game/screens/game_memory_setup.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kGameObjectSlotCount = 500;
// Header word 1 of the table: non-zero while a game is running.
inline constexpr u32 kGameObjectInGameWord = 1;
// Header word 5: set, the title's relaunch message uses its alternative text.
inline constexpr u32 kGameObjectRelaunchNoticeWord = 5;

struct GameObjectTable {
  /*0x000*/ be<u32> header[16];
  /*0x040*/ be<u32> slots[kGameObjectSlotCount];  // owned objects; 0 = empty
  /*0x810*/ be<u32> trailer;

  static void Construct(u32 table);
  // Clears the header; destroys the slots' objects in ascending order; clears the trailer.
  static void Reset(u32 table);
  // Destroys the slots' objects in ascending order; the header and trailer stay.
  static void Destruct(u32 table);
};
GUEST_OFFSET(GameObjectTable, slots, 0x40);
GUEST_SIZE(GameObjectTable, 0x814);

struct GameInstance {
  /*0x0000*/ GameInstanceHeader header;
  /*0x005C*/ EntryRecordBanks records;
  /*0x6B20*/ SlotSetupRecord slotSetup;
  /*0x7468*/ WordPair wordPair;
  /*0x7470*/ GameObjectTable objects;
};
GUEST_OFFSET(GameInstance, records, 0x5C);
GUEST_OFFSET(GameInstance, slotSetup, 0x6B20);
GUEST_OFFSET(GameInstance, wordPair, 0x7468);
GUEST_OFFSET(GameInstance, objects, 0x7470);
GUEST_SIZE(GameInstance, 0x7C84);

struct GlobalGameRecord {
  /*0x000*/ u8 setupParams[64];  // byte 9: the camera admission, read by the camera code
  /*0x040*/ be<u32> setupSelection;
  /*0x044*/ u8 commitFlag;
  /*0x045*/ u8 resetByteA;
  /*0x046*/ u8 ruleFlag;
  /*0x047*/ u8 resetByteB;  // byte 71, read by the entity rebuild
  /*0x048*/ be<u32> setupValueA;
  /*0x04C*/ be<u32> setupValueB;
  /*0x050*/ u8 switchFlags[4];
  /*0x054*/ u8 markLow;
  /*0x055*/ u8 setupMarkByte;
  /*0x056*/ u8 leadInfoFlag;
  /*0x057*/ u8 leadInfoCopy[2];
  /*0x059*/ u8 resetByteC;
  /*0x05A*/ u8 resetByteD;
  /*0x05B*/ u8 pad_05B;
  /*0x05C*/ be<u32> entryValue;  // from the game record tables' entry of the saved progress
  /*0x060*/ u8 pad_060[4];
  /*0x064*/ u8 sessionArea[484];  // a BlankRecord: sessionKind first
  /*0x248*/ u8 optionRecord[76];  // the set-up's settings
  /*0x294*/ be<u32> drawTableIndex;  // read by the draw-parameter table; the first word of setupExtra
  /*0x298*/ u8 pad_298[20];
  /*0x2AC*/ be<u32> gameFlag;  // 1 once the game phase began; 4, 7 and 8 mean busy
  /*0x2B0*/ be<u32> modeCode;  // the set-up's kind
};
// The set-up's 22 extra bytes, from drawTableIndex on.
inline constexpr u32 kGlobalSetupExtraOffset = 0x294;
GUEST_OFFSET(GlobalGameRecord, setupSelection, 64);
GUEST_OFFSET(GlobalGameRecord, resetByteB, 71);
GUEST_OFFSET(GlobalGameRecord, sessionArea, 100);
GUEST_SIZE(GlobalGameRecord, 692);

// The record InitBlankRecord fills.
struct BlankRecord {
  /*0x00*/ be<u32> word0;
  /*0x04*/ be<u32> word1;
  /*0x08*/ u8 marks[3];
  /*0x0B*/ u8 byte11;
  /*0x0C*/ be<u32> kept;  // left alone by the initialiser
  /*0x10*/ u8 data[468];
};
GUEST_SIZE(BlankRecord, 484);

extern guest::Global<be<u32>> GameInstancePointer;
extern guest::Global<GlobalGameRecord> GlobalGameRecordData;
// A holder whose first word points to the named-entry list; 0 when there is none.
extern guest::Global<be<u32>> NamedEntryListHolder;
// A block of the C runtime's heap that ReleaseGlobalCrtBlock frees; 0 when none.
extern guest::Global<be<u32>> GlobalCrtBlock;

void CreateGameInstance();
void DestroyGameInstance();
u32 GetGameInstance();
u32 GetGameInstanceRecordArray();
// Record `index` of bank 0; 0 outside 0..32.
u32 GetGameInstanceRecord(s32 index);
u32 GetGameInstanceBlock();
// The block of six records that a set-up commit resets (the slot set-up record's players).
u32 GetGameInstanceResetBlock();
u32 GetGameInstanceWordPair();
u32 GetGameObjectTable();
// Slot `index` of the table; 0 with a warning for an index of 500 or more.
u32 GetGameObjectTableSlot(u32 table, u32 index);
// The third virtual method of the slot's object with `argument`; 0 with a warning for an index
// of 500 or more or an empty slot.
u32 InvokeGameObjectTableSlot(u32 table, u32 index, u32 argument);
u32 GetGlobalGameRecord();
// Byte `index` of the record, zero-extended; 0 with a warning past its end.
u32 GetGlobalGameRecordByte(u32 index);
void InitBlankRecord(u32 record);
// The first entry whose 16-character name equals `name` (compared up to a terminator or 16
// characters), else 0.
u32 FindNamedEntry(u32 name);
u32 GetNamedEntryValue(u32 name);
void ReleaseGlobalCrtBlock();

}  // namespace game
