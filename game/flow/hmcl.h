// The HMCl component of the game flow as other areas reach it: a program-wide element that shows a
// current value and a help line. It hangs in the component list of the host singleton; while the
// game flow has made no host (the word is 0) every accessor does nothing.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The host's component list head (a TaggedNode) after its two registration bases and six words.
inline constexpr u32 kComponentHostListOffset = 0x3C;

// The component host singleton, 0 while there is none.
extern guest::Global<be<u32>> ComponentHostInstance;

// The HMCl component, or 0 without the host, its HMCl node or the node's payload.
u32 GetHmclComponent();
// The value the component shows; 0 without the component.
s32 HmclGetValue();
// Shows `value` when it differs from the current one; nothing without the component.
void HmclSetValue(s32 value);
// Shows string `stringId` (-1: none) with `value` on the help line; nothing without the component.
void HmclAssignResource(s32 stringId, s32 value);
// Clears the help line; nothing without the component.
void HmclResetSlots();
// Switches the selection to `index`; `immediate` non-zero activates it at once. Nothing without the
// component or its selection layer.
void HmclSelect(s32 index, u32 immediate);
// Passes `value` to the component's display member; nothing without the component.
void ForwardToHmclMember1724(s32 value);

}  // namespace game
