#include <cctype>

#include <fmt/format.h>

#include "runtime/cvar/flag.h"
#include "runtime/cvar/flag_sources.h"

namespace zix::cvar {

std::string EnvironmentVariableOf(std::string_view flag) {
  std::string variable(kEnvironmentPrefix);
  for (char c : flag) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return variable;
}

std::vector<std::string> ApplyEnvironmentValues() {
  std::vector<std::string> errors;
  for (const FlagEntry& flag : ListFlags()) {
    const std::string variable = EnvironmentVariableOf(flag.name);
    const char* value = std::getenv(variable.c_str());
    if (value == nullptr) continue;
    if (SetFlag(flag.name, value, FlagSource::kEnvironment) == SetResult::kInvalidValue) {
      errors.push_back(fmt::format("invalid value '{}' in the environment variable {} (flag --{})", value,
                                   variable, flag.name));
    }
  }
  return errors;
}

void ApplyEnvironment() {
  std::vector<std::string> errors = ApplyEnvironmentValues();
  if (!errors.empty()) ExitWithErrors(errors);
}

}  // namespace zix::cvar
