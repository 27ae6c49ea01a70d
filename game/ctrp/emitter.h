// An emitter of a loaded effect: its record in the definition's arena (transforms, element store,
// header, tracks, shared words) and its heap object. The words that the main thread and the effect
// service thread share (transform block, frame counter, flags, value and three bytes) exist twice,
// in the record and as shadow copies in the object; two views of seven pointers select the sides.
// The main thread queries through the read view and both threads write through the write view;
// between frames SwapViews exchanges the sides and carries the newest values over.
#pragma once

#include "game/core/matrix.h"
#include "game/core/vector.h"
#include "game/ctrp/element_state.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

struct CtrpComponentSet;
struct CtrpLoadStream;

// Flags-word bits.
inline constexpr u32 kCtrpFlagRunning = 0x80000000;
inline constexpr u32 kCtrpFlagFinished = 0x40000000;
inline constexpr u32 kCtrpFlagStop = 0x20000000;               // stop emitting: the emitting evaluator no longer runs
inline constexpr u32 kCtrpFlagOrientAlongMotion = 0x00800000;  // cleared by every restart
inline constexpr u32 kCtrpFlagReleaseRecord = 0x00100000;      // passed to Release at destroy
inline constexpr u32 kCtrpFlagTracksOwned = 0x00080000;        // the track array is a heap block
inline constexpr u32 kCtrpFlagStoreOwned = 0x00040000;         // the element store is a heap block
inline constexpr u32 kCtrpFlagHasEvaluator16 = 0x00002000;

// Restart-byte values: play again, or rest stopped and finished.
inline constexpr u8 kCtrpRestartPlaying = 1;
inline constexpr u8 kCtrpRestartStopped = 2;

// The emitter header of a block (48 bytes, converted on reading).
struct CtrpEmitterHeader {
  /*0x00*/ be<u32> renderType;  // 0, 1, 2; other values get no renderer
  /*0x04*/ be<u32> wordB;       // blend mode
  /*0x08*/ char name[16];       // not converted
  /*0x18*/ be<u16> elementCapacity;
  /*0x1A*/ be<u16> trackCount;
  /*0x1C*/ be<f32> trailSpacing;
  /*0x20*/ be<u16> trailSteps;
  /*0x22*/ be<u16> cornerSelector;
  /*0x24*/ be<u32> wordF;
  /*0x28*/ be<u32> wordG;
  /*0x2C*/ be<u32> translationOnly;  // non-zero: SetTransform takes only the translation row

  // Converts the numeric fields from little-endian in place.
  static void SwapBytes(u32 header);
};
GUEST_OFFSET(CtrpEmitterHeader, elementCapacity, 0x18);
GUEST_OFFSET(CtrpEmitterHeader, translationOnly, 0x2C);
GUEST_SIZE(CtrpEmitterHeader, 48);

struct CtrpEmitterRecord {
  /*0x000*/ Matrix44 transform;  // the shared matrix block, side 0
  /*0x040*/ Matrix44 local;      // written by evaluators
  /*0x080*/ Vector4 position;    // written by evaluators; (0, 0, 0, 1) after a restart
  /*0x090*/ CtrpElementState elementState;
  /*0x0B8*/ u8 pad_0B8[8];
  /*0x0C0*/ CtrpEmitterHeader header;
  /*0x0F0*/ be<u32> work[12];    // the evaluators' work area
  /*0x120*/ be<u32> definition;  // the owning CtrpDefinition
  /*0x124*/ be<u32> tracks;      // CtrpParamBlock[trackCount], 0 for none
  /*0x128*/ be<u32> frameCounter;
  /*0x12C*/ u8 pad_12C[4];
  /*0x130*/ be<f32> uvRect[4];  // uMin, uMax, vMin, vMax; the whole texture after a restart
  /*0x140*/ be<u32> flags;
  /*0x144*/ be<u32> value;
  /*0x148*/ u8 byteA;
  /*0x149*/ u8 uvDirty;   // set with uvRect, cleared when a renderer takes it
  /*0x14A*/ u8 finished;  // the emitter has gone idle
  /*0x14B*/ u8 restart;   // kCtrpRestartPlaying or kCtrpRestartStopped asks for a restart
  /*0x14C*/ u8 pad_14C[4];
};
GUEST_OFFSET(CtrpEmitterRecord, elementState, 0x90);
GUEST_OFFSET(CtrpEmitterRecord, header, 0xC0);
GUEST_OFFSET(CtrpEmitterRecord, definition, 0x120);
GUEST_OFFSET(CtrpEmitterRecord, uvRect, 0x130);
GUEST_OFFSET(CtrpEmitterRecord, flags, 0x140);
GUEST_OFFSET(CtrpEmitterRecord, restart, 0x14B);
GUEST_SIZE(CtrpEmitterRecord, 336);

// Pointers to one side of the shared words.
struct CtrpEmitterView {
  /*0x00*/ be<u32> matrix;  // Matrix44
  /*0x04*/ be<u32> frameCounter;
  /*0x08*/ be<u32> flags;
  /*0x0C*/ be<u32> value;
  /*0x10*/ be<u32> byteA;
  /*0x14*/ be<u32> finished;
  /*0x18*/ be<u32> restart;

  // Copies every shared word and byte from the source side to the destination side.
  static void CopyFrom(u32 destination, u32 source);
};
GUEST_SIZE(CtrpEmitterView, 28);

struct CtrpEmitter {
  /*0x00*/ be<u32> record;        // CtrpEmitterRecord
  /*0x04*/ be<u32> elementState;  // the holder: the record's element store
  /*0x08*/ be<u32> pad_08[2];
  /*0x10*/ Matrix44 shadowMatrix;  // side 1 of the shared words
  /*0x50*/ be<u32> shadowFrameCounter;
  /*0x54*/ be<u32> shadowFlags;
  /*0x58*/ be<u32> shadowValue;
  /*0x5C*/ u8 shadowByteA;
  /*0x5D*/ u8 shadowFinished;
  /*0x5E*/ u8 shadowRestart;
  /*0x5F*/ u8 pad_5F;
  /*0x60*/ CtrpEmitterView views[2];
  /*0x98*/ be<u32> readView;  // always the complement of writeView
  /*0x9C*/ be<u32> writeView;

  // Everything 0.
  static void Construct(u32 emitter);
  // Reads one emitter chunk after its tag into the arena: record, header, elements, tracks, side
  // arrays; starts the tracks, sets the running bit and swaps the views once. 0 (logged) when the
  // stream or the arena does not hold what the chunk claims.
  static u32 Read(u32 emitter, CtrpLoadStream& stream, u32 definition);
  // View 0 on the record, view 1 on the shadow copies; read view 1, write view 0.
  static void InitViews(u32 emitter);
  static void SwapViews(u32 emitter);
  // Side array 0 for the oriented render type, then the arrays the tracks' evaluators need.
  static void ComputeComponents(u32 emitter, CtrpComponentSet& set);
  // The view's address.
  static u32 ReadView(u32 emitter);
  static u32 WriteView(u32 emitter);
  // The read side's finished byte or finished bit.
  static u32 IsFinished(u32 emitter);
  // The first track of the evaluator whose window holds the read side's frame; 0 for none.
  static u32 FindActiveTrack(u32 emitter, u32 evaluatorId);
  // Side array 0 entry `index` (0 without the array), side array 5 entry `index` (0 without it).
  static u32 GetOrientationMatrix(u32 emitter, u32 index);
  static u32 GetReuseThreshold(u32 emitter, u32 index);
  // Restart byte of the write side: kCtrpRestartStopped for a non-zero mode, else kCtrpRestartPlaying.
  static void RequestRestart(u32 emitter, u32 mode);
  // The write side's matrix block = `matrix`, or only its translation row when the header says so.
  static void SetTransform(u32 emitter, u32 matrix);
  // local = local × Rz × Ry × Rx of the three angles at `angles`, leaving out the zero ones.
  static void RotateLocalByAngles(u32 emitter, u32 angles);
  // The per-frame update (emitter_update.cpp).
  static void Update(u32 emitter);
  // Releases the tracks' own blocks and, as the flags say, the element store, track array and
  // (with `releaseRecord`) the record.
  static void Release(u32 emitter, u32 releaseRecord);
};
GUEST_OFFSET(CtrpEmitter, shadowMatrix, 0x10);
GUEST_OFFSET(CtrpEmitter, views, 0x60);
GUEST_OFFSET(CtrpEmitter, readView, 0x98);
GUEST_SIZE(CtrpEmitter, 160);

// Flags-word bit changes that do not lose a bit another thread sets at the same time (the main
// thread sets the stop bit while the service thread sets its own bits).
void CtrpSetFlags(u32 flagsWord, u32 bits);
void CtrpClearFlags(u32 flagsWord, u32 bits);
// Reads a write side's flags word while the other thread may change a bit of it.
u32 CtrpLoadFlags(u32 flagsWord);

}  // namespace game
