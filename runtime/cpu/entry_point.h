// The console entry point: the function the console main thread starts in (the console C
// runtime's start-up). It is registered like any function reached by console address, and marked
// as the entry point once in the program:
//
//   GUEST_ENTRY_POINT(xstart);
#pragma once

#include <string>

#include "runtime/base/types.h"
#include "runtime/cpu/function_registry.h"

namespace guest {

// The entry point's console address in the built global function registry. 0, with the reason in
// `error`, when none is marked, two are, or the registry is not built.
u32 EntryPointAddress(std::string* error);

namespace detail {
struct EntryPointMarker {
  explicit EntryPointMarker(const char* name);
};
}  // namespace detail

}  // namespace guest

#define GUEST_ENTRY_POINT(function) \
  GUEST_FUNCTION_AUTO(function);    \
  static const ::guest::detail::EntryPointMarker guest_entry_point_marker(#function)
