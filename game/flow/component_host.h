// The component host: a registered object that owns a component list (the HMCl component hangs in
// it) and runs two phase machines once a frame, its lifecycle (set up, ready, staged teardown) and
// an optional service machine. Its one instance is the program-wide host that the start-up steps,
// the title and the menu create and retire. The flow services its set-up makes (request dialog,
// layouts, element array) arrive with the game flow; until then set-up has nothing to make and
// the host is ready on its second frame.
#pragma once

#include "game/core/registered_object.h"
#include "game/core/tagged_node.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct ComponentHostParams {
  /*0x00*/ be<u32> heapIndex;
  /*0x04*/ be<u32> serviceEnabled;
  /*0x08*/ be<u32> layoutCheck;
};
GUEST_SIZE(ComponentHostParams, 12);

// Phase 3 of either machine is "running"; 6 is "stopped".
inline constexpr u32 kHostPhaseRunning = 3;
inline constexpr u32 kHostPhaseClosing = 4;
inline constexpr u32 kHostPhaseStopped = 6;

struct ComponentHost {
  /*0x00*/ RegisteredObject primary;
  /*0x10*/ RegisteredObjectSecondary secondary;
  /*0x20*/ be<u32> words20[3];
  /*0x2C*/ be<u32> mode;
  /*0x30*/ be<u32> hostPhase;
  /*0x34*/ be<u32> servicePhase;
  /*0x38*/ be<u32> word38;
  /*0x3C*/ TaggedNode components;
  /*0x5C*/ be<u32> elements;
  /*0x60*/ ComponentHostParams params;
  /*0x6C*/ be<u32> teardownCounter;
  /*0x70*/ be<u32> serviceStopRequested;
  /*0x74*/ be<u32> serviceObject;
  /*0x78*/ be<u16> pairA;
  /*0x7A*/ be<u16> pairB;
  /*0x7C*/ be<u32> pairWord;
  /*0x80*/ be<u32> supportA;
  /*0x84*/ be<u32> supportB;
  /*0x88*/ be<u64> creatorThread;

  // Table-1 slots of the operations the phase machines call; a derived host overrides them.
  static constexpr u32 kOnServiceStartSlot = 2;
  static constexpr u32 kOnServiceCheckSlot = 3;
  static constexpr u32 kOnServiceStopSlot = 4;
  static constexpr u32 kOnServiceStoppedSlot = 5;
  static constexpr u32 kOnLifecycleSetUpSlot = 6;
  static constexpr u32 kOnLifecycleReadySlot = 7;
  static constexpr u32 kOnLifecycleFinishSlot = 8;

  static u32 Construct(u32 host, u32 mode, u32 params);
  static void Destruct(u32 host);
  static u32 DeletingDestructor(u32 host, u32 flags);
  // The per-frame update: one step of the lifecycle, then one of the service machine.
  static void Update(u32 host);
  static void Draw(u32 secondary);
  static void StepService(u32 host);
  static void StepLifecycle(u32 host);

  static u32 StartService(u32 host);
  static u32 StopService(u32 host);
  // 1 when both machines ran and the host now closes; 0 (retry later) otherwise.
  static u32 RequestStop(u32 host);
  // 1 once both machines have stopped.
  static u32 IsStopped(u32 host);

  // The base's operations: nothing to start or stop, ready at once.
  static void OnNothing(u32 host);
  static u32 OnReady(u32 host);
};
GUEST_OFFSET(ComponentHost, mode, 0x2C);
GUEST_OFFSET(ComponentHost, components, 0x3C);
GUEST_OFFSET(ComponentHost, params, 0x60);
GUEST_OFFSET(ComponentHost, creatorThread, 0x88);
GUEST_SIZE(ComponentHost, 0x90);

extern guest::ClassTable ComponentHostTable;
extern guest::ClassTable ComponentHostSecondaryTable;

// The front end's heap for the host and its services.
inline constexpr u32 kComponentHostHeap = 44;

// Makes the program-wide host unless it exists: mode 0 with its service machine, modes 1 to 3
// without, in the front end's heap; other modes in the last heap with the service machine.
void CreateComponentHostSingleton(u32 mode);
// Allocates the host in the current heap and constructs it; publishes it (0 without room).
void CreateHmclHost(u32 mode, u32 params);
// Deletes the host, if any, and clears the word.
void DestroyComponentHostSingleton();

}  // namespace game
