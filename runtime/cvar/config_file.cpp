#include <system_error>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "runtime/base/escaped_text.h"
#include "runtime/cvar/config_value.h"
#include "runtime/cvar/flag.h"
#include "runtime/cvar/flag_sources.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::cvar {

namespace {

void ApplyValue(const std::filesystem::path& path, const std::string& key, const toml::node& node) {
  auto& log = CoreLog();
  // Keys and texts come from the file: escaped, a line break in one does not break the log line.
  const std::string shown_key = EscapeControlCharacters(key);
  std::optional<std::string> text = ConfigValueText(node);
  if (!text) {
    log.warn("Config {}: '{}' is not a single value; ignored", path.string(), shown_key);
    return;
  }
  switch (SetFlag(key, *text, FlagSource::kConfigFile)) {
    case SetResult::kSet:
    case SetResult::kOverridden:
      break;
    case SetResult::kUnknownFlag:
      log.warn("Config {}: unknown flag '{}'; ignored", path.string(), shown_key);
      break;
    case SetResult::kInvalidValue:
      log.warn("Config {}: invalid value '{}' for flag '{}'; ignored", path.string(), EscapeControlCharacters(*text),
               shown_key);
      break;
    case SetResult::kNotFromConfigFile:
      log.warn("Config {}: '{}' is read before this file, so it is given on the command line or in the "
               "environment; ignored", path.string(), shown_key);
      break;
  }
}

}  // namespace

std::optional<std::string> ConfigValueText(const toml::node& node) {
  if (const auto* s = node.as_string()) return s->get();
  if (const auto* b = node.as_boolean()) return b->get() ? "true" : "false";
  if (const auto* i = node.as_integer()) return std::to_string(i->get());
  if (const auto* f = node.as_floating_point()) return fmt::format("{}", f->get());
  return std::nullopt;
}

bool LoadConfig(const std::filesystem::path& path) {
  auto& log = CoreLog();
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    log.error("Cannot read config {}: it is a folder", path.string());
    return false;
  }
  toml::table root;
  try {
    root = toml::parse_file(path.string());
  } catch (const toml::parse_error& error) {
    const auto& where = error.source().begin;
    // The parser quotes the character it stopped at, a line break among them.
    log.error("Cannot read config {} (line {}, column {}): {}", path.string(), where.line, where.column,
              EscapeControlCharacters(error.description()));
    return false;
  }

  for (const auto& [key, node] : root) {
    const std::string name(key.str());
    if (const toml::table* table = node.as_table()) {
      if (name == kLogLevelsTable) continue;
      // The tables only group the flags by category; a flag is found by its name alone.
      for (const auto& [flag_key, value] : *table) ApplyValue(path, std::string(flag_key.str()), value);
    } else {
      ApplyValue(path, name, node);
    }
  }
  return true;
}

}  // namespace zix::cvar
