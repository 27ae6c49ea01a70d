// An emitter's element store: a fixed array of 144-byte element slots and up to seven parallel
// side arrays, one entry per slot, present only when the emitter's render type or its tracks' evaluators
// need them. Evaluators create, move and colour elements; Integrate then steps every slot that
// holds an element and rebuilds its world matrix. Nothing here allocates or locks.
//
// The operations take the holder: the address of the emitter's word that points at the store.
#pragma once

#include "game/core/matrix.h"
#include "game/core/vector.h"
#include "game/ctrp/block_format.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

// A side-array word of 1 marks an array that the store must not free; it is treated as absent.
inline constexpr u32 kCtrpSideArrayKept = 1;
// Side array 6 starts as all ones, the others as zeros.
inline constexpr u32 kCtrpAllOnesSideArray = 6;

struct CtrpElement {
  /*0x00*/ Matrix44 world;  // rebuilt every frame; row 3 the position
  /*0x40*/ Vector4 position;
  /*0x50*/ Vector4 velocity;  // added to the position once a frame
  /*0x60*/ Vector4 previousPosition;
  /*0x70*/ be<f32> angle;     // about z, radians
  /*0x74*/ be<f32> spin;      // added to the angle once a frame
  /*0x78*/ be<u16> lifetime;  // frames; 0: the slot is free
  /*0x7A*/ be<u16> age;
  /*0x7C*/ u8 liveByte;
  /*0x7D*/ u8 secondByte;
  /*0x7E*/ u8 pad_7E[2];
  /*0x80*/ be<f32> scaleX;
  /*0x84*/ be<f32> scaleY;
  /*0x88*/ u8 pad_88[8];

  // position (or velocity) = the first three floats at `source`, w = 1.0.
  static void SetPosition(u32 element, u32 source);
  static void SetVelocity(u32 element, u32 source);
};
GUEST_OFFSET(CtrpElement, position, 0x40);
GUEST_OFFSET(CtrpElement, previousPosition, 0x60);
GUEST_OFFSET(CtrpElement, lifetime, 0x78);
GUEST_OFFSET(CtrpElement, liveByte, 0x7C);
GUEST_OFFSET(CtrpElement, scaleX, 0x80);
GUEST_SIZE(CtrpElement, 144);

struct CtrpElementState {
  /*0x00*/ be<u32> sideArrays[ctrp_format::kSideArrayCount];  // 0: absent
  /*0x1C*/ be<u32> reserved;
  /*0x20*/ be<u32> elements;  // CtrpElement[capacity]
  /*0x24*/ be<u32> owner;     // the CtrpEmitter

  // Every slot reset (lifetime 0, age 0xFFFF, bytes 255, scales 1.0, identity world, the rest 0)
  // and every side array cleared.
  static void ResetAll(u32 holder);
  // One slot and its side-array entries; the caller keeps the index below the capacity.
  static void ResetElement(u32 holder, u32 index);
  // The first `count` entries, or entry `index`, of every present side array set to its fill.
  static void ClearArrays(u32 state, u32 count);
  static void ClearArraysAt(u32 state, u32 index);
  // Frees the side arrays (not those marked kept) and clears the first 32 bytes.
  static void FreeArrays(u32 state);
  // With `owns`: FreeArrays, frees the store's own record and clears the holder.
  static void Release(u32 holder, u32 owns);
  // The per-frame step of every slot that holds an element: position += velocity, angle += spin
  // (wrapped once), age + 1, then the world matrix.
  static void Integrate(u32 holder);
  // Side array 0 entry `index` turned along the element's last movement.
  static void OrientAlongMotion(u32 holder, u32 index);
};
GUEST_OFFSET(CtrpElementState, elements, 0x20);
GUEST_SIZE(CtrpElementState, 40);

// Whether a side-array word names an array (neither absent nor marked kept).
inline bool CtrpSideArrayPresent(u32 array) { return array > kCtrpSideArrayKept; }

}  // namespace game
