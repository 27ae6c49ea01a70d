// The layout of the character entity, whose component list is tagged 'CHAR': the base of the large
// fighter entity and the owner of most character components. Code that reads a fighter's words by
// place reads them here.
#pragma once

#include "game/entity/entity.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

// The payloads of eight components, filled by CacheEntityComponentLinks (0 while not found).
struct ComponentLinkCache {
  /*0x00*/ be<u32> chp;   // 'CHP '
  /*0x04*/ be<u32> sync;  // 'SYNC'
  /*0x08*/ be<u32> cope;  // 'COPE'
  /*0x0C*/ be<u32> gpad;  // 'gPAD'
  /*0x10*/ be<u32> cpro;  // 'CPRO'
  /*0x14*/ be<u32> cmif;  // 'CMIF'
  /*0x18*/ be<u32> sara;  // 'SARA'
  /*0x1C*/ be<u32> lmog;  // 'lMoG'
};
GUEST_SIZE(ComponentLinkCache, 32);

struct CharacterEntity {
  /*0x000*/ Entity entity;
  /*0x500*/ be<u32> statusFlags;   // as Entity::GetStatusFlags reports it; the pad index of vibration
  /*0x504*/ be<u32> heapSelector;  // the entity's slot number
  /*0x508*/ be<s32> auxIndex;
  /*0x50C*/ be<u32> exlkListA;  // the first ExLk list: the node from which 'SATK' is found
  /*0x510*/ be<u32> exlkListB;
  /*0x514*/ be<f32> floatA;
  /*0x518*/ be<s32> fighterSide;  // side number
  /*0x51C*/ be<u32> savedSide;    // set from fighterSide
  // 0x520..0x63F: the reset block.
  /*0x520*/ be<u32> clearWordsA[4];
  /*0x530*/ be<u32> flagWordP;
  /*0x534*/ be<u32> clearWordsA2[6];
  /*0x54C*/ be<u32> flagWordQ;
  /*0x550*/ be<u32> clearWordsA3[16];
  /*0x590*/ be<f32> resetVector[4];
  /*0x5A0*/ be<u32> clearWordsB[9];
  /*0x5C4*/ be<s32> resetIndex;
  /*0x5C8*/ u8 clearBytesC[69];
  /*0x60D*/ u8 keptByte;
  /*0x60E*/ u8 clearBytesD[50];
  /*0x640*/ u8 clearBlock[116];
  /*0x6B4*/ be<s32> indexTriple[3];
  /*0x6C0*/ be<s32> lastIndex;
  /*0x6C4*/ be<u32> partnerEntity;
  /*0x6C8*/ be<u32> wordA;
  /*0x6CC*/ be<u32> wordB;
  /*0x6D0*/ be<s32> indexA;
  /*0x6D4*/ be<u32> opponentEntity;  // the opposing fighter, or 0
  /*0x6D8*/ be<u32> opponentIndex;   // 0..7
  /*0x6DC*/ be<u32> linkTableIndex;
  /*0x6E0*/ be<s32> partnerSlot;        // -1: none
  /*0x6E4*/ be<u32> dynamicComponents;  // head of the on-demand component list
  /*0x6E8*/ be<u32> actionLinkObject;   // told of sub-state changes
  /*0x6EC*/ be<f32> pendingYaw;         // a yaw change waiting to be applied
  /*0x6F0*/ be<u32> scriptFlags[4];     // 0 or 1 each
  /*0x700*/ be<f32> valueAccumulator;   // never negative
  /*0x704*/ be<s32> pdstLevels[3];      // raised, never lowered, through the 'PDST' component
  /*0x710*/ u8 sideResetFlag;
  /*0x711*/ u8 pad_711[3];
  /*0x714*/ be<u32> pad_714[17];
  /*0x758*/ be<f32> blendA;
  /*0x75C*/ be<f32> blendB;
  /*0x760*/ be<f32> blendC;
  /*0x764*/ be<u32> wordC;
  /*0x768*/ be<f32> blendD;
  /*0x76C*/ be<f32> blendE;
  /*0x770*/ be<u32> partsBorrowed;  // non-zero: destruction deletes only the two ExLk lists
  /*0x774*/ ComponentLinkCache linkCache;
  /*0x794*/ be<u32> attachedObject;  // owned
  /*0x798*/ u8 flagA;
  /*0x799*/ u8 flagB;
  /*0x79A*/ u8 scriptRequestValue;
  /*0x79B*/ u8 scriptRequestPending;  // 1: a script request is pending
  /*0x79C*/ be<s32> indexB;
  /*0x7A0*/ be<u32> wordD;
  /*0x7A4*/ be<u32> buildSelector;
  /*0x7A8*/ be<u32> wordE;
  /*0x7AC*/ be<u32> componentListA;  // 'COPE', 'CHP ', 'CPRO' and 'CMIF'
  /*0x7B0*/ be<u32> componentListB;
  /*0x7B4*/ be<u32> componentListC;  // 'MYRT'
  /*0x7B8*/ be<u32> wordF;
  /*0x7BC*/ be<u32> wordsG[3];  // the first: vibration eligibility
  /*0x7C8*/ be<s32> indexC;
  /*0x7CC*/ be<s32> indexD;
  /*0x7D0*/ be<u32> wordH;
  /*0x7D4*/ be<u32> heapIndex;
  /*0x7D8*/ be<u32> assembled;  // 1 once the entity assembler has activated the entity
  /*0x7DC*/ be<u32> clearWordsE[4];
  /*0x7EC*/ be<u32> wordI;
};
GUEST_OFFSET(CharacterEntity, statusFlags, 0x500);
GUEST_OFFSET(CharacterEntity, clearWordsA, 0x520);
GUEST_OFFSET(CharacterEntity, resetVector, 0x590);
GUEST_OFFSET(CharacterEntity, clearBlock, 0x640);
GUEST_OFFSET(CharacterEntity, partnerEntity, 0x6C4);
GUEST_OFFSET(CharacterEntity, blendA, 0x758);
GUEST_OFFSET(CharacterEntity, linkCache, 0x774);
GUEST_OFFSET(CharacterEntity, scriptRequestPending, 0x79B);
GUEST_OFFSET(CharacterEntity, componentListC, 0x7B4);
GUEST_OFFSET(CharacterEntity, wordI, 0x7EC);
GUEST_SIZE(CharacterEntity, 0x7F0);

}  // namespace game
