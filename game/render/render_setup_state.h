// Shader parameters of what the drawing code draws: RenderSetupObject records of 47 four-float
// vectors with fixed defaults, and the RenderSetupState singleton, which keeps one set-up block
// per recording thread slot (two records and a set of words, floats and vectors) and a few values
// shared by all threads. Every per-thread accessor works on the calling thread's block.
#pragma once

#include "game/core/matrix.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct RenderSetupObject {
  /*0x000*/ be<u32> classTable;
  /*0x004*/ be<u32> spare[3];
  /*0x010*/ be<f32> vectors[47][4];

  static constexpr u32 kVectorCount = 47;

  // The VtableOnlyBase table and the defaults.
  static u32 Construct(u32 object);
  // Copies the 47 vectors; the destination keeps its class table.
  static void Assign(u32 destination, u32 source);
};
GUEST_OFFSET(RenderSetupObject, vectors, 0x010);
GUEST_SIZE(RenderSetupObject, 768);

struct RenderSetupBlock {
  /*0x000*/ RenderSetupObject setup1;
  /*0x300*/ be<u32> counter;
  /*0x304*/ be<f32> float1;
  /*0x308*/ be<f32> float2;
  /*0x30C*/ be<u32> word1;
  /*0x310*/ be<u32> word2;
  /*0x314*/ be<u32> word3;
  /*0x318*/ be<u32> word4;
  /*0x31C*/ be<u32> pair1[2];
  /*0x324*/ be<u32> pad_324[3];
  /*0x330*/ be<f32> vector1[4];
  /*0x340*/ be<f32> vector2[4];
  /*0x350*/ be<f32> vector3[4];
  /*0x360*/ be<u32> word5;
  /*0x364*/ be<u32> word6;
  /*0x368*/ be<u32> pad_368[2];
  /*0x370*/ be<f32> vector4[4];
  /*0x380*/ be<u32> pair2[2];
  /*0x388*/ be<u32> word7;  // kept by CopyMainBlockToSlot
  /*0x38C*/ be<u32> pad_38C;
  /*0x390*/ RenderSetupObject setup2;
};
GUEST_OFFSET(RenderSetupBlock, counter, 0x300);
GUEST_OFFSET(RenderSetupBlock, word7, 0x388);
GUEST_OFFSET(RenderSetupBlock, setup2, 0x390);
GUEST_SIZE(RenderSetupBlock, 1680);

struct RenderSetupState {
  /*0x000*/ be<u32> classTable;
  /*0x004*/ be<u32> pad_004[3];
  /*0x010*/ be<u32> blocks;  // blockCount blocks after a 16-byte count header, or 0
  /*0x014*/ be<u32> pad_014[3];
  /*0x020*/ Matrix44 matrixA;
  /*0x060*/ Matrix44 matrixB;
  /*0x0A0*/ be<u32> wordA;  // textures that model parts bind to sampler 12 in set-up modes 0 and 1
  /*0x0A4*/ be<u32> wordB;
  /*0x0A8*/ be<f32> values[5];
  /*0x0BC*/ be<u32> pad_0BC;
  /*0x0C0*/ Matrix44 matrixC;
  /*0x100*/ be<u32> wordC;
  /*0x104*/ be<u32> wordD;
  /*0x108*/ be<f32> defaultFloat1;
  /*0x10C*/ be<f32> defaultFloat2;
  /*0x110*/ be<u32> wordE;
  /*0x114*/ be<u32> blockCount;
  /*0x118*/ be<u32> pad_118[2];

  static u32 Construct(u32 object, u32 blockCount);
  static void DestroyBlocks(u32 object);
  static u32 DeletingDestructor(u32 object, u32 flags);

  // Shared fields.
  static f32 GetValue(u32 object, u32 index);  // index 1-5
  static void SetValue(u32 object, u32 index, f32 value);
  static u32 GetMatrixC(u32 object);
  static void SetMatrixC(u32 object, u32 matrix);
  static u32 GetWordC(u32 object);
  static void ClearWordsAB(u32 object);
  static void ClearWordE(u32 object);

  // The calling thread's block: that of its engine worker's slot, block 0 without a worker. With
  // no block array, or a slot at or past the block count, these find no block: they do nothing
  // and give 0 (logged once).
  static u32 GetCurrentBlock(u32 object);
  static void SetCurrentSetup(u32 object, u32 setup);
  // The counter of every block.
  static void ResetCounters(u32 object);
  static void IncrementCounter(u32 object);
  static u32 GetCounter(u32 object);
  static void SetFloat1(u32 object, f32 value);
  static f32 GetFloat1(u32 object);
  static void SetFloat2(u32 object, f32 value);
  static f32 GetFloat2(u32 object);
  // word 1-7 (6 has no setter, 4 no getter).
  static void SetWord(u32 object, u32 index, u32 value);
  static u32 GetWord(u32 object, u32 index);
  static void SetPair1(u32 object, u64 value);
  static u32 GetPair1(u32 result, u32 object);
  static void SetVector(u32 object, u32 index, u32 source);  // vector 1-3
  static u32 GetVector(u32 object, u32 index);               // vector 1-4

  // The named accessors.
  static f32 GetValue1(u32 object) { return GetValue(object, 1); }
  static void SetValue1(u32 object, f32 value) { SetValue(object, 1, value); }
  static f32 GetValue2(u32 object) { return GetValue(object, 2); }
  static void SetValue2(u32 object, f32 value) { SetValue(object, 2, value); }
  static f32 GetValue3(u32 object) { return GetValue(object, 3); }
  static void SetValue3(u32 object, f32 value) { SetValue(object, 3, value); }
  static f32 GetValue4(u32 object) { return GetValue(object, 4); }
  static void SetValue4(u32 object, f32 value) { SetValue(object, 4, value); }
  static f32 GetValue5(u32 object) { return GetValue(object, 5); }
  static void SetValue5(u32 object, f32 value) { SetValue(object, 5, value); }
  static void SetWord1(u32 object, u32 value) { SetWord(object, 1, value); }
  static void SetWord2(u32 object, u32 value) { SetWord(object, 2, value); }
  static void SetWord3(u32 object, u32 value) { SetWord(object, 3, value); }
  static void SetWord4(u32 object, u32 value) { SetWord(object, 4, value); }
  static void SetWord5(u32 object, u32 value) { SetWord(object, 5, value); }
  static void SetWord7(u32 object, u32 value) { SetWord(object, 7, value); }
  static u32 GetWord1(u32 object) { return GetWord(object, 1); }
  static u32 GetWord2(u32 object) { return GetWord(object, 2); }
  static u32 GetWord3(u32 object) { return GetWord(object, 3); }
  static u32 GetWord5(u32 object) { return GetWord(object, 5); }
  static u32 GetWord6(u32 object) { return GetWord(object, 6); }
  static u32 GetWord7(u32 object) { return GetWord(object, 7); }
  static void SetVector1(u32 object, u32 source) { SetVector(object, 1, source); }
  static void SetVector2(u32 object, u32 source) { SetVector(object, 2, source); }
  static void SetVector3(u32 object, u32 source) { SetVector(object, 3, source); }
  static u32 GetVector1(u32 object) { return GetVector(object, 1); }
  static u32 GetVector2(u32 object) { return GetVector(object, 2); }
  static u32 GetVector3(u32 object) { return GetVector(object, 3); }
  static u32 GetVector4(u32 object) { return GetVector(object, 4); }

  static void CopyBlock(u32 destination, u32 source);
  // Block `slot` = block 0, but for its own word 7.
  static void CopyMainBlockToSlot(u32 object, u32 slot);
};
GUEST_OFFSET(RenderSetupState, blocks, 0x010);
GUEST_OFFSET(RenderSetupState, matrixC, 0x0C0);
GUEST_OFFSET(RenderSetupState, blockCount, 0x114);
GUEST_SIZE(RenderSetupState, 288);

extern guest::ClassTable RenderSetupStateTable;
// The singleton, 0 until start-up has made it (and when that failed).
extern guest::Global<be<u32>> RenderSetupStateInstance;

// Allocates (kind 1, the calling thread's heap) and constructs the singleton with `blockCount`
// blocks, and publishes it (0 when the allocation fails).
void CreateSceneRenderSetup(u32 blockCount);

}  // namespace game
