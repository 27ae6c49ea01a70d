// The game's application: the shell with this program's name and image description.
#pragma once

#include <memory>

#include "sdk/src/ui/zix_app.h"

namespace quorlan {

class QuorlanApp final : public zix::ZixApp {
 public:
  static constexpr const char* kName = "quorlan";

  static std::unique_ptr<zix::ui::WindowedApp> Create(zix::ui::WindowedAppContext& app_context);

  ~QuorlanApp() override;

  // Draws unclipped vertex shaders on the processor, as the title needs.
  void OnPostSetup() override;
  // Finds the installed title update when no update folder is given.
  void OnConfigurePaths(zix::PathConfig& paths) override;
  // The runtime is built only with the game data sound and the title update present, and kept
  // only when it runs the patched executable.
  bool ConstructRuntime(const zix::PathConfig& paths) override;

 private:
  explicit QuorlanApp(zix::ui::WindowedAppContext& app_context);
};

}  // namespace quorlan
