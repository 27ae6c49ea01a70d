// Runs the calling thread as an engine thread of a given thread slot for as long as the object
// lives (the renderer picks a thread's command list by its slot).
#pragma once

#include <cstring>

#include "game/core/allocation.h"
#include "game/system/job_manager.h"
#include "game/system/thread.h"
#include "runtime/memory/guest_memory.h"

namespace game::render_testing {

class AsSlot {
 public:
  explicit AsSlot(u32 slot) : worker_(OperatorNew(sizeof(EngineWorker))) {
    std::memset(guest::HostAddress(worker_), 0, sizeof(EngineWorker));
    guest::View<EngineWorker>(worker_)->workerIndex = slot;
    SetCurrentEngineThread(worker_);
  }
  ~AsSlot() { SetCurrentEngineThread(0); }
  AsSlot(const AsSlot&) = delete;
  AsSlot& operator=(const AsSlot&) = delete;

 private:
  u32 worker_;
};

}  // namespace game::render_testing
