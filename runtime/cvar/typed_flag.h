// Flags of the runtime with typed storage in the namespace zix::cvars:
//
//   ZIX_DEFINE_FLAG(std::string, log_level, "info", "Logging", "Log level: trace, debug, ...");  // one .cpp
//   ZIX_DECLARE_FLAG(std::string, log_level);                                                   // a header
//   ... zix::cvars::log_level ...
//
// The storage is an ordinary global, read directly by its users; the registrar beside it (in the
// same translation unit, so constructed after it) registers the flag during static initialisation.
#pragma once

#include <string>
#include <string_view>

#include "runtime/base/types.h"
#include "runtime/cvar/flag.h"

namespace zix::cvar {

// Text to value and back, per storage type. Parsing accepts a whole text only.
bool ParseFlagValue(std::string_view text, bool* out);
bool ParseFlagValue(std::string_view text, s32* out);
bool ParseFlagValue(std::string_view text, u32* out);
bool ParseFlagValue(std::string_view text, s64* out);
bool ParseFlagValue(std::string_view text, u64* out);
bool ParseFlagValue(std::string_view text, double* out);
bool ParseFlagValue(std::string_view text, std::string* out);

std::string FormatFlagValue(bool value);
std::string FormatFlagValue(s32 value);
std::string FormatFlagValue(u32 value);
std::string FormatFlagValue(s64 value);
std::string FormatFlagValue(u64 value);
std::string FormatFlagValue(double value);
std::string FormatFlagValue(const std::string& value);

template <typename T>
constexpr FlagType FlagTypeOf();
template <> constexpr FlagType FlagTypeOf<bool>() { return FlagType::kBool; }
template <> constexpr FlagType FlagTypeOf<s32>() { return FlagType::kInt32; }
template <> constexpr FlagType FlagTypeOf<u32>() { return FlagType::kUint32; }
template <> constexpr FlagType FlagTypeOf<s64>() { return FlagType::kInt64; }
template <> constexpr FlagType FlagTypeOf<u64>() { return FlagType::kUint64; }
template <> constexpr FlagType FlagTypeOf<double>() { return FlagType::kDouble; }
template <> constexpr FlagType FlagTypeOf<std::string>() { return FlagType::kString; }

// The entry of a flag kept in `*storage`.
template <typename T>
FlagEntry MakeFlagEntry(const char* name, T* storage, const char* category, const char* help) {
  FlagEntry entry;
  entry.name = name;
  entry.type = FlagTypeOf<T>();
  entry.category = category;
  entry.help = help;
  entry.setter = [storage](std::string_view text) {
    T value{};
    if (!ParseFlagValue(text, &value)) return false;
    *storage = std::move(value);
    return true;
  };
  entry.getter = [storage] { return FormatFlagValue(*storage); };
  return entry;
}

// The same entry for a flag that the configuration file cannot set (FlagEntry::config_file).
inline FlagEntry NotFromConfigFile(FlagEntry entry) {
  entry.config_file = false;
  return entry;
}

}  // namespace zix::cvar

#define ZIX_DECLARE_FLAG(type, name) \
  namespace zix::cvars {             \
  extern type name;                  \
  }

#define ZIX_DEFINE_FLAG(type, name, default_value, category, help)                          \
  namespace zix::cvars {                                                                    \
  type name = default_value;                                                                \
  }                                                                                         \
  static ::zix::cvar::FlagRegistrar zix_flag_registrar_##name(                             \
      ::zix::cvar::MakeFlagEntry(#name, &::zix::cvars::name, category, help))

// A flag read before the configuration file is loaded, which the file therefore cannot set.
#define ZIX_DEFINE_FLAG_NOT_IN_CONFIG_FILE(type, name, default_value, category, help)         \
  namespace zix::cvars {                                                                    \
  type name = default_value;                                                                \
  }                                                                                         \
  static ::zix::cvar::FlagRegistrar zix_flag_registrar_##name(                             \
      ::zix::cvar::NotFromConfigFile(::zix::cvar::MakeFlagEntry(#name, &::zix::cvars::name, category, help)))
