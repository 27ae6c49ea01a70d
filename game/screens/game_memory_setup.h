// Start-up memory set-up: the allocation hooks, the 48 game heaps inside the game block and the
// physical pools, and the rebuild of heap and pool 46 when the game proper begins. Also two
// initialisers of game-instance members: the slot set-up record and a pair of words.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

// Bytes kept free at the top of the game block, below which the heaps end.
inline constexpr u32 kGameHeapTopReserve = 512;
// The empty value of record ids.
inline constexpr u32 kNoRecordId = 51200;

struct SlotSetupPlayer {
  /*0x00*/ be<u32> word0;
  /*0x04*/ u8 byte4;
  /*0x05*/ u8 pad_05[3];
  /*0x08*/ be<u32> ids[3];
  /*0x14*/ be<u32> twos[3];
  /*0x20*/ u8 marks[3];
  /*0x23*/ u8 pad_23;
  struct Group {
    /*0x00*/ be<u32> id;
    /*0x04*/ u8 byte4;
    /*0x05*/ u8 byte5;
    /*0x06*/ u8 pad_06[2];
  };
  /*0x24*/ Group groups[3];
};
GUEST_OFFSET(SlotSetupPlayer, groups, 0x24);
GUEST_SIZE(SlotSetupPlayer, 60);

struct SlotSetupGroupBlock {
  /*0x00*/ u8 zeros[20];
  struct Group {
    /*0x00*/ be<u32> id;
    /*0x04*/ u8 byte4;
    /*0x05*/ u8 byte5;
    /*0x06*/ u8 byte6;
    /*0x07*/ u8 index;
    /*0x08*/ u8 byte8;
    /*0x09*/ u8 flag;
    /*0x0A*/ u8 pad_0A[2];
  };
  /*0x14*/ Group groups[6];
};
GUEST_SIZE(SlotSetupGroupBlock, 92);

struct SlotSetupTailEntry {
  /*0x00*/ be<u32> word0;
  /*0x04*/ be<s32> word1;
  /*0x08*/ be<u32> zeros[16];
  /*0x48*/ be<u32> ids[6];
  /*0x60*/ be<s32> indices[6];
};
GUEST_SIZE(SlotSetupTailEntry, 120);

struct SlotSetupTail {
  /*0x00*/ be<u32> word0;
  /*0x04*/ SlotSetupTailEntry entries[16];
};
GUEST_SIZE(SlotSetupTail, 1924);

struct SlotSetupRecord {
  /*0x000*/ SlotSetupPlayer players[6];
  /*0x168*/ SlotSetupGroupBlock groupBlock;
  /*0x1C4*/ SlotSetupTail tail;
};
GUEST_OFFSET(SlotSetupRecord, groupBlock, 0x168);
GUEST_OFFSET(SlotSetupRecord, tail, 0x1C4);
GUEST_SIZE(SlotSetupRecord, 2376);

struct WordPair {
  /*0x00*/ be<u32> first;
  /*0x04*/ be<u32> second;
};
GUEST_SIZE(WordPair, 8);

// Hooks, heaps and pools; leaves heap 0 current. Runs once, before any other game allocation.
void ConfigureGameMemory();
// Re-creates heap 46 (heap 47 takes the rest) and repartitions pools 46 and 47 alike.
void ReconfigureGameHeaps();

// Where the game heaps end inside a block of `size` bytes at `base`: the size rounded down to a
// multiple of 4, less kGameHeapTopReserve.
u32 GameHeapEnd(u32 base, u32 size);

void InitSlotSetupRecord(u32 record);
// The six player records of a slot set-up record back to their defaults.
void ResetGameInstanceBlock(u32 record);
void InitSlotSetupTail(u32 tail);
void InitGameInstanceSlotRecord(u32 record);
void ClearWordPair(u32 pair);

}  // namespace game
