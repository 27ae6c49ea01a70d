// The order of the game's static initialisers. The console C runtime runs them on the console
// main thread before the game's main, lowest order first; each gives one global of its owner its
// start value and is declared beside that global with its order from this list:
//
//   GUEST_STATIC_INITIALIZER(kStaticInitZlibPoolLock, InitZlibPoolLock);
//
// The order matters where one value is derived from another (the ring half size before the ring
// bounds and the second corner set) and the save blocks must exist before any save-data use.
// Three steps also register an exit destructor with console::crt::atexit; the C runtime runs
// those after main returns, newest first (the transport session manager's, the zlib pool lock's,
// then save block B's first record's).
#pragma once

namespace game {

// The console libraries' own initialisers run in the same pass with orders below this.
inline constexpr int kGameStaticInitBase = 1000;

enum StaticInitOrder : int {
  // Record tables: the 51-entry name table.
  kStaticInitNameTable51 = kGameStaticInitBase + 1,
  // Component code: the one name it reads.
  kStaticInitComponentName = kGameStaticInitBase + 2,
  // Component code: the tuning store's two records (buffers cleared, second record's table words).
  kStaticInitTuningStore = kGameStaticInitBase + 3,
  // Table services: two words of their table.
  kStaticInitTableServiceWords = kGameStaticInitBase + 4,
  // Entity assembly: one word of its table.
  kStaticInitEntityAssemblyWord = kGameStaticInitBase + 5,
  // Ring components: the ring half size (one fused multiply-subtract).
  kStaticInitRingHalfSize = kGameStaticInitBase + 6,
  // Ring components: the second ring word.
  kStaticInitRingSecondWord = kGameStaticInitBase + 7,
  // Ring components: the ring bounds, from the half size.
  kStaticInitRingBounds = kGameStaticInitBase + 8,
  // Component classes: corner set 1.
  kStaticInitCornerSet1 = kGameStaticInitBase + 9,
  // Component classes: corner set 2, from the ring half size.
  kStaticInitCornerSet2 = kGameStaticInitBase + 10,
  // Ring components: the third ring word.
  kStaticInitRingThirdWord = kGameStaticInitBase + 11,
  // Ring components: the two vectors.
  kStaticInitRingVectors = kGameStaticInitBase + 12,
  // Save data: save block A's body and slot area (InitSaveDataBody, then InitSaveSlotArray).
  kStaticInitSaveBlockA = kGameStaticInitBase + 13,
  // Save data: the record table after save block A, the template block (InitTemplateItems).
  kStaticInitSaveRecordTable = kGameStaticInitBase + 14,
  // Save data: save block B's first record (InitExtraSettingsRecord) and its 1,000-entry table
  // (FlagPair::Init on each pair of the pair set); exit destructor of the first record.
  kStaticInitSaveBlockB = kGameStaticInitBase + 15,
  // Controller input: the default input binding.
  kStaticInitDefaultInputBinding = kGameStaticInitBase + 16,
  // System layer: the lock of the zlib decoder's allocation callbacks; exit destructor (built).
  kStaticInitZlibPoolLock = kGameStaticInitBase + 17,
  // Online session framework: exit destructor of the transport session manager.
  kStaticInitTransportSessionManager = kGameStaticInitBase + 18,
  // Entity assembler: the 8-entry name table.
  kStaticInitNameTable8 = kGameStaticInitBase + 19,
  // Entity assembler: the 193-entry name table.
  kStaticInitNameTable193 = kGameStaticInitBase + 20,
  // Render-object layer: three words of its table.
  kStaticInitRenderObjectWords = kGameStaticInitBase + 21,
  // Render-object layer: a word of two 16-bit halves cleared (FlagPair::Init).
  kStaticInitRenderObjectFlagPair = kGameStaticInitBase + 22,
};

}  // namespace game
