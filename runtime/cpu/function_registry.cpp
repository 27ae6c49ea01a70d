#include "runtime/cpu/function_registry.h"

#include <algorithm>

#include <fmt/format.h>

#include "runtime/memory/memory_map.h"

namespace guest {

FunctionRegistry& FunctionRegistry::Global() {
  // Never destroyed: registrations come from static initialisers of every library.
  static auto* registry = new FunctionRegistry();
  return *registry;
}

void FunctionRegistry::Register(u32 address, std::string_view name, zix::PPCFunc* entry, const void* host) {
  std::lock_guard lock(mutex_);
  fixed_.push_back({address, std::string(name), entry, host});
  built_ = false;
}

void FunctionRegistry::RegisterAuto(std::string_view name, zix::PPCFunc* entry, const void* host) {
  std::lock_guard lock(mutex_);
  automatic_.push_back({0, std::string(name), entry, host});
  built_ = false;
}

void FunctionRegistry::Defer(std::function<void(FunctionRegistry&)> registrations) {
  std::lock_guard lock(mutex_);
  deferred_.push_back(std::move(registrations));
  built_ = false;
}

bool FunctionRegistry::built() const {
  std::lock_guard lock(mutex_);
  return built_;
}

bool FunctionRegistry::Build(std::string* error) {
  std::vector<std::function<void(FunctionRegistry&)>> deferred;
  {
    std::lock_guard lock(mutex_);
    deferred.swap(deferred_);
  }
  // Outside the lock: they register.
  for (const auto& registrations : deferred) registrations(*this);

  std::lock_guard lock(mutex_);
  auto fail = [&](std::string message) {
    if (error != nullptr) *error = std::move(message);
    built_ = false;
    return false;
  };

  std::vector<Registration> all = fixed_;
  for (const Registration& r : all) {
    if (r.address == 0) return fail(fmt::format("function {} is registered at address 0", r.name));
    if (r.address >= map::kAutoFunctionBase && r.address < map::kAutoFunctionEnd) {
      return fail(fmt::format("function {} is registered at {:08X}, inside the automatic function range",
                              r.name, r.address));
    }
  }

  std::vector<Registration> automatic = automatic_;
  std::sort(automatic.begin(), automatic.end(),
            [](const Registration& a, const Registration& b) { return a.name < b.name; });
  for (size_t i = 1; i < automatic.size(); ++i) {
    if (automatic[i].name == automatic[i - 1].name) {
      return fail(fmt::format("function name {} is registered twice without an address", automatic[i].name));
    }
  }
  const u64 capacity = (map::kAutoFunctionEnd - map::kAutoFunctionBase) / 4;
  if (automatic.size() > capacity) return fail("too many functions registered without an address");
  for (size_t i = 0; i < automatic.size(); ++i) {
    automatic[i].address = map::kAutoFunctionBase + static_cast<u32>(i * 4);
    all.push_back(automatic[i]);
  }

  std::stable_sort(all.begin(), all.end(),
                   [](const Registration& a, const Registration& b) { return a.address < b.address; });
  for (size_t i = 1; i < all.size(); ++i) {
    if (all[i].address == all[i - 1].address) {
      return fail(fmt::format("two functions are registered at {:08X}: {} and {}", all[i].address,
                              all[i - 1].name, all[i].name));
    }
  }

  table_.clear();
  host_addresses_.clear();
  name_addresses_.clear();
  address_names_.clear();
  table_.reserve(all.size() + 1);
  for (const Registration& r : all) {
    table_.push_back({r.address, r.entry});
    if (r.host != nullptr) host_addresses_.emplace(r.host, r.address);  // keeps the lowest address
    name_addresses_.emplace(r.name, r.address);
    address_names_.emplace(r.address, r.name);
  }
  table_.push_back({0, nullptr});
  built_ = true;
  return true;
}

u32 FunctionRegistry::AddressOfHost(const void* host) const {
  std::lock_guard lock(mutex_);
  auto it = host_addresses_.find(host);
  return it == host_addresses_.end() ? 0 : it->second;
}

u32 FunctionRegistry::AddressOfName(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = name_addresses_.find(name);
  return it == name_addresses_.end() ? 0 : it->second;
}

std::string FunctionRegistry::NameOf(u32 address) const {
  std::lock_guard lock(mutex_);
  auto it = address_names_.find(address);
  return it == address_names_.end() ? std::string() : it->second;
}

}  // namespace guest
