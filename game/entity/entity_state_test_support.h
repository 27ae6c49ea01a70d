// Fixture of the entity state tests: game heaps, the object registry (serials for the state
// objects), the play state after its reset and a 60 Hz display.
#pragma once

#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/object_registry.h"
#include "game/core/tagged_node.h"
#include "game/entity/play_state.h"
#include "game/entity/state_object.h"
#include "game/render/display_modes.h"
#include "runtime/memory/guest_memory.h"

namespace game::entity_testing {

class EntityStateTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    CreateObjectRegistry(4);
    ResetPlayStateGlobals();
    SetDisplayRefreshRate(60);
  }
  void TearDown() override {
    DestroyObjectRegistry();
    GameHeapTest::TearDown();
  }

  static u32 NewStateObject() { return StateObject::Construct(OperatorNew(sizeof(StateObject))); }
  static StateObject& State(u32 object) { return *guest::View<StateObject>(object); }
  // An unlinked node with the tag whose payload is `payload` (the node itself for 0).
  static u32 NewNode(const char (&tag)[5], u32 payload = 0) {
    return TaggedNode::Construct(OperatorNew(sizeof(TaggedNode)), MakeTag(tag), payload);
  }
};

}  // namespace game::entity_testing
