#include "runtime/system/audio_system.h"

#include <atomic>

namespace zix::system {

namespace {

std::atomic<IAudioSystem*> g_active_audio{nullptr};

}  // namespace

IAudioSystem* ActiveAudioSystem() { return g_active_audio.load(std::memory_order_acquire); }

void SetActiveAudioSystem(IAudioSystem* audio) { g_active_audio.store(audio, std::memory_order_release); }

}  // namespace zix::system
