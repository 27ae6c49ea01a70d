#include "tools/splash_scene.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/object_registry.h"
#include "game/screens/startup/splash_screens.h"
#include "runtime/cpu/call.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"
#include "tools/render_quads_scene.h"
#include "tools/sample_game_data.h"

namespace splash_picture {

namespace {
// The game's category counts (the splash draws in table-2 category 51).
constexpr u32 kUpdateCategories = 31, kDrawCategories = 93, kListCapacity = 64;
}  // namespace

uint32_t PictureRgb() { return sample_data::SampleSplashes()[0].argb & 0xFFFFFF; }

render_quads::Scene SkippableSplashScene() {
  auto screen = std::make_shared<u32>(0);
  return {[screen](std::string* error) {
            render_quads::LoadHostQuadEffects();
            game::CreateObjectRegistry(16);
            game::ConfigureObjectRegistry(kUpdateCategories, kDrawCategories, kListCapacity, kListCapacity, 4);
            const u32 block = game::OperatorNew(sizeof(game::SkippableSplashScreen));
            if (block == 0) {
              *error = "no room for the splash screen";
              return false;
            }
            {
              // The screen asks the request service for its pack, which this scene has not set up:
              // the pack is delivered below instead, so the refused request's lines are not shown.
              spdlog::logger& system = zix::SystemLog();
              const spdlog::level::level_enum level = system.level();
              system.set_level(spdlog::level::off);
              *screen = game::SkippableSplashScreen::Construct(block);
              system.set_level(level);
            }
            const std::vector<uint8_t> pack = sample_data::SampleStartupPacks()[0].bytes;
            const u32 data = game::AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
            guest::WriteBytes(data, pack.data(), pack.size());
            const u32 request = *screen + offsetof(game::SkippableSplashScreen, picture);
            guest::View<game::AsyncRequest>(request)->ownsData = 1;
            guest::CallVirtual<s32>(request, game::AsyncRequest::kOnDataSlot, data, static_cast<u32>(pack.size()));
            game::SplashPictureRequest* picture = guest::View<game::SplashPictureRequest>(request);
            if (picture->renderObject == 0) {
              *error = "the sample splash picture gave no render object";
              return false;
            }
            picture->fadeTweens.tweens[0].parameters.value = game::kSplashFullFade;
            picture->fadeTweens.tweens[1].parameters.value = game::kSplashFullFade;
            return true;
          },
          [screen] { game::SplashScreen::Draw(*screen); }};
}

}  // namespace splash_picture
