#include "runtime/cvar/typed_flag.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace zix::cvar {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

template <typename T>
bool ParseNumber(std::string_view text, T* out) {
  if (text.empty()) return false;
  // from_chars takes no leading '+', which people do write.
  if (text.front() == '+') text.remove_prefix(1);
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *out = value;
  return true;
}

}  // namespace

bool ParseFlagValue(std::string_view text, bool* out) {
  for (std::string_view yes : {"true", "yes", "on", "1"}) {
    if (EqualsIgnoringCase(text, yes)) return *out = true, true;
  }
  for (std::string_view no : {"false", "no", "off", "0"}) {
    if (EqualsIgnoringCase(text, no)) return *out = false, true;
  }
  return false;
}

bool ParseFlagValue(std::string_view text, s32* out) { return ParseNumber(text, out); }
bool ParseFlagValue(std::string_view text, s64* out) { return ParseNumber(text, out); }
bool ParseFlagValue(std::string_view text, double* out) {
  double value = 0;
  if (!ParseNumber(text, &value) || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

bool ParseFlagValue(std::string_view text, u32* out) { return ParseNumber(text, out); }
bool ParseFlagValue(std::string_view text, u64* out) { return ParseNumber(text, out); }

bool ParseFlagValue(std::string_view text, std::string* out) {
  out->assign(text);
  return true;
}

std::string FormatFlagValue(bool value) { return value ? "true" : "false"; }
std::string FormatFlagValue(s32 value) { return std::to_string(value); }
std::string FormatFlagValue(u32 value) { return std::to_string(value); }
std::string FormatFlagValue(s64 value) { return std::to_string(value); }
std::string FormatFlagValue(u64 value) { return std::to_string(value); }
std::string FormatFlagValue(double value) { return fmt::format("{}", value); }
std::string FormatFlagValue(const std::string& value) { return value; }

}  // namespace zix::cvar
