// Test fixture for pack code: console memory with the test heaps (heap 0 the thread's, heap 1
// zlib's), inputs placed between guard bytes, pack views in console memory, and the log captured.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "game/system/pack_fuzz_harness.h"
#include "game/system/resource_pack.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"
#include "testing/pack_builder.h"

namespace game {

using testing_support::Bytes;

class PackTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    pack_fuzzing::PrepareHeaps();
    for (u32 h = 0; h < pack_fuzzing::kHeapsUsed; ++h) freeAtStart_[h] = pack_fuzzing::NotAllocatedBytes(h);
  }

  // Copies `bytes` to console memory between guard bytes; `slot` picks one of several places.
  static u32 Place(const Bytes& bytes, u32 slot = 0) {
    const u32 address = pack_fuzzing::kInputAddress + slot * 0x0010'0000;
    pack_fuzzing::WriteGuards(address, static_cast<u32>(bytes.size()));
    guest::WriteBytes(address, bytes.data(), bytes.size());
    return address;
  }
  static bool GuardsIntact(u32 address, size_t size) {
    return pack_fuzzing::GuardsIntact(address, static_cast<u32>(size));
  }

  // A pack view in console memory bound to the placed bytes.
  static u32 NewView(u32 slot = 0) { return pack_fuzzing::kWordsAddress + 0x400 + slot * sizeof(ResourcePack); }
  static u32 OpenPack(const Bytes& bytes, u32 slot = 0) {
    const u32 view = NewView(slot);
    ResourcePack::Init(view, Place(bytes, slot), static_cast<u32>(bytes.size()), 0);
    return view;
  }
  static const ResourcePack& ViewAt(u32 view) { return *guest::View<ResourcePack>(view); }

  static Bytes Read(u32 address, u32 size) {
    Bytes out(size);
    guest::ReadBytes(address, out.data(), size);
    return out;
  }

  // True when every test heap holds exactly what it held after SetUp and is consistent.
  bool HeapsAsAtStart() const {
    for (u32 h = 0; h < pack_fuzzing::kHeapsUsed; ++h) {
      if (pack_fuzzing::NotAllocatedBytes(h) != freeAtStart_[h]) return false;
      if (!heap_testing::CheckHeap(h).empty()) return false;
    }
    return true;
  }

  // What the pack code logged (category "system") since SetUp or the last ClearLog.
  bool Logged(std::string_view text) const {
    for (const std::string& message : log_->Messages("system")) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool NothingLogged() const { return log_->Messages("system").empty(); }
  void ClearLog() { log_.emplace(); }

 private:
  u32 freeAtStart_[pack_fuzzing::kHeapsUsed] = {};
  std::optional<testing_support::LogCapture> log_{std::in_place};
};

}  // namespace game
