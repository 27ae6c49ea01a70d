#include "game/system/resource_pack.h"

#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/system/bpe_block.h"
#include "game/system/data_block_allocation.h"
#include "game/system/little_endian.h"
#include "game/system/zlib_block.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// The size a refused "PACH" block keeps in its view: its magic and no room for a count, so it
// answers as a pack without entries.
constexpr u32 kRefusedPackSize = 4;
// Bytes before the unpacked size in both coding headers, and the headers' length.
constexpr u32 kUnpackedSizeOffset = 12;
constexpr u32 kCodingHeaderSize = 16;

ResourcePack& ViewOf(u32 pack) { return *guest::View<ResourcePack>(pack); }

bool HasMagic(u32 data, u32 size, const char (&magic)[5]) {
  return size >= 4 && std::memcmp(guest::HostAddress(data), magic, 4) == 0;
}

// What a view covers, re-read from the block on every call.
struct PackShape {
  bool pach = false;
  u32 count = 0;
  u32 payloadOffset = 0;
  u32 payloadSize = 0;
};

PackShape ShapeOf(u32 data, u32 size) {
  if (data == 0 || !guest::RangeFits(data, size)) return {};
  if (!HasMagic(data, size, "PACH")) return {false, 1, 0, size};
  if (size < kPackHeaderSize) return {true, 0, 0, 0};
  const u32 count = ReadLE32(guest::HostAddress(data + 4));
  const u64 tableEnd = kPackHeaderSize + static_cast<u64>(count) * kPackEntrySize;
  if (tableEnd > size) return {true, 0, 0, 0};
  return {true, count, static_cast<u32>(tableEnd), size - static_cast<u32>(tableEnd)};
}

struct PackEntry {
  u32 key;
  u32 offset;
  u32 storedSize;
};

PackEntry ReadEntry(u32 data, u32 index) {
  const u8* e = guest::HostAddress(data + kPackHeaderSize + index * kPackEntrySize);
  return {ReadLE32(e), ReadLE32(e + 4), ReadLE32(e + 8)};
}

bool EntryFitsPayload(const PackEntry& entry, const PackShape& shape) {
  return static_cast<u64>(entry.offset) + entry.storedSize <= shape.payloadSize;
}

// Checks a "PACH" table against its block; logs the first fault.
bool CheckPackTable(u32 data, u32 size) {
  if (size < kPackHeaderSize) {
    zix::SystemLog().error("pack at {:08X}: {} bytes cannot hold the \"PACH\" header", data, size);
    return false;
  }
  const u32 count = ReadLE32(guest::HostAddress(data + 4));
  const PackShape shape = ShapeOf(data, size);
  if (shape.count != count) {
    zix::SystemLog().error("pack at {:08X}: a table of {} entries runs past the {}-byte block", data, count, size);
    return false;
  }
  for (u32 i = 0; i < count; ++i) {
    const PackEntry entry = ReadEntry(data, i);
    if (!EntryFitsPayload(entry, shape)) {
      zix::SystemLog().error(
          "pack at {:08X}: entry {} (key {}) at payload offset {} with {} bytes runs past the {}-byte payload", data, i,
          entry.key, entry.offset, entry.storedSize, shape.payloadSize);
      return false;
    }
    if (i > 0 && entry.key < ReadEntry(data, i - 1).key) {
      zix::SystemLog().error("pack at {:08X}: entry {} (key {}) is out of key order", data, i, entry.key);
      return false;
    }
  }
  return true;
}

enum class EntryCoding { kStored, kBpe, kZlib };

// One entry's stored data.
struct EntryData {
  u32 address = 0;
  u32 storedSize = 0;
  u32 key = 0;
  EntryCoding coding = EntryCoding::kStored;
};

bool LocateEntry(u32 pack, u32 index, EntryData& out) {
  const ResourcePack& view = ViewOf(pack);
  const u32 data = view.data;
  const PackShape shape = ShapeOf(data, view.size);
  if (index >= shape.count) return false;
  if (!shape.pach) {
    out.address = data;
    out.storedSize = view.size;
    out.key = 0;
  } else {
    const PackEntry entry = ReadEntry(data, index);
    // Checked on attaching; checked again because every access goes by what the block says now.
    if (!EntryFitsPayload(entry, shape)) {
      zix::SystemLog().error("pack at {:08X}: entry {} (key {}) runs past the payload", data, index, entry.key);
      return false;
    }
    out.address = data + shape.payloadOffset + entry.offset;
    out.storedSize = entry.storedSize;
    out.key = entry.key & 0xFFFF;
  }
  out.coding = HasMagic(out.address, out.storedSize, "BPE ")   ? EntryCoding::kBpe
               : HasMagic(out.address, out.storedSize, "ZLIB") ? EntryCoding::kZlib
                                                                : EntryCoding::kStored;
  return true;
}

// The unpacked size, or false (logged) for a coded entry too short for its header.
bool UnpackedSizeOf(const EntryData& entry, u32& size) {
  if (entry.coding == EntryCoding::kStored) {
    size = entry.storedSize;
    return true;
  }
  if (entry.storedSize < kCodingHeaderSize) {
    zix::SystemLog().error("pack entry at {:08X} (key {}): {} bytes cannot hold its coding header", entry.address,
                           entry.key, entry.storedSize);
    return false;
  }
  size = ReadLE32(guest::HostAddress(entry.address + kUnpackedSizeOffset));
  return true;
}

}  // namespace

void ResourcePack::Attach(u32 pack, u32 data, u32 size) {
  ResourcePack& view = ViewOf(pack);
  view.data = data;
  if (data != 0 && !guest::RangeFits(data, size)) {
    zix::SystemLog().error("pack at {:08X}: a size of {} bytes runs past console memory", data, size);
    size = 0;
  } else if (data != 0 && HasMagic(data, size, "PACH") && !CheckPackTable(data, size)) {
    size = kRefusedPackSize;
  }
  view.size = size;
}

void ResourcePack::Init(u32 pack, u32 data, u32 size, u32 ownsData) {
  Attach(pack, data, size);
  ViewOf(pack).ownsData = ownsData;
}

void ResourcePack::Release(u32 pack) {
  const ResourcePack& view = ViewOf(pack);
  if (view.ownsData != 0) FreeHeapBlock(view.data, kHeapBlockData);
}

u32 ResourcePack::GetEntryCount(u32 pack) {
  const ResourcePack& view = ViewOf(pack);
  return ShapeOf(view.data, view.size).count;
}

s32 ResourcePack::FindKey(u32 pack, u32 key) {
  key &= 0xFFFF;
  const ResourcePack& view = ViewOf(pack);
  const u32 data = view.data;
  const PackShape shape = ShapeOf(data, view.size);
  if (!shape.pach) return shape.count != 0 && key == 0 ? 0 : -1;
  if (shape.count == 0) return -1;
  if (key < ReadEntry(data, 0).key || key > ReadEntry(data, shape.count - 1).key) return -1;
  s64 lo = 0;
  s64 hi = static_cast<s64>(shape.count) - 1;
  while (lo <= hi) {
    const s64 mid = (lo + hi) / 2;
    const u32 midKey = ReadEntry(data, static_cast<u32>(mid)).key;
    if (midKey == key) return static_cast<s32>(mid);
    if (key < midKey) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

u32 ResourcePack::GetEntryKey(u32 pack, u32 index) {
  EntryData entry;
  return LocateEntry(pack, index, entry) ? entry.key : 0;
}

u32 ResourcePack::GetEntryData(u32 pack, u32 index) {
  EntryData entry;
  return LocateEntry(pack, index, entry) ? entry.address : 0;
}

u32 ResourcePack::GetEntrySize(u32 pack, u32 index) {
  EntryData entry;
  return LocateEntry(pack, index, entry) ? entry.storedSize : 0;
}

u32 ResourcePack::IsEntryCoded(u32 pack, u32 index) {
  EntryData entry;
  return LocateEntry(pack, index, entry) && entry.coding != EntryCoding::kStored ? 1 : 0;
}

u32 ResourcePack::FindEntryData(u32 pack, u32 key) {
  const s32 index = FindKey(pack, key);
  return index >= 0 ? GetEntryData(pack, static_cast<u32>(index)) : 0;
}

u32 ResourcePack::FindEntrySize(u32 pack, u32 key) {
  const s32 index = FindKey(pack, key);
  return index >= 0 ? GetEntrySize(pack, static_cast<u32>(index)) : 0;
}

u32 ResourcePack::GetUnpackedSize(u32 pack, u32 index) {
  EntryData entry;
  u32 size = 0;
  if (!LocateEntry(pack, index, entry) || !UnpackedSizeOf(entry, size)) return 0;
  return size;
}

u32 ResourcePack::ExtractEntry(u32 pack, u32 destination, u32 index, s32 capacity) {
  EntryData entry;
  u32 unpackedSize = 0;
  if (!LocateEntry(pack, index, entry) || !UnpackedSizeOf(entry, unpackedSize)) return 0;
  if (capacity > 0 && static_cast<u32>(capacity) < unpackedSize) {
    zix::SystemLog().error(
        "pack at {:08X}: entry {} (key {}) unpacks to {} bytes, more than the {} the destination holds",
        ViewOf(pack).data.get(), index, entry.key, unpackedSize, capacity);
    return 0;
  }
  u32 done = 0;
  switch (entry.coding) {
    case EntryCoding::kBpe:
      done = DecodeBpeBlock(entry.address, destination, entry.storedSize);
      break;
    case EntryCoding::kZlib:
      done = DecompressZlibBlock(destination, unpackedSize, entry.address, entry.storedSize);
      break;
    case EntryCoding::kStored:
      if (guest::RangeFits(destination, entry.storedSize)) {
        std::memmove(guest::HostAddress(destination), guest::HostAddress(entry.address), entry.storedSize);
        done = 1;
      }
      break;
  }
  if (done == 0) {
    zix::SystemLog().error("pack at {:08X}: entry {} (key {}) could not be unpacked", ViewOf(pack).data.get(), index,
                           entry.key);
  }
  return done;
}

u32 ResourcePack::LoadEntry(u32 pack, u32 index) {
  EntryData entry;
  u32 size = 0;
  if (!LocateEntry(pack, index, entry) || !UnpackedSizeOf(entry, size) || size == 0) return 0;
  const u32 buffer = AllocateDataBlock(size);
  if (buffer == 0) {
    zix::SystemLog().warn("pack at {:08X}: no room for the {} bytes of entry {} (key {})", ViewOf(pack).data.get(),
                          size, index, entry.key);
    return 0;
  }
  if (ExtractEntry(pack, buffer, index, -1) == 0) {
    FreeHeapBlock(buffer, kHeapBlockData);
    return 0;
  }
  return buffer;
}

u32 ResourcePack::OpenEntryAsPack(u32 pack, u32 index) {
  const u32 buffer = LoadEntry(pack, index);
  if (buffer == 0) return 0;
  const u32 opened = OperatorNew(sizeof(ResourcePack));
  if (opened == 0) {
    FreeHeapBlock(buffer, kHeapBlockData);
    return 0;
  }
  Init(opened, buffer, GetUnpackedSize(pack, index), 1);
  return opened;
}

void ResourcePack::OpenSubPackByKey(u32 destinationPack, u32 sourcePack, u32 key) {
  u32 data = 0;
  u32 size = 0;
  u32 owns = 0;
  EntryData entry;
  const s32 index = FindKey(sourcePack, key);
  if (index >= 0 && LocateEntry(sourcePack, static_cast<u32>(index), entry)) {
    if (entry.coding == EntryCoding::kStored) {
      data = entry.address;
      size = entry.storedSize;
    } else {
      data = LoadEntry(sourcePack, static_cast<u32>(index));
      if (data != 0) {
        size = GetUnpackedSize(sourcePack, static_cast<u32>(index));
        owns = 1;
      }
    }
  }
  Init(destinationPack, data, size, owns);
}

GUEST_FUNCTION(0x821F50F8, ResourcePack::Release);
GUEST_FUNCTION(0x821F5118, ResourcePack::FindKey);
GUEST_FUNCTION(0x821F5320, ResourcePack::Init);
GUEST_FUNCTION(0x821F5360, ResourcePack::GetEntryKey);
GUEST_FUNCTION(0x821F5408, ResourcePack::GetEntryData);
GUEST_FUNCTION(0x821F54C8, ResourcePack::GetEntrySize);
GUEST_FUNCTION(0x821F5580, ResourcePack::GetUnpackedSize);
GUEST_FUNCTION(0x821F5698, ResourcePack::ExtractEntry);
GUEST_FUNCTION(0x821F57A0, ResourcePack::LoadEntry);
GUEST_FUNCTION(0x821F5890, ResourcePack::OpenEntryAsPack);

}  // namespace game
