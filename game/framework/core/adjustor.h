// Class-table entries for the later bases of a multi-base object. A call through a later base's
// table passes that base's address; the entry moves it back to the start of the whole object and
// calls the whole-object implementation. Each entry registers itself under a name made from its
// instantiation, so no class writes its own copies:
//
//   GUEST_CLASS_TABLE(PanelElementTable, {BASE_ADJUSTOR(kElementOffset, Panel_DeletingDestructor), ...});
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/guest_entry.h"

namespace game {

template <u32 Offset, auto Fn>
struct BaseAdjustor;

template <u32 Offset, typename R, typename... Args, R (*Fn)(u32, Args...)>
struct BaseAdjustor<Offset, Fn> {
  static R Call(u32 base, Args... args) {
    (void)&registrar;
    return Fn(base - Offset, args...);
  }
  // Stable across builds of the same code: the instantiation's own signature.
  static const char* Name() { return __PRETTY_FUNCTION__; }
  static inline const guest::detail::FunctionRegistrar registrar{Name(), &guest::GuestEntry<&Call>,
                                                                 reinterpret_cast<const void*>(&Call)};
};

}  // namespace game

#define BASE_ADJUSTOR(offset, function) (&::game::BaseAdjustor<(offset), &function>::Call)
