#include "runtime/runtime.h"

#include <atomic>
#include <system_error>
#include <utility>
#include <vector>

#include "runtime/cpu/entry_point.h"
#include "runtime/cpu/resolver.h"
#include "runtime/image/image_data.h"
#include "runtime/kernel/command_line.h"
#include "runtime/kernel/kernel_init.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/virtual_file_system.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/system/audio_system.h"
#include "runtime/system/graphics_system.h"
#include "runtime/system/input_system.h"
#include "runtime/system/kernel_state.h"
#include "runtime/system/xex_header.h"
#include "runtime/system/xex_module.h"
#include "runtime/system/xthread.h"

namespace zix {

namespace fs = std::filesystem;

namespace {

// The console ran one title per boot; its threads and kernel objects are process-wide here too.
std::atomic<bool> g_module_launched{false};

}  // namespace

Runtime::Runtime(fs::path game_data_root, fs::path user_data_root, fs::path update_data_root, fs::path cache_root,
                 fs::path metadata_root)
    : game_data_root_(std::move(game_data_root)),
      user_data_root_(std::move(user_data_root)),
      update_data_root_(std::move(update_data_root)),
      cache_root_(std::move(cache_root)),
      metadata_root_(std::move(metadata_root)) {}

Runtime::~Runtime() {
  if (input_system_ && system::ActiveInputSystem() == input_system_.get()) system::SetActiveInputSystem(nullptr);
  if (audio_system_ && system::ActiveAudioSystem() == audio_system_.get()) system::SetActiveAudioSystem(nullptr);
  kernel::ShutdownKernel(kernel_state_.get());
  // The title's threads run console code over the services below; none may outlive them.
  if (launched_) kernel::ShutdownThreads();
}

u8* Runtime::memory() const { return guest::Base(); }

system::KernelState* Runtime::kernel_state() { return kernel_state_.get(); }

u32 Runtime::Setup(const PPCImageInfo& image_info, RuntimeConfig config) {
  if (kernel_state_) {
    CoreLog().error("Runtime setup: the runtime is set up already");
    return kernel::kStatusUnsuccessful;
  }
  if (image_info.func_mappings == nullptr) {
    CoreLog().error("Runtime setup: the image description has no function table");
    return kernel::kStatusInvalidParameter;
  }
  // A test fixture may have installed the same table already; installing it again is harmless
  // but would throw away the resolver it built.
  if (InstalledFunctionTable() != image_info.func_mappings) {
    InstallFunctionTable(image_info.func_mappings, image_info.code_base, image_info.code_size);
  }
  std::string error;
  if (!guest::WriteImageData(&error)) {
    CoreLog().error("Runtime setup: the image data cannot be written: {}", error);
    return kernel::kStatusUnsuccessful;
  }

  kernel_state_ = std::make_unique<system::KernelState>();
  kernel::SetContentRoots(game_data_root_, user_data_root_, cache_root_);

  if (config.audio_factory) {
    // The runtime has no function dispatcher of its own: audio callbacks run on SDL's thread.
    audio_system_ = config.audio_factory(nullptr);
    // The title's audio engine then renders into a sink of its own, so its sounds still play out.
    if (!audio_system_) CoreLog().info("Audio: no output device, audio is rendered silently");
    system::SetActiveAudioSystem(audio_system_.get());
  }
  if (config.input_factory) {
    input_system_ = config.input_factory(config.reserved_flag);
    if (!input_system_) CoreLog().warn("Runtime setup: no input system; the title receives no input");
    system::SetActiveInputSystem(input_system_.get());
  }
  graphics_system_ = std::move(config.graphics_system);
  if (config.kernel_initializer) config.kernel_initializer(this, kernel_state_.get());
  return kernel::kStatusSuccess;
}

u32 Runtime::LoadXexImage(const std::string& name) {
  if (!kernel_state_) {
    CoreLog().error("Cannot load {}: the runtime is not set up", name);
    return kernel::kStatusUnsuccessful;
  }
  if (launched_) {
    CoreLog().error("Cannot load {}: the title is running already", name);
    return kernel::kStatusUnsuccessful;
  }
  const kernel::VirtualFileSystem::Resolution file = kernel::FileSystem().Resolve(name, false);
  if (kernel::IsFailure(file.status)) {
    CoreLog().error("Cannot find the executable {}: {:08X}", name, file.status);
    return file.status;
  }
  std::string problem;
  std::optional<system::XexHeader> header = system::ReadExecutableHeader(file.host_path, &problem);
  if (!header) {
    CoreLog().error("{}", problem);
    return kernel::kStatusInvalidImageFormat;
  }
  auto module = std::make_unique<system::XexModule>(name, file.host_path, std::move(*header));
  ApplyTitleUpdate(*module);
  CoreLog().info("Loaded {}: title {:08X}, version {}", name, module->title_id(),
                 system::XexVersionText(module->version()));
  kernel_state_->SetExecutableModule(std::move(module));
  return kernel::kStatusSuccess;
}

// The patch beside the executable, else the one in the update folder, is applied when it names
// the loaded version as its source.
void Runtime::ApplyTitleUpdate(system::XexModule& module) const {
  std::vector<fs::path> patches = {module.host_path().parent_path() / "default.xexp"};
  if (!update_data_root_.empty()) patches.push_back(update_data_root_ / "default.xexp");
  const u32 loaded = module.version();
  for (const fs::path& patch : patches) {
    std::error_code ec;
    if (!fs::is_regular_file(patch, ec)) continue;
    const std::optional<system::XexPatchVersions> versions = system::ReadXexPatchVersions(patch);
    if (!versions) {
      CoreLog().warn("{} is not a title update patch; not applied", patch.string());
      continue;
    }
    if (versions->source != loaded) {
      CoreLog().warn("{} updates version {}, not the loaded {}; not applied", patch.string(),
                     system::XexVersionText(versions->source), system::XexVersionText(loaded));
      continue;
    }
    module.SetVersion(versions->target);
    CoreLog().info("Title update {} applied: version {} to {}", patch.string(), system::XexVersionText(loaded),
                   system::XexVersionText(versions->target));
    return;
  }
}

system::XThread* Runtime::PrepareModuleLaunch() {
  if (g_module_launched.load()) {
    CoreLog().error("The module was launched already; a title is launched once per process");
    return nullptr;
  }
  system::XexModule* module = kernel_state_ ? kernel_state_->GetExecutableModule() : nullptr;
  if (module == nullptr) {
    CoreLog().error("Cannot launch the module: no executable is loaded");
    return nullptr;
  }
  std::string error;
  const u32 entry = guest::EntryPointAddress(&error);
  if (entry == 0) {
    CoreLog().error("Cannot launch the module: {}", error);
    return nullptr;
  }
  if (ResolveIndirectFunction(entry) == nullptr) {
    CoreLog().error("Cannot launch the module: the entry point {:08X} is not in the installed function table", entry);
    return nullptr;
  }
  if (g_module_launched.exchange(true)) {
    CoreLog().error("The module was launched already; a title is launched once per process");
    return nullptr;
  }
  kernel::SetLoadedCommandLine(module->name());
  std::shared_ptr<kernel::KernelThread> thread = kernel::KernelThread::Create(0, entry, 0, /*suspended=*/true);
  if (!thread) {
    g_module_launched.store(false);
    CoreLog().error("Cannot launch the module: the console main thread cannot be made");
    return nullptr;
  }
  launched_ = true;
  return system::XThread::Create(std::move(thread));
}

}  // namespace zix
