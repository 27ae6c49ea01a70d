// Element draw lists: a slot table tied once to its types, texts, layout entries, images and
// animation readers (BuildElementDrawList), then walked each frame group by group with a running
// draw state (offset, scale, anchor, tint, alternate alpha) that each group pushes and pops, one
// kind routine per visible slot. Everything is recorded into the calling thread's command list.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Type ids with a fixed meaning to the dispatcher.
inline constexpr u32 kHiddenQuadTypeId = 2001;
inline constexpr u32 kScissorOffTypeId = 12001;
// Nested groups deeper than this are not drawn: a layout that refers to its groups in a circle
// would otherwise be walked without end.
inline constexpr u32 kMaxGroupDepth = 16;

// Ties the table's slots (see the source file). invalidate: a full build follows; refresh: build
// even when built, re-binding the existing readers.
void BuildElementDrawList(u32 table, u32 refresh, u32 invalidate);

// Draws the kind-11 groups of the table (only type record `typeFilter`, or all for -1), with the
// slots of layer 0 and of `layer`; advance non-zero hands the frame's step to the readers.
void DrawElementList(u32 table, s32 typeFilter, u32 advance, s32 layer);
void DrawSlotGroup(u32 table, u32 group, s32 layer);
void DrawSlotRecord(u32 table, u32 record, s32 layer);

// The kind routines.
void DrawQuadElement(u32 table, u32 record);
void DrawImageElement(u32 table, u32 record);
void DrawEntryElement(u32 table, u32 record);
// Kind 7 with the table's own cell, kind 8 in cell mode 0 with a shared one: the addresses of the
// cell's partSource, partWidth and partHeight rows.
void DrawOwnCellElement(u32 table, u32 record, u32 partSource, u32 partWidth, u32 partHeight);
void DrawCellElement(u32 table, u32 record, u32 partSource, u32 partWidth, u32 partHeight);
// Kind 8 in cell mode 1: 0 when the cell object is missing, else 1.
u32 DrawCellObjectElement(u32 table, u32 record, u32 cellIndex);
void DrawScissorElement(u32 table, u32 record);

}  // namespace game
