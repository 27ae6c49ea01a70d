#include "game/core/mutex.h"

#include "runtime/kernel/critical_section.h"

namespace game {

using zix::kernel::RtlEnterCriticalSection;
using zix::kernel::RtlInitializeCriticalSectionAndSpinCount;
using zix::kernel::RtlLeaveCriticalSection;

void Mutex::Init(u32 mutex) {
  // An outstanding lock is left first, as before the mutex is freed.
  Release(mutex);
  RtlInitializeCriticalSectionAndSpinCount(mutex, kCriticalSectionSpinCount);
  Mutex* m = guest::View<Mutex>(mutex);
  m->held = 0;
  m->initialised = 1;
}

void Mutex::Lock(u32 mutex) {
  RtlEnterCriticalSection(mutex);
  guest::View<Mutex>(mutex)->held = 1;
}

void Mutex::Unlock(u32 mutex) {
  // Cleared while still held: only the owner ever writes the flag, so a thread that enters right
  // after the leave cannot have its 1 overwritten.
  guest::View<Mutex>(mutex)->held = 0;
  RtlLeaveCriticalSection(mutex);
}

void Mutex::Release(u32 mutex) {
  Mutex* m = guest::View<Mutex>(mutex);
  if (m->held != 0) {
    // Once, not once per nesting level: the flag does not count.
    m->held = 0;
    RtlLeaveCriticalSection(mutex);
  }
  if (m->initialised != 0) m->initialised = 0;
}

}  // namespace game
