// A node of the transform hierarchy: parent, first child and next sibling links, a local matrix
// and a world matrix (local x the parent's attachment matrix). Cameras are built on it.
#pragma once

#include "game/core/matrix.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct SceneNode {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> derivedWords[3];  // the derived classes' own
  /*0x10*/ be<u32> parent;
  /*0x14*/ be<u32> firstChild;
  /*0x18*/ be<u32> nextSibling;
  /*0x1C*/ be<u32> pad_1C;
  /*0x20*/ Matrix44 local;
  /*0x60*/ Matrix44 world;
  /*0xA0*/ be<s32> attachmentIndex;  // passed to the parent's attachment-matrix query
  /*0xA4*/ be<u32> pad_A4[3];

  // Class-table slots.
  static constexpr u32 kAttachmentMatrixSlot = 7;  // (node, out matrix, attachment index)
  static constexpr u32 kUpdateSlot = 11;           // (node)

  static u32 Construct(u32 node);
  // Detaches the children (each becomes a root) and the node itself from its parent.
  static void Destruct(u32 node);
  static u32 DeletingDestructor(u32 node, u32 flags);

  static void GetLocalMatrix(u32 node, u32 out);
  static void SetLocalMatrix(u32 node, u32 in);
  static void GetWorldMatrix(u32 node, u32 out);
  static void SetWorldMatrix(u32 node, u32 in);
  // With a parent: world = local x the parent's attachment matrix for the node's index; without,
  // world = local.
  static void UpdateWorldMatrix(u32 node);
  // The update slot of the first child and of each next sibling in turn.
  static void UpdateChildren(u32 node);

  // The plain node's slots: the attachment matrix is its world matrix whatever the index, and its
  // update recomputes its world matrix and then updates its children.
  static void AttachmentMatrix(u32 node, u32 out, s32 index);
  static void Update(u32 node);
};
GUEST_OFFSET(SceneNode, parent, 0x10);
GUEST_OFFSET(SceneNode, local, 0x20);
GUEST_OFFSET(SceneNode, world, 0x60);
GUEST_OFFSET(SceneNode, attachmentIndex, 0xA0);
GUEST_SIZE(SceneNode, 0xB0);

extern guest::ClassTable SceneNodeTable;

}  // namespace game
