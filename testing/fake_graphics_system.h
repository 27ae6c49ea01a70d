// A graphics system for tests: its presentation set-up returns the status it is given, and it
// offers the presenter and provider it is given (either may be null). Header-only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/system/graphics_system.h"

namespace testing_support {

class FakeGraphicsSystem : public zix::system::GraphicsSystem {
 public:
  explicit FakeGraphicsSystem(uint32_t setup_status = 0, zix::ui::Presenter* presenter = nullptr,
                              zix::system::GraphicsProvider* provider = nullptr)
      : setup_status_(setup_status), presenter_(presenter), provider_(provider) {}

  uint32_t SetupPresentation(zix::ui::WindowedAppContext&) override {
    ++setup_calls;
    return setup_status_;
  }
  zix::ui::Presenter* presenter() override { return presenter_; }
  zix::system::GraphicsProvider* provider() override { return provider_; }
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id, bool blocking) override {
    shader_storage_calls.push_back({cache_root, title_id, blocking});
  }

  struct ShaderStorageCall {
    std::filesystem::path cache_root;
    uint32_t title_id;
    bool blocking;
  };
  int setup_calls = 0;
  std::vector<ShaderStorageCall> shader_storage_calls;

 private:
  uint32_t setup_status_;
  zix::ui::Presenter* presenter_;
  zix::system::GraphicsProvider* provider_;
};

}  // namespace testing_support
