// The title update the game needs: the patch from executable version 0.0.0.5 to 0.0.2.5. Found
// beside default.xex or among the installed packages, checked before the runtime is built, and
// checked again once the runtime has loaded the executable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "sdk/src/ui/path_config.h"

namespace zix {
class Runtime;
}

namespace quorlan {

inline constexpr uint32_t kTitleUpdateVersion = 0x00000205;
inline constexpr uint32_t kBaseVersion = 0x00000005;

// The installed packages' folder inside the user data folder.
std::filesystem::path TitleUpdatePackageFolder(const std::filesystem::path& user_data_root);

// {target, source} of the patch file, or nothing for a missing, short or foreign file.
std::optional<std::pair<uint32_t, uint32_t>> ReadPatchVersions(const std::filesystem::path& file);

// Sets the update folder to the first installed package with the required patch, unless the
// folder is given already or the patch lies beside default.xex.
void ConfigureTitleUpdatePaths(zix::PathConfig& paths);

// Whether the required patch is there; otherwise logs and shows what is wrong and what to do.
bool CheckTitleUpdatePresent(const zix::PathConfig& paths);

// Whether the runtime loaded the executable at version `expected`; otherwise logs and shows that
// the patch was not applied.
bool CheckLoadedVersion(zix::Runtime* runtime, uint32_t expected);

}  // namespace quorlan
