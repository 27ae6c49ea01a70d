// How a value of the configuration file reads as a flag's text.
#pragma once

#include <optional>
#include <string>

#include <toml++/toml.h>

namespace zix::cvar {

// The text a TOML value sets a flag from; nothing for arrays and tables.
std::optional<std::string> ConfigValueText(const toml::node& node);

}  // namespace zix::cvar
