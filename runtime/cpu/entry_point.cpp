#include "runtime/cpu/entry_point.h"

#include <mutex>
#include <vector>

#include <fmt/format.h>

namespace guest {

namespace {

struct Marks {
  std::mutex mutex;
  std::vector<std::string> names;
};

Marks& EntryPointMarks() {
  // Never destroyed: marked from static initialisers.
  static auto* marks = new Marks();
  return *marks;
}

}  // namespace

detail::EntryPointMarker::EntryPointMarker(const char* name) {
  Marks& marks = EntryPointMarks();
  std::lock_guard lock(marks.mutex);
  marks.names.emplace_back(name);
}

u32 EntryPointAddress(std::string* error) {
  Marks& marks = EntryPointMarks();
  std::string name;
  {
    std::lock_guard lock(marks.mutex);
    if (marks.names.empty()) {
      *error = "no console entry point is registered";
      return 0;
    }
    if (marks.names.size() > 1) {
      *error = fmt::format("two console entry points are registered: {} and {}", marks.names[0], marks.names[1]);
      return 0;
    }
    name = marks.names[0];
  }
  FunctionRegistry& registry = FunctionRegistry::Global();
  const u32 address = registry.built() ? registry.AddressOfName(name) : 0;
  if (address == 0) *error = fmt::format("the console entry point {} is not in a built function table", name);
  return address;
}

}  // namespace guest
