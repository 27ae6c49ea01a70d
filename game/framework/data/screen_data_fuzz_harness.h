// Feeds untrusted bytes to the loaders of the screens' data files: the first byte chooses the road
// (0: the bytes are a catalogue file parsed in place; 1: they are a pack delivered to a loadable
// catalogue; 2: they are a font pack whose fonts 0 to 2 are loaded in languages 0, 6 and 7), the
// rest is the data. Font packs are loaded without a font table: their glyph images (read by the
// image loaders, fuzzed on their own) are not made, their files and glyph tables are. Checks that every look-up answers a record of the table or its
// default record, that the group index stays inside the table, that nothing around the input was
// written and that every heap block taken is given back. Shared by the fuzz target
// (screen_data_fuzz.cpp) and the bounded random-mutation test.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/heap_test_support.h"
#include "game/framework/data/catalogue.h"
#include "game/framework/data/font_set.h"
#include "game/render/text_label.h"
#include "game/system/language_table.h"
#include "game/system/resource_pack.h"
#include "game/system/zlib_allocator.h"
#include "runtime/memory/guest_memory.h"
#include "testing/pack_builder.h"
#include "tools/catalogue_builder.h"
#include "tools/font_pack_builder.h"
#include "tools/system_data_images.h"

namespace game::screen_data_fuzzing {

inline constexpr u32 kMaxInput = 1 << 20;
inline constexpr u32 kWordsAddress = 0x4200'0000;
inline constexpr u32 kGuardSize = 256;
inline constexpr u8 kGuardByte = 0xE5;
inline constexpr u32 kHeapsUsed = 3;
// Look-ups tried per record (and records looked at) per input.
inline constexpr u32 kRecordsTried = 64;

// Heap 0 (8 MiB: a catalogue of 65,536 records takes 5 MiB) the game's allocations, heap 1 zlib's,
// heap 2 (the rest) the last, temporary heap.
inline void Prepare() {
  heap_testing::CreateHeapsInRegion({8192, 2048}, 8);
  SetThreadHeapIndex(0);
  SetThreadAllocationDirection(kAllocateBottomUp);
  SetZlibHeapIndex(1);
}

inline u32 NotAllocatedBytes(u32 heap) {
  const u32 statistics = kWordsAddress + 0x100;
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

// What the last input left in its table, for the tests' checks of the seeds.
inline s32 lastRecordCount = 0;

// "" when every look-up of the table answers inside it.
inline std::string CheckTable(u32 table) {
  const CatalogueTable* t = guest::View<CatalogueTable>(table);
  const u32 fallback = table + offsetof(CatalogueTable, defaultRecord);
  const u32 n = t->records != 0 && t->recordCount > 0 ? static_cast<u32>(t->recordCount) : 0;
  if (t->records == 0 && t->recordCount != 0) return "a record count without records";
  auto inside = [&](u32 record) {
    return record == fallback ||
           (record >= t->records && record < t->records + n * sizeof(CatalogueRecord) &&
            (record - t->records) % sizeof(CatalogueRecord) == 0);
  };
  if (t->groups != 0) {
    for (s32 g = 0; g < t->groupCount; ++g) {
      const CatalogueGroup* entry = guest::View<CatalogueGroup>(t->groups + static_cast<u32>(g) * sizeof(CatalogueGroup));
      if (entry->count != 0 && static_cast<u64>(entry->first) + entry->count > n) {
        return fmt::format("group {} runs past the {} records", g, n);
      }
    }
  }
  for (u32 i = 0; i < std::min(n, kRecordsTried); ++i) {
    const CatalogueRecord* r = guest::View<CatalogueRecord>(t->records + i * sizeof(CatalogueRecord));
    const u32 byId = CatalogueTable::FindById(table, r->id);
    if (!inside(byId)) return fmt::format("the look-up of id {} answers outside the table", u32{r->id});
    if (byId != fallback && guest::View<CatalogueRecord>(byId)->id != r->id) return "the look-up by id answers another id";
    const u32 byMember = CatalogueTable::FindByGroupMember(table, r->groupId, r->memberIndex);
    if (!inside(byMember)) return "the look-up by group and member answers outside the table";
    if (byMember != fallback && guest::View<CatalogueRecord>(byMember)->groupId != r->groupId) {
      return "the look-up by group answers another group";
    }
    for (u32 offset : {0u, 1u, 3u, 0xFFFFu}) {
      if (!inside(CatalogueTable::FindByKindLink(table, r->kindCode, offset, r->linkId))) {
        return "the look-up by kind and link answers outside the table";
      }
    }
  }
  return "";
}

// Runs one input; "" when every check held, else what broke.
inline std::string RunInput(const u8* data, size_t length) {
  lastRecordCount = 0;
  if (length == 0) return "";
  const u8 road = data[0] % 3;
  const u32 size = static_cast<u32>(std::min<size_t>(length - 1, kMaxInput));
  std::array<u32, kHeapsUsed> freeBefore{};
  for (u32 h = 0; h < kHeapsUsed; ++h) freeBefore[h] = NotAllocatedBytes(h);

  const u32 block = AllocateHeapBlock(size + 2 * kGuardSize, 0);
  if (block == 0) return "no room for the input";
  const u32 input = block + kGuardSize;
  std::memset(guest::HostAddress(block), kGuardByte, size + 2 * kGuardSize);
  guest::WriteBytes(input, data + 1, size);

  std::string fault;
  if (road == 0) {
    const u32 table = CatalogueTable::Construct(OperatorNew(sizeof(CatalogueTable)));
    CatalogueTable::Parse(table, input, size, 0);
    lastRecordCount = guest::View<CatalogueTable>(table)->recordCount;
    fault = CheckTable(table);
    CatalogueTable::Clear(table);
    FreeHeapBlock(table, 1);
  } else if (road == 2) {
    const u32 pack = OperatorNew(sizeof(ResourcePack));
    ResourcePack::Init(pack, input, size, 0);
    const u32 font = Font::Construct(OperatorNew(sizeof(Font)), 0);
    for (u32 language : {0u, 6u, 7u}) {
      SetGameLanguage(language);
      for (u32 index = 0; index < 3; ++index) {
        Font::MarkPending(font, 0);
        Font::LoadFromPack(font, pack, index);
        const Font* f = guest::View<Font>(font);
        if (f->pending != 0 || f->pack != 0) fault = "a font load left its pack or its pending mark";
        if (f->textObject != 0 && guest::View<TextLabel>(f->textObject)->fontData != font + offsetof(Font, glyphTable)) {
          fault = "a font's label does not draw with its glyph table";
        }
      }
    }
    SetGameLanguage(0);
    Font::VectorDeletingDestructor(font, 1);
    ResourcePack::Release(pack);
    FreeHeapBlock(pack, 1);
  } else {
    const u32 catalogue = LoadableCatalogue::Construct(OperatorNew(sizeof(LoadableCatalogue)));
    guest::View<LoadableCatalogue>(catalogue)->heapIndex = 0;
    LoadableCatalogue::OnRequestData(catalogue + offsetof(LoadableCatalogue, request), input, size);
    const u32 table = catalogue + offsetof(Catalogue, table);
    lastRecordCount = guest::View<CatalogueTable>(table)->recordCount;
    fault = CheckTable(table);
    LoadableCatalogue::RequestDeletingDestructor(catalogue + offsetof(LoadableCatalogue, request), 1);
  }
  if (!fault.empty()) return fault;
  for (u32 i = 0; i < kGuardSize; ++i) {
    if (guest::Load8(block + i) != kGuardByte || guest::Load8(input + size + i) != kGuardByte) {
      return "bytes around the input were written";
    }
  }
  FreeHeapBlock(block, 0);
  for (u32 h = 0; h < kHeapsUsed; ++h) {
    if (NotAllocatedBytes(h) != freeBefore[h]) return fmt::format("heap {} lost a block", h);
    if (std::string check = heap_testing::CheckHeap(h); !check.empty()) return fmt::format("heap {}: {}", h, check);
  }
  return "";
}

// A small catalogue of three groups with a group mark, links, flags and params.
inline std::vector<sample_data::CatalogueFileRecord> SampleCatalogueRecords() {
  std::vector<sample_data::CatalogueFileRecord> records;
  for (u32 i = 0; i < 7; ++i) {
    sample_data::CatalogueFileRecord r;
    r.id = 10 + 3 * i;
    r.groupId = i / 3;
    r.kindCode = static_cast<u8>(i % 2);
    r.linkId = static_cast<s32>(100 + i);
    r.level = static_cast<s8>(i);
    r.itemId = static_cast<s32>(i) - 1;
    r.recordFlags = i == 2 ? 2 : (i == 4 ? 5 : 0);
    r.switches[i % 8] = 1;
    r.params[i % 8] = 0x1000 + i;
    records.push_back(r);
    if (i == 5) records.push_back(sample_data::CatalogueGroupMark(true));
  }
  return records;
}

// Two fonts with language replacements; the images are small stand-ins (not made here).
inline std::vector<u8> SampleFontPack() {
  using sample_data::FontPackFont;
  const std::vector<u8> image(64, 0x5A);
  FontPackFont first;
  first.images = {image, image};
  first.file = sample_data::FontFile(sample_data::SampleFontPages());
  first.languageSix = sample_data::FontPackVariant{{image}, sample_data::FontFile(sample_data::SampleFontPages())};
  FontPackFont second;
  second.images = {image};
  second.rawImage = true;
  second.file = testing_support::ZlibEntry(sample_data::FontFile(sample_data::SampleFontPages()));
  second.languageSeven = sample_data::FontPackVariant{{image}, std::nullopt};
  return sample_data::FontPack({first, second});
}

// Well-formed inputs: a catalogue file on its own, in plain and coded packs; a font pack.
inline std::vector<std::vector<u8>> SeedInputs() {
  using testing_support::PackBuilder;
  const std::vector<u8> file = sample_data::CatalogueFile(SampleCatalogueRecords());
  auto tagged = [](u8 road, std::vector<u8> bytes) {
    bytes.insert(bytes.begin(), road);
    return bytes;
  };
  return {
      tagged(0, file),
      tagged(1, file),
      tagged(1, PackBuilder().Add(0, file).Add(3, {1, 2, 3}).Build()),
      tagged(1, PackBuilder().Add(0, testing_support::ZlibEntry(file)).Build()),
      tagged(1, PackBuilder().Add(0, testing_support::BpeEntry(file, 300)).Build()),
      tagged(2, SampleFontPack()),
  };
}

}  // namespace game::screen_data_fuzzing
