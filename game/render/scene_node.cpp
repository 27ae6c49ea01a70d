#include "game/render/scene_node.h"

#include <cstring>

#include "console/gfxutil/matrix_multiply.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

SceneNode* N(u32 node) { return guest::View<SceneNode>(node); }
u32 Local(u32 node) { return node + offsetof(SceneNode, local); }
u32 World(u32 node) { return node + offsetof(SceneNode, world); }

// Takes `child` out of its parent's child list and clears its two links.
void Unlink(u32 child) {
  const u32 parent = N(child)->parent;
  if (parent != 0) {
    if (N(parent)->firstChild == child) {
      N(parent)->firstChild = static_cast<u32>(N(child)->nextSibling);
    } else {
      for (u32 sibling = N(parent)->firstChild; sibling != 0; sibling = N(sibling)->nextSibling) {
        if (N(sibling)->nextSibling == child) {
          N(sibling)->nextSibling = static_cast<u32>(N(child)->nextSibling);
          break;
        }
      }
    }
  }
  N(child)->nextSibling = 0;
  N(child)->parent = 0;
}

}  // namespace

u32 SceneNode::Construct(u32 node) {
  SceneNode* n = N(node);
  n->classTable = SceneNodeTable.address();
  n->parent = 0;
  n->firstChild = 0;
  n->nextSibling = 0;
  Matrix44::SetIdentity(Local(node));
  Matrix44::SetIdentity(World(node));
  N(node)->attachmentIndex = -1;
  return node;
}

void SceneNode::Destruct(u32 node) {
  N(node)->classTable = SceneNodeTable.address();
  while (const u32 child = N(node)->firstChild) {
    // A child whose parent word names another node would never leave this list.
    if (N(child)->parent != node) {
      N(node)->firstChild = static_cast<u32>(N(child)->nextSibling);
      continue;
    }
    Unlink(child);
  }
  if (N(node)->parent != 0) Unlink(node);
}

u32 SceneNode::DeletingDestructor(u32 node, u32 flags) {
  Destruct(node);
  if ((flags & 1) != 0) FreeHeapBlock(node, 1);
  return node;
}

void SceneNode::GetLocalMatrix(u32 node, u32 out) { std::memmove(guest::HostAddress(out), guest::HostAddress(Local(node)), 64); }
void SceneNode::SetLocalMatrix(u32 node, u32 in) { std::memmove(guest::HostAddress(Local(node)), guest::HostAddress(in), 64); }
void SceneNode::GetWorldMatrix(u32 node, u32 out) { std::memmove(guest::HostAddress(out), guest::HostAddress(World(node)), 64); }
void SceneNode::SetWorldMatrix(u32 node, u32 in) { std::memmove(guest::HostAddress(World(node)), guest::HostAddress(in), 64); }

void SceneNode::UpdateWorldMatrix(u32 node) {
  if (const u32 parent = N(node)->parent) {
    guest::CallVirtual<void>(parent, kAttachmentMatrixSlot, World(node), static_cast<s32>(N(node)->attachmentIndex));
    console::gfxutil::MatrixMultiply(World(node), Local(node), World(node));
  } else {
    std::memmove(guest::HostAddress(World(node)), guest::HostAddress(Local(node)), 64);
  }
}

void SceneNode::UpdateChildren(u32 node) {
  for (u32 child = N(node)->firstChild; child != 0; child = N(child)->nextSibling) {
    guest::CallVirtual<void>(child, kUpdateSlot);
  }
}

void SceneNode::AttachmentMatrix(u32 node, u32 out, s32) {
  std::memmove(guest::HostAddress(out), guest::HostAddress(World(node)), 64);
}

void SceneNode::Update(u32 node) {
  UpdateWorldMatrix(node);
  UpdateChildren(node);
}

GUEST_FUNCTION_AUTO(SceneNode::DeletingDestructor);
GUEST_FUNCTION_AUTO(SceneNode::AttachmentMatrix);
GUEST_FUNCTION_AUTO(SceneNode::Update);
GUEST_CLASS_TABLE(SceneNodeTable, {SceneNode::DeletingDestructor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   SceneNode::AttachmentMatrix, nullptr, nullptr, nullptr, SceneNode::Update});

}  // namespace game
