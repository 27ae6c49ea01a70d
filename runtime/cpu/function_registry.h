// The table of game functions by console address.
//
//   GUEST_FUNCTION(0x821EDC90, AllocateHeapBlock);   // at the address the console code had
//   GUEST_FUNCTION_AUTO(RunJobItem);                 // an address from the project's function range
//
// Registration happens during static initialisation; Build() then runs the deferred registrations,
// checks the registrations, hands out the automatic addresses (in sorted name order, so they are the same in every build of the
// same code) and makes the zero-ended table that the runtime resolves indirect calls through.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/base/types.h"
#include "runtime/cpu/guest_entry.h"
#include "runtime/cpu/image_info.h"

namespace guest {

class FunctionRegistry {
 public:
  // The registry that GUEST_FUNCTION and GUEST_FUNCTION_AUTO fill.
  static FunctionRegistry& Global();

  // `host` identifies the C++ function (for FunctionAddress); null for entries that stand for no
  // single function, such as class-table traps.
  void Register(u32 address, std::string_view name, zix::PPCFunc* entry, const void* host);
  void RegisterAuto(std::string_view name, zix::PPCFunc* entry, const void* host);
  // Registrations that read other static objects, whose construction order across files is
  // unspecified: each runs once, at the start of the next Build, when every static object exists.
  void Defer(std::function<void(FunctionRegistry&)> registrations);

  // Checks and lays out every registration so far. False, with the reason in `error`, when two
  // registrations share an address or a name, or an address is out of place.
  bool Build(std::string* error);
  bool built() const;

  // The zero-ended table in ascending address order; valid after a successful Build.
  const zix::PPCFuncMapping* table() const { return table_.data(); }
  size_t size() const { return table_.empty() ? 0 : table_.size() - 1; }

  // After Build: the console address of a registered function (its lowest, if it has several)
  // or of a registration name; 0 when there is none.
  u32 AddressOfHost(const void* host) const;
  u32 AddressOfName(std::string_view name) const;
  // The registration name at an address, or "" for none.
  std::string NameOf(u32 address) const;

 private:
  struct Registration {
    u32 address;  // 0 for automatic ones until Build
    std::string name;
    zix::PPCFunc* entry;
    const void* host;
  };

  mutable std::mutex mutex_;
  std::vector<Registration> fixed_;
  std::vector<Registration> automatic_;
  std::vector<std::function<void(FunctionRegistry&)>> deferred_;
  bool built_ = false;
  std::vector<zix::PPCFuncMapping> table_;
  std::unordered_map<const void*, u32> host_addresses_;
  std::map<std::string, u32, std::less<>> name_addresses_;
  std::map<u32, std::string> address_names_;
};

// The console address of a registered C++ function, 0 when it is not registered.
template <typename F>
u32 FunctionAddress(F* function) {
  return FunctionRegistry::Global().AddressOfHost(reinterpret_cast<const void*>(function));
}

namespace detail {
struct FunctionRegistrar {
  FunctionRegistrar(u32 address, const char* name, zix::PPCFunc* entry, const void* host) {
    FunctionRegistry::Global().Register(address, name, entry, host);
  }
  FunctionRegistrar(const char* name, zix::PPCFunc* entry, const void* host) {
    FunctionRegistry::Global().RegisterAuto(name, entry, host);
  }
};
}  // namespace detail

}  // namespace guest

#define GUEST_CONCAT_INNER(a, b) a##b
#define GUEST_CONCAT(a, b) GUEST_CONCAT_INNER(a, b)

// __COUNTER__ rather than __LINE__: sources compiled together as one unit (unity builds) may
// register on the same line number.
#define GUEST_FUNCTION(address, function)                                                     \
  static const ::guest::detail::FunctionRegistrar GUEST_CONCAT(guest_function_, __COUNTER__)( \
      address, #function, &::guest::GuestEntry<&function>, reinterpret_cast<const void*>(&function))

#define GUEST_FUNCTION_AUTO(function)                                                         \
  static const ::guest::detail::FunctionRegistrar GUEST_CONCAT(guest_function_, __COUNTER__)( \
      #function, &::guest::GuestEntry<&function>, reinterpret_cast<const void*>(&function))
