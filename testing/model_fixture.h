// Model data for the model-instance tests and fuzz target: a description turned into the byte
// image of a loaded model block (big-endian, pointers as offsets from the block's start with the
// list of where they are), placed and relocated at a console address; and a fixture model
// resource class whose class table answers the bone count (slot 2), bone i (slot 3) and the model
// data (slot 14).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ModelVertexDesc {
  float position[3] = {};
  float normal[3] = {};
  uint32_t colour = 0;
};

struct ModelParameterDesc {
  std::string name;
  uint16_t type = 0;
};

struct ModelPartDesc {
  uint32_t formatIndex = 0;
  uint32_t morphSetIndex = 0;
  uint32_t key = 0;
  std::string effect;
  // Array 0 is the base shape; the vertex count is its size.
  std::vector<std::vector<ModelVertexDesc>> arrays;
  std::vector<std::vector<uint16_t>> strips;
  std::vector<ModelParameterDesc> parameters;
  // Per vertex its {bone index, weight} slots, all vertices with the same number of slots.
  std::vector<std::vector<std::pair<uint8_t, float>>> weights;
  // Per vertex 2 floats per texture-coordinate set, back to back.
  std::vector<float> texCoords;
};

struct ModelBoneDesc {
  std::string name;
  float translation[3] = {};
  float angles[3] = {};
  int32_t parent = -1;
};

struct ModelDesc {
  std::vector<ModelPartDesc> parts;
  std::vector<ModelBoneDesc> bones;
  std::vector<std::string> textures;
};

struct ModelImage {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> pointers;  // offsets of the pointer words
};

// Offsets in the image of the part records and the first part's fields, for tests that patch.
inline constexpr uint32_t kModelImagePartsOffset = 0x28;
inline constexpr uint32_t kModelPartSize = 180;

ModelImage BuildModelImage(const ModelDesc& model);
// The fuzz form: u32 pointer count, the pointer offsets, then the bytes (all big-endian).
std::vector<uint8_t> SerializeModelImage(const ModelImage& image);
// false when the form is cut short or a pointer offset is unaligned or not inside the bytes.
bool ParseModelImage(const uint8_t* data, size_t size, ModelImage* image, size_t maxBytes);
// Copies the bytes to `address` and adds it to every pointer word.
void PlaceModelImage(const ModelImage& image, uint32_t address);

// The fixture resource: 12 bytes {class table, prepared, model data}.
inline constexpr uint32_t kFixtureModelResourceSize = 12;
uint32_t ConstructFixtureModelResource(uint32_t object, uint32_t data);

}  // namespace testing_support
