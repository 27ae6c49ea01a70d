// The runtime's flags: named settings that the command line, the environment, the configuration
// file and the running program can set. Every flag keeps its value in its own storage, which its
// owner reads directly; the registry only knows how to set and show it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zix::cvar {

enum class FlagType : int {
  kBool = 0,
  kInt32 = 1,
  kUint32 = 2,
  kInt64 = 3,
  kUint64 = 4,
  kDouble = 5,
  kString = 6,
};

// Lifecycle values: a flag of lifecycle 0 is read once at start-up (a change takes effect on the
// next run); one of lifecycle 1 may change while the program runs.
inline constexpr int kLifecycleStartup = 0;
inline constexpr int kLifecycleLive = 1;

struct FlagEntry {
  std::string name;
  FlagType type = FlagType::kString;
  std::string category;
  std::string help;
  // Stores a new value given as text; false when the text is not a value of the flag's type.
  std::function<bool(std::string_view)> setter;
  // The current value as text.
  std::function<std::string()> getter;
  // Optional: checks a text before the setter sees it; empty accepts every text.
  std::function<bool(std::string_view)> validator;
  int lifecycle = kLifecycleLive;
  // False for a flag that is read before the configuration file is loaded (the folders): the file
  // cannot give it a value, so it does not set it.
  bool config_file = true;
};

// Where a value came from. A source never overrides a value set by a stronger one, except that the
// running program (kRunTime) always may: the command line beats the environment, which beats the
// configuration file, which beats the default.
enum class FlagSource : int {
  kDefault = 0,
  kConfigFile = 1,
  kEnvironment = 2,
  kCommandLine = 3,
  kRunTime = 4,
};

// False when a flag of that name exists already (or the entry has no name, setter or getter).
bool RegisterFlag(FlagEntry entry);
void UnregisterFlag(std::string_view name);

// A copy of a registered flag's entry; nothing for an unknown name.
std::optional<FlagEntry> GetFlagEntry(std::string_view name);
// Every registered flag, by name.
std::vector<FlagEntry> ListFlags();

// The current value of a flag as text; nothing for an unknown name.
std::optional<std::string> GetFlagByName(std::string_view name);

// What setting a flag came to.
enum class SetResult {
  kSet,
  kUnknownFlag,
  kInvalidValue,
  kOverridden,  // a stronger source set it before; the value was kept
  kNotFromConfigFile,  // the configuration file cannot set this flag; the value was kept
};

// Sets a flag from `source`. Change callbacks run (outside the registry's lock) when it was set.
SetResult SetFlag(std::string_view name, std::string_view text, FlagSource source);

// The source of a flag's current value; nothing for an unknown name.
std::optional<FlagSource> GetFlagSource(std::string_view name);

// Puts a flag back to a value and the source it had (what GetFlagByName and GetFlagSource gave),
// whatever set it since; change callbacks run when the value changes. For code that must leave the
// flags as it found them.
SetResult RestoreFlag(std::string_view name, std::string_view text, FlagSource source);

// Sets a flag from the running program; true when it was set.
bool SetFlagByName(std::string_view name, std::string_view text);

// Called with the flag's name and the text it was set from, each time the flag is set.
using ChangeCallback = std::function<void(std::string_view name, std::string_view value)>;
// The id to unregister the callback with; 0 (and nothing registered) for an unknown flag.
uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback);
// Removes a callback, so that nothing calls into an owner that is going away.
void UnregisterChangeCallback(std::string_view name, uint64_t id);

// Modifies a registered entry in place (its lifecycle, say); false for an unknown name.
bool ModifyFlag(std::string_view name, const std::function<void(FlagEntry&)>& modify);

// Registers a flag for as long as it lives. Move-only: the registrar that holds the name
// unregisters the flag when it is destroyed.
class FlagRegistrar {
 public:
  explicit FlagRegistrar(FlagEntry entry);
  FlagRegistrar(FlagRegistrar&& other) noexcept;
  FlagRegistrar& operator=(FlagRegistrar&&) = delete;
  FlagRegistrar(const FlagRegistrar&) = delete;
  FlagRegistrar& operator=(const FlagRegistrar&) = delete;
  ~FlagRegistrar();

  // Sets the registered entry's lifecycle and hands the registration on.
  FlagRegistrar lifecycle(int value) &&;

  // Empty when the registration failed.
  const std::string& name() const { return name_; }

 private:
  void apply_(const std::function<void(FlagEntry&)>& modify);

  std::string name_;
};

}  // namespace zix::cvar
