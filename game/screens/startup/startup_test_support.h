// Test support for the start-up screens: the framework fixture with a game instance, and scripted
// stand-ins for the neighbours the screens ask (the platform services' provider, the request
// dialog, the platform service manager, the platform request object, the scene host and the
// content service). The tests own the objects they make and delete them before the registry goes.
// Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "game/app/content_service.h"
#include "game/app/game_instance.h"
#include "game/app/launch_data.h"
#include "game/core/allocation.h"
#include "game/entity/actions/scene_host.h"
#include "game/flow/request_dialog.h"
#include "game/framework/clients/dialog_owner.h"
#include "game/framework/core/framework_test_support.h"
#include "game/render/game_instance_header.h"
#include "game/services/platform_request_object.h"
#include "game/services/platform_service_manager.h"
#include "game/services/platform_services.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game::startup_testing {

// What the stand-ins answer and what they were told.
struct Script {
  u32 signedInMask = 0;
  u32 providerBusy = 0;
  u32 signinRequests = 0;
  u32 userChecksStarted = 0;
  u32 userCheckComplete = 1;
  u32 userCheckSucceeded = 0;
  std::vector<std::vector<u32>> providerRecords;  // {address, first word} per record; {} for none
  std::vector<u32> publishedUsers;
  u32 dialogDone = 0;
  std::vector<std::vector<s32>> dialogRequests;
  u32 dialogNotifications = 0;
  u32 checkStarted = 0;
  u32 checkRunning = 0;
  u32 needsCheck = 0, busy = 0, hasWork = 0, working = 0, workStarted = 0;
  u32 requestRuns = 0;
  u32 sceneState = 0;
};

inline Script& Fakes() {
  static Script script;
  return script;
}

inline u32 FakeProviderSignedIn(u32, u32 user) { return user < 32 && (Fakes().signedInMask >> user) & 1 ? 1 : 0; }
inline u32 FakeProviderBusy(u32) { return Fakes().providerBusy; }
inline void FakeProviderSignin(u32, u32, u32) { ++Fakes().signinRequests; }
inline void FakeProviderPublish(u32, u32 user, u32) { Fakes().publishedUsers.push_back(user); }
inline void FakeProviderStartCheck(u32) { ++Fakes().userChecksStarted; }
inline u32 FakeProviderCheckComplete(u32) { return Fakes().userCheckComplete; }
inline u32 FakeProviderCheckSucceeded(u32) { return Fakes().userCheckSucceeded; }
inline void FakeProviderSubmit(u32, u32 record) {
  if (record == 0) {
    Fakes().providerRecords.push_back({});
  } else {
    Fakes().providerRecords.push_back({guest::Load32(record), guest::Load32(record + 4)});
  }
}
inline void FakeDialogNotify(u32) { ++Fakes().dialogNotifications; }
inline u32 FakeDialogFinished(u32) { return Fakes().dialogDone; }
inline void FakeDialogOpen(u32, u32 request) {
  std::vector<s32> words;
  for (u32 i = 0; i < 12; ++i) words.push_back(static_cast<s32>(guest::Load32(request + 4 * i)));
  Fakes().dialogRequests.push_back(words);
}
inline u32 FakeManagerStartCheck(u32) { return Fakes().checkStarted; }
inline u32 FakeManagerCheckRunning(u32) { return Fakes().checkRunning; }
inline u32 FakeManagerNeedsCheck(u32) { return Fakes().needsCheck; }
inline u32 FakeManagerBusy(u32) { return Fakes().busy; }
inline u32 FakeManagerHasWork(u32) { return Fakes().hasWork; }
inline u32 FakeManagerStartWork(u32) { return ++Fakes().workStarted; }
inline u32 FakeManagerWorking(u32) { return Fakes().working; }
// The request runs to its end at once: the object is idle again.
inline void FakeRequestRun(u32 object) {
  ++Fakes().requestRuns;
  guest::View<PlatformRequestObject>(object)->state = kPlatformRequestIdle;
}
inline u32 FakeSceneState(u32) { return Fakes().sceneState; }
// The content service's member policy: every member answers.
inline u32 FakeContentAnswers(u32, u32, u32) { return 1; }

// Registered, with their class tables, once in startup_sequence_test.cpp.
extern guest::ClassTable FakeProviderTable;
extern guest::ClassTable FakeDialogTable;
extern guest::ClassTable FakeServiceManagerTable;
extern guest::ClassTable FakePlatformRequestTable;
extern guest::ClassTable FakeSceneTable;
extern guest::ClassTable FakeContentPolicyTable;

class StartupScreenTest : public framework_testing::FrameworkTest {
 protected:
  // The game's 48 heaps (the game phase lays out the upper ones): heaps 0 and 1 of 1 MiB, the
  // others of 64 KiB, the last the rest.
  std::vector<s32> HeapSizes() const override {
    std::vector<s32> sizes(47, 64);
    sizes[0] = 1024;
    sizes[1] = 1024;
    return sizes;
  }
  u32 MaxHeaps() const override { return 48; }
  static constexpr u32 kUpdateCategories = 31;
  static constexpr u32 kDrawCategories = 93;
  // Objects a category lists: a splash screen alone lists a dozen in category 0.
  static constexpr u32 kListCapacity = 128;
  void SetUp() override {
    FrameworkTest::SetUp();
    // The game's category counts: the flow objects and services draw in categories up to 91.
    ConfigureObjectRegistry(kUpdateCategories, kDrawCategories, kListCapacity, kListCapacity, 4);
    Fakes() = Script{};
    CreateGameInstance();
    ASSERT_NE(GetGameInstance(), 0u);
    InitLaunchDataRecord(GetLaunchDataRecord());
  }
  void TearDown() override {
    // Owned objects go in reverse order, each with its members, before the registry does.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) {
      if (guest::Load32(*it) != 0) guest::CallVirtual<void>(*it, 0, 1u);
    }
    owned_.clear();
    DestroyGameInstance();
    Fakes() = Script{};
    FrameworkTest::TearDown();
  }

  // Deletes `object` (through its deleting destructor) when the test ends.
  u32 Own(u32 object) {
    if (object != 0) owned_.push_back(object);
    return object;
  }
  // Deletes it now instead.
  void Release(u32 object) {
    for (auto it = owned_.begin(); it != owned_.end(); ++it) {
      if (*it == object) {
        owned_.erase(it);
        break;
      }
    }
    guest::CallVirtual<void>(object, 0, 1u);
  }

  static GameInstanceHeader* Header() { return guest::View<GameInstanceHeader>(GetGameInstance()); }
  static LaunchData* Launch() { return guest::View<LaunchData>(GetLaunchDataRecord()); }

  // A zero block whose first word is `table`.
  static u32 FakeObject(const guest::ClassTable& table, u32 size) {
    const u32 object = OperatorNew(size);
    std::memset(guest::HostAddress(object), 0, size);
    guest::Store32(object, table.address());
    return object;
  }
  // The platform services singleton with a scripted provider.
  static void PlantProvider() {
    const u32 services = OperatorNew(32);
    std::memset(guest::HostAddress(services), 0, 32);
    guest::Store32(services + kPlatformServicesProviderOffset, FakeObject(FakeProviderTable, 16));
    *PlatformServicesInstance = services;
  }
  // The request dialog in `stage`.
  static u32 PlantDialog(u32 stage = 0) {
    const u32 dialog = FakeObject(FakeDialogTable, RequestDialog::kQueueFlagOffset + 16);
    guest::Store32(dialog + RequestDialog::kStageOffset, stage);
    *DialogOwnerInstance = dialog;
    return dialog;
  }
  static void PlantServiceManager() { *PlatformServiceManagerInstance = FakeObject(FakeServiceManagerTable, 32); }
  static u32 PlantRequestObject(u32 state) {
    const u32 object = FakeObject(FakePlatformRequestTable, sizeof(PlatformRequestObject));
    guest::View<PlatformRequestObject>(object)->state = state;
    *PlatformRequestObjectInstance = object;
    return object;
  }
  static void PlantSceneHost() {
    const u32 host = OperatorNew(sizeof(SceneHost));
    guest::View<SceneHost>(host)->classTable = 0;
    guest::View<SceneHost>(host)->scene = FakeObject(FakeSceneTable, 32);
    *SceneHostInstance = host;
  }
  // A content service whose status word is `status`; with `answering`, its members answer.
  static u32 PlantContentService(u32 status, bool answering = false) {
    const u32 service = OperatorNew(sizeof(ContentService));
    std::memset(guest::HostAddress(service), 0, sizeof(ContentService));
    ContentService* s = guest::View<ContentService>(service);
    s->extraWord = status;
    if (answering) {
      s->memberPolicy = FakeObject(FakeContentPolicyTable, 16);
      s->examinedCount = 1;
      s->members[0] = OperatorNew(sizeof(ContentMember));
    }
    *ContentServiceInstance = service;
    return service;
  }

 private:
  std::vector<u32> owned_;
};

}  // namespace game::startup_testing
