#include "game/render/ag2d.h"

#include <bit>
#include <cstring>
#include <numbers>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/render_node.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"

namespace game {

// The pivot's default: the middle of the element.
GUEST_CONST(be<f32>, Ag2dPairDefault, guest::kDataSegment, 0.5f);
// Three gives the Bézier form of the position curve, whose four weights sum to one.
GUEST_CONST(be<f32>, Ag2dCurveWeight, guest::kDataSegment, 3.0f);
// Layouts store rotations in degrees, as the screen layouts' drawing does.
GUEST_CONST(be<f32>, Ag2dRotationScale, guest::kDataSegment, std::numbers::pi_v<f32> / 180.0f);
// Colour bytes as fractions of full.
GUEST_CONST(be<f32>, Ag2dColourScale, guest::kDataSegment, 1.0f / 255.0f);
// The full colour value that an alpha factor scales.
GUEST_CONST(be<f32>, Ag2dColourFull, guest::kDataSegment, 255.0f);
// The extra float is a blur step length in texels; a step longer than the largest radius a node
// takes (100) only samples past the texture, so such values fall back to one texel.
GUEST_CONST(be<f32>, Ag2dExtraFloatLimit, guest::kDataSegment, 100.0f);

namespace {

u32 LoadLE32(u32 address) { return __builtin_bswap32(guest::Load32(address)); }

void Swap32(u32 address) { guest::Store32(address, __builtin_bswap32(guest::Load32(address))); }

// The end of the curve fields of a static record (anchor and both offsets).
constexpr u64 kAg2dCurveFieldsEnd = 100;

// The block checker: reads the stored block in its stored byte order and answers whether every
// range the preparation, the look-ups and the evaluators use lies inside `size` bytes.
class BlockCheck {
 public:
  BlockCheck(u32 block, u32 size) : block_(block), size_(size), tagged_(size >= 4 && Ag2dData::IsTagged(block)) {}

  bool Run() {
    if (size_ < kAg2dHeaderSize) return Fail(0, "the block is shorter than its header");
    return tagged_ ? Tagged() : Untagged();
  }

 private:
  u32 Word(u32 offset) const { return tagged_ ? guest::Load32(block_ + offset) : LoadLE32(block_ + offset); }

  bool Inside(u64 offset, u64 bytes) const { return offset <= size_ && bytes <= size_ - offset; }

  bool Fail(u64 offset, const char* fault) {
    zix::RenderLog().error("AG2D block at {:08X} ({} bytes) refused: offset {}: {}", block_, size_, offset, fault);
    return false;
  }

  // A (count, table offset) pair of the header.
  bool Table(u32 countAt, u32 offsetAt, u32 stride, const char* what, s32& count, u32& table) {
    count = static_cast<s32>(Word(countAt));
    table = Word(offsetAt);
    if (count < 0) return Fail(countAt, what);
    if (!Inside(table, static_cast<u64>(count) * stride)) return Fail(offsetAt, what);
    return true;
  }

  static u32 KeyedSlots(u32 version, u32 flags) {
    u32 n = 0;
    if (version == 0) {
      if (flags & kAg2dPosition) n += 2;
      if (flags & kAg2dRotation) n += 1;
      if (flags & kAg2dScale) n += 2;
      if (flags & kAg2dColour) n += 2;
      if (flags & kAg2dExtra) n += 2;
      if (flags & (kAg2dRectFirst | kAg2dRectSecond)) n += 4;
    } else if (version == 1) {
      for (u32 bit : {kAg2dKeyFlagsKeyed, kAg2dPosition, kAg2dCurveAnchor, kAg2dCurveOut, kAg2dCurveIn, kAg2dScale,
                      kAg2dColour, kAg2dExtra, kAg2dRectFirst, kAg2dRectSecond, kAg2dPair}) {
        if (flags & bit) n += 2;
      }
      if (flags & kAg2dRotation) n += 1;
      if (flags & kAg2dColour) {
        for (u32 bit : {kAg2dCorner1, kAg2dCorner2, kAg2dCorner3}) {
          if (flags & bit) n += 1;
        }
      }
    }
    return n;
  }

  bool Tagged() {
    s32 names, entries, tracks;
    u32 nameTable, entryTable, trackTable;
    if (!Table(16, 20, sizeof(Ag2dName), "name table outside the block", names, nameTable)) return false;
    if (!Table(24, 28, sizeof(Ag2dEntry), "entry table outside the block", entries, entryTable)) return false;
    const u32 version = guest::Load16(block_ + 8);
    const u32 stride = version == 0 ? 128 : version == 1 ? 24 : 16;
    if (!Table(32, 36, stride, "track table outside the block", tracks, trackTable)) return false;
    if (Word(44) > size_) return Fail(44, "data area outside the block");
    // Relocation adds the block's address to these words once each. A word relocated twice, a
    // header field under a relocated word, or a key link under one would change after this check.
    converted_.assign(size_, false);
    for (u32 at : {20u, 28u, 36u, 44u}) {
      if (!Relocated(at)) return false;
    }
    if (tracks > 0 && trackTable < kAg2dHeaderSize) return Fail(36, "track table over the header");
    for (s32 t = 0; t < tracks; ++t) {
      const u32 record = trackTable + static_cast<u32>(t) * stride;
      if (!Relocated(record + 12) || (version == 1 && !Relocated(record + 20))) return false;
    }
    for (s32 t = 0; t < tracks; ++t) {
      const u32 record = trackTable + static_cast<u32>(t) * stride;
      const u32 flags = Word(record);
      const s16 kind = static_cast<s16>(guest::Load16(block_ + record + 6));
      if (version == 1) {
        const u8 keyKind = guest::Load8(block_ + record + 16);
        const u32 keyA = Word(record + 20);
        u64 bytes = 0;
        if (keyKind <= 1) {
          const u64 keySize = keyKind == 0 ? sizeof(Ag2dKey) : sizeof(Ag2dQuadKey);
          bytes = keySize * (kind == 2 ? 2 : 1);
        }
        // A keyed track's curve reads the static record's curve fields whatever its key kind.
        if (kind >= 3 && bytes < kAg2dCurveFieldsEnd) bytes = kAg2dCurveFieldsEnd;
        if (!Inside(keyA, bytes)) return Fail(record + 20, "track keys outside the block");
      }
      if (kind >= 3 && !Chain(record, version, flags)) return false;
    }
    return true;
  }

  bool Relocated(u64 offset) {
    if (!Inside(offset, 4)) return Fail(offset, "offset outside the block");
    for (u64 i = offset; i < offset + 4; ++i) {
      if (converted_[i]) return Fail(offset, "a word would be relocated twice");
      converted_[i] = true;
    }
    return true;
  }

  // The packed keys of a keyed track, followed along their links.
  bool Chain(u32 record, u32 version, u32 flags) {
    const u32 base = Word(record + 12);
    const u64 keyBytes = 12 + 4 * static_cast<u64>(KeyedSlots(version, flags));
    u32 key = base;
    for (u32 steps = 0;; ++steps) {
      if (steps > size_ / 12) return Fail(record + 12, "key links do not end");
      // Keys are at least 12 bytes each; tracks sharing keys may visit them again, but the whole
      // walk stays within the block's size, so a block cannot make its check run long.
      if (++keyVisits_ > size_) return Fail(record + 12, "key chains revisit too many keys");
      if (!Inside(key, keyBytes)) return Fail(key, "key outside the block");
      for (u32 i = key + 8; i < key + 12; ++i) {
        if (converted_[i]) return Fail(key + 8, "a key link lies under an offset");
      }
      const u32 link = Word(key + 8);
      if (link == 0 || (link & 0x80000000u)) return true;
      const u64 next = base + 4 * static_cast<u64>(link & 0x3FFFFFFFu);
      if (next > size_) return Fail(key + 8, "key link outside the block");
      key = static_cast<u32>(next);
    }
  }

  // Words the conversion will turn are marked, so that no word is converted twice (tables that
  // share records would come out scrambled) and the conversion's work stays within the block's size.
  bool Convert(u64 offset) {
    if (!Inside(offset, 4)) return Fail(offset, "converted word outside the block");
    for (u64 i = offset; i < offset + 4; ++i) {
      if (converted_[i]) return Fail(offset, "a word would be converted twice");
      converted_[i] = true;
    }
    return true;
  }

  bool Untagged() {
    converted_.assign(size_, false);
    for (u32 at = 4; at < kAg2dHeaderSize; at += 4) {
      if (!Convert(at)) return false;
    }
    s32 names, entries, tracks;
    u32 nameTable, entryTable, trackTable;
    if (!Table(16, 20, sizeof(Ag2dEntry), "entry table outside the block", entries, entryTable)) return false;
    if (!Table(24, 28, sizeof(Ag2dName), "name table outside the block", names, nameTable)) return false;
    if (!Table(32, 40, sizeof(Ag2dTrackHeader), "track-header table outside the block", tracks, trackTable)) {
      return false;
    }
    for (s32 e = 0; e < entries; ++e) {
      for (u32 at = 0; at < 16; at += 4) {
        if (!Convert(entryTable + 32 * static_cast<u64>(e) + at)) return false;
      }
    }
    for (s32 t = 0; t < tracks; ++t) {
      const u32 header = trackTable + 16 * static_cast<u32>(t);
      if (!Convert(header) || !Convert(header + 4) || !Convert(header + 8)) return false;
      const s32 channels = static_cast<s32>(Word(header));
      if (channels <= 0) continue;
      const u32 table = Word(header + 8);
      if (!Inside(table, 16 * static_cast<u64>(channels))) return Fail(header + 8, "channels outside the block");
      for (s32 c = 0; c < channels; ++c) {
        const u32 channel = table + 16 * static_cast<u32>(c);
        for (u32 at = 0; at < 16; at += 4) {
          if (!Convert(channel + at)) return false;
        }
        const u32 first = Word(channel);
        const u32 end = Word(channel + 4);
        if (first > end || end > size_ || (end - first) % 16 != 0) {
          return Fail(channel, "channel keys outside the block or not whole");
        }
        const u32 kind = Word(channel + 8);
        const bool twoWords = kind <= 16 && ((0x1E3EBu >> kind) & 1);
        for (u32 key = first; key < end; key += 16) {
          if (!Convert(key + 8)) return false;
          if ((twoWords && !Convert(key)) || ((twoWords || kind == 4) && !Convert(key + 4))) return false;
        }
      }
    }
    return true;
  }

  u32 block_;
  u32 size_;
  bool tagged_;
  std::vector<bool> converted_;
  u64 keyVisits_ = 0;
};

void PrepareHeld(u32 holder) {
  if (Ag2dData::IsTagged(guest::View<Ag2dResource>(holder)->block)) {
    Ag2dData::Relocate(holder);
  } else {
    Ag2dData::ConvertToNative(holder);
  }
}

// Array allocations of the reader: from its allocator, or from the game heap with the impossible
// request for a size that does not fit.
u32 ReaderAllocate(u32 reader, u64 bytes) {
  const u32 allocator = guest::View<Ag2dReader>(reader)->allocator;
  const u32 request = bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(bytes);
  if (allocator != 0) return guest::CallVirtual<u32>(allocator, kAg2dAllocatorAllocate, request);
  return OperatorNewArray(request);
}

void ReaderFree(u32 reader, u32 address) {
  const u32 allocator = guest::View<Ag2dReader>(reader)->allocator;
  if (allocator != 0) {
    guest::CallVirtual<void>(allocator, kAg2dAllocatorFree, address);
  } else if (address != 0) {
    FreeHeapBlock(address, 2);
  }
}

}  // namespace

void Ag2dReallocateStates(u32 reader, s32 count) {
  Ag2dReader* r = guest::View<Ag2dReader>(reader);
  const u32 allocator = r->allocator;
  const u32 old = r->elementStates;
  if (allocator != 0) {
    guest::CallVirtual<void>(allocator, kAg2dAllocatorFree, old);
    r->elementCount = count;
    r->elementStates = guest::CallVirtual<u32>(allocator, kAg2dAllocatorAllocate,
                                                static_cast<u32>(count) * static_cast<u32>(sizeof(Ag2dElementState)));
  } else {
    if (old != 0) FreeHeapBlock(old - 16, 2);
    r->elementStates = 0;
    r->elementCount = count;
    const u64 bytes = static_cast<u64>(count) * sizeof(Ag2dElementState) + 16;
    const u32 head = count > 0x1111111 || bytes > 0xFFFFFFFFull ? 0u : OperatorNewArray(static_cast<u32>(bytes));
    if (head != 0) {
      guest::Store32(head, static_cast<u32>(count));
      const u32 states = head + 16;
      for (s32 i = 0; i < count; ++i) {
        const u32 s = states + static_cast<u32>(i) * sizeof(Ag2dElementState);
        Ag2dElementState* e = guest::View<Ag2dElementState>(s);
        Matrix44::SetIdentity(s);
        Matrix44::SetIdentity(s + 0x40);
        e->spareWord = 0;
        e->track = 0;
      }
      r->elementStates = states;
    }
  }
  // Without an array the reader has no elements, so nothing walks a count it cannot reach.
  if (r->elementStates == 0) r->elementCount = 0;
}

bool Ag2dData::IsTagged(u32 block) { return block != 0 && guest::Load32(block) == kAg2dTag; }

bool Ag2dData::Check(u32 block, u32 size) { return BlockCheck(block, size).Run(); }

void Ag2dData::Relocate(u32 holder) {
  const u32 b = guest::View<Ag2dResource>(holder)->block;
  for (u32 at : {20u, 28u, 36u, 44u}) guest::Store32(b + at, guest::Load32(b + at) + b);
  const s32 tracks = static_cast<s32>(guest::Load32(b + 32));
  u32 running = 0;
  for (s32 i = 0; i < tracks; ++i) {
    const u32 record = guest::Load32(b + 36) + running;
    const u32 version = guest::Load16(b + 8);
    if (version == 0) {
      running += 128;
    } else if (version == 1) {
      guest::Store32(record + 20, guest::Load32(record + 20) + b);
      running += 24;
    } else {
      running += 16;
    }
    guest::Store32(record + 12, guest::Load32(record + 12) + b);
  }
}

void Ag2dData::ConvertToNative(u32 holder) {
  const u32 b = guest::View<Ag2dResource>(holder)->block;
  for (u32 at = 4; at < kAg2dHeaderSize; at += 4) Swap32(b + at);
  for (u32 at : {20u, 28u, 40u}) guest::Store32(b + at, guest::Load32(b + at) + b);
  const s32 entries = static_cast<s32>(guest::Load32(b + 16));
  for (s32 i = 0; i < entries; ++i) {
    const u32 e = guest::Load32(b + 20) + 32 * static_cast<u32>(i);
    for (u32 at = 0; at < 16; at += 4) Swap32(e + at);
  }
  const s32 tracks = static_cast<s32>(guest::Load32(b + 32));
  for (s32 i = 0; i < tracks; ++i) {
    const u32 h = guest::Load32(b + 40) + 16 * static_cast<u32>(i);
    Swap32(h);
    Swap32(h + 4);
    Swap32(h + 8);
    guest::Store32(h + 8, guest::Load32(h + 8) + b);
    const s32 channels = static_cast<s32>(guest::Load32(h));
    for (s32 c = 0; c < channels; ++c) {
      const u32 ch = guest::Load32(h + 8) + 16 * static_cast<u32>(c);
      for (u32 at = 0; at < 16; at += 4) Swap32(ch + at);
      guest::Store32(ch, guest::Load32(ch) + b);
      guest::Store32(ch + 4, guest::Load32(ch + 4) + b);
      const u32 kind = guest::Load32(ch + 8);
      for (u32 key = guest::Load32(ch); key < guest::Load32(ch + 4); key += 16) {
        Swap32(key + 8);
        if (kind <= 16 && ((0x1E3EBu >> kind) & 1)) {
          Swap32(key);
          Swap32(key + 4);
        } else if (kind == 4) {
          Swap32(key + 4);
        }
      }
    }
  }
}

u32 Ag2dData::GetTrackRecord(u32 block, s32 track) {
  if (block == 0 || track < 0 || track >= static_cast<s32>(guest::Load32(block + 32))) return 0;
  const u32 version = guest::Load16(block + 8);
  const u32 stride = version == 0 ? 128 : version == 1 ? 24 : 0;
  return guest::Load32(block + 36) + static_cast<u32>(track) * stride;
}

// ---- holder ----

u32 Ag2dResource::Attach(u32 holder, u32 source, u32 size, u32 buffer) {
  if (source == 0 || size == 0) return 0;
  Release(holder);
  Ag2dResource* h = guest::View<Ag2dResource>(holder);
  u32 block = buffer;
  if (buffer != 0) {
    h->ownsBlock = 0;
  } else {
    block = OperatorNewArray(size);
    if (block == 0) {
      zix::RenderLog().error("AG2D block of {} bytes: no room for its copy", size);
      return 0;
    }
    h->ownsBlock = 1;
  }
  h->block = block;
  std::memmove(guest::HostAddress(block), guest::HostAddress(source), size);
  if (!Ag2dData::Check(block, size)) {
    Release(holder);
    return 0;
  }
  PrepareHeld(holder);
  h->loaded = 1;
  return 1;
}

void Ag2dResource::Prepare(u32 holder, u32 size) {
  Ag2dResource* h = guest::View<Ag2dResource>(holder);
  // A prepared block would have its offsets moved a second time.
  if (h->loaded != 0 || h->block == 0) return;
  if (!Ag2dData::Check(h->block, size)) {
    h->loaded = 0;
    return;
  }
  PrepareHeld(holder);
  h->loaded = 1;
}

void Ag2dResource::Release(u32 holder) {
  Ag2dResource* h = guest::View<Ag2dResource>(holder);
  if (h->ownsBlock == 1 && h->block != 0) FreeHeapBlock(h->block, 2);
  h->block = 0;
  h->loaded = 0;
  h->spare = 0;
}

s32 Ag2dResource::GetEntryCount(u32 holder) {
  const Ag2dResource* h = guest::View<Ag2dResource>(holder);
  if (h->loaded == 0 || h->block == 0) return 0;
  return static_cast<s32>(guest::Load32(h->block + (Ag2dData::IsTagged(h->block) ? 24 : 16)));
}

namespace {

u32 EntryTable(u32 block) { return guest::Load32(block + (Ag2dData::IsTagged(block) ? 28 : 20)); }

// The entry record of index i, or 0 when i is outside the entry table.
u32 EntryAt(u32 holder, s32 i) {
  const Ag2dResource* h = guest::View<Ag2dResource>(holder);
  if (h->loaded == 0 || h->block == 0 || i < 0 || i >= Ag2dResource::GetEntryCount(holder)) return 0;
  return EntryTable(h->block) + 32 * static_cast<u32>(i);
}

}  // namespace

s32 Ag2dResource::GetEntryNameIndex(u32 holder, s32 entry) {
  const u32 e = EntryAt(holder, entry);
  return e == 0 ? -1 : static_cast<s32>(guest::Load32(e + 8));
}

u32 Ag2dResource::GetEntryName(u32 holder, s32 entry) {
  const s32 name = GetEntryNameIndex(holder, entry);
  if (name < 0) return 0;
  const u32 block = guest::View<Ag2dResource>(holder)->block;
  const bool tagged = Ag2dData::IsTagged(block);
  if (name >= static_cast<s32>(guest::Load32(block + (tagged ? 16 : 24)))) return 0;
  return guest::Load32(block + (tagged ? 20 : 28)) + 16 * static_cast<u32>(name);
}

u32 Ag2dResource::EntryHasCornerColours(u32 holder, s32 entry) {
  const u32 e = EntryAt(holder, entry);
  if (e == 0) return 0;
  const u32 block = guest::View<Ag2dResource>(holder)->block;
  const s32 t = static_cast<s32>(guest::Load32(e + 12));
  if (t < 0 || t >= static_cast<s32>(guest::Load32(block + 32))) return 0;
  if (Ag2dData::IsTagged(block)) {
    const u32 record = Ag2dData::GetTrackRecord(block, t);
    if (record == 0) return 0;
    const u32 flags = guest::Load32(record);
    return (flags & (kAg2dCorner1 | kAg2dCorner2 | kAg2dCorner3)) != 0 ? 1 : 0;
  }
  // Block data are read by loads: offsets from a file need not be aligned.
  const u32 h = guest::Load32(block + 40) + 16 * static_cast<u32>(t);
  const s32 channels = static_cast<s32>(guest::Load32(h));
  for (s32 c = 0; c < channels; ++c) {
    const u32 ch = guest::Load32(h + 8) + 16 * static_cast<u32>(c);
    if (static_cast<s32>(guest::Load32(ch + 8)) != 16) continue;
    for (u32 key = guest::Load32(ch); key < guest::Load32(ch + 4); key += 16) {
      if (guest::Load32(key) & 1) return 1;
    }
    return 0;
  }
  return 0;
}

// ---- reader ----

void Ag2dReader::Init(u32 reader, s32 entryCount, u32 allocator) {
  Ag2dReader* r = guest::View<Ag2dReader>(reader);
  r->holder = 0;
  r->entryObjects = 0;
  r->entryFlags = 0;
  r->entryCount = 0;
  r->elementStates = 0;
  r->elementCount = 0;
  const f32 position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (u32 i = 0; i < 4; ++i) {
    r->rootPosition[i] = position[i];
    r->rootScale[i] = 1.0f;
    r->rootColour[i] = 255;
  }
  r->time = 0.0f;
  r->step = 1.0f;
  r->frameCount = 0;
  r->loopMode = 0;
  r->finished = 0;
  r->loopLimit = -1;
  r->loopsDone = 0;
  r->allocator = allocator;
  SetEntryCount(reader, entryCount);
}

void Ag2dReader::SetEntryCount(u32 reader, s32 count) {
  Ag2dReader* r = guest::View<Ag2dReader>(reader);
  if (count == r->entryCount) return;
  if (r->allocator != 0) {
    ReaderFree(reader, r->entryObjects);
    ReaderFree(reader, r->entryFlags);
  } else {
    if (r->entryObjects != 0) FreeHeapBlock(r->entryObjects, 2);
    if (r->entryFlags != 0) FreeHeapBlock(r->entryFlags, 2);
  }
  r->entryObjects = 0;
  r->entryFlags = 0;
  if (count != 0) {
    // A negative count asks for the impossible size, as a count too large does.
    const u64 bytes = count < 0 || count > 0x3FFFFFFF ? 0x100000000ull : 4 * static_cast<u64>(count);
    const u32 objects = ReaderAllocate(reader, bytes);
    const u32 flags = ReaderAllocate(reader, bytes);
    r->entryObjects = objects;
    r->entryFlags = flags;
    if (objects == 0 || flags == 0) {
      r->entryCount = 0;
      return;
    }
    for (s32 i = 0; i < count; ++i) {
      guest::Store32(flags + 4 * static_cast<u32>(i), 1);
      guest::Store32(objects + 4 * static_cast<u32>(i), 0);
    }
  }
  r->entryCount = count;
}

void Ag2dReader::SetEntryObject(u32 reader, s32 entry, u32 object) {
  const Ag2dReader* r = guest::View<Ag2dReader>(reader);
  if (r->entryObjects == 0 || entry < 0 || entry >= r->entryCount) return;
  guest::Store32(r->entryObjects + 4 * static_cast<u32>(entry), object);
}

u32 Ag2dReader::GetEntryObject(u32 reader, s32 entry) {
  const Ag2dReader* r = guest::View<Ag2dReader>(reader);
  if (r->entryObjects == 0 || entry < 0 || entry >= r->entryCount) return 0;
  return guest::Load32(r->entryObjects + 4 * static_cast<u32>(entry));
}

u32 Ag2dReader::StateAt(u32 reader, s32 element) {
  const Ag2dReader* r = guest::View<Ag2dReader>(reader);
  if (r->elementStates == 0 || element < 0 || element >= r->elementCount) return 0;
  return r->elementStates + static_cast<u32>(element) * sizeof(Ag2dElementState);
}

u32 Ag2dReader::Bind(u32 reader, u32 holder) {
  if (holder == 0) return 0;
  // A holder without a prepared block has nothing to bind; its block may be unchecked bytes.
  const Ag2dResource* h = guest::View<Ag2dResource>(holder);
  if (h->loaded == 0 || h->block == 0) return 0;
  if (Ag2dData::IsTagged(h->block)) {
    BindTagged(reader, holder);
  } else {
    BindUntagged(reader, holder);
  }
  return 1;
}

void Ag2dReader::BindUntagged(u32 reader, u32 holder) {
  const u32 b = guest::View<Ag2dResource>(holder)->block;
  Ag2dReallocateStates(reader, static_cast<s32>(guest::Load32(b + 32)));
  Ag2dReader* r = guest::View<Ag2dReader>(reader);
  if (r->elementStates == 0) return;
  for (s32 i = 0; i < r->elementCount; ++i) {
    guest::View<Ag2dElementState>(StateAt(reader, i))->track = guest::Load32(b + 40) + 16 * static_cast<u32>(i);
  }
  r->holder = holder;
  r->time = 0.0f;
  r->frameCount = static_cast<s32>(guest::Load32(b + 44));
  r->finished = 0;
}

void Ag2dReader::Reset(u32 reader) {
  Ag2dReader* r = guest::View<Ag2dReader>(reader);
  r->finished = 0;
  r->loopsDone = 0;
  r->time = 0.0f;
  RewindKeys(reader);
}

void Ag2dReader::RewindKeys(u32 reader) {
  const Ag2dReader* r = guest::View<Ag2dReader>(reader);
  if (r->holder == 0) return;
  const u32 block = guest::View<Ag2dResource>(r->holder)->block;
  if (!Ag2dData::IsTagged(block)) return;
  for (s32 i = 0; i < r->elementCount; ++i) {
    const u32 s = StateAt(reader, i);
    if (s == 0) return;
    Ag2dElementState* e = guest::View<Ag2dElementState>(s);
    if (e->track != 0) e->keyCursor = guest::Load32(e->track + 12);
  }
}

void Ag2dReader::SetClampedTime(u32 reader, f32 time) {
  Ag2dReader* r = guest::View<Ag2dReader>(reader);
  const f32 end = static_cast<f32>(static_cast<s32>(r->frameCount));
  if (time < 0.0f) {
    r->time = 0.0f;
  } else if (time > end) {
    r->time = end;
  } else {
    r->time = time;
  }
}

void Ag2dReader::Update(u32 reader) {
  Ag2dReader* r = guest::View<Ag2dReader>(reader);
  if (r->finished != 0 || r->holder == 0) return;
  if (Ag2dData::IsTagged(guest::View<Ag2dResource>(r->holder)->block)) {
    EvaluateTaggedElements(reader);
  } else {
    EvaluateUntaggedElements(reader);
  }
  const f32 step = r->step;
  const f32 time = r->time + step;
  r->time = time;
  const f32 end = static_cast<f32>(static_cast<s32>(r->frameCount));
  if (!(time > end)) return;
  r->loopsDone = r->loopsDone + 1;
  const s32 limit = r->loopLimit;
  if (r->loopMode == 0 || (limit > r->loopsDone && limit > 0)) {
    r->time = 0.0f;
    RewindKeys(reader);
    return;
  }
  if (time == static_cast<f32>(step + end)) {
    r->finished = 1;
  } else {
    r->time = end;
  }
}

void Ag2dReader::EvaluateTaggedElements(u32 reader) {
  for (s32 i = 0; i < guest::View<Ag2dReader>(reader)->elementCount; ++i) {
    const u32 s = StateAt(reader, i);
    if (s == 0) return;
    const u32 track = guest::View<Ag2dElementState>(s)->track;
    if (track == 0) continue;
    const s16 kind = static_cast<s16>(guest::Load16(track + 6));
    if (kind <= 1) {
      EvaluateStaticElement(reader, i);
    } else if (kind == 2) {
      EvaluateTweenElement(reader, i);
    } else {
      EvaluateKeyedElement(reader, i);
    }
  }
}

void Ag2dReader::DrawEntryObjects(u32 reader) {
  if (guest::View<Ag2dReader>(reader)->holder == 0) return;
  for (s32 i = 0; i < guest::View<Ag2dReader>(reader)->entryCount; ++i) {
    const Ag2dReader* r = guest::View<Ag2dReader>(reader);
    const u32 object = guest::Load32(r->entryObjects + 4 * static_cast<u32>(i));
    if (object != 0 && guest::Load32(r->entryFlags + 4 * static_cast<u32>(i)) != 0) {
      guest::CallVirtual<void>(object, kNodeSlotDraw);
    }
  }
}

void Ag2dReader::Release(u32 reader) {
  Ag2dReader* r = guest::View<Ag2dReader>(reader);
  if (r->allocator != 0) {
    ReaderFree(reader, r->entryObjects);
    ReaderFree(reader, r->entryFlags);
    ReaderFree(reader, r->elementStates);
  } else {
    if (r->entryObjects != 0) FreeHeapBlock(r->entryObjects, 2);
    if (r->entryFlags != 0) FreeHeapBlock(r->entryFlags, 2);
    if (r->elementStates != 0) FreeHeapBlock(r->elementStates - 16, 2);
  }
  r->entryObjects = 0;
  r->entryFlags = 0;
  r->elementStates = 0;
  r->entryCount = 0;
  r->elementCount = 0;
  r->holder = 0;
}

void Ag2dReader::ReleaseForward(u32 reader) { Release(reader); }

GUEST_FUNCTION_AUTO(Ag2dReader::Release);
GUEST_FUNCTION_AUTO(Ag2dReader::ReleaseForward);

}  // namespace game
