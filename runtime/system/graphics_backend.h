// Where the console graphics device sends the work it cannot keep as state: draws, clears,
// resolves and presents, and (for the trace) every call it receives. The device decodes what it
// hands over, so a backend needs no knowledge of console memory.
//
// Backends: "null" (drops everything; also the choice when no GPU plug-in is named) and "trace"
// (keeps one text block per frame, for tests and for looking at what reached the device).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/system/gpu_work.h"

namespace zix::system {

// One device call as the device decoded it.
struct GraphicsEvent {
  enum class Kind { kCall, kClear, kDraw, kResolve, kPresent };
  Kind kind = Kind::kCall;
  std::string name;                                         // the operation, e.g. "SetTexture"
  std::vector<std::pair<std::string, std::string>> args;    // decoded arguments, in call order
  std::vector<std::pair<std::string, std::string>> detail;  // what a draw used (declaration, vertices, ...)
  // For a backend that draws: the work in host form, valid during Submit only (its image
  // decoders read console memory and must not be called later).
  const GpuWork* work = nullptr;
};

class GraphicsBackend {
 public:
  virtual ~GraphicsBackend() = default;
  virtual void Submit(const GraphicsEvent& event) = 0;
  // After a present's event: the frame is complete.
  virtual void EndFrame() = 0;
  // Whether draws, clears, resolves and presents should come with their host-form work (which
  // costs a conversion of every vertex drawn).
  virtual bool WantsWork() const { return false; }
  // The resource whose console address is `id` is gone, and the address may come back as another
  // resource: whatever the backend keeps for it can go. Called from any thread, before the
  // address is freed.
  virtual void ForgetImage(uint32_t /*id*/) {}
};

class NullGraphicsBackend final : public GraphicsBackend {
 public:
  void Submit(const GraphicsEvent&) override {}
  void EndFrame() override {}
};

// Text, one block per frame:
//   frame 1
//     Clear count=0 flags=0x3F ...
//     DrawIndexedVertices type=4 ...
//       declaration: ...
//     Present
// Values never contain spaces unless quoted; the text is stable so that tests can compare it.
class TraceGraphicsBackend final : public GraphicsBackend {
 public:
  void Submit(const GraphicsEvent& event) override;
  void EndFrame() override;

  // The finished frames, oldest first, and the frame being built.
  std::vector<std::string> Frames() const;
  std::string CurrentFrame() const;
  // Everything so far (finished frames, then the frame being built).
  std::string Text() const;
  void ClearFrames();

  // The text of one event (its line and detail lines, each ending in a newline).
  static std::string Format(const GraphicsEvent& event);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> frames_;
  std::string current_;
  unsigned frame_number_ = 1;
};

// "null" or "" → null, "trace" → trace; any other name gives null with a log line (a real
// backend comes with its own plug-in).
std::shared_ptr<GraphicsBackend> CreateGraphicsBackend(std::string_view name);

// The backend devices created from now on hand their work to. Null backend until one is set.
std::shared_ptr<GraphicsBackend> ActiveGraphicsBackend();
// Returns the previous one so that a test can put it back; null sets the null backend.
std::shared_ptr<GraphicsBackend> SetActiveGraphicsBackend(std::shared_ptr<GraphicsBackend> backend);

}  // namespace zix::system
