// Holds a console critical section for the lifetime of a scope.
#pragma once

#include "runtime/base/types.h"
#include "runtime/kernel/critical_section.h"

namespace game {

class CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(u32 section) : section_(section) { zix::kernel::RtlEnterCriticalSection(section_); }
  ~CriticalSectionGuard() { zix::kernel::RtlLeaveCriticalSection(section_); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

 private:
  u32 section_;
};

}  // namespace game
