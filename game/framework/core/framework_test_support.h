// Test support for the screen framework: game heaps, an object registry, the controller list with
// four players whose states the test writes, a frame time scale of 1.0 and the framework sound ids,
// and a recorder of the sounds played. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/audio/framework_sound.h"
#include "game/core/object_registry.h"
#include "game/input/input_test_support.h"
#include "game/render/display_modes.h"
#include "runtime/cpu/function_registry.h"

namespace game::framework_testing {

// The sounds the callback received, as {id, value}.
inline std::vector<u32>& PlayedSounds() {
  static std::vector<u32> played;
  return played;
}
// Registered by the framework tests.
void RecordSound(u32 id, u32 value);

inline constexpr u32 kSoundIds[kFrameworkSoundCount] = {10000, 10001, 10003, 10002, 10004,
                                                          10005, 10006, 10015, 10016};

class FrameworkTest : public input_testing::ControllerTest {
 protected:
  static constexpr u32 kCategories = 48;
  void SetUp() override {
    ControllerTest::SetUp();
    ConfigureObjectRegistry(kCategories, kCategories, 16, 16, 4);
    MakeList(4);
    for (u32 i = 0; i < 4; ++i) State(i)->connected = 1;
    DisplayRecordData->frameFactor = 1.0f;
    for (u32 i = 0; i < kFrameworkSoundCount; ++i) (*FrameworkSoundTable)[i] = kSoundIds[i];
    *FrameworkSoundCallback = guest::FunctionAddress(&RecordSound);
    PlayedSounds().clear();
  }
  void TearDown() override {
    PlayedSounds().clear();
    ControllerTest::TearDown();
  }
  // The objects of update category `category`, in list order.
  static std::vector<u32> UpdateList(u32 category) {
    std::vector<u32> objects;
    const ObjectRegistry* r = guest::View<ObjectRegistry>(*ObjectRegistryInstance);
    if (category >= r->updateTable.Count()) return objects;
    const ObjectList* list = guest::View<ObjectList>(r->updateTable.List(category));
    for (u32 i = 0; i < list->Count(); ++i) Collect(objects, list->begin + 4 * i);
    return objects;
  }
  static std::vector<u32> DrawList(u32 category) {
    std::vector<u32> objects;
    const ObjectRegistry* r = guest::View<ObjectRegistry>(*ObjectRegistryInstance);
    if (category >= r->drawTable.Count()) return objects;
    const ObjectList* list = guest::View<ObjectList>(r->drawTable.List(category));
    for (u32 i = 0; i < list->Count(); ++i) Collect(objects, list->begin + 4 * i);
    return objects;
  }
  static void Collect(std::vector<u32>& objects, u32 slot) {
    const u32 object = guest::Load32(slot);
    if (object != ObjectList::kRemoved && object != 0) objects.push_back(object);
  }
};

}  // namespace game::framework_testing
