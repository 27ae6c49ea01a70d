// Fixture of the graphics tests: fresh console memory, the trace backend active and present
// pacing off (both put back at the end), and helpers that place data in console memory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/graphics/device.h"
#include "console/graphics/resource.h"
#include "runtime/memory/guest_memory.h"
#include "runtime/system/graphics_backend.h"
#include "testing/console_memory_fixture.h"

namespace console::graphics::test {

// Scratch console memory that nothing else uses in a test.
inline constexpr u32 kScratch = 0x0010'0000;

struct Element {
  u16 stream, offset;
  u32 type;
  u8 usage, usage_index;
};

class GraphicsTest : public testing_support::ConsoleMemoryTest {
 public:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    trace_ = std::make_shared<zix::system::TraceGraphicsBackend>();
    previous_backend_ = zix::system::SetActiveGraphicsBackend(trace_);
    previous_pacing_ = SetPresentPacing(false);
  }
  void TearDown() override {
    SetPresentPacing(previous_pacing_);
    zix::system::SetActiveGraphicsBackend(previous_backend_);
  }

  // A device made on this thread; fails the test when creation fails.
  u32 MakeDevice(u32 width = 64, u32 height = 32) {
    const u32 pp = Put(std::vector<u32>{width, height, 0x18280186});
    const u32 out = Alloc(4);
    EXPECT_EQ(GfxCreateDevice(0, 1, 0, 1, pp, out), 0u);
    return guest::Load32(out);
  }

  // Scratch space, 16-byte aligned.
  u32 Alloc(u32 bytes) {
    const u32 at = next_;
    next_ += (bytes + 15) & ~15u;
    return at;
  }
  u32 Put(const std::vector<u32>& words) {
    const u32 at = Alloc(static_cast<u32>(words.size() * 4));
    for (size_t i = 0; i < words.size(); ++i) guest::Store32(at + static_cast<u32>(i * 4), words[i]);
    return at;
  }
  u32 PutFloats(const std::vector<float>& values) {
    const u32 at = Alloc(static_cast<u32>(values.size() * 4));
    for (size_t i = 0; i < values.size(); ++i) guest::StoreF32(at + static_cast<u32>(i * 4), values[i]);
    return at;
  }
  u32 PutBytes(const std::vector<u8>& bytes) {
    const u32 at = Alloc(static_cast<u32>(bytes.size()));
    guest::WriteBytes(at, bytes.data(), bytes.size());
    return at;
  }
  u32 PutText(const std::string& text) {
    const u32 at = Alloc(static_cast<u32>(text.size() + 1));
    guest::WriteBytes(at, text.c_str(), text.size() + 1);
    return at;
  }
  // Vertex elements with the end marker after them (unless `end` is false).
  u32 PutElements(const std::vector<Element>& elements, bool end = true) {
    const u32 at = Alloc(static_cast<u32>((elements.size() + 1) * 12));
    u32 p = at;
    for (const Element& e : elements) {
      guest::Store16(p, e.stream);
      guest::Store16(p + 2, e.offset);
      guest::Store32(p + 4, e.type);
      guest::Store8(p + 8, 0);
      guest::Store8(p + 9, e.usage);
      guest::Store8(p + 10, e.usage_index);
      guest::Store8(p + 11, 0);
      p += 12;
    }
    if (end) {
      guest::Store16(p, kElementEndStream);
      guest::Store16(p + 2, 0);
      guest::Store32(p + 4, 0xFFFFFFFF);
    }
    return at;
  }

  std::shared_ptr<zix::system::TraceGraphicsBackend> trace_;

 private:
  std::shared_ptr<zix::system::GraphicsBackend> previous_backend_;
  bool previous_pacing_ = true;
  u32 next_ = kScratch;
};

}  // namespace console::graphics::test
