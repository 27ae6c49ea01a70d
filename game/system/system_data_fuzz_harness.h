// Feeds untrusted bytes to the readers of the system layer's data files: string archives (table
// form from a pack, document form as a request's data), font files and vibration banks. Checks
// that nothing was written outside the input and every heap block was given back. Shared by the
// fuzz target (system_data_fuzz.cpp) and the bounded random-mutation test.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/heap_test_support.h"
#include "game/system/bitmap_font.h"
#include "game/system/pack_fuzz_harness.h"
#include "game/system/resource_pack.h"
#include "game/system/string_archive.h"
#include "game/system/vibration_player.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "tools/pack_builder.h"
#include "tools/system_data_images.h"

namespace game::system_data_fuzzing {

using pack_fuzzing::kGuardSize;
using pack_fuzzing::kHeapsUsed;
using pack_fuzzing::kInputAddress;
using pack_fuzzing::kMaxInput;
using pack_fuzzing::kWordsAddress;
using pack_fuzzing::PrepareHeaps;

inline constexpr u32 kKeysTried = 4;
inline constexpr s32 kIdsTried[] = {-7, -1, 0, 1, 2, 3, 12, 13, 400, 1000};
inline constexpr u32 kVibrationUpdates = 24;

inline void LookUpStrings(u32 set, u32 bank) {
  for (s32 id : kIdsTried) {
    if (const u32 text = StringArchiveSet::FindString(set, bank, id)) {
      // The text must end inside the archive's block: read it to its NUL.
      (void)std::strlen(reinterpret_cast<const char*>(guest::HostAddress(text)));
    }
    StringArchiveSet::GetArchiveKind(set, bank, id);
  }
}

inline void RunStringArchives(u32 input, u32 size) {
  const u32 pack = kWordsAddress + 0x200;
  const u32 set = OperatorNew(sizeof(StringArchiveSet));
  if (set == 0) return;
  StringArchiveSet::Construct(set, 0, 4);
  ResourcePack::Init(pack, input, size, 0);
  for (u32 key = 0; key < kKeysTried; ++key) {
    const u32 bank = StringArchiveSet::AddArchive(set, pack, 0, key);
    if (bank != kNoStringBank) LookUpStrings(set, bank);
  }
  // The same keys in the document form, as a request delivers them.
  ResourcePack::Init(pack, 0, 0, 0);
  for (u32 key = 0; key < 2; ++key) {
    const u32 archive = OperatorNew(sizeof(StringArchive));
    if (archive == 0) break;
    StringArchive::Construct(archive, pack, 0, key, 1);
    StringArchive::OnRequestData(archive, input, size);
    const u32 bank = guest::View<StringArchive>(archive)->bankId;
    if (NodeList::PushBack(guest::View<StringArchiveSet>(set)->list, archive) == 0) {
      guest::CallVirtual<void>(archive, 0, 1u);
      break;
    }
    LookUpStrings(set, bank);
  }
  StringArchiveSet::AreAllLoaded(set);
  guest::CallVirtual<void>(set, 0, 1u);
}

inline void RunVibrationBank(u32 input, u32 size) {
  for (u32 slot = 0; slot < kVibrationSlots; ++slot) SetSystemSlotWord(slot, 1);
  for (u32 round = 0; round < 2; ++round) {
    if (round == 0) {
      LoadVibrationBank(input, size);
    } else {
      LoadVibrationBankFromPack(input, size);
    }
    for (s32 k = -1; k < 5; ++k) StartVibrationPattern(static_cast<u32>(k + 1) % kVibrationSlots, k);
    for (u32 i = 0; i < kVibrationUpdates; ++i) VibrationPlayer::Update(0);
  }
  if (const u32 bank = Vibration->bank) FreeHeapBlock(bank, kHeapBlockArray);
  std::memset(guest::HostAddress(Vibration.address()), 0, sizeof(VibrationState));
}

inline void RunFont(u32 input, u32 size) {
  const u32 font = kWordsAddress + 0x1000;
  std::memset(guest::HostAddress(font), 0, sizeof(BitmapFont));
  ConvertFontFileByteOrder(input, size);
  if (BitmapFont::Build(font, input, size, 0, 0) == 0) return;
  guest::View<BitmapFont>(font)->defaultCode = '?';
  const u32 text = kWordsAddress + 0x2000;
  const char16_t units[] = u"ab Cd\xE013\xE007 zZ";
  for (u32 i = 0; i < std::size(units); ++i) guest::Store16(text + 2 * i, units[i]);
  const u32 metrics = kWordsAddress + 0x2100;
  BitmapFont::MeasureText(font, text, 64, metrics);
  const char utf8[] = "Ab c\xEE\x80\x93";
  guest::WriteBytes(text, utf8, sizeof(utf8));
  BitmapFont::MeasureMultiByteText(font, text, sizeof(utf8) - 1, metrics);
  for (u32 first : {'A', 'L', 'T', 'a'}) {
    for (u32 second : {'A', 'T', 'V', 'b'}) BitmapFont::GetKerning(font, first, second);
  }
  BitmapFont::FindPage(font, 0xFFFF);
  BitmapFont::ReleasePages(font);
}

// Runs one input; "" when every check held, else what broke.
inline std::string RunSystemDataInput(const u8* data, size_t length) {
  const u32 size = static_cast<u32>(std::min<size_t>(length, kMaxInput));
  std::array<u32, kHeapsUsed> freeBefore{};
  for (u32 h = 0; h < kHeapsUsed; ++h) freeBefore[h] = pack_fuzzing::NotAllocatedBytes(h);
  pack_fuzzing::WriteGuards(kInputAddress, size);
  guest::WriteBytes(kInputAddress, data, size);

  RunStringArchives(kInputAddress, size);
  RunVibrationBank(kInputAddress, size);
  RunFont(kInputAddress, size);  // last: the conversion rewrites the input

  if (!pack_fuzzing::GuardsIntact(kInputAddress, size)) return "bytes around the input were written";
  for (u32 h = 0; h < kHeapsUsed; ++h) {
    if (pack_fuzzing::NotAllocatedBytes(h) != freeBefore[h]) return fmt::format("heap {} lost a block", h);
    if (std::string fault = heap_testing::CheckHeap(h); !fault.empty()) return fmt::format("heap {}: {}", h, fault);
  }
  return "";
}

// Well-formed inputs to start from.
inline std::vector<std::vector<u8>> SeedInputs() {
  using namespace sample_data;
  const std::vector<StringSpec> strings = {{-7, "minus seven", 1, 2}, {0, "zero"}, {12, "twelve"}, {400, "four"}};
  std::vector<std::vector<u8>> seeds;
  seeds.push_back(PackBuilder().Add(0, StringArchiveEntry(strings)).Add(1, StringArchiveDocument(strings)).Build());
  seeds.push_back(StringArchiveEntry(strings, 0xFF));
  seeds.push_back(StringArchiveDocument(strings));
  seeds.push_back(FontFile(SampleFontPages()));
  seeds.push_back(VibrationBank(SampleVibrationPatterns(), false));
  seeds.push_back(VibrationBank(SampleVibrationPatterns(), true));
  seeds.push_back(PackBuilder().Add(0, ZlibEntry(VibrationBank(SampleVibrationPatterns(), false))).Build());
  return seeds;
}

}  // namespace game::system_data_fuzzing
