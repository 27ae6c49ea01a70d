#include "testing/model_fixture.h"

#include <algorithm>
#include <cstring>

#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/byte_image.h"

namespace testing_support {

namespace {

constexpr uint32_t kDataSize = 0x28;
constexpr uint32_t kBoneSize = 80;

class Builder {
 public:
  // A pointer word whose target is filled in later.
  size_t Pointer() {
    const size_t at = img_.Reserve32();
    pointers_.push_back(static_cast<uint32_t>(at));
    return at;
  }
  void Point(size_t at) { img_.Patch32BE(at, static_cast<uint32_t>(img_.size())); }
  ByteImage& img() { return img_; }
  ModelImage Take() { return {img_.Take(), std::move(pointers_)}; }

 private:
  ByteImage img_;
  std::vector<uint32_t> pointers_;
};

void Name16(ByteImage& img, const std::string& name) {
  uint8_t bytes[16] = {};
  std::memcpy(bytes, name.data(), std::min<size_t>(name.size(), 16));
  img.Bytes(bytes, 16);
}

}  // namespace

ModelImage BuildModelImage(const ModelDesc& model) {
  Builder b;
  ByteImage& img = b.img();
  img.Fill(16);
  img.U32BE(static_cast<uint32_t>(model.parts.size()));
  const size_t partsAt = b.Pointer();
  img.U32BE(static_cast<uint32_t>(model.bones.size()));
  img.U32BE(static_cast<uint32_t>(model.textures.size()));
  const size_t bonesAt = b.Pointer();
  const size_t texturesAt = b.Pointer();

  // Part records, their pointer words remembered for each part.
  struct PartPointers {
    size_t arrays, parameters, strips, weights, texCoords;
  };
  std::vector<PartPointers> pp;
  if (!model.parts.empty()) b.Point(partsAt);
  for (const ModelPartDesc& p : model.parts) {
    const size_t start = img.size();
    img.U32BE(p.arrays.empty() ? 0 : static_cast<uint32_t>(p.arrays[0].size()));
    img.U32BE(static_cast<uint32_t>(p.strips.size()));
    img.U32BE(p.formatIndex);
    img.U32BE(p.morphSetIndex);
    img.U32BE(static_cast<uint32_t>(p.arrays.size()));
    PartPointers ptrs{};
    ptrs.arrays = b.Pointer();
    img.U32BE(p.key);
    Name16(img, p.effect);
    img.U32BE(static_cast<uint32_t>(p.parameters.size()));
    ptrs.parameters = b.Pointer();
    ptrs.strips = b.Pointer();
    ptrs.weights = b.Pointer();
    ptrs.texCoords = b.Pointer();
    img.Fill(kModelPartSize - (img.size() - start));
    pp.push_back(ptrs);
  }
  if (!model.bones.empty()) b.Point(bonesAt);
  for (const ModelBoneDesc& bone : model.bones) {
    const size_t start = img.size();
    Name16(img, bone.name);
    for (float t : bone.translation) img.F32BE(t);
    img.F32BE(1.0f);
    for (float a : bone.angles) img.F32BE(a);
    img.U32BE(0);
    img.U32BE(static_cast<uint32_t>(bone.parent));
    img.Fill(kBoneSize - (img.size() - start));
  }
  if (!model.textures.empty()) b.Point(texturesAt);
  for (const std::string& t : model.textures) Name16(img, t);

  for (size_t i = 0; i < model.parts.size(); ++i) {
    const ModelPartDesc& p = model.parts[i];
    if (!p.arrays.empty()) {
      b.Point(pp[i].arrays);
      std::vector<size_t> arrayWords;
      for (size_t a = 0; a < p.arrays.size(); ++a) arrayWords.push_back(b.Pointer());
      for (size_t a = 0; a < p.arrays.size(); ++a) {
        b.Point(arrayWords[a]);
        for (const ModelVertexDesc& v : p.arrays[a]) {
          for (float f : v.position) img.F32BE(f);
          for (float f : v.normal) img.F32BE(f);
          img.U32BE(v.colour);
        }
      }
    }
    if (!p.strips.empty()) {
      b.Point(pp[i].strips);
      std::vector<size_t> indexWords;
      for (const auto& s : p.strips) {
        img.U32BE(0);
        img.U32BE(static_cast<uint32_t>(s.size()));
        indexWords.push_back(b.Pointer());
      }
      for (size_t s = 0; s < p.strips.size(); ++s) {
        b.Point(indexWords[s]);
        for (uint16_t index : p.strips[s]) img.U16BE(index);
        img.Align(4);
      }
    }
    if (!p.parameters.empty()) {
      b.Point(pp[i].parameters);
      std::vector<size_t> words;
      for (size_t k = 0; k < p.parameters.size(); ++k) words.push_back(b.Pointer());
      for (size_t k = 0; k < p.parameters.size(); ++k) {
        b.Point(words[k]);
        Name16(img, p.parameters[k].name.substr(0, 15));
        img.U16BE(p.parameters[k].type);
        img.Align(4);
      }
    }
    if (!p.weights.empty()) {
      b.Point(pp[i].weights);
      for (const auto& slots : p.weights) {
        for (const auto& [index, weight] : slots) {
          img.U8(index).Fill(3);
          img.F32BE(weight);
        }
      }
    }
    if (!p.texCoords.empty()) {
      b.Point(pp[i].texCoords);
      for (float f : p.texCoords) img.F32BE(f);
    }
  }
  img.Align(16);
  return b.Take();
}

std::vector<uint8_t> SerializeModelImage(const ModelImage& image) {
  ByteImage img;
  img.U32BE(static_cast<uint32_t>(image.pointers.size()));
  for (uint32_t at : image.pointers) img.U32BE(at);
  img.Bytes(image.bytes);
  return img.Take();
}

bool ParseModelImage(const uint8_t* data, size_t size, ModelImage* image, size_t maxBytes) {
  auto word = [&](size_t at) {
    return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
           static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
  };
  if (size < 4) return false;
  const uint32_t count = word(0);
  if (count > (size - 4) / 4) return false;
  const size_t start = 4 + size_t{count} * 4;
  const size_t bytes = size - start;
  if (bytes > maxBytes) return false;
  image->bytes.assign(data + start, data + size);
  image->pointers.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = word(4 + size_t{i} * 4);
    if (at % 4 != 0 || size_t{at} + 4 > bytes) return false;
    image->pointers.push_back(at);
  }
  return true;
}

void PlaceModelImage(const ModelImage& image, uint32_t address) {
  guest::WriteBytes(address, image.bytes.data(), image.bytes.size());
  for (uint32_t at : image.pointers) {
    const uint32_t value = guest::Load32(address + at);
    // A null pointer stays null.
    if (value != 0) guest::Store32(address + at, value + address);
  }
}

namespace {

uint32_t DataOf(uint32_t resource) { return guest::Load32(resource + 8); }

}  // namespace

int32_t FixtureModelResource_BoneCount(uint32_t resource) {
  const uint32_t data = DataOf(resource);
  return data != 0 ? static_cast<int32_t>(guest::Load32(data + 0x18)) : 0;
}

uint32_t FixtureModelResource_Bone(uint32_t resource, int32_t index) {
  const uint32_t data = DataOf(resource);
  const uint32_t bones = data != 0 ? guest::Load32(data + 0x20) : 0;
  return bones != 0 ? bones + static_cast<uint32_t>(index) * kBoneSize : 0;
}

uint32_t FixtureModelResource_ModelData(uint32_t resource) { return DataOf(resource); }

GUEST_FUNCTION_AUTO(FixtureModelResource_BoneCount);
GUEST_FUNCTION_AUTO(FixtureModelResource_Bone);
GUEST_FUNCTION_AUTO(FixtureModelResource_ModelData);
GUEST_CLASS_TABLE(FixtureModelResourceTable,
                  {nullptr, nullptr, FixtureModelResource_BoneCount, FixtureModelResource_Bone, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   FixtureModelResource_ModelData});

uint32_t ConstructFixtureModelResource(uint32_t object, uint32_t data) {
  guest::Store32(object, FixtureModelResourceTable.address());
  guest::Store32(object + 4, 0);
  guest::Store32(object + 8, data);
  return object;
}

}  // namespace testing_support
