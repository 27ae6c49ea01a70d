#include "runtime/system/input_system.h"

#include <atomic>

namespace zix::system {

namespace {

std::atomic<IInputSystem*> g_active_input{nullptr};

}  // namespace

IInputSystem* ActiveInputSystem() { return g_active_input.load(std::memory_order_acquire); }

void SetActiveInputSystem(IInputSystem* input) { g_active_input.store(input, std::memory_order_release); }

}  // namespace zix::system
