#include "tools/render_quads_picture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "console/crt/startup.h"
#include "console/graphics/device.h"
#include "console/sysapi/threads.h"
#include "console/sysapi/video.h"
#include "game/app/engine_services.h"
#include "game/app/game_threads.h"
#include "game/app/memory_categories.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/render/display_modes.h"
#include "game/render/handle_table.h"
#include "game/render/render_command_queue.h"
#include "game/render/renderer.h"
#include "game/render/shader_library.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/resolver.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/cvar/flag.h"
#include "runtime/image/image_data.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/system/gl_graphics_backend.h"
#include "runtime/system/gpu_graphics_system.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "src/ppc_image_config.h"
#include "tools/render_quads_scene.h"
#include "tools/screenshot_app.h"

namespace render_quads {

namespace {

// The start-up's queue: in heap 2, 11 lists, 2 thread slots; units of each command buffer far more
// than the nodes' commands of a frame.
constexpr u32 kQueueHeap = 2, kQueueLists = 11, kQueueSlots = 2, kQueueUnits = 8192;

// Console memory as the runtime leaves it for the title: the function table installed, the image
// data written, the static initialisers run; then the game's memory categories, as its main
// thread registers them first.
bool PrepareConsole(std::string* error) {
  guest::ResetMemory();
  guest::FunctionRegistry& registry = guest::FunctionRegistry::Global();
  if (!registry.built() && !registry.Build(error)) return false;
  if (zix::InstalledFunctionTable() != registry.table()) {
    zix::InstallFunctionTable(registry.table(), quorlan::PPCImageConfig.code_base, quorlan::PPCImageConfig.code_size);
  }
  if (!guest::WriteImageData(error)) return false;
  console::crt::RunStaticInitializers();
  game::RegisterMemoryCategories();
  game::SetThreadHeapIndex(0);
  return true;
}

// The display record from the console's video mode, the handle tables, the command queue (its
// render thread left suspended: this thread replays), the renderer and the shader library, as
// the start-up makes them.
u32 BringUpRenderer() {
  {
    guest::StackFrame frame;
    const u32 mode = frame.Alloc(sizeof(console::sysapi::VideoMode));
    const u32 record = frame.Alloc(sizeof(game::VideoModeRecord));
    console::sysapi::XGetVideoMode(mode);
    game::BuildVideoModeRecord(mode, record);
    game::InitDisplayRecord(record);
  }
  game::CreateRenderObjectTable(game::OperatorNew(sizeof(game::HandleTable)), 0, game::kRenderObjectTableCount, 0);
  game::CreateNamedEffectTable(game::OperatorNew(sizeof(game::HandleTable)), 0, game::kNamedEffectTableCount, 0);
  game::CreateVertexDeclarationTable(game::OperatorNew(sizeof(game::HandleTable)), 0,
                                     game::kVertexDeclarationTableCount, 0);
  const u32 renderer = game::CreateRenderer();
  if (renderer == 0) return 0;
  const u32 queue = game::OperatorNew(sizeof(game::RenderCommandQueue));
  game::RenderCommandQueue::Construct(queue, 0, kQueueHeap, kQueueLists, kQueueSlots, kQueueUnits,
                                      console::sysapi::GetCurrentThreadId(), 0,
                                      game::ThreadDescriptorAddress(game::kRenderThreadDescriptor));
  game::RenderCommandQueue::ResetLists(queue);
  game::ShaderLibrary::Construct(game::OperatorNew(sizeof(game::ShaderLibrary)),
                                 game::ShaderLibrary::kDeclarationCapacity);
  return renderer;
}

// The main game thread: brings the renderer up and builds the scene, then records it, replays the
// frame and presents it, `frames` times.
void RunMainGameThread(int frames, const Scene& scene, std::atomic<int>* presented, std::string* error) {
  if (!PrepareConsole(error)) return;
  const u32 renderer = BringUpRenderer();
  if (renderer == 0) {
    *error = "the renderer could not be made";
    return;
  }
  game::Renderer* r = guest::View<game::Renderer>(renderer);
  r->clearAtBeginFrame = 1;
  r->clearRed = kClearRed;
  r->clearGreen = kClearGreen;
  r->clearBlue = kClearBlue;
  if (!scene.build(error)) return;
  const u32 queue = *game::RenderCommandQueueInstance;
  for (int frame = 0; frame < frames; ++frame) {
    game::Renderer::BeginFrame(renderer);
    scene.record();
    game::RenderCommandQueue::AdvanceFrame(queue);
    game::RenderCommandQueue::ResetLists(queue);
    game::RenderCommandQueue::Replay(queue);
    game::Renderer::Present(renderer);
    presented->fetch_add(1);
  }
}

}  // namespace

std::array<uint8_t, 4> Picture::AtBackBufferPoint(int32_t x, int32_t y) const {
  if (frame_width == 0 || frame_height == 0 || window.width == 0 || window.height == 0) return {};
  // As the presenter draws the frame: scaled to fit, keeping its shape, centred.
  const double scale = std::min(static_cast<double>(window.width) / frame_width,
                                static_cast<double>(window.height) / frame_height);
  const int w = static_cast<int>(frame_width * scale), h = static_cast<int>(frame_height * scale);
  const int wx = (static_cast<int>(window.width) - w) / 2 + static_cast<int>((x + 0.5) * scale);
  const int wy = (static_cast<int>(window.height) - h) / 2 + static_cast<int>((y + 0.5) * scale);
  if (wx < 0 || wy < 0 || wx >= static_cast<int>(window.width) || wy >= static_cast<int>(window.height)) return {};
  const uint8_t* p = &window.rgba[(size_t{static_cast<uint32_t>(wy)} * window.width + static_cast<uint32_t>(wx)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

PaintResult PaintRenderQuads(int frames, Picture* picture, std::string* error,
                             const std::function<void()>& before_teardown) {
  auto nodes = std::make_shared<std::vector<u32>>();
  const Scene scene{[nodes](std::string*) {
                      LoadHostQuadEffects();
                      *nodes = BuildQuadNodes();
                      return true;
                    },
                    [nodes] { RecordQuadNodes(*nodes); }};
  return PaintScene(frames, scene, picture, error, before_teardown);
}

PaintResult PaintScene(int frames, const Scene& scene, Picture* picture, std::string* error,
                       const std::function<void()>& before_teardown) {
  zix::cvar::SetFlagByName("gpu_plugin", "gpu");
  zix::ui::SDLWindowedAppContext context;
  if (!context.Initialize()) {
    *error = std::string("no display: ") + SDL_GetError();
    return PaintResult::kNoPresentation;
  }
  PaintResult result = PaintResult::kFailed;
  {
    screenshot::ScreenshotApp app(context);
    auto* gpu = [&]() -> zix::system::GpuGraphicsSystem* {
      if (!app.Start()) return nullptr;
      return dynamic_cast<zix::system::GpuGraphicsSystem*>(app.graphics_system());
    }();
    zix::ui::SDLPresenter* presenter = app.presenter();
    if (gpu == nullptr || gpu->backend() == nullptr || presenter == nullptr) {
      *error = "the gpu plug-in cannot present here (see the log)";
      result = PaintResult::kNoPresentation;
    } else {
      // The game's console work on a thread of its own, as on the console; this (UI) thread only
      // paints the window from the frames it hands over.
      std::atomic<int> presented{0};
      std::atomic<bool> done{false};
      std::string game_error;
      std::thread game_thread([&] {
        RunMainGameThread(frames, scene, &presented, &game_error);
        done.store(true);
      });
      SDL_Event event;
      while (!done.load()) {
        while (SDL_PollEvent(&event)) context.DispatchEvent(event);
        app.window()->Paint();
        SDL_Delay(16);
      }
      game_thread.join();
      const std::shared_ptr<const zix::system::GpuFrame> frame = gpu->backend()->LatestFrame();
      if (!game_error.empty()) {
        *error = "the main game thread stopped: " + game_error;
      } else if (presented.load() != frames || frame == nullptr) {
        *error = "no frame was presented";
      } else if (!presenter->PaintAndCapture(picture->window)) {
        *error = "the window could not be painted";
      } else {
        picture->frame_width = frame->width;
        picture->frame_height = frame->height;
        result = PaintResult::kPainted;
      }
      if (before_teardown) before_teardown();
      // The queue's render thread was made (suspended) and is ended here.
      zix::kernel::ShutdownThreads(5000);
      // The console's graphics device holds the backend too: forgotten with the console memory
      // here, the backend ends with the app whose display made its context, not in the next
      // picture's set-up after that display is gone.
      guest::ResetMemory();
    }
    app.OnDestroy();
  }
  return result;
}

}  // namespace render_quads
