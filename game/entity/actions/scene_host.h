// The action layer's scene host as the start-up reaches it: the host of the current scene (its
// state is asked through the host's member, and the scene takes a command word), and the layer's
// scene mode word.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct SceneHost {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> scene;  // the current scene, or 0

  // The scene's state query, and where its command word lies.
  static constexpr u32 kSceneStateSlot = 5;
  static constexpr u32 kSceneCommandOffset = 0x10;
};

extern guest::Global<be<u32>> SceneHostInstance;
extern guest::Global<be<u32>> SceneModeWord;

// The state of the object's member (the host's current scene); 0 without a member.
u32 ForwardToMember4Slot5(u32 object);
// Stores `command` in the host's current scene; nothing without one.
void SetSceneCommand(u32 host, u32 command);

}  // namespace game
