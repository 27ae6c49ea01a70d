#include "runtime/ui/settings_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "runtime/cvar/config_value.h"
#include "runtime/cvar/flag_sources.h"
#include "runtime/cvar/typed_flag.h"
#include "runtime/filesystem/atomic_file.h"

namespace zix::ui {

namespace {

// The TOML value of a flag's text, typed as the flag; nothing when the text is no such value.
std::optional<toml::table> TypedValue(const cvar::FlagEntry& flag, std::string_view text) {
  toml::table holder;  // a node cannot stand alone; it travels in a table
  switch (flag.type) {
    case cvar::FlagType::kBool: {
      bool value = false;
      if (!cvar::ParseFlagValue(text, &value)) return std::nullopt;
      holder.insert("v", value);
      break;
    }
    case cvar::FlagType::kInt32:
    case cvar::FlagType::kInt64: {
      s64 value = 0;
      if (!cvar::ParseFlagValue(text, &value)) return std::nullopt;
      if (flag.type == cvar::FlagType::kInt32 && (value < INT32_MIN || value > INT32_MAX)) return std::nullopt;
      holder.insert("v", value);
      break;
    }
    case cvar::FlagType::kUint32:
    case cvar::FlagType::kUint64: {
      u64 value = 0;
      if (!cvar::ParseFlagValue(text, &value)) return std::nullopt;
      if (flag.type == cvar::FlagType::kUint32 && value > UINT32_MAX) return std::nullopt;
      // TOML integers are signed 64-bit; larger values are kept as their text, which the flag reads.
      if (value > static_cast<u64>(INT64_MAX)) {
        holder.insert("v", std::string(text));
      } else {
        holder.insert("v", static_cast<s64>(value));
      }
      break;
    }
    case cvar::FlagType::kDouble: {
      double value = 0;
      if (!cvar::ParseFlagValue(text, &value)) return std::nullopt;
      holder.insert("v", value);
      break;
    }
    case cvar::FlagType::kString:
      holder.insert("v", std::string(text));
      break;
  }
  return holder;
}

}  // namespace

SettingsFile SettingsFile::Load(const std::filesystem::path& path) {
  SettingsFile settings;
  settings.path_ = path;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return settings;
  if (std::filesystem::is_directory(path, ec)) {
    settings.refusal_ = fmt::format("{} is a folder; it will not be overwritten", path.string());
    return settings;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.is_open() || in.bad()) {
    settings.refusal_ = fmt::format("Cannot read {}; it will not be overwritten", path.string());
  } else {
    std::string problem;
    std::optional<TomlText> document = TomlText::Parse(std::move(text), &problem);
    if (document) {
      settings.document_ = std::move(*document);
    } else {
      settings.refusal_ = fmt::format("Cannot parse {} ({}); it will not be overwritten", path.string(), problem);
    }
  }
  settings.error_ = settings.refusal_;
  return settings;
}

std::optional<std::string> SettingsFile::TableHolding(std::string_view name) const {
  const toml::table& root = document_.root();
  if (const toml::node* node = root.get(name); node != nullptr && !node->is_table()) return "";
  for (const auto& [key, node] : root) {
    if (key.str() == cvar::kLogLevelsTable) continue;
    const toml::table* table = node.as_table();
    if (table != nullptr && table->contains(name)) return std::string(key.str());
  }
  return std::nullopt;
}

std::optional<std::string> SettingsFile::Get(std::string_view name) const {
  const std::optional<std::string> table = TableHolding(name);
  if (!table) return std::nullopt;
  const toml::node* holder = table->empty() ? &document_.root() : document_.root().get(*table);
  return cvar::ConfigValueText(*holder->as_table()->get(name));
}

bool SettingsFile::Set(const cvar::FlagEntry& flag, std::string_view text) {
  std::optional<toml::table> value = TypedValue(flag, text);
  if (!value) {
    error_ = fmt::format("'{}' is not a valid value for {}", text, flag.name);
    return false;
  }
  const toml::node& node = *value->get("v");
  bool set = false;
  if (const std::optional<std::string> table = TableHolding(flag.name)) {
    set = document_.Set(*table, flag.name, node);
  } else {
    // A category name already used by a plain value, or by a table that cannot take another line
    // (an inline one): the flag goes to the top level instead.
    const toml::node* category = document_.root().get(flag.category);
    set = (category == nullptr || category->is_table()) && document_.Set(flag.category, flag.name, node);
    if (!set) set = document_.Set("", flag.name, node);
  }
  if (!set) {
    error_ = fmt::format("Cannot set {} in {} without rewriting the file", flag.name, path_.string());
    return false;
  }
  error_.clear();
  return true;
}

std::string SettingsFile::ToText() const { return document_.text(); }

bool SettingsFile::Save() {
  if (!writable()) {
    error_ = refusal_;
    return false;
  }
  std::string error;
  if (!filesystem::WriteFileAtomically(path_, ToText(), &error)) {
    error_ = "Cannot save the settings: " + error;
    return false;
  }
  error_.clear();
  return true;
}

}  // namespace zix::ui
