#include "game/render/builtin_constant_layouts.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "game/system/string_utilities.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

GUEST_GLOBAL(be<u32>, BuiltinConstantFillFlags, guest::kDataSegment);

namespace {

struct EntrySource {
  u16 name;  // entry name number, 1-122
  u16 reg, count;
  u32 sub, kind;
};

// Entry names N1-N122: the constant names the game's shaders were written with.
constexpr std::array<const char*, 123> kEntryNames = {
    "",
    // Global table.
    "WorldViewProj", "WorldView", "WorldMatrix", "ViewMatrix", "ProjMatrix", "ViewInverse", "WorldInverse",
    "LightMatrix0", "LightMatrix1", "LightMatrix2", "EyePosition", "ShadowMatrix0", "ShadowMatrix1",
    "ShadowMatrix2", "ShadowMatrix3", "TexMatrix", "AmbientColour", "FogParams", "FogColour", "TimeParams",
    "BoneMatrices", "MaterialColour", "ShadowMap0", "ShadowMap1", "ShadowMap2", "ShadowMap3", "PixelMatrix0",
    "PixelMatrix1", "PixelMatrix2", "PixelMatrix3", "PixelMatrix4", "ScreenSize", "ScreenOffset",
    "ViewportScale", "LightDir0", "LightDir1", "LightDir2", "LightColours", "SpecularParams", "SHCoefficients",
    "DepthParams", "HeightFog", "WindParams", "GlowParams", "TintColour", "FadeParams", "ClipPlane",
    "DetailScale", "EnvParams", "RimParams", "Exposure",
    // Layout tables.
    "DiffuseColour", "SpecularColour", "EmissiveColour", "AlphaRef", "BlendFactor", "UvOffset", "DiffuseMap",
    "NormalMap", "SpecularMap", "UvScroll", "SkyParams", "SkyColourTop", "SkyColourMid", "SkyColourLow",
    "SunParams", "SunColour", "HorizonParams", "CloudParams0", "CloudParams1", "CloudColour", "StarParams",
    "MoonParams", "ScatterCoeffs", "WaterParams0", "WaterParams1", "WaterColour", "ReflectParams",
    "RefractParams", "WaveParams", "BumpScale", "ParallaxScale", "LayerBlend", "LightMap", "EnvironmentMap",
    "DetailMap", "MaskMap", "ReflectionMap", "RefractionMap", "FoamMap", "CausticParams", "DepthFade",
    "GlossScale", "NoiseMap", "ShoreParams", "FlowParams0", "FlowParams1", "FlowColour", "FlowMap",
    "RippleMap", "RippleParams", "WetnessParams", "PuddleParams", "SnowParams", "DustParams", "GrassParams0",
    "GrassParams1", "GrassParams2", "GrassParams3", "GrassParams4", "GrassParams5", "GrassParams6",
    "GrassParams7", "GrassParams8", "GrassMap", "GrassMaskMap", "GrassNoiseMap", "OutlineColour",
    "OutlineParams0", "OutlineParams1", "RampMap", "FontMap",
};

// Table names 1-11; 3 and 5 both select layout table 3. A table is chosen by the name of a named
// effect record, which is stored folded to lower case, and the look-up compares bytes: the names
// are lower case too.
constexpr std::array<const char*, 12> kTableNames = {
    "",          "modelbasic", "modelscroll", "landscape",  "modelbump", "landscapefar",
    "modelfine", "grass",      "modelplain",  "outlineset", "fontset",   "modeldetail",
};

constexpr EntrySource kGlobal[] = {
    {1, 0, 4, 0, 5},     {2, 8, 4, 0, 5},     {3, 16, 3, 0, 5},    {4, 19, 3, 0, 5},    {5, 22, 3, 0, 5},
    {6, 25, 3, 0, 5},    {7, 28, 3, 0, 5},    {8, 31, 6, 0, 5},    {9, 37, 6, 0, 5},    {10, 43, 6, 0, 5},
    {11, 49, 1, 0, 1},   {12, 50, 4, 0, 1},   {13, 54, 4, 0, 1},   {14, 58, 4, 0, 1},   {15, 62, 4, 0, 1},
    {16, 66, 4, 0, 1},   {17, 70, 1, 0, 1},   {18, 71, 1, 0, 1},   {19, 72, 1, 0, 5},   {20, 73, 1, 0, 5},
    {21, 74, 84, 0, 1},  {22, 159, 1, 0, 3},  {23, 0, 1, 0, 2},    {24, 1, 1, 0, 2},    {25, 2, 1, 0, 2},
    {26, 3, 1, 0, 2},    {27, 4, 4, 0, 6},    {28, 8, 4, 0, 6},    {29, 12, 4, 0, 6},   {30, 16, 4, 0, 6},
    {31, 20, 4, 0, 6},   {32, 160, 1, 0, 5},  {33, 161, 1, 0, 5},  {34, 162, 1, 0, 5},  {35, 163, 1, 0, 3},
    {36, 164, 1, 0, 3},  {37, 165, 1, 0, 3},  {38, 166, 4, 0, 1},  {39, 170, 1, 0, 3},  {40, 171, 12, 0, 3},
    {41, 183, 1, 0, 1},  {42, 184, 1, 0, 1},  {43, 185, 1, 0, 1},  {44, 186, 1, 0, 1},  {45, 187, 1, 0, 1},
    {46, 188, 1, 0, 1},  {47, 192, 1, 1, 5},  {48, 213, 1, 0, 1},  {49, 214, 1, 0, 1},  {50, 217, 1, 0, 1},
    {51, 218, 1, 0, 5},
};
constexpr EntrySource kLayout1[] = {
    {52, 200, 1, 0, 3}, {53, 201, 1, 1, 3}, {54, 202, 1, 2, 3}, {55, 189, 1, 0, 5}, {56, 190, 1, 0, 5},
    {57, 191, 1, 1, 3}, {58, 0, 0, 0, 7},   {59, 1, 0, 0, 7},   {60, 2, 0, 0, 7},
};
constexpr EntrySource kLayout2[] = {
    {52, 200, 1, 0, 3}, {53, 201, 1, 1, 3}, {54, 202, 1, 2, 3}, {61, 203, 1, 0, 1}, {55, 189, 1, 0, 1},
    {56, 190, 1, 0, 1}, {57, 191, 1, 1, 3}, {58, 0, 0, 0, 7},   {59, 1, 0, 0, 7},
};
constexpr EntrySource kLayout3[] = {
    {62, 219, 1, 0, 5},  {63, 220, 1, 0, 3},  {64, 221, 1, 0, 1},  {65, 222, 1, 0, 1},  {66, 223, 1, 0, 1},
    {67, 224, 1, 0, 3},  {68, 225, 1, 0, 3},  {69, 226, 1, 0, 3},  {70, 227, 1, 0, 3},  {71, 228, 1, 0, 3},
    {72, 229, 1, 0, 3},  {73, 230, 1, 0, 3},  {74, 233, 12, 0, 3}, {75, 245, 1, 0, 3},  {76, 246, 1, 0, 3},
    {77, 247, 1, 0, 3},  {78, 216, 1, 0, 3},  {79, 215, 1, 0, 3},  {80, 212, 1, 0, 3},  {52, 200, 1, 0, 3},
    {53, 201, 1, 1, 3},  {54, 202, 1, 2, 3},  {81, 24, 1, 0, 4},   {82, 25, 1, 0, 4},   {83, 203, 1, 0, 3},
    {55, 189, 1, 0, 3},  {56, 190, 1, 0, 3},  {57, 191, 1, 1, 3},  {58, 0, 0, 0, 7},    {59, 1, 0, 0, 7},
    {84, 2, 0, 0, 7},    {85, 3, 0, 0, 7},    {86, 4, 0, 0, 7},    {87, 5, 0, 0, 7},    {88, 6, 0, 0, 7},
    {89, 7, 0, 0, 7},    {90, 7, 0, 0, 7},    {91, 231, 1, 0, 3},  {92, 232, 1, 0, 3},  {93, 26, 1, 0, 4},
    {94, 15, 0, 0, 7},   {95, 234, 1, 0, 3},  {96, 235, 1, 0, 3},  {97, 236, 1, 0, 3},  {98, 237, 1, 0, 3},
    {99, 8, 0, 0, 7},    {100, 7, 0, 0, 7},   {101, 240, 1, 0, 3}, {102, 241, 1, 0, 1}, {103, 242, 1, 0, 1},
    {104, 243, 1, 0, 1}, {105, 244, 1, 0, 1},
};
constexpr EntrySource kLayout4[] = {
    {52, 200, 1, 0, 3}, {53, 201, 1, 1, 3}, {54, 202, 1, 2, 3}, {81, 24, 1, 0, 4}, {82, 25, 1, 0, 4},
    {83, 203, 1, 0, 3}, {55, 189, 1, 0, 3}, {56, 190, 1, 0, 3}, {57, 191, 1, 1, 3}, {58, 0, 0, 0, 7},
    {59, 1, 0, 0, 7},   {84, 2, 0, 0, 7},   {85, 3, 0, 0, 7},   {86, 4, 0, 0, 7},
};
constexpr EntrySource kLayout5[] = {
    {78, 216, 1, 0, 3}, {79, 215, 1, 0, 3}, {52, 200, 1, 0, 3}, {53, 201, 1, 1, 3}, {54, 202, 1, 2, 3},
    {93, 24, 1, 0, 4},  {81, 25, 1, 0, 4},  {82, 26, 1, 0, 4},  {83, 203, 1, 0, 3}, {55, 189, 1, 0, 5},
    {56, 190, 1, 0, 5}, {57, 191, 1, 1, 3}, {58, 0, 0, 0, 7},   {59, 1, 0, 0, 7},   {85, 2, 0, 0, 7},
    {94, 3, 0, 0, 7},   {86, 4, 0, 0, 7},   {87, 5, 0, 0, 7},
};
constexpr EntrySource kLayout6[] = {
    {52, 200, 1, 0, 3},  {53, 201, 1, 1, 3},  {54, 202, 1, 2, 3},  {106, 203, 1, 1, 1}, {107, 204, 1, 1, 1},
    {108, 205, 1, 1, 1}, {109, 206, 1, 1, 1}, {110, 207, 1, 1, 1}, {111, 208, 1, 1, 1}, {112, 209, 1, 1, 1},
    {113, 210, 1, 1, 1}, {114, 211, 1, 1, 1}, {55, 189, 1, 0, 1},  {56, 190, 1, 0, 1},  {57, 191, 1, 1, 3},
    {58, 0, 0, 0, 7},    {59, 1, 0, 0, 7},    {115, 2, 0, 0, 7},   {116, 3, 0, 0, 7},   {117, 4, 0, 0, 7},
};
constexpr EntrySource kLayout7[] = {
    {52, 200, 1, 0, 3}, {53, 201, 1, 1, 3}, {54, 202, 1, 2, 3}, {55, 189, 1, 0, 1},
    {56, 190, 1, 0, 1}, {57, 191, 1, 1, 3}, {58, 0, 0, 0, 7},   {59, 1, 0, 0, 7},
};
constexpr EntrySource kLayout8[] = {
    {52, 200, 1, 0, 3},  {53, 201, 1, 1, 3},  {54, 202, 1, 2, 3}, {118, 203, 1, 0, 1}, {119, 204, 1, 1, 3},
    {120, 205, 1, 1, 3}, {58, 0, 0, 0, 7},    {121, 1, 0, 0, 7},  {94, 2, 0, 0, 7},
};
constexpr EntrySource kLayout9[] = {{122, 0, 0, 0, 7}};
constexpr EntrySource kLayout10[] = {
    {52, 200, 1, 0, 3}, {53, 201, 1, 1, 3}, {54, 202, 1, 2, 3}, {55, 189, 1, 0, 1}, {56, 190, 1, 0, 1},
    {57, 191, 1, 1, 3}, {58, 0, 0, 0, 7},   {59, 1, 0, 0, 7},   {48, 213, 1, 0, 1},
};

struct SourceTable {
  const EntrySource* entries;
  u32 count;
};
template <size_t N>
constexpr SourceTable Source(const EntrySource (&entries)[N]) {
  return {entries, static_cast<u32>(N)};
}
// Index 0 the global table, then layout tables 1-10.
constexpr SourceTable kSources[kBuiltinLayoutTables + 1] = {
    Source(kGlobal),  Source(kLayout1), Source(kLayout2), Source(kLayout3), Source(kLayout4),  Source(kLayout5),
    Source(kLayout6), Source(kLayout7), Source(kLayout8), Source(kLayout9), Source(kLayout10),
};
constexpr u32 kMaxTableEntries = 52;

struct BuiltinTables {
  BuiltinConstantEntry tables[kBuiltinLayoutTables + 1][kMaxTableEntries];
  char tableNames[kBuiltinTableNames + 1][16];  // index 0 unused
};

// Layout table of table names 1-11, in the order the look-up compares them.
constexpr u32 kTableOfName[kBuiltinTableNames + 1] = {0, 1, 2, 3, 4, 3, 5, 6, 7, 8, 9, 10};
constexpr u32 kNameOrder[kBuiltinTableNames] = {1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11};

constexpr u32 kGlobalBit = 1u << 0;
constexpr u32 TableNameBit(u32 name) { return 1u << name; }
constexpr u32 LayoutBit(u32 table) { return 1u << (11 + table); }

}  // namespace

GUEST_GLOBAL(BuiltinTables, BuiltinConstantTables, guest::kDataSegment);

namespace {

// The flag word is read without the lock on every call; a set bit is published only after its
// table is filled, and fills happen one at a time under the lock, so a reader that sees the bit
// also sees the whole table.
std::mutex g_fillMutex;

std::atomic_ref<u32> FlagWord() {
  return std::atomic_ref<u32>(*reinterpret_cast<u32*>(&*BuiltinConstantFillFlags));
}
bool IsFilled(u32 bit) { return (__builtin_bswap32(FlagWord().load(std::memory_order_acquire)) & bit) != 0; }
void MarkFilled(u32 bit) {
  const u32 word = __builtin_bswap32(FlagWord().load(std::memory_order_relaxed)) | bit;
  FlagWord().store(__builtin_bswap32(word), std::memory_order_release);
}

void CopyName(char* destination, const char* text) {
  guest::StackFrame frame;
  const u32 source = frame.Alloc(32);
  std::memset(guest::HostAddress(source), 0, 32);
  std::strncpy(guest::View<char>(source), text, 31);
  CopyName16(guest::AddressOf(destination), source);
}

// Runs `fill` once for `bit`, whichever thread comes first.
template <typename Fill>
void FillOnce(u32 bit, Fill fill) {
  if (IsFilled(bit)) return;
  std::lock_guard lock(g_fillMutex);
  if (IsFilled(bit)) return;
  fill();
  MarkFilled(bit);
}

void FillTable(u32 table) {
  const SourceTable& source = kSources[table];
  for (u32 i = 0; i < source.count; ++i) {
    BuiltinConstantEntry& e = BuiltinConstantTables->tables[table][i];
    const EntrySource& s = source.entries[i];
    CopyName(e.name, kEntryNames[s.name]);
    e.registerIndex = s.reg;
    e.count = s.count;
    e.subIndex = s.sub;
    e.kind = s.kind;
  }
}

bool SameName(const char* a, const char* b) {
  u64 a0, a1, b0, b1;
  std::memcpy(&a0, a, 8);
  std::memcpy(&b0, b, 8);
  if (a0 != b0) return false;
  std::memcpy(&a1, a + 8, 8);
  std::memcpy(&b1, b + 8, 8);
  return a1 == b1;
}

u32 Search(u32 table, const char* name) {
  for (u32 i = 0; i < kSources[table].count; ++i) {
    const BuiltinConstantEntry& e = BuiltinConstantTables->tables[table][i];
    if (SameName(e.name, name)) return guest::AddressOf(&e);
  }
  return 0;
}

}  // namespace

u32 FindBuiltinNamedEntry(u32 tableName, u32 entryName) {
  const char* entry = guest::View<char>(entryName);
  FillOnce(kGlobalBit, [] { FillTable(0); });
  if (const u32 found = Search(0, entry)) return found;

  for (u32 name = 1; name <= kBuiltinTableNames; ++name) {
    FillOnce(TableNameBit(name), [name] { CopyName(BuiltinConstantTables->tableNames[name], kTableNames[name]); });
  }
  const char* wanted = guest::View<char>(tableName);
  for (const u32 name : kNameOrder) {
    if (!SameName(BuiltinConstantTables->tableNames[name], wanted)) continue;
    const u32 table = kTableOfName[name];
    FillOnce(LayoutBit(table), [table] { FillTable(table); });
    return Search(table, entry);
  }
  return 0;
}

const char* BuiltinTableNameText(u32 index) { return index >= 1 && index <= kBuiltinTableNames ? kTableNames[index] : ""; }
const char* BuiltinEntryNameText(u32 number) { return number >= 1 && number <= 122 ? kEntryNames[number] : ""; }
u32 BuiltinTableEntryCount(u32 table) { return table <= kBuiltinLayoutTables ? kSources[table].count : 0; }

}  // namespace game
