#include "src/title_update.h"

#include <span>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "runtime/base/byte_order.h"
#include "runtime/kernel/status.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/runtime.h"
#include "runtime/system/kernel_state.h"
#include "runtime/system/xex_header.h"
#include "runtime/system/xex_module.h"
#include "sdk/src/ui/startup_failure.h"

namespace quorlan {

namespace fs = std::filesystem;

namespace {

constexpr char kPatchFileName[] = "default.xexp";

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool IsRequiredPatch(const std::optional<std::pair<uint32_t, uint32_t>>& versions) {
  return versions && versions->first == kTitleUpdateVersion && versions->second == kBaseVersion;
}

void ReportMissingTitleUpdate(const std::string& detail) {
  zix::ReportStartupFailure(fmt::format(
      "Quorlan needs its title update (TU 2, version {}).\n\n{}\n\nImport the title update package (TU_...) "
      "with the launcher's \"Import DLC or title update...\" button, or copy its default.xexp next to default.xex.",
      zix::system::XexVersionText(kTitleUpdateVersion), detail));
}

}  // namespace

fs::path TitleUpdatePackageFolder(const fs::path& user_data_root) {
  return user_data_root / "0000000000000000" / "5A4B0C01" / "000B0000";
}

std::optional<std::pair<uint32_t, uint32_t>> ReadPatchVersions(const fs::path& file) {
  const std::optional<zix::system::XexPatchVersions> versions = zix::system::ReadXexPatchVersions(file);
  if (!versions) return std::nullopt;
  return std::pair{versions->target, versions->source};
}

void ConfigureTitleUpdatePaths(zix::PathConfig& paths) {
  if (!paths.update_data_root.empty()) return;
  if (!paths.game_data_root.empty() && IsRegularFile(paths.game_data_root / kPatchFileName)) return;

  std::error_code ec;
  fs::directory_iterator it(TitleUpdatePackageFolder(paths.user_data_root), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_directory(type_ec)) continue;
    if (!IsRequiredPatch(ReadPatchVersions(it->path() / kPatchFileName))) continue;
    paths.update_data_root = it->path();
    zix::GetLoggerRaw(zix::log::core())
        ->info("Title update {}: {}", zix::system::XexVersionText(kTitleUpdateVersion), it->path().string());
    return;
  }
}

bool CheckTitleUpdatePresent(const zix::PathConfig& paths) {
  fs::path patch;
  if (!paths.game_data_root.empty() && IsRegularFile(paths.game_data_root / kPatchFileName)) {
    patch = paths.game_data_root / kPatchFileName;
  } else if (!paths.update_data_root.empty()) {
    patch = paths.update_data_root / kPatchFileName;
  }

  std::string detail;
  if (patch.empty() || !IsRegularFile(patch)) {
    detail = "No title update was found.";
  } else if (const auto versions = ReadPatchVersions(patch)) {
    if (IsRequiredPatch(versions)) return true;
    detail = fmt::format("{} is title update version {} (for {}).", patch.string(),
                         zix::system::XexVersionText(versions->first), zix::system::XexVersionText(versions->second));
  } else {
    detail = fmt::format("{} is not a title update patch.", patch.string());
  }
  ReportMissingTitleUpdate(detail);
  return false;
}

bool CheckLoadedVersion(zix::Runtime* runtime, uint32_t expected) {
  uint32_t loaded = 0;
  zix::system::KernelState* kernel = runtime != nullptr ? runtime->kernel_state() : nullptr;
  zix::system::XexModule* module = kernel != nullptr ? kernel->GetExecutableModule() : nullptr;
  std::span<const uint8_t> info;
  if (module != nullptr &&
      module->GetOptHeader(zix::system::kXexHeaderExecutionInfo, &info) == zix::kernel::kStatusSuccess &&
      info.size() >= zix::system::kXexExecutionInfoVersionOffset + 4) {
    loaded = guest::LoadBigEndian<uint32_t>(info.data() + zix::system::kXexExecutionInfoVersionOffset);
  }
  if (loaded == expected) return true;
  ReportMissingTitleUpdate(fmt::format("The loaded executable is version {}; the patch was not applied.",
                                       zix::system::XexVersionText(loaded)));
  return false;
}

}  // namespace quorlan
