#include <map>
#include <mutex>
#include <utility>

#include "runtime/cvar/flag.h"

namespace zix::cvar {

namespace {

struct RegisteredFlag {
  FlagEntry entry;
  FlagSource source = FlagSource::kDefault;
  std::vector<std::pair<uint64_t, ChangeCallback>> callbacks;
};

struct Registry {
  std::mutex mutex;
  uint64_t next_callback_id = 1;
  std::map<std::string, RegisteredFlag, std::less<>> flags;
};

// Created on first use and never destroyed: flags are registered during static initialisation and
// unregistered during static destruction, in whatever order the translation units come.
Registry& GetRegistry() {
  static auto* registry = new Registry();
  return *registry;
}

}  // namespace

bool RegisterFlag(FlagEntry entry) {
  if (entry.name.empty() || !entry.setter || !entry.getter) return false;
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  std::string name = entry.name;
  return r.flags.try_emplace(std::move(name), RegisteredFlag{std::move(entry), FlagSource::kDefault, {}}).second;
}

void UnregisterFlag(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.flags.find(name); it != r.flags.end()) r.flags.erase(it);
}

std::optional<FlagEntry> GetFlagEntry(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.flags.find(name);
  if (it == r.flags.end()) return std::nullopt;
  return it->second.entry;
}

std::vector<FlagEntry> ListFlags() {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  std::vector<FlagEntry> flags;
  flags.reserve(r.flags.size());
  for (const auto& [name, flag] : r.flags) flags.push_back(flag.entry);
  return flags;
}

std::optional<std::string> GetFlagByName(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.flags.find(name);
  if (it == r.flags.end()) return std::nullopt;
  return it->second.entry.getter();
}

namespace {

SetResult Set(std::string_view name, std::string_view text, FlagSource source, bool restore) {
  Registry& r = GetRegistry();
  std::vector<ChangeCallback> callbacks;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.flags.find(name);
    if (it == r.flags.end()) return SetResult::kUnknownFlag;
    RegisteredFlag& flag = it->second;
    if (!restore) {
      if (source == FlagSource::kConfigFile && !flag.entry.config_file) return SetResult::kNotFromConfigFile;
      if (source != FlagSource::kRunTime && source < flag.source) return SetResult::kOverridden;
    }
    if (flag.entry.validator && !flag.entry.validator(text)) return SetResult::kInvalidValue;
    // Putting back a value the flag already has changes only its source: nobody needs telling.
    const bool changed = !restore || flag.entry.getter() != text;
    if (changed && !flag.entry.setter(text)) return SetResult::kInvalidValue;
    flag.source = source;
    if (changed) {
      for (const auto& [id, callback] : flag.callbacks) callbacks.push_back(callback);
    }
  }
  // Outside the lock: a callback may read or set flags itself.
  for (const auto& callback : callbacks) callback(name, text);
  return SetResult::kSet;
}

}  // namespace

SetResult SetFlag(std::string_view name, std::string_view text, FlagSource source) {
  return Set(name, text, source, /*restore=*/false);
}

SetResult RestoreFlag(std::string_view name, std::string_view text, FlagSource source) {
  return Set(name, text, source, /*restore=*/true);
}

std::optional<FlagSource> GetFlagSource(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.flags.find(name);
  if (it == r.flags.end()) return std::nullopt;
  return it->second.source;
}

bool SetFlagByName(std::string_view name, std::string_view text) {
  return SetFlag(name, text, FlagSource::kRunTime) == SetResult::kSet;
}

uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.flags.find(name);
  if (it == r.flags.end()) return 0;
  const uint64_t id = r.next_callback_id++;
  it->second.callbacks.emplace_back(id, std::move(callback));
  return id;
}

void UnregisterChangeCallback(std::string_view name, uint64_t id) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.flags.find(name); it != r.flags.end()) {
    std::erase_if(it->second.callbacks, [id](const auto& entry) { return entry.first == id; });
  }
}

bool ModifyFlag(std::string_view name, const std::function<void(FlagEntry&)>& modify) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.flags.find(name);
  if (it == r.flags.end()) return false;
  std::string kept_name = it->second.entry.name;
  modify(it->second.entry);
  it->second.entry.name = std::move(kept_name);  // the map is keyed by it
  return true;
}

FlagRegistrar::FlagRegistrar(FlagEntry entry) {
  std::string name = entry.name;
  if (RegisterFlag(std::move(entry))) name_ = std::move(name);
}

FlagRegistrar::FlagRegistrar(FlagRegistrar&& other) noexcept : name_(std::exchange(other.name_, {})) {}

FlagRegistrar::~FlagRegistrar() {
  if (!name_.empty()) UnregisterFlag(name_);
}

FlagRegistrar FlagRegistrar::lifecycle(int value) && {
  apply_([value](FlagEntry& entry) { entry.lifecycle = value; });
  return std::move(*this);
}

void FlagRegistrar::apply_(const std::function<void(FlagEntry&)>& modify) {
  if (!name_.empty()) ModifyFlag(name_, modify);
}

}  // namespace zix::cvar
