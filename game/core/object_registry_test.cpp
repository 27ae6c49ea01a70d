#include "game/core/object_registry.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/registered_object.h"
#include "game/core/registry_listener.h"
#include "game/core/serial_object.h"
#include "game/system/job_manager.h"
#include "game/system/mode_list.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

std::vector<std::string> g_trace;
std::map<u32, int> g_deletions;

void Trace(std::string text) { g_trace.push_back(std::move(text)); }

// What a probe does when it is updated or drawn.
enum Action : u32 {
  kNothing,
  kDeleteSelf,         // deletes itself through its deleting destructor
  kDeleteTarget,       // deletes the object in `target`
  kAddTargetToUpdate,  // lists `target` in update category `category2`
};

// An update or draw object: a registered base followed by the probe's own words.
struct Probe {
  RegisteredObject base;
  be<u32> id;
  be<u32> action;
  be<u32> target;
  be<u32> category2;
};

ObjectRegistry& Registry() { return *RegistryView(*ObjectRegistryInstance); }
u32 UpdateList(u32 c) { return Registry().updateTable.List(c); }
u32 DrawList(u32 c) { return Registry().drawTable.List(c); }
std::vector<u32> Entries(u32 list) {
  std::vector<u32> out;
  const ObjectList& l = *guest::View<ObjectList>(list);
  for (u32 at = l.begin; at < l.end; at += 4) out.push_back(guest::Load32(at));
  return out;
}

void RegistryTestProbe_Act(u32 probe) {
  Probe& p = *guest::View<Probe>(probe);
  switch (p.action) {
    case kDeleteSelf:
      guest::CallVirtual<void>(probe, 0, 1u);
      break;
    case kDeleteTarget:
      guest::CallVirtual<void>(p.target, 0, 1u);
      break;
    case kAddTargetToUpdate:
      ObjectRegistry::AddToTable1(*ObjectRegistryInstance, p.category2, p.target);
      break;
    default:
      break;
  }
}

void RegistryTestProbe_Update(u32 probe) {
  Trace(fmt::format("U{}{}", u32{guest::View<Probe>(probe)->id}, Registry().updatePass == 1 ? "" : " outside pass"));
  RegistryTestProbe_Act(probe);
}

void RegistryTestProbe_Draw(u32 probe) {
  Trace(fmt::format("D{}{}", u32{guest::View<Probe>(probe)->id}, Registry().drawPass == 1 ? "" : " outside pass"));
  RegistryTestProbe_Act(probe);
}

void RegistryTestProbe_DeleteUpdate(u32 probe, u32 flags) {
  ++g_deletions[probe];
  RegisteredObject::DeletingDestructor(probe, flags);
}

void RegistryTestProbe_DeleteDraw(u32 probe, u32 flags) {
  ++g_deletions[probe];
  RegisteredObjectSecondary::DeletingDestructor(probe, flags);
}

// A listener with an id after its base; it may delete itself or another listener in its first call.
struct ListenerProbe {
  RegistryListener base;
  be<u32> id;
  be<u32> action;
  be<u32> target;
};
u32 ListenerId(u32 listener) { return guest::View<ListenerProbe>(listener)->id; }
void RegistryTestListener_Begin(u32 l) {
  Trace(fmt::format("L{}.begin", ListenerId(l)));
  const ListenerProbe& p = *guest::View<ListenerProbe>(l);
  if (p.action == kDeleteSelf) guest::CallVirtual<void>(l, 0, 1u);
  if (p.action == kDeleteTarget) guest::CallVirtual<void>(p.target, 0, 1u);
}
void RegistryTestListener_End(u32 l) {
  // Shows when the tables were compacted: the update table before this call, the draw table after.
  Trace(fmt::format("L{}.end u0={} d0={}", ListenerId(l), Entries(UpdateList(0)).size(), Entries(DrawList(0)).size()));
}
void RegistryTestListener_Frame(u32 l) { Trace(fmt::format("L{}.frame", ListenerId(l))); }
void RegistryTestListener_Delete(u32 l, u32 flags) {
  ++g_deletions[l];
  RegistryListener::DeletingDestructor(l, flags);
}

// A mode entry that vetoes one update category and one draw category.
struct ModeProbe {
  NamedListEntry base;
  be<u32> vetoedUpdate;
  be<u32> vetoedDraw;
};
void RegistryTestMode_Begin(u32) { Trace("M.begin"); }
void RegistryTestMode_End(u32) { Trace("M.end"); }
void RegistryTestMode_Frame(u32) {
  Trace(fmt::format("M.frame d0={}", Entries(DrawList(0)).size()));
}
u32 RegistryTestMode_AllowUpdate(u32 mode, u32 category, u32 argument) {
  return category != guest::View<ModeProbe>(mode)->vetoedUpdate && argument != 0;
}
u32 RegistryTestMode_AllowDraw(u32 mode, u32 category, u32) {
  return category != guest::View<ModeProbe>(mode)->vetoedDraw;
}
void RegistryTestMode_Delete(u32 mode, u32 flags) {
  ++g_deletions[mode];
  NamedListEntry::DeletingDestructor(mode, flags);
}

// A draw-category handler: class table, category.
void RegistryTestHandler_OnDraw(u32 handler) { Trace(fmt::format("H{}", guest::Load32(handler + 4))); }
void RegistryTestHandler_Delete(u32 handler, u32 flags) {
  ++g_deletions[handler];
  if ((flags & 1) != 0) OperatorDelete(handler);
}

// The job manager's hooks: every category goes to the calling worker.
u32 RegistryTestHooks_Begin(u32 category, u32 worker) {
  Trace(fmt::format("W{}.begin{}", worker, category));
  return 1;
}
u32 RegistryTestHooks_End(u32 category, u32 worker) {
  Trace(fmt::format("W{}.end{}", worker, category));
  return 0;
}
void RegistryTestWorker_Work(u32) { Trace("W.work"); }

GUEST_FUNCTION_AUTO(RegistryTestProbe_Update);
GUEST_FUNCTION_AUTO(RegistryTestProbe_Draw);
GUEST_FUNCTION_AUTO(RegistryTestProbe_DeleteUpdate);
GUEST_FUNCTION_AUTO(RegistryTestProbe_DeleteDraw);
GUEST_FUNCTION_AUTO(RegistryTestListener_Begin);
GUEST_FUNCTION_AUTO(RegistryTestListener_End);
GUEST_FUNCTION_AUTO(RegistryTestListener_Frame);
GUEST_FUNCTION_AUTO(RegistryTestListener_Delete);
GUEST_FUNCTION_AUTO(RegistryTestMode_Begin);
GUEST_FUNCTION_AUTO(RegistryTestMode_End);
GUEST_FUNCTION_AUTO(RegistryTestMode_Frame);
GUEST_FUNCTION_AUTO(RegistryTestMode_AllowUpdate);
GUEST_FUNCTION_AUTO(RegistryTestMode_AllowDraw);
GUEST_FUNCTION_AUTO(RegistryTestMode_Delete);
GUEST_FUNCTION_AUTO(RegistryTestHandler_OnDraw);
GUEST_FUNCTION_AUTO(RegistryTestHandler_Delete);
GUEST_FUNCTION_AUTO(RegistryTestHooks_Begin);
GUEST_FUNCTION_AUTO(RegistryTestHooks_End);
GUEST_FUNCTION_AUTO(RegistryTestWorker_Work);

GUEST_CLASS_TABLE(RegistryTestUpdateProbeTable, {RegistryTestProbe_DeleteUpdate, RegistryTestProbe_Update});
GUEST_CLASS_TABLE(RegistryTestDrawProbeTable, {RegistryTestProbe_DeleteDraw, RegistryTestProbe_Draw});
GUEST_CLASS_TABLE(RegistryTestListenerTable, {RegistryTestListener_Delete, RegistryTestListener_Begin,
                                              RegistryTestListener_End, RegistryTestListener_Frame});
GUEST_CLASS_TABLE(RegistryTestModeTable, {RegistryTestMode_Delete, RegistryTestMode_Begin, RegistryTestMode_End,
                                          RegistryTestMode_Frame, RegistryTestMode_AllowUpdate,
                                          RegistryTestMode_AllowDraw});
GUEST_CLASS_TABLE(RegistryTestHandlerTable, {RegistryTestHandler_Delete, RegistryTestHandler_OnDraw});

constexpr u32 kNoCategory = 0xFFFFFFFF;

class ObjectRegistryTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    g_trace.clear();
    g_deletions.clear();
    CreateObjectRegistry(32);
    ASSERT_NE(*ObjectRegistryInstance, 0u);
  }

  u32 NewUpdateProbe(u32 id, u32 category, u32 action = kNothing, u32 target = 0, u32 category2 = 0) {
    return NewProbe(&RegisteredObject::Construct, RegistryTestUpdateProbeTable, id, category, action, target,
                    category2);
  }

  u32 NewDrawProbe(u32 id, u32 category, u32 action = kNothing, u32 target = 0) {
    return NewProbe(&RegisteredObjectSecondary::Construct, RegistryTestDrawProbeTable, id, category, action, target,
                    0);
  }

  static u32 NewProbe(u32 (*construct)(u32, u32, u32), const guest::ClassTable& table, u32 id, u32 category,
                      u32 action, u32 target, u32 category2) {
    const u32 probe = OperatorNew(sizeof(Probe));
    construct(probe, category, 1);
    Probe& p = *guest::View<Probe>(probe);
    p.base.classTable = table.address();
    p.id = id;
    p.action = action;
    p.target = target;
    p.category2 = category2;
    return probe;
  }

  // An update probe made but not listed yet.
  u32 NewUnlistedProbe(u32 id, u32 category) {
    const u32 probe = NewUpdateProbe(id, category);
    ObjectRegistry::RemoveFromTable1(*ObjectRegistryInstance, category, probe);
    ObjectList::Compact(UpdateList(category));
    return probe;
  }

  u32 NewListener(u32 id, u32 action = kNothing, u32 target = 0) {
    const u32 listener = OperatorNew(sizeof(ListenerProbe));
    RegistryListener::Construct(listener);
    ListenerProbe& p = *guest::View<ListenerProbe>(listener);
    p.base.classTable = RegistryTestListenerTable.address();
    p.id = id;
    p.action = action;
    p.target = target;
    return listener;
  }

  u32 NewMode(u32 vetoedUpdate, u32 vetoedDraw) {
    const u32 mode = OperatorNew(sizeof(ModeProbe));
    NamedListEntry::Construct(mode, 7, 0);
    ModeProbe& m = *guest::View<ModeProbe>(mode);
    m.base.classTable = RegistryTestModeTable.address();
    m.vetoedUpdate = vetoedUpdate;
    m.vetoedDraw = vetoedDraw;
    return mode;
  }

  u32 NewHandler(u32 category) {
    const u32 handler = OperatorNew(8);
    guest::Store32(handler, RegistryTestHandlerTable.address());
    guest::Store32(handler + 4, category);
    return handler;
  }

  // A job manager with one inline worker: its share runs on this thread inside the frame pass.
  void CreateInlineWorker() {
    const u32 manager = CreateJobManager(1, guest::FunctionAddress(&RegistryTestHooks_Begin),
                                         guest::FunctionAddress(&RegistryTestHooks_End), 1);
    guest::StackFrame frame;
    const u32 descriptor = frame.Alloc(sizeof(ThreadDescriptor));
    *guest::View<ThreadDescriptor>(descriptor) = {0x10000, guest::FunctionAddress(&EngineWorker::Run), 0, 0, 0};
    const u32 worker = OperatorNew(sizeof(EngineWorker));
    EngineWorker::Construct(worker, 0, descriptor, 0, guest::FunctionAddress(&RegistryTestWorker_Work), 0, 1, 0);
    JobManager::SetWorker(manager, worker);
  }

  std::vector<std::string> Frame() {
    g_trace.clear();
    UpdateObjectRegistry();
    return g_trace;
  }
};

using Trace_ = std::vector<std::string>;

TEST_F(ObjectRegistryTest, ProcessRunsItsStepsInOrder) {
  ConfigureObjectRegistry(3, 1, 4, 4, 4);
  CreateInlineWorker();
  const u32 deleter = NewUpdateProbe(0, 0, kDeleteTarget);
  guest::View<Probe>(deleter)->target = NewUpdateProbe(9, 0);
  const u32 doomedDraw = NewDrawProbe(8, 0);
  NewUpdateProbe(1, 1);
  NewUpdateProbe(2, 2, kDeleteTarget, doomedDraw);
  NewDrawProbe(3, 0);
  NewListener(1);
  NewListener(2);
  NewMode(1, kNoCategory);
  g_trace.clear();

  // Update category 1 is vetoed; object 9 is deleted by object 0 before its turn, draw object 8 by
  // object 2 before the draw pass. The update table is compacted before the listeners' second
  // call, the draw table only after the workers' pass.
  EXPECT_EQ(Frame(), (Trace_{"L1.begin", "L2.begin", "M.begin", "U0", "U2", "L1.end u0=1 d0=2",
                             "L2.end u0=1 d0=2", "M.end", "W.work", "W0.begin0", "D3", "W0.end0",
                             "M.frame d0=1", "L1.frame", "L2.frame"}));
  EXPECT_EQ(Registry().updatePass, 0u);
  EXPECT_EQ(Registry().drawPass, 0u);
}

TEST_F(ObjectRegistryTest, WithoutAModeEntryEveryCategoryRuns) {
  ConfigureObjectRegistry(3, 1, 4, 4, 4);
  for (u32 c = 0; c < 3; ++c) NewUpdateProbe(c, c);
  const u32 inactive = NewUpdateProbe(7, 1);
  guest::View<Probe>(inactive)->base.active = 0;
  EXPECT_EQ(Frame(), (Trace_{"U0", "U1", "U2"}));
  EXPECT_EQ(Entries(UpdateList(1)).size(), 2u) << "an inactive object stays listed";
}

TEST_F(ObjectRegistryTest, ObjectsLeavingAndJoiningDuringThePass) {
  ConfigureObjectRegistry(3, 1, 8, 4, 4);
  const u32 sameCategory = NewUnlistedProbe(10, 0);
  const u32 laterCategory = NewUnlistedProbe(11, 2);
  NewUpdateProbe(0, 0);
  NewUpdateProbe(1, 0, kDeleteSelf);
  const u32 addsToItsOwn = NewUpdateProbe(2, 0, kAddTargetToUpdate, sameCategory, 0);
  const u32 addsToALater = NewUpdateProbe(3, 1, kAddTargetToUpdate, laterCategory, 2);

  // The self-deleting object is not called again and the objects after it still run; an object
  // added to the category being walked waits for the next frame, one added to a later category
  // runs in the same pass.
  EXPECT_EQ(Frame(), (Trace_{"U0", "U1", "U2", "U3", "U11"}));
  guest::View<Probe>(addsToItsOwn)->action = kNothing;
  guest::View<Probe>(addsToALater)->action = kNothing;
  EXPECT_EQ(Frame(), (Trace_{"U0", "U2", "U10", "U3", "U11"}));
  EXPECT_EQ(g_deletions.size(), 1u);
}

TEST_F(ObjectRegistryTest, AFullCategoryDropsTheNewObject) {
  ConfigureObjectRegistry(31, 93, 256, 128, 256);
  std::vector<u32> probes;
  for (u32 i = 0; i < 257; ++i) probes.push_back(NewUpdateProbe(i, 4));
  EXPECT_EQ(Entries(UpdateList(4)).size(), 256u);
  const std::vector<std::string> trace = Frame();
  EXPECT_EQ(trace.size(), 256u);
  EXPECT_EQ(trace.back(), "U255");

  // Its removal finds nothing, and the listed objects stay listed.
  RegistryTestProbe_DeleteUpdate(probes.back(), 1);
  EXPECT_EQ(Entries(UpdateList(4)).size(), 256u);
  EXPECT_EQ(Registry().updateTable.Count(), 31u);
  EXPECT_EQ(GetDrawCategoryCount(), 93u);
}

TEST_F(ObjectRegistryTest, OrderUpdateBeforeSwapsOnlyWhenNeeded) {
  ConfigureObjectRegistry(2, 1, 8, 4, 4);
  const u32 a = 0x1000, b = 0x2000, x = 0x3000, y = 0x4000, missing = 0x5000;
  struct Case {
    std::vector<u32> before;
    u32 first, second;
    std::vector<u32> after;
  } cases[] = {
      {{b, x, y, a}, a, b, {a, x, y, b}},
      {{a, b}, a, b, {a, b}},
      {{b, a}, a, missing, {b, a}},
      {{b, a}, missing, b, {b, a}},
  };
  for (const Case& c : cases) {
    ObjectList::Clear(UpdateList(1), 0);
    for (u32 object : c.before) ObjectList::Append(UpdateList(1), object);
    OrderUpdateBefore(1, c.first, c.second);
    EXPECT_EQ(Entries(UpdateList(1)), c.after);
  }
}

TEST_F(ObjectRegistryTest, DrawCategoryHandlers) {
  ConfigureObjectRegistry(1, 3, 4, 4, 4);
  CreateInlineWorker();
  const u32 registry = *ObjectRegistryInstance;
  const u32 first = NewHandler(1);
  const u32 second = NewHandler(1);
  ObjectRegistry::SetDrawCategoryHandler(registry, 1, first);
  ObjectRegistry::SetDrawCategoryHandler(registry, 1, second);
  EXPECT_EQ(g_deletions, (std::map<u32, int>{{first, 1}})) << "replacing a handler deletes the old one";

  // The worker pass calls the handler before the category's objects, even when the mode entry
  // then vetoes them; a scene renderer's draw calls no handler.
  NewDrawProbe(5, 1);
  NewMode(kNoCategory, 1);
  g_trace.clear();
  ObjectRegistry::RunDrawWorkerPass(registry, 0);
  EXPECT_EQ(g_trace, (Trace_{"W0.begin0", "W0.end0", "W0.begin1", "H1", "W0.end1", "W0.begin2", "W0.end2"}));
  g_trace.clear();
  DrawRegistryCategory(1);
  EXPECT_TRUE(g_trace.empty());

  ObjectRegistry::ClearDrawCategoryHandler(registry, 1);
  EXPECT_EQ(g_deletions.count(second), 0u) << "clearing deletes nothing";
  g_trace.clear();
  ObjectRegistry::RunDrawWorkerPass(registry, 0);
  EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "H1"), 0);
}

TEST_F(ObjectRegistryTest, DrawRegistryCategoryDrawsTheActiveObjects) {
  ConfigureObjectRegistry(1, 2, 4, 4, 4);
  NewDrawProbe(1, 1);
  const u32 inactive = NewDrawProbe(2, 1);
  guest::View<Probe>(inactive)->base.active = 0;
  NewDrawProbe(3, 1);
  DrawRegistryCategory(1);
  EXPECT_EQ(g_trace, (Trace_{"D1 outside pass", "D3 outside pass"}));
}

TEST_F(ObjectRegistryTest, DestroyDeletesEveryListedObjectOnce) {
  ConfigureObjectRegistry(3, 2, 4, 4, 4);
  std::vector<u32> objects;
  for (u32 i = 0; i < 3; ++i) objects.push_back(NewUpdateProbe(i, i));
  objects.push_back(NewUpdateProbe(3, 0));
  objects.push_back(NewDrawProbe(4, 1));
  objects.push_back(NewDrawProbe(5, 1));
  objects.push_back(NewListener(1));
  objects.push_back(NewListener(2));
  const u32 handler = NewHandler(0);
  ObjectRegistry::SetDrawCategoryHandler(*ObjectRegistryInstance, 0, handler);
  objects.push_back(handler);
  objects.push_back(NewMode(kNoCategory, kNoCategory));

  DestroyObjectRegistry();
  EXPECT_EQ(*ObjectRegistryInstance, 0u);
  std::map<u32, int> expected;
  for (u32 object : objects) expected[object] = 1;
  EXPECT_EQ(g_deletions, expected);
  EXPECT_EQ(*ModeListInstance, 0u);
}

TEST_F(ObjectRegistryTest, ListenersMayLeaveDuringAListenerPass) {
  ConfigureObjectRegistry(1, 1, 4, 4, 4);
  // Removing a listener compacts the list at once: the walk neither skips the listener that moved
  // into the freed slot, nor calls a listener twice, nor calls one that is gone.
  const u32 third = NewListener(3);
  NewListener(1, kDeleteSelf);
  NewListener(2, kDeleteTarget, third);
  NewListener(4);
  EXPECT_EQ(Frame(), (Trace_{"L3.begin", "L1.begin", "L2.begin", "L4.begin", "L2.end u0=0 d0=0",
                             "L4.end u0=0 d0=0", "L2.frame", "L4.frame"}));
}

TEST_F(ObjectRegistryTest, RegistryListenerAfterTheRegistryTouchesNothing) {
  const u32 listener = NewListener(1);
  ObjectRegistry::RemoveListener(*ObjectRegistryInstance, listener);
  DestroyObjectRegistry();
  RegistryListener::Destruct(listener);
  EXPECT_EQ(guest::View<ListenerProbe>(listener)->base.classTable, RegistryListenerTable.address());
  EXPECT_TRUE(g_deletions.empty());
}

}  // namespace
}  // namespace game
