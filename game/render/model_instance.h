// Model instances: the render-side form of one loaded 3-D model as one entity shows it. The base
// holds the skeleton (bone matrices taken from the model resource) and the texture handles; the
// instance adds, per part, the vertex and strip index buffers built from the model data, the
// part's vertex format, effects and shader-parameter bindings, and draws the model part by part.
//
// The model data comes from files a user has: ModelInstance::SetUp checks it once before anything
// is built and refuses a model it cannot build soundly (logged; the instance stays empty).
#pragma once

#include "game/core/matrix.h"
#include "game/core/mutex.h"
#include "game/render/handle_table.h"
#include "game/render/scene_node.h"
#include "runtime/base/types.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// --- model data (shared by every instance of one resource) ---

// The offsets of the counts and arrays agree with the mesh data block the model loader fills.
struct ModelData {
  /*0x00*/ be<u32> pad_00[4];
  /*0x10*/ be<u32> partCount;
  /*0x14*/ be<u32> parts;  // ModelPart[partCount]
  /*0x18*/ be<s32> boneCount;
  /*0x1C*/ be<u32> textureCount;
  /*0x20*/ be<u32> bones;         // ModelBone[boneCount]
  /*0x24*/ be<u32> textureNames;  // 16-byte names [textureCount]
};
GUEST_OFFSET(ModelData, partCount, 0x10);
GUEST_OFFSET(ModelData, textureNames, 0x24);
GUEST_SIZE(ModelData, 0x28);

struct ModelPart {
  /*0x00*/ be<u32> vertexCount;
  /*0x04*/ be<u32> stripCount;
  /*0x08*/ be<u32> formatIndex;  // 0-4
  /*0x0C*/ be<u32> morphSetIndex;
  /*0x10*/ be<u32> vertexArrayCount;  // array 0 the base shape, 1 and up morph targets
  /*0x14*/ be<u32> vertexArrays;      // pointers to ModelVertex[vertexCount]
  /*0x18*/ be<u32> key;
  /*0x1C*/ char effectName[16];
  /*0x2C*/ be<u32> parameterCount;
  /*0x30*/ be<u32> parameters;  // pointers to PartParameterRecord
  /*0x34*/ be<u32> strips;      // ModelStrip[stripCount]
  /*0x38*/ be<u32> boneWeights;  // per vertex, one 8-byte {u8 index, f32 weight} slot per bone
  /*0x3C*/ be<u32> texCoords;    // per vertex, 2 f32 per texture-coordinate set
  /*0x40*/ u8 pad_40[0x74];
};
GUEST_OFFSET(ModelPart, effectName, 0x1C);
GUEST_OFFSET(ModelPart, strips, 0x34);
GUEST_SIZE(ModelPart, 180);

struct ModelVertex {
  /*0x00*/ be<f32> position[3];
  /*0x0C*/ be<f32> normal[3];
  /*0x18*/ be<u32> colour;
};
GUEST_SIZE(ModelVertex, 28);

struct ModelStrip {
  /*0x00*/ be<u32> word;
  /*0x04*/ be<u32> indexCount;
  /*0x08*/ be<u32> indices;  // u16[indexCount]
};
GUEST_SIZE(ModelStrip, 12);

// A joint record: rest offset, rest angles, parent.
struct ModelBone {
  /*0x00*/ char name[16];
  /*0x10*/ be<f32> translation[3];
  /*0x1C*/ be<f32> unit;  // 1.0, set by the loader
  /*0x20*/ be<f32> angles[3];  // radians about x, y and z
  /*0x2C*/ be<u32> pad_2C;
  /*0x30*/ be<s32> parent;  // -1 for a root bone
  /*0x34*/ u8 pad_34[0x1C];
};
GUEST_OFFSET(ModelBone, angles, 0x20);
GUEST_OFFSET(ModelBone, parent, 0x30);
GUEST_SIZE(ModelBone, 80);

struct PartParameterRecord {
  /*0x00*/ char name[16];
  /*0x10*/ be<u16> type;  // 15: bound as a sampler even when the effect's layout lacks it
};
GUEST_OFFSET(PartParameterRecord, type, 0x10);

// The model resource's class-table slots.
inline constexpr u32 kModelResourceBoneCountSlot = 2;
inline constexpr u32 kModelResourceBoneSlot = 3;
inline constexpr u32 kModelResourceModelDataSlot = 14;

struct ModelResourceHeader {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> prepared;  // 1 once the shared data has been scaled and its names folded
};
GUEST_SIZE(ModelResourceHeader, 8);

// --- instance records ---

struct ParameterBinding {
  /*0x00*/ char name[16];
  /*0x10*/ be<u16> registerIndex;
  /*0x12*/ be<u16> registerCount;
  /*0x14*/ be<u32> subIndex;
  /*0x18*/ be<u32> kind;
  /*0x1C*/ be<u32> spare;
};
GUEST_SIZE(ParameterBinding, 32);

struct PartParameterSet {
  /*0x00*/ be<u32> bindings;
  /*0x04*/ be<u32> values;
  /*0x08*/ be<u32> count;
  /*0x0C*/ be<f32> phase;
  /*0x10*/ be<f32> period;

  static void Allocate(u32 set, u32 count);
  static void Clear(u32 set);
  static u32 DeleteArray(u32 array, u32 flags);
};
GUEST_SIZE(PartParameterSet, 20);

struct PartFormat {
  /*0x00*/ be<u32> word;
  /*0x04*/ be<u32> stride;
};
GUEST_SIZE(PartFormat, 8);

struct PartStateRecord {
  /*0x00*/ be<u32> word0;
  /*0x04*/ be<u32> word1;
  /*0x08*/ be<u32> unset[2];
  /*0x10*/ be<f32> values[4];
};
GUEST_SIZE(PartStateRecord, 32);

// One morph set of the entity's animation code; only these fields are read here.
struct MorphStateEntry {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> targets;  // u32 target numbers; target t is vertex array t + 1
  /*0x08*/ be<u32> word;
  /*0x0C*/ be<s32> activeCount;  // read from the first entry for every set
  /*0x10*/ be<u32> enabled;
};
GUEST_SIZE(MorphStateEntry, 20);

struct ModelConfig {
  /*0x00*/ be<f32> scale;
  /*0x04*/ be<u32> skeletonOnly;
  /*0x08*/ be<u32> words[3];
};
GUEST_SIZE(ModelConfig, 20);

// --- the instance ---

struct ModelInstanceBase {
  /*0x00*/ SceneNode node;  // node.world is the root matrix
  /*0xB0*/ be<u32> localBoneMatrices;
  /*0xB4*/ be<u32> boneMatrices;
  /*0xB8*/ be<u32> skinMatrices;
  /*0xBC*/ be<u32> resource;
  /*0xC0*/ be<u32> inverseBindMatrices;
  /*0xC4*/ be<u32> furtherArray;
  /*0xC8*/ be<u32> morphState;  // MorphStateEntry array behind a count word
  /*0xCC*/ be<u32> words[2];
  /*0xD4*/ be<f32> floatA;
  /*0xD8*/ be<f32> phaseStep;
  /*0xDC*/ be<f32> floatB;
  /*0xE0*/ be<u32> wordBeforeTextures;
  /*0xE4*/ be<u32> textureHandles;
  /*0xE8*/ be<u32> wordAfterTextures;
  /*0xEC*/ be<u32> specialTextureBound;

  // Class-table slots of the model classes (the pose update is SceneNode::kUpdateSlot).
  static constexpr u32 kGetBoneSlot = 16;   // (object, index): the bone record, 0 without a resource
  static constexpr u32 kFindBoneSlot = 17;  // (object, name): the bone's index, -1 when none
  static constexpr u32 kAfterPoseSlot = 24;

  static u32 Construct(u32 object);
  static void Destruct(u32 object);
  static u32 DeletingDestructor(u32 object, u32 flags);
  static void ReleaseArrays(u32 object);
  static s32 GetBoneCount(u32 object);
  static u32 GetBone(u32 object, s32 index);
  static s32 FindBone(u32 object, u32 name);
  static s32 FindBoneByName16(u32 object, u32 name);
  static void GetLocalMatrix(u32 object, u32 out, s32 index);
  static void SetLocalMatrix(u32 object, u32 matrix, s32 index);
  static void GetBoneMatrix(u32 object, u32 out, s32 index);
  static void SetBoneMatrix(u32 object, u32 matrix, s32 index);
  static void UpdatePose(u32 object);
  static void UpdatePoseThunk(u32 object);
  static void CallUpdate(u32 object);
  static void RecomputeSkinMatrices(u32 object);
  static void Translate(u32 object, u32 delta);
  static void SetTextureHandle(u32 object, u32 index, u32 handle);
  static void GetTextureHandle(u32 result, u32 object, u32 index);
  static void AfterPose(u32 object);
};
GUEST_OFFSET(ModelInstanceBase, localBoneMatrices, 0xB0);
GUEST_OFFSET(ModelInstanceBase, morphState, 0xC8);
GUEST_OFFSET(ModelInstanceBase, textureHandles, 0xE4);
GUEST_SIZE(ModelInstanceBase, 0xF0);

inline constexpr u32 kModelGlobalEntryCount = 50;
inline constexpr u32 kModelDeclarationCount = 10;
inline constexpr u32 kModelFormatCount = 5;

struct ModelInstance {
  /*0x000*/ ModelInstanceBase base;
  /*0x0F0*/ be<u32> vertexBuffers;     // per part: pointer to one buffer per vertex array
  /*0x0F4*/ be<u32> altVertexBuffers;  // the second buffer set, installed by other code
  /*0x0F8*/ be<u32> indexBuffers;
  /*0x0FC*/ be<u32> altBuffersEnabled;
  /*0x100*/ be<u32> altBufferMask;
  /*0x104*/ be<u32> declarationHandles;  // 10 Handles
  /*0x108*/ be<u32> partFormats;
  /*0x10C*/ be<u32> altPartFormats;
  /*0x110*/ be<u32> partValues;
  /*0x114*/ be<u32> partCount;
  /*0x118*/ be<u32> indexCounts;  // u16 per part
  /*0x11C*/ be<u32> baseEffects;
  /*0x120*/ be<u32> lmEffects;
  /*0x124*/ be<u32> cEffects;
  /*0x128*/ be<u32> ccEffects;
  /*0x12C*/ be<u32> hqEffects;
  /*0x130*/ Handle fixedEffect1;
  /*0x138*/ Handle fixedEffect2;
  /*0x140*/ Handle fixedEffect3;
  /*0x148*/ be<u32> reserved;
  /*0x14C*/ Handle fixedEffect6;
  /*0x154*/ Handle fixedEffect4;
  /*0x15C*/ Handle fixedEffect5;
  /*0x164*/ be<u32> partParameters;  // PartParameterSet array behind a count word
  /*0x168*/ CriticalSectionStorage lock;
  /*0x184*/ be<u32> wordAfterLock;
  /*0x188*/ ModelConfig config;
  /*0x19C*/ be<u32> partStates;
  /*0x1A0*/ be<u32> flagA;
  /*0x1A4*/ be<u32> flagB;
  /*0x1A8*/ be<u32> globalEntries[kModelGlobalEntryCount];
  /*0x270*/ be<u32> lastWord;
  /*0x274*/ u8 pad_274[12];

  static constexpr u32 kForwardSlot = 13;
  static constexpr u32 kSetUpSlot = 14;
  static constexpr u32 kBeforeSetUpSlot = 38;

  static u32 Construct(u32 object);
  static void InitFields(u32 object);
  static u32 DeletingDestructor(u32 object, u32 flags);
  static void Release(u32 object);
  static void SetPartValueByKey(u32 object, u32 key, u32 value);
  static void SetPartParameterValue(u32 object, s32 part, s32 parameter, u32 value);
  static void AdvancePartPhases(u32 object);
  static u32 ForwardToSlot13(u32 object, u32 a, u32 b, u32 c);
  static u32 Slot13(u32 object, u32 a, u32 b, u32 c);
  static void BeforeSetUp(u32 object);

  // Set-up and its builders.
  static void SetUp(u32 object, u32 resource, u32 config);
  static void BuildSkeleton(u32 object, f32 scale);
  static void ScaleModelData(u32 object, f32 scale);
  static u32 BuildVertexBuffers(u32 object, u32 part);
  static u32 BuildStripIndexBuffer(u32 object, u32 part);
  static u32 WriteVertex(u32 object, u32 destination, u32 array, u32 part, u32 vertex, u32 spare);
  static u32 WriteMorphVertex(u32 object, u32 destination, u32 array, u32 part, u32 vertex);

  // Drawing and texture lists.
  static u32 DrawPart(u32 object, u32 part);
  static void BindPartStream(u32 object, u32 part, u32 stream, u32 array, u32 offset);
  static void BindMissingTextures(u32 object, u32 list);
  static void ApplyTextureList(u32 object, u32 list);
  static void RemoveTextureList(u32 object, u32 list);
};
GUEST_OFFSET(ModelInstance, vertexBuffers, 0x0F0);
GUEST_OFFSET(ModelInstance, fixedEffect6, 0x14C);
GUEST_OFFSET(ModelInstance, lock, 0x168);
GUEST_OFFSET(ModelInstance, config, 0x188);
GUEST_OFFSET(ModelInstance, globalEntries, 0x1A8);
GUEST_SIZE(ModelInstance, 640);

extern guest::ClassTable ModelInstanceBaseTable;
extern guest::ClassTable ModelInstanceTable;

// Allocates a ModelInstance from the calling thread's heap and constructs it; 0 when out of room.
u32 CreateRenderObject640();
// The set-up record's defaults: scale 1.0, skeleton-only 0, words 1, 0, 0.
void InitUnitRecord20(u32 record);
// 1 when the 16 bytes at `name` are one of the three special texture names.
u32 IsSpecialTextureName(u32 object, u32 name);
// 1 when the 16 bytes at `name` are one of the five fixed material names.
u32 IsSpecialMaterialName(u32 ignored, u32 name);
// Creates the model vertex declarations made in advance (entries 0-2 of each table).
void ResolveModelVertexDeclarations();
void ApplyRenderStateBlock(u32 block);
void BindSetupTextureToSampler12();

// Vertex packing.
void PackHalf2(u32 destination, f32 a, f32 b);
void PackHalf4(u32 destination, f32 a, f32 b, f32 c, f32 d);
void PackHalf6(u32 destination, f32 a, f32 b, f32 c, f32 d, f32 e, f32 f);
void PackHalf8(u32 destination, f32 a, f32 b, f32 c, f32 d, f32 e, f32 f, f32 g, f32 h);
void PackNormalDelta(u32 destination, u32 x, u32 y, u32 z);
u32 PackNormalWord(f32 x, f32 y, f32 z);
// Stride of a part format word.
u32 ModelVertexStride(u32 word);
// Bytes WriteVertex writes for a format word.
u32 ModelVertexWriteSize(u32 word);

// The static data of model set-up.
extern guest::Constant<be<u32>[kModelFormatCount]> ModelFormatWords;
extern guest::Constant<be<u32>[kModelFormatCount]> ModelDeclarationIndices;
extern guest::Constant<be<f32>> ModelPeriodConstant;
// Names of the three special textures, the five fixed materials, the six fixed effects and the
// override pairs (host copies, for tests and data builders).
const char* SpecialTextureNameText(u32 index);
const char* FixedEffectNameText(u32 index);  // 1-6
const char* PartNameOverrideText(u32 pair, u32 side);  // side 0 from, 1 to
const char* SpecialMaterialNameText(u32 index);

// A view of console memory as a ModelInstance.
inline ModelInstance* ModelInstanceAt(u32 address) { return guest::View<ModelInstance>(address); }

// The model data of a model resource.
inline u32 ModelDataOf(u32 resource) { return guest::CallVirtual<u32>(resource, kModelResourceModelDataSlot); }

}  // namespace game
