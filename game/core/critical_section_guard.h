// Holds a console critical section for the lifetime of a scope.
#pragma once

#include "runtime/base/types.h"
#include "runtime/kernel/critical_section.h"

namespace game {

using CriticalSectionGuard = zix::kernel::CriticalSectionScope;

}  // namespace game
