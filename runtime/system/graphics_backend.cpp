#include "runtime/system/graphics_backend.h"

#include <fmt/format.h>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::system {

std::string TraceGraphicsBackend::Format(const GraphicsEvent& event) {
  std::string out = "  " + event.name;
  for (const auto& [key, value] : event.args) out += fmt::format(" {}={}", key, value);
  out += '\n';
  for (const auto& [key, value] : event.detail) out += fmt::format("    {}: {}\n", key, value);
  return out;
}

void TraceGraphicsBackend::Submit(const GraphicsEvent& event) {
  std::lock_guard lock(mutex_);
  if (current_.empty()) current_ = fmt::format("frame {}\n", frame_number_);
  current_ += Format(event);
}

void TraceGraphicsBackend::EndFrame() {
  std::lock_guard lock(mutex_);
  if (current_.empty()) current_ = fmt::format("frame {}\n", frame_number_);
  frames_.push_back(std::move(current_));
  current_.clear();
  ++frame_number_;
}

std::vector<std::string> TraceGraphicsBackend::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::string TraceGraphicsBackend::CurrentFrame() const {
  std::lock_guard lock(mutex_);
  return current_;
}

std::string TraceGraphicsBackend::Text() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const std::string& frame : frames_) out += frame;
  return out + current_;
}

void TraceGraphicsBackend::ClearFrames() {
  std::lock_guard lock(mutex_);
  frames_.clear();
  current_.clear();
  frame_number_ = 1;
}

std::shared_ptr<GraphicsBackend> CreateGraphicsBackend(std::string_view name) {
  if (name == "trace") return std::make_shared<TraceGraphicsBackend>();
  if (!name.empty() && name != "null") {
    GfxLog().warn("graphics backend \"{}\" is not built in; using the null backend", name);
  }
  return std::make_shared<NullGraphicsBackend>();
}

namespace {
std::mutex g_active_mutex;
std::shared_ptr<GraphicsBackend>& ActiveSlot() {
  static std::shared_ptr<GraphicsBackend> active = std::make_shared<NullGraphicsBackend>();
  return active;
}
}  // namespace

std::shared_ptr<GraphicsBackend> ActiveGraphicsBackend() {
  std::lock_guard lock(g_active_mutex);
  return ActiveSlot();
}

std::shared_ptr<GraphicsBackend> SetActiveGraphicsBackend(std::shared_ptr<GraphicsBackend> backend) {
  std::lock_guard lock(g_active_mutex);
  if (!backend) backend = std::make_shared<NullGraphicsBackend>();
  std::swap(ActiveSlot(), backend);
  return backend;
}

}  // namespace zix::system
