#include "runtime/runtime_config.h"

#include "runtime/system/audio_system.h"
#include "runtime/system/graphics_system.h"
#include "runtime/system/input_system.h"

namespace zix {

// Out of line so that the header needs only declarations of the systems it holds.
RuntimeConfig::RuntimeConfig() = default;
RuntimeConfig::RuntimeConfig(RuntimeConfig&&) noexcept = default;
RuntimeConfig& RuntimeConfig::operator=(RuntimeConfig&&) noexcept = default;
RuntimeConfig::~RuntimeConfig() = default;

}  // namespace zix
