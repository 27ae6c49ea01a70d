#include "src/quorlan_app.h"

#include "runtime/cvar/flag.h"
#include "src/ppc_image_config.h"
#include "src/title_update.h"

namespace quorlan {

QuorlanApp::QuorlanApp(zix::ui::WindowedAppContext& app_context)
    : ZixApp(app_context, kName, PPCImageConfig, /*positional_options_usage=*/"") {}

QuorlanApp::~QuorlanApp() = default;

std::unique_ptr<zix::ui::WindowedApp> QuorlanApp::Create(zix::ui::WindowedAppContext& app_context) {
  return std::unique_ptr<zix::ui::WindowedApp>(new QuorlanApp(app_context));
}

void QuorlanApp::OnPostSetup() { zix::cvar::SetFlagByName("execute_unclipped_draw_vs_on_cpu", "true"); }

void QuorlanApp::OnConfigurePaths(zix::PathConfig& paths) { ConfigureTitleUpdatePaths(paths); }

bool QuorlanApp::ConstructRuntime(const zix::PathConfig& paths) {
  // A missing folder, executable or a damaged header is named as such before the title update is
  // asked for: no title update would help the user there.
  return CheckGameData(paths, kDefaultExecutableName) && CheckTitleUpdatePresent(paths) &&
         ZixApp::ConstructRuntime(paths) && CheckLoadedVersion(runtime_.get(), kTitleUpdateVersion);
}

}  // namespace quorlan

namespace zix::ui {

WindowedAppCreator GetWindowedAppCreator() { return quorlan::QuorlanApp::Create; }

}  // namespace zix::ui
