// Model set-up: checks a model's data once, then builds the skeleton, the vertex and strip index
// buffers, effects and parameter bindings of every part. Runs on the creating entity's thread
// holding the renderer's device lock, and yields the device between the expensive steps.
#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "console/gfxutil/matrix_multiply.h"
#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/vector.h"
#include "game/render/builtin_constant_layouts.h"
#include "game/render/model_fill_once.h"
#include "game/render/model_instance.h"
#include "game/render/renderer.h"
#include "game/render/shader_library.h"
#include "game/system/string_utilities.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/kernel/critical_section.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/memory_map.h"

namespace game {

namespace gfx = console::graphics;

struct ModelElementArray10 {
  gfx::GfxVertexElement e[10];
};
struct ModelElementArray16 {
  gfx::GfxVertexElement e[16];
};
static_assert(sizeof(ModelElementArray10) == 120 && sizeof(ModelElementArray16) == 192);
using DeclarationTable10x5 = std::array<ModelElementArray10, 5>;
using DeclarationTable16x5 = std::array<ModelElementArray16, 5>;
using DeclarationTable10x3 = std::array<ModelElementArray10, 3>;
using DeclarationTable16x3 = std::array<ModelElementArray16, 3>;

namespace {
const ModelData* D(u32 data) { return guest::View<ModelData>(data); }
const ModelPart* P(u32 data, u32 p) { return guest::View<ModelPart>(D(data)->parts + p * sizeof(ModelPart)); }
u32 MatrixAt(u32 array, u32 index) { return array + index * sizeof(Matrix44); }
u32 VertexAt(u32 array, u32 v) { return array + v * sizeof(ModelVertex); }

void Yield() {
  if (const u32 renderer = *RendererInstance) Renderer::YieldIfSliceExpired(renderer);
}

// Bytes of an array of `count` elements, or 0xFFFFFFFF (which no allocation gives) when that does
// not fit in 32 bits.
u32 ArrayBytes(u64 count, u64 size) { return count * size > 0xFFFFFFFEull ? 0xFFFFFFFFu : static_cast<u32>(count * size); }

// --- static data ---


constexpr u8 kModelUsagePosition = 0, kModelUsageWeight = 1, kModelUsageIndices = 2, kModelUsageNormal = 3,
             kModelUsageTexCoord = 5, kModelUsageColour = 10;
constexpr u32 kMorphStreams = 4;

u32 Type(gfx::ElementType t) { return static_cast<u32>(t); }

// The elements of what WriteVertex writes for `word` on stream 0, then `morphStreams` streams of
// what WriteMorphVertex writes, then the end marker.
template <typename Array>
Array ModelElements(u32 word, u32 morphStreams) {
  Array a{};
  u32 n = 0;
  u16 offset = 0;
  auto add = [&](u16 stream, u16 at, gfx::ElementType type, u8 usage, u8 index) {
    gfx::GfxVertexElement& e = a.e[n++];
    e.stream = stream;
    e.offset = at;
    e.type = Type(type);
    e.usage = usage;
    e.usageIndex = index;
  };
  add(0, offset, gfx::ElementType::kFloat4, kModelUsagePosition, 0);
  offset += 16;
  const bool four = (word & 0x00C) == 0x00C, three = (word & 0x00A) == 0x00A, two = (word & 0x008) != 0;
  if (four || three || two) {
    add(0, offset, gfx::ElementType::kFloat3, kModelUsageWeight, 0);
    add(0, offset + 12, gfx::ElementType::kUByte4, kModelUsageIndices, 0);
    offset += 16;
  } else if ((word & 0x006) == 0x006) {
    add(0, offset, gfx::ElementType::kUByte4, kModelUsageIndices, 0);
    offset += 4;
  }
  if (word & 0x010) {
    add(0, offset, gfx::ElementType::kPackedNormal, kModelUsageNormal, 0);
    offset += 4;
  }
  if (word & 0x040) {
    add(0, offset, gfx::ElementType::kColour, kModelUsageColour, 0);
    offset += 4;
  }
  const u32 sets = (word & 0xF00) / 0x100;
  if (sets >= 1 && sets <= 4) {
    u8 index = 0;
    for (u32 s = 0; s + 1 < sets; s += 2) {
      add(0, offset, gfx::ElementType::kHalf4, kModelUsageTexCoord, index++);
      offset += 8;
    }
    if (sets % 2 != 0) add(0, offset, gfx::ElementType::kHalf2, kModelUsageTexCoord, index);
  }
  for (u16 s = 1; s <= morphStreams; ++s) {
    add(s, 0, gfx::ElementType::kHalf4, kModelUsagePosition, static_cast<u8>(s));
    add(s, 8, gfx::ElementType::kPackedNormal, kModelUsageNormal, static_cast<u8>(s));
  }
  a.e[n].stream = gfx::kElementEndStream;
  return a;
}

// Format words by format index: one, two, three and four bones, and none (the layout of a model
// without bones). Set-up adds 0x1150: normal, colour and one texture-coordinate set.
constexpr u32 kFormatWords[kModelFormatCount] = {0x006, 0x008, 0x00A, 0x00C, 0x002};
constexpr u32 kBonelessWord = 0x152;
constexpr u32 kBonedBits = 0x1150;

// Tables A and B: the five formats of a boned model on stream 0, B with four morph-target streams.
// Tables C and D: the declarations made in advance for simpler vertices (position; position and
// normal; the boneless layout), D again with the morph streams.
template <typename Array, size_t N>
std::array<Array, N> Table(const std::array<u32, N>& words, u32 morphStreams) {
  std::array<Array, N> t{};
  for (size_t i = 0; i < N; ++i) t[i] = ModelElements<Array>(words[i], morphStreams);
  return t;
}
constexpr std::array<u32, 5> kTableAWords = {kFormatWords[0] | kBonedBits, kFormatWords[1] | kBonedBits,
                                             kFormatWords[2] | kBonedBits, kFormatWords[3] | kBonedBits,
                                             kFormatWords[4] | kBonedBits};
constexpr std::array<u32, 3> kTableCWords = {0x000, 0x010, kBonelessWord};

}  // namespace

GUEST_DATA(DeclarationTable10x5, ModelDeclarationTableA, guest::kDataSegment,
           Table<ModelElementArray10>(kTableAWords, 0));
GUEST_DATA(DeclarationTable16x5, ModelDeclarationTableB, guest::kDataSegment,
           Table<ModelElementArray16>(kTableAWords, kMorphStreams));
GUEST_DATA(DeclarationTable10x3, ModelDeclarationTableC, guest::kDataSegment,
           Table<ModelElementArray10>(kTableCWords, 0));
GUEST_DATA(DeclarationTable16x3, ModelDeclarationTableD, guest::kDataSegment,
           Table<ModelElementArray16>(kTableCWords, kMorphStreams));
// The formats in index order.
GUEST_DATA(be<u32>[kModelFormatCount], ModelDeclarationIndices, guest::kDataSegment, {0, 1, 2, 3, 4});
GUEST_DATA(be<u32>[kModelFormatCount], ModelFormatWords, guest::kDataSegment,
           {kFormatWords[0], kFormatWords[1], kFormatWords[2], kFormatWords[3], kFormatWords[4]});
// One cycle of a part's phase is one unit, as the shaders read it.
GUEST_CONST(be<f32>, ModelPeriodConstant, guest::kDataSegment, 1.0f);

namespace {

// Six fixed effects: the passes drawn over whole models.
constexpr const char* kFixedEffectNames[6] = {"shadowcast", "depthonly", "outline", "glowpass", "reflectpass",
                                              "silhouette"};
// A morphing part whose effect has one of these names draws with the morph form of it.
constexpr const char* kOverrides[3][2] = {{"skin", "skinmorph"}, {"face", "facemorph"}, {"cloth", "clothmorph"}};
constexpr const char* kSuffixes[4] = {"LM", "CC", "C", "HQ"};

struct NameTexts {
  char overrides[3][2][16];
};
constexpr NameTexts MakeNameTexts() {
  NameTexts t{};
  for (int i = 0; i < 3; ++i) {
    for (int s = 0; s < 2; ++s) {
      for (int k = 0; kOverrides[i][s][k] != 0 && k < 15; ++k) t.overrides[i][s][k] = kOverrides[i][s][k];
    }
  }
  return t;
}

}  // namespace

GUEST_DATA(NameTexts, PartNameOverrideNames, guest::kDataSegment, MakeNameTexts());
// The fifty global constant names and six fixed effect names, filled on first use.
GUEST_GLOBAL(char[kModelGlobalEntryCount + 6][16], ModelSetupNames, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, ModelSetupNamesFilled, guest::kDataSegment);

const char* FixedEffectNameText(u32 index) { return index >= 1 && index <= 6 ? kFixedEffectNames[index - 1] : ""; }
const char* PartNameOverrideText(u32 pair, u32 side) { return pair < 3 && side < 2 ? kOverrides[pair][side] : ""; }

namespace {

u32 SetupName(u32 index) { return guest::AddressOf(&(*ModelSetupNames)[index][0]); }

void FillSetupNames() {
  model_detail::FillOnce(*ModelSetupNamesFilled, 3, [] {
    guest::StackFrame frame;
    const u32 text = frame.Alloc(16);
    auto copy = [&](u32 slot, const char* s) {
      std::memset(guest::HostAddress(text), 0, 16);
      std::memcpy(guest::HostAddress(text), s, std::min<size_t>(std::strlen(s), 15));
      CopyName16(SetupName(slot), text);
    };
    // Global names 1-49 and 51 of the built-in layouts.
    for (u32 i = 0; i < kModelGlobalEntryCount; ++i) copy(i, BuiltinEntryNameText(i < 49 ? i + 1 : 51));
    for (u32 i = 0; i < 6; ++i) copy(kModelGlobalEntryCount + i, kFixedEffectNames[i]);
  });
}

// --- the check of the model data ---

// Where the model data really is: the heap block it was loaded into.
struct DataBlock {
  u32 begin = 0, end = 0;
  // Inside the block and aligned for its elements (4 bytes unless said otherwise).
  bool Holds(u32 address, u64 bytes, u32 alignment = 4) const {
    return address >= begin && address <= end && bytes <= end - address && address % alignment == 0;
  }
};

bool DataExtent(u32 data, DataBlock* extent) {
  if (data < guest::map::kNullGuardEnd) return false;
  const s32 heap = GetHeapIndexOfBlock(data);
  if (heap < 0 || static_cast<u32>(heap) > GetLastHeapIndex()) return false;
  const u64 size = GetHeapBlockSize(data);
  if (size < sizeof(ModelData) || u64{data} + size > 0x1'0000'0000ull) return false;
  *extent = {data, static_cast<u32>(data + size)};
  return true;
}

u32 BoneBytes(u32 word) {
  if ((word & 0x00C) == 0x00C) return 32;
  if ((word & 0x00A) == 0x00A) return 24;
  if (word & 0x008) return 16;
  if ((word & 0x006) == 0x006) return 8;
  return 0;
}

u32 PartWord(u32 formatIndex, bool hasBones) {
  return hasBones ? (ModelFormatWords.value()[formatIndex] | kBonedBits) : kBonelessWord;
}

// Checks everything set-up and drawing read from the model data; logs the first fault and
// returns false.
// Set-up changes the shared data in place (bone translations, vertices); what it changes must not
// lie over what it reads as counts, pointers, indices or parents afterwards.
class Ranges {
 public:
  void Structure(u32 at, u64 bytes) { Add(&structure_, at, bytes); }
  void Written(u32 at, u64 bytes) { Add(&written_, at, bytes); }
  bool Overlap() {
    std::sort(structure_.begin(), structure_.end());
    // The furthest end of the ranges up to each one, for ranges that begin earlier and reach far.
    std::vector<u64> reach(structure_.size());
    for (size_t i = 0; i < structure_.size(); ++i) {
      reach[i] = std::max(structure_[i].second, i > 0 ? reach[i - 1] : 0);
    }
    for (const auto& [begin, end] : written_) {
      const auto it = std::upper_bound(structure_.begin(), structure_.end(), std::pair<u64, u64>{begin, ~u64{0}});
      const size_t after = static_cast<size_t>(it - structure_.begin());
      if (after > 0 && reach[after - 1] > begin) return true;
      if (it != structure_.end() && it->first < end) return true;
    }
    return false;
  }

 private:
  static void Add(std::vector<std::pair<u64, u64>>* list, u32 at, u64 bytes) {
    if (bytes != 0) list->push_back({at, u64{at} + bytes});
  }
  std::vector<std::pair<u64, u64>> structure_, written_;
};

bool CheckModelLayout(u32 resource, u32 data, bool skeletonOnly, Ranges* ranges) {
  DataBlock x;
  if (!DataExtent(data, &x)) {
    zix::RenderLog().error("Model {:08X}: its data at {:08X} is not a loaded block", resource, data);
    return false;
  }
  const ModelData* d = D(data);
  ranges->Structure(data, sizeof(ModelData));
  const s32 bones = d->boneCount;
  if (bones > 0) {
    if (!x.Holds(d->bones, u64(bones) * sizeof(ModelBone))) {
      zix::RenderLog().error("Model {:08X}: {} bones do not fit in its data", resource, bones);
      return false;
    }
    for (s32 i = 0; i < bones; ++i) {
      const s32 parent = guest::View<ModelBone>(d->bones + static_cast<u32>(i) * sizeof(ModelBone))->parent;
      if (parent != -1 && (parent < 0 || parent >= i)) {
        zix::RenderLog().error("Model {:08X}: bone {} has parent {}; parents must come before their children", resource,
                               i, parent);
        return false;
      }
      const u32 bone = d->bones + static_cast<u32>(i) * sizeof(ModelBone);
      ranges->Structure(bone + offsetof(ModelBone, parent), 4);
      ranges->Written(bone + offsetof(ModelBone, translation), 12);
    }
  }
  if (skeletonOnly) return true;
  if (d->textureCount != 0 && !x.Holds(d->textureNames, u64(d->textureCount) * 16, 1)) {
    zix::RenderLog().error("Model {:08X}: {} texture names do not fit in its data", resource, u32{d->textureCount});
    return false;
  }
  const u32 parts = d->partCount;
  if (parts == 0) return true;
  if (!x.Holds(d->parts, u64(parts) * sizeof(ModelPart))) {
    zix::RenderLog().error("Model {:08X}: {} parts do not fit in its data", resource, parts);
    return false;
  }
  ranges->Structure(d->parts, u64(parts) * sizeof(ModelPart));
  for (u32 p = 0; p < parts; ++p) {
    const ModelPart* r = P(data, p);
    const u32 vertices = r->vertexCount, arrays = r->vertexArrayCount, strips = r->stripCount;
    auto refuse = [&](const char* what) {
      zix::RenderLog().error("Model {:08X} part {}: {}", resource, p, what);
      return false;
    };
    if (r->formatIndex >= kModelFormatCount) return refuse("format index not below 5");
    if (arrays == 0) return refuse("no vertex array");
    if (strips == 0) return refuse("no strip");
    if (!x.Holds(r->vertexArrays, u64(arrays) * 4)) return refuse("vertex array list outside the data");
    ranges->Structure(r->vertexArrays, u64(arrays) * 4);
    for (u32 a = 0; a < arrays; ++a) {
      const u32 array = guest::Load32(r->vertexArrays + 4 * a);
      if (!x.Holds(array, u64(vertices) * sizeof(ModelVertex))) return refuse("a vertex array outside the data");
      ranges->Written(array, u64(vertices) * sizeof(ModelVertex));
    }
    if (!x.Holds(r->strips, u64(strips) * sizeof(ModelStrip))) return refuse("strip records outside the data");
    ranges->Structure(r->strips, u64(strips) * sizeof(ModelStrip));
    u64 total = 0;
    for (u32 s = 0; s < strips; ++s) {
      const ModelStrip* strip = guest::View<ModelStrip>(r->strips + s * sizeof(ModelStrip));
      const u32 count = strip->indexCount;
      if (!x.Holds(strip->indices, u64(count) * 2, 2)) return refuse("strip indices outside the data");
      ranges->Structure(strip->indices, u64(count) * 2);
      for (u32 i = 0; i < count; ++i) {
        if (guest::Load16(strip->indices + 2 * i) >= vertices) return refuse("a strip index not below the vertex count");
      }
      total += count + (s > 0 ? 1 : 0);
      if (total > 0xFFFF) return refuse("more than 65535 indices");
    }
    if (total < 3) return refuse("fewer than 3 indices");
    const u32 word = PartWord(r->formatIndex, bones > 0);
    if (const u32 bytes = BoneBytes(word); bytes != 0 && !x.Holds(r->boneWeights, u64(vertices) * bytes)) {
      return refuse("bone weights outside the data");
    }
    const u32 sets = (word & 0xF00) / 0x100;
    if (sets >= 1 && sets <= 4 && !x.Holds(r->texCoords, u64(vertices) * 8 * sets)) {
      return refuse("texture coordinates outside the data");
    }
    const u32 parameters = r->parameterCount;
    if (parameters != 0) {
      if (!x.Holds(r->parameters, u64(parameters) * 4)) return refuse("parameter list outside the data");
      ranges->Structure(r->parameters, u64(parameters) * 4);
      for (u32 i = 0; i < parameters; ++i) {
        if (!x.Holds(guest::Load32(r->parameters + 4 * i), sizeof(PartParameterRecord), 2)) {
          return refuse("a parameter record outside the data");
        }
      }
    }
  }
  return true;
}

bool CheckModel(u32 resource, u32 data, bool skeletonOnly) {
  Ranges ranges;
  if (!CheckModelLayout(resource, data, skeletonOnly, &ranges)) return false;
  if (ranges.Overlap()) {
    zix::RenderLog().error("Model {:08X}: vertices or bone offsets lie over the model's counts, pointers or indices",
                           resource);
    return false;
  }
  return true;
}

// Set-up could not finish: everything built so far goes and the instance is left empty.
void Abandon(u32 object, const char* what, u32 part) {
  zix::RenderLog().error("Model set-up of {:08X}: {} (part {}); the model is not built", object, what, part);
  ModelInstance* m = ModelInstanceAt(object);
  if (m->config.skeletonOnly != 0) {
    ModelInstanceBase::ReleaseArrays(object);
    ModelInstanceAt(object)->base.resource = 0;
  } else {
    ModelInstance::Release(object);
  }
  ModelInstanceAt(object)->partCount = 0;
}

void ClearHandles(u32 array, u32 count) {
  for (u32 i = 0; i < count; ++i) Handle::Clear(array + i * sizeof(Handle));
}

u32 DeclarationA(u32 i) { return ModelDeclarationTableA.address() + i * sizeof(ModelElementArray10); }
u32 DeclarationB(u32 i) { return ModelDeclarationTableB.address() + i * sizeof(ModelElementArray16); }

bool Allocate(u32 object, be<u32> ModelInstance::*field, u64 count, u64 size) {
  const u32 bytes = ArrayBytes(count, size);
  const u32 block = OperatorNewArray(bytes);
  if (block == 0) return false;
  std::memset(guest::HostAddress(block), 0, bytes);
  ModelInstanceAt(object)->*field = block;
  return true;
}

}  // namespace

// --- vertex packing ---

// The packed normal element of the graphics stand-in: signed 10:10:10:2 with x in the low bits,
// each component times 511, rounded to the nearest and saturated; the 2-bit field stays 0.
u32 PackNormalWord(f32 x, f32 y, f32 z) {
  auto field = [](f32 v) {
    const s32 n = std::clamp(guest::SaturatingCast<s32>(std::nearbyint(v * 511.0f)), -511, 511);
    return static_cast<u32>(n) & 0x3FFu;
  };
  return field(x) | (field(y) << 10) | (field(z) << 20);
}

void PackNormalDelta(u32 destination, u32 x, u32 y, u32 z) {
  guest::Store32(destination, PackNormalWord(std::bit_cast<f32>(x), std::bit_cast<f32>(y), std::bit_cast<f32>(z)));
}

namespace {
void PackHalves(u32 destination, std::initializer_list<f32> values) {
  for (f32 v : values) {
    guest::Store16(destination, guest::FloatToHalfTruncated(v));
    destination += 2;
  }
}
}  // namespace

void PackHalf2(u32 d, f32 a, f32 b) { PackHalves(d, {a, b}); }
void PackHalf4(u32 d, f32 a, f32 b, f32 c, f32 e) { PackHalves(d, {a, b, c, e}); }
void PackHalf6(u32 d, f32 a, f32 b, f32 c, f32 e, f32 f, f32 g) { PackHalves(d, {a, b, c, e, f, g}); }
void PackHalf8(u32 d, f32 a, f32 b, f32 c, f32 e, f32 f, f32 g, f32 h, f32 i) {
  PackHalves(d, {a, b, c, e, f, g, h, i});
}

u32 ModelVertexStride(u32 word) {
  u32 stride = 24;
  if ((word & 0xF00) == 0x100) stride = 28;
  if ((word & 0xF00) == 0x300) stride = 36;
  if (word & 0x8) {
    stride += 16;
  } else if ((word & 0x6) == 0x6) {
    stride += 4;
  }
  return stride;
}

u32 ModelVertexWriteSize(u32 word) {
  u32 size = 16;
  const u32 bones = BoneBytes(word);
  size += bones == 8 ? 4 : (bones != 0 ? 16 : 0);
  if (word & 0x010) size += 4;
  if (word & 0x040) size += 4;
  const u32 sets = (word & 0xF00) / 0x100;
  if (sets >= 1 && sets <= 4) size += 4 * sets;
  return size;
}

u32 ModelInstance::WriteVertex(u32 object, u32 d, u32 a, u32 p, u32 v, u32) {
  const u32 data = ModelDataOf(ModelInstanceAt(object)->base.resource);
  const ModelPart* part = P(data, p);
  const u32 format = guest::View<PartFormat>(ModelInstanceAt(object)->partFormats + p * sizeof(PartFormat))->word;
  const ModelVertex* vertex = guest::View<ModelVertex>(VertexAt(guest::Load32(part->vertexArrays + 4 * a), v));
  guest::StoreF32(d, vertex->position[0]);
  guest::StoreF32(d + 4, vertex->position[1]);
  guest::StoreF32(d + 8, vertex->position[2]);
  guest::StoreF32(d + 12, 1.0f);
  d += 16;
  const u32 bones = BoneBytes(format);
  if (bones != 0) {
    const u32 record = part->boneWeights + v * bones;
    auto index = [&](u32 j) { return guest::Load8(record + 8 * j); };
    auto weight = [&](u32 j) { return guest::LoadF32(record + 8 * j + 4); };
    if (bones == 8) {
      guest::Store32(d, 0xFFFFFF00u | index(0));
      d += 4;
    } else {
      const u32 n = bones / 8;
      guest::StoreF32(d, weight(0));
      guest::StoreF32(d + 4, n >= 3 ? weight(1) : 0.0f);
      guest::StoreF32(d + 8, n >= 4 ? weight(2) : 0.0f);
      for (u32 j = 0; j < 4; ++j) guest::Store8(d + 15 - j, j < n ? index(j) : u8{0xFF});
      d += 16;
    }
  }
  if (format & 0x010) {
    PackNormalDelta(d, std::bit_cast<u32>(f32{vertex->normal[0]}), std::bit_cast<u32>(f32{vertex->normal[1]}),
                    std::bit_cast<u32>(f32{vertex->normal[2]}));
    d += 4;
  }
  if (format & 0x040) {
    guest::Store32(d, vertex->colour);
    d += 4;
  }
  const u32 sets = (format & 0xF00) / 0x100;
  if (sets >= 1 && sets <= 4) {
    const u32 uv = part->texCoords + v * 8 * sets;
    f32 f[8] = {};
    for (u32 i = 0; i < 2 * sets; ++i) f[i] = guest::LoadF32(uv + 4 * i);
    switch (sets) {
      case 1: PackHalf2(d, f[0], f[1]); break;
      case 2: PackHalf4(d, f[0], f[1], f[2], f[3]); break;
      case 3: PackHalf6(d, f[0], f[1], f[2], f[3], f[4], f[5]); break;
      default: PackHalf8(d, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]); break;
    }
    d += 4 * sets;
  }
  return d;
}

u32 ModelInstance::WriteMorphVertex(u32 object, u32 d, u32 a, u32 p, u32 v) {
  const ModelPart* part = P(ModelDataOf(ModelInstanceAt(object)->base.resource), p);
  const ModelVertex* base = guest::View<ModelVertex>(VertexAt(guest::Load32(part->vertexArrays), v));
  const ModelVertex* target = guest::View<ModelVertex>(VertexAt(guest::Load32(part->vertexArrays + 4 * a), v));
  const f32 dx = target->position[0] - base->position[0];
  const f32 dy = target->position[1] - base->position[1];
  const f32 dz = target->position[2] - base->position[2];
  PackHalf4(d, dx, dy, dz, 0.0f);
  guest::Store16(d + 6, 0);
  const f32 nx = target->normal[0] - base->normal[0];
  const f32 ny = target->normal[1] - base->normal[1];
  const f32 nz = target->normal[2] - base->normal[2];
  PackNormalDelta(d + 8, std::bit_cast<u32>(nx), std::bit_cast<u32>(ny), std::bit_cast<u32>(nz));
  return d + 12;
}

// --- builders ---

void ModelInstance::BuildSkeleton(u32 object, f32 scale) {
  const u32 resource = ModelInstanceAt(object)->base.resource;
  const u32 data = ModelDataOf(resource);
  Matrix44::SetIdentity(object + offsetof(SceneNode, world));
  const s32 n = D(data)->boneCount;
  if (n <= 0) return;
  ModelInstanceBase* b = &ModelInstanceAt(object)->base;
  for (be<u32>* field : {&b->localBoneMatrices, &b->boneMatrices, &b->skinMatrices, &b->inverseBindMatrices}) {
    const u32 block = OperatorNewArray(static_cast<u32>(n) > 0x3FFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(n) * 64);
    b = &ModelInstanceAt(object)->base;
    if (block == 0) return;  // the caller sees the missing array
    *field = block;
  }
  const u32 bones = D(data)->bones;
  if (bones == 0) return;
  const u32 prepared = guest::View<ModelResourceHeader>(resource)->prepared;
  guest::StackFrame frame;
  const u32 r = frame.Alloc(64);
  const u32 t = frame.Alloc(64);
  for (u32 i = 0; i < static_cast<u32>(n); ++i) {
    ModelBone* bone = guest::View<ModelBone>(bones + i * sizeof(ModelBone));
    Matrix44::SetRotationX(r, bone->angles[0]);
    Matrix44::SetRotationY(t, bone->angles[1]);
    console::gfxutil::MatrixMultiply(r, r, t);
    Matrix44::SetRotationZ(t, bone->angles[2]);
    console::gfxutil::MatrixMultiply(r, r, t);
    if (prepared == 0) {
      for (u32 k = 0; k < 3; ++k) bone->translation[k] = bone->translation[k] * scale;
    }
    for (u32 k = 0; k < 3; ++k) guest::View<Matrix44>(r)->m[3][k] = bone->translation[k];
    std::memcpy(guest::HostAddress(MatrixAt(ModelInstanceAt(object)->base.localBoneMatrices, i)), guest::HostAddress(r),
                64);
  }
  for (u32 i = 0; i < static_cast<u32>(n); ++i) {
    const s32 parent = guest::View<ModelBone>(bones + i * sizeof(ModelBone))->parent;
    const ModelInstanceBase* base = &ModelInstanceAt(object)->base;
    const u32 parentMatrix =
        parent == -1 ? object + offsetof(SceneNode, world) : MatrixAt(base->boneMatrices, static_cast<u32>(parent));
    const u32 w = MatrixAt(base->boneMatrices, i);
    console::gfxutil::MatrixMultiply(w, MatrixAt(base->localBoneMatrices, i), parentMatrix);
    Matrix44::InverseRigid(MatrixAt(base->inverseBindMatrices, i), w);
  }
}

void ModelInstance::ScaleModelData(u32 object, f32 scale) {
  const u32 resource = ModelInstanceAt(object)->base.resource;
  const u32 data = ModelDataOf(resource);
  if (guest::View<ModelResourceHeader>(resource)->prepared != 0) return;
  const u32 parts = D(data)->partCount;
  for (u32 p = 0; p < parts; ++p) {
    const ModelPart* r = P(data, p);
    for (u32 v = 0; v < r->vertexCount; ++v) {
      for (u32 a = 0; a < r->vertexArrayCount; ++a) {
        ModelVertex* x = guest::View<ModelVertex>(VertexAt(guest::Load32(r->vertexArrays + 4 * a), v));
        for (u32 k = 0; k < 3; ++k) x->position[k] = x->position[k] * scale;
        const f32 len = Vector3::Length(guest::AddressOf(&x->normal[0]));
        const f32 f = len > 0.0f ? 1.0f / len : 0.0f;
        for (u32 k = 0; k < 3; ++k) x->normal[k] = x->normal[k] * f;
      }
    }
    Yield();
  }
}

u32 ModelInstance::BuildVertexBuffers(u32 object, u32 p) {
  const u32 data = ModelDataOf(ModelInstanceAt(object)->base.resource);
  const u32 count = P(data, p)->vertexCount;
  const u32 arrays = P(data, p)->vertexArrayCount;
  const u32 stride = guest::View<PartFormat>(ModelInstanceAt(object)->partFormats + p * sizeof(PartFormat))->stride;
  const u32 list = guest::Load32(ModelInstanceAt(object)->vertexBuffers + 4 * p);
  for (u32 a = 0; a < arrays; ++a) {
    const u32 unit = a == 0 ? stride : 12;
    Yield();
    const u32 buffer = gfx::CreateVertexBufferResource(ArrayBytes(count, unit), 8, 0);
    if (buffer == 0) return 0;
    guest::Store32(list + 4 * a, buffer);
    Yield();
    u32 d = gfx::VertexBuffer_Lock(buffer, 0, 0, 0);
    if (d == 0) return 0;
    for (u32 v = 0; v < count; ++v) d = a == 0 ? WriteVertex(object, d, 0, p, v, 0) : WriteMorphVertex(object, d, a, p, v);
    Yield();
    gfx::VertexBuffer_Unlock(buffer);
  }
  return 1;
}

u32 ModelInstance::BuildStripIndexBuffer(u32 object, u32 p) {
  const ModelPart* r = P(ModelDataOf(ModelInstanceAt(object)->base.resource), p);
  const u32 n = r->stripCount;
  const u32 strips = r->strips;
  auto strip = [&](u32 s) { return guest::View<ModelStrip>(strips + s * sizeof(ModelStrip)); };
  u32 total = strip(0)->indexCount;
  for (u32 s = 1; s < n; ++s) total += strip(s)->indexCount + 1;
  Yield();
  const u32 buffer = gfx::CreateIndexBufferResource(total * 2, 8, 1, 0);
  if (buffer == 0) return 0;
  guest::Store32(ModelInstanceAt(object)->indexBuffers + 4 * p, buffer);
  Yield();
  const u32 out = gfx::IndexBuffer_Lock(buffer, 0, total * 2, 0);
  if (out == 0) return 0;
  u32 w = 0;
  for (u32 s = 0; s < n; ++s) {
    if (s > 0) guest::Store16(out + 2 * w++, 0xFFFF);
    const u32 count = strip(s)->indexCount;
    std::memcpy(guest::HostAddress(out + 2 * w), guest::HostAddress(strip(s)->indices), count * 2);
    w += count;
  }
  Yield();
  gfx::IndexBuffer_Unlock(buffer);
  guest::Store16(ModelInstanceAt(object)->indexCounts + 2 * p, static_cast<u16>(total));
  return 1;
}

// --- set-up ---

void ModelInstance::SetUp(u32 object, u32 resource, u32 config) {
  guest::CallVirtual<void>(object, kBeforeSetUpSlot);
  zix::kernel::RtlInitializeCriticalSectionAndSpinCount(object + offsetof(ModelInstance, lock),
                                                        kCriticalSectionSpinCount);
  ModelInstanceAt(object)->base.resource = resource;
  if (resource == 0) return;
  std::memcpy(guest::HostAddress(object + offsetof(ModelInstance, config)), guest::HostAddress(config),
              sizeof(ModelConfig));
  const u32 data = ModelDataOf(resource);
  const bool skeletonOnly = ModelInstanceAt(object)->config.skeletonOnly != 0;
  if (!CheckModel(resource, data, skeletonOnly)) {
    ModelInstanceAt(object)->base.resource = 0;
    return;
  }
  const f32 scale = ModelInstanceAt(object)->config.scale;
  const bool hasBones = D(data)->boneCount > 0;
  if (skeletonOnly) {
    BuildSkeleton(object, scale);
    if (hasBones && ModelInstanceAt(object)->base.inverseBindMatrices == 0)
      return Abandon(object, "no room for the bones", 0);
    guest::View<ModelResourceHeader>(resource)->prepared = 1;
    return;
  }

  FillSetupNames();
  const u32 library = *ShaderLibraryInstance;
  if (library != 0) {
    for (u32 k = 0; k < kModelFormatCount; ++k) {
      const u32 i = ModelDeclarationIndices.value()[k];
      for (const u32 elements : {DeclarationA(i), DeclarationB(i)}) {
        guest::StackFrame frame;
        const u32 h = frame.Alloc(sizeof(Handle));
        HandleList::FindByKey(h, library, elements);
        Handle::RefreshKeyed(h);
        if (guest::View<Handle>(h)->object == 0) ShaderLibrary::AddVertexDeclaration(library, elements);
      }
    }
  }
  if (!Allocate(object, &ModelInstance::declarationHandles, kModelDeclarationCount, sizeof(Handle))) {
    return Abandon(object, "no room for the declaration handles", 0);
  }
  ClearHandles(ModelInstanceAt(object)->declarationHandles, kModelDeclarationCount);
  if (library != 0) {
    for (u32 k = 0; k < kModelFormatCount; ++k) {
      const u32 i = ModelDeclarationIndices.value()[k];
      HandleList::FindByKey(ModelInstanceAt(object)->declarationHandles + k * sizeof(Handle), library, DeclarationA(i));
    }
    for (u32 k = 0; k < kModelFormatCount; ++k) {
      const u32 i = ModelDeclarationIndices.value()[k];
      HandleList::FindByKey(ModelInstanceAt(object)->declarationHandles + (5 + k) * sizeof(Handle), library,
                            DeclarationB(i));
    }
  }

  const u32 n = D(data)->partCount;
  ModelInstanceAt(object)->partCount = n;
  Yield();
  if (n != 0) {
    bool ok = Allocate(object, &ModelInstance::indexCounts, n, 2) &&
              Allocate(object, &ModelInstance::vertexBuffers, n, 4) &&
              Allocate(object, &ModelInstance::indexBuffers, n, 4) &&
              Allocate(object, &ModelInstance::partFormats, n, sizeof(PartFormat));
    if (ok) {
      const u32 block = OperatorNewArray(ArrayBytes(u64(n) * sizeof(PartParameterSet) + 4, 1));
      ok = block != 0;
      if (ok) {
        guest::Store32(block, n);
        ModelInstanceAt(object)->partParameters = block + 4;
        for (u32 p = 0; p < n; ++p) {
          PartParameterSet* s = guest::View<PartParameterSet>(block + 4 + p * sizeof(PartParameterSet));
          s->bindings = 0;
          s->values = 0;
          s->count = 0;
          s->phase = 0.0f;
          s->period = 1.0f;
        }
      }
    }
    for (be<u32> ModelInstance::*field : {&ModelInstance::baseEffects, &ModelInstance::lmEffects,
                                          &ModelInstance::cEffects, &ModelInstance::ccEffects,
                                          &ModelInstance::hqEffects}) {
      ok = ok && Allocate(object, field, n, sizeof(Handle));
      if (ok) ClearHandles(ModelInstanceAt(object)->*field, n);
    }
    ok = ok && Allocate(object, &ModelInstance::partValues, n, 4) &&
         Allocate(object, &ModelInstance::partStates, n, sizeof(PartStateRecord));
    if (!ok) return Abandon(object, "no room for the part arrays", 0);
    for (u32 p = 0; p < n; ++p) {
      PartStateRecord* s =
          guest::View<PartStateRecord>(ModelInstanceAt(object)->partStates + p * sizeof(PartStateRecord));
      s->word0 = 0;
      s->word1 = 1;
      for (u32 k = 0; k < 4; ++k) s->values[k] = 1.0f;
    }
  }
  Yield();
  BuildSkeleton(object, scale);
  if (hasBones && ModelInstanceAt(object)->base.inverseBindMatrices == 0)
    return Abandon(object, "no room for the bones", 0);
  if (!(scale == 1.0f)) {
    ScaleModelData(object, scale);
    Yield();
  }

  guest::StackFrame frame;
  const u32 name = frame.Alloc(16);
  const u32 suffixed = frame.Alloc(32);
  const u32 handle = frame.Alloc(sizeof(Handle));
  const u32 effects = library != 0 ? library + offsetof(ShaderLibrary, effects) : 0;
  for (u32 p = 0; p < n; ++p) {
    Yield();
    const u32 arrays = P(data, p)->vertexArrayCount;
    const u32 list = OperatorNewArray(ArrayBytes(arrays, 4));
    if (list == 0) return Abandon(object, "no room for the vertex buffer list", p);
    std::memset(guest::HostAddress(list), 0, arrays * 4);
    guest::Store32(ModelInstanceAt(object)->vertexBuffers + 4 * p, list);
    guest::Store32(ModelInstanceAt(object)->partValues + 4 * p, 0);
    const u32 word = PartWord(P(data, p)->formatIndex, hasBones);
    PartFormat* format = guest::View<PartFormat>(ModelInstanceAt(object)->partFormats + p * sizeof(PartFormat));
    format->word = word;
    format->stride = ModelVertexStride(word);
    Yield();
    if (BuildVertexBuffers(object, p) == 0) return Abandon(object, "a vertex buffer could not be made", p);
    Yield();
    if (BuildStripIndexBuffer(object, p) == 0) return Abandon(object, "an index buffer could not be made", p);
    Yield();

    const u32 partAddress = D(data)->parts + p * sizeof(ModelPart);
    const u32 effectName = partAddress + offsetof(ModelPart, effectName);
    for (u32 i = 0; i < 16; ++i) {
      guest::Store8(effectName + i, static_cast<u8>(std::tolower(guest::Load8(effectName + i))));
    }
    CopyName16(name, effectName);
    u32 overridden = 0;
    if (arrays >= 2) {
      for (u32 k = 0; k < 3; ++k) {
        const u32 from = guest::AddressOf(&PartNameOverrideNames->overrides[k][0][0]);
        if (std::memcmp(guest::HostAddress(name), guest::HostAddress(from), 16) == 0) {
          std::memcpy(guest::HostAddress(name), guest::HostAddress(from + 16), 16);
          overridden = 1;
        }
      }
    }
    const u32 base = ModelInstanceAt(object)->baseEffects + p * sizeof(Handle);
    if (effects != 0) HandleList::FindByName(base, effects, name);
    const be<u32> ModelInstance::*variants[4] = {&ModelInstance::lmEffects, &ModelInstance::ccEffects,
                                                 &ModelInstance::cEffects, &ModelInstance::hqEffects};
    for (u32 k = 0; k < 4; ++k) {
      if (k == 2) Yield();
      const u32 variant = ModelInstanceAt(object)->*variants[k] + p * sizeof(Handle);
      const size_t length = std::strlen(guest::View<const char>(name));
      const size_t suffixLength = std::strlen(kSuffixes[k]);
      bool found = false;
      if (overridden == 0 && length + suffixLength <= 15 && effects != 0) {
        std::memset(guest::HostAddress(suffixed), 0, 32);
        std::memcpy(guest::HostAddress(suffixed), guest::HostAddress(name), length);
        std::memcpy(guest::HostAddress(suffixed + static_cast<u32>(length)), kSuffixes[k], suffixLength);
        HandleList::FindByName(variant, effects, suffixed);
        Handle::Refresh(variant);
        found = guest::View<Handle>(variant)->object != 0;
      }
      if (!found) std::memcpy(guest::HostAddress(variant), guest::HostAddress(base), sizeof(Handle));
    }

    std::memcpy(guest::HostAddress(handle), guest::HostAddress(base), sizeof(Handle));
    if (effects != 0) Handle::Refresh(handle);
    if (const u32 record = effects != 0 ? static_cast<u32>(guest::View<Handle>(handle)->object) : 0u) {
      const u32 set = ModelInstanceAt(object)->partParameters + p * sizeof(PartParameterSet);
      const u32 count = P(data, p)->parameterCount;
      PartParameterSet::Allocate(set, count);
      const PartParameterSet* s = guest::View<PartParameterSet>(set);
      if (count != 0 && s->count != count) return Abandon(object, "no room for the parameter bindings", p);
      for (u32 i = 0; i < count; ++i) {
        const u32 parameter = guest::Load32(P(data, p)->parameters + 4 * i);
        const u32 binding = s->bindings + i * sizeof(ParameterBinding);
        CopyName16(name, parameter);
        if (const u32 entry = FindBuiltinNamedEntry(record, name)) {
          std::memcpy(guest::HostAddress(binding), guest::HostAddress(entry), sizeof(BuiltinConstantEntry));
          guest::Store32(s->values + 4 * i, 0);
        } else if (guest::View<PartParameterRecord>(parameter)->type == 15) {
          ParameterBinding* b = guest::View<ParameterBinding>(binding);
          std::memset(b->name, 0, 16);
          b->registerIndex = 0;
          b->registerCount = 0;
          b->subIndex = 0;
          b->kind = 7;
          guest::Store32(s->values + 4 * i, 0);
        }
      }
      Yield();
      guest::View<PartParameterSet>(set)->period = ModelPeriodConstant.value();
    }
  }

  Yield();
  if (effects != 0) {
    std::memset(guest::HostAddress(name), 0, 16);
    std::memcpy(guest::HostAddress(name), BuiltinTableNameText(1),
                std::min<size_t>(std::strlen(BuiltinTableNameText(1)), 15));
    HandleList::FindByName(handle, effects, name);
    Handle::Refresh(handle);
    if (const u32 global = guest::View<Handle>(handle)->object) {
      for (u32 i = 0; i < kModelGlobalEntryCount; ++i) {
        ModelInstanceAt(object)->globalEntries[i] = FindBuiltinNamedEntry(global, SetupName(i));
      }
    }
    const u32 fixed[6] = {offsetof(ModelInstance, fixedEffect1), offsetof(ModelInstance, fixedEffect2),
                          offsetof(ModelInstance, fixedEffect3), offsetof(ModelInstance, fixedEffect4),
                          offsetof(ModelInstance, fixedEffect5), offsetof(ModelInstance, fixedEffect6)};
    for (u32 k = 0; k < 6; ++k) HandleList::FindByName(object + fixed[k], effects, SetupName(kModelGlobalEntryCount + k));
  }
  guest::View<ModelResourceHeader>(resource)->prepared = 1;
  Yield();
}

void ResolveModelVertexDeclarations() {
  const u32 library = *ShaderLibraryInstance;
  if (library == 0) return;
  for (u32 i = 0; i < 3; ++i) ShaderLibrary::AddVertexDeclaration(library, DeclarationA(i));
  for (u32 i = 0; i < 3; ++i) ShaderLibrary::AddVertexDeclaration(library, DeclarationB(i));
  for (u32 i = 0; i < 3; ++i) {
    ShaderLibrary::AddVertexDeclaration(library, ModelDeclarationTableC.address() + i * sizeof(ModelElementArray10));
  }
  for (u32 i = 0; i < 3; ++i) {
    ShaderLibrary::AddVertexDeclaration(library, ModelDeclarationTableD.address() + i * sizeof(ModelElementArray16));
  }
}

}  // namespace game
