// Random TripData blocks (mutated counts, sizes, NaN and huge floats) through the TRIP
// component's construction, queries and destruction: a bounded, reproducible run. The block ends
// where an inaccessible page begins, so a read past its end faults; guard bytes catch writes
// around the component, the sphere node and the index list, and a heap walk catches the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/core/game_heap_fixture.h"
#include "game/core/heap_creation.h"
#include "game/core/matrix.h"
#include "game/core/trip_component.h"
#include "game/core/trip_test_support.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"
#include "testing/no_access_page.h"

namespace game {
namespace {

using Bytes = std::vector<u8>;
using trip_testing::TestArea;

constexpr int kInputs = 5000;
constexpr int kQueriesPerInput = 12;
constexpr u32 kSeed = 20261217;

constexpr u32 kMaxBlock = 0x10000;
// Blocks end here; the page after it is made inaccessible for the run.
constexpr u32 kBlockEnd = 0x10100000;
constexpr u32 kComponent = 0x10200000;
constexpr u32 kNode = 0x10201000;
constexpr u32 kList = 0x10202000;
constexpr u32 kMaxListed = 16;
constexpr u32 kStatistics = 0x10203000;
constexpr u32 kGuardSize = 256;
constexpr u8 kGuardByte = 0xE5;

void WriteGuards(u32 address, u32 size) {
  std::memset(guest::HostAddress(address - kGuardSize), kGuardByte, kGuardSize);
  std::memset(guest::HostAddress(address + size), kGuardByte, kGuardSize);
}

bool GuardsIntact(u32 address, u32 size) {
  const u8* before = guest::HostAddress(address - kGuardSize);
  const u8* after = guest::HostAddress(address + size);
  return std::all_of(before, before + kGuardSize, [](u8 b) { return b == kGuardByte; }) &&
         std::all_of(after, after + kGuardSize, [](u8 b) { return b == kGuardByte; });
}

u32 FreeBytes() {
  GetHeapStatistics(0, kStatistics);
  return guest::View<HeapStatistics>(kStatistics)->notAllocatedBytes;
}

// Puts the spdlog level of a category back when it ends.
class QuietCategory {
 public:
  explicit QuietCategory(const char* name) : logger_(zix::Logger(name)), saved_(logger_.level()) {
    logger_.set_level(spdlog::level::off);
  }
  ~QuietCategory() { logger_.set_level(saved_); }
  QuietCategory(const QuietCategory&) = delete;
  QuietCategory& operator=(const QuietCategory&) = delete;

 private:
  spdlog::logger& logger_;
  spdlog::level::level_enum saved_;
};

float Uniform(std::mt19937& random, float low, float high) {
  return std::uniform_real_distribution<float>(low, high)(random);
}

// Floats that break arithmetic.
float OddFloat(std::mt19937& random) {
  static const float kOdd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                               0.0f, -0.0f, 1e20f, -1e-30f};
  return kOdd[random() % (sizeof(kOdd) / sizeof(kOdd[0]))];
}

Bytes SeedBlock(std::mt19937& random, u32 areas) {
  std::vector<TestArea> made;
  for (u32 i = 0; i < areas; ++i) {
    TestArea a;
    const float angle = Uniform(random, -3.1f, 3.1f);
    a.matrix = trip_testing::RotationZ(std::cos(angle), std::sin(angle), Uniform(random, -30, 30),
                                       Uniform(random, -5, 5), Uniform(random, -30, 30));
    if (random() % 3 == 0) {
      a.matrix[3] = Uniform(random, -40, 0);  // a quick-reject x range
      a.matrix[7] = Uniform(random, 0, 40);
    }
    for (float& f : a.triangle) f = Uniform(random, -15, 15);
    a.halfSize = Uniform(random, 1, 30);
    a.state = static_cast<u8>(random());
    a.kind = static_cast<u8>(random() % 5);
    a.idMiddle = static_cast<u8>(random());
    a.group = static_cast<u8>(random() % 4 == 0 ? 255 : random() % 8);
    made.push_back(a);
  }
  return trip_testing::TripBlock(made);
}

Bytes Mutate(Bytes bytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits; ++e) {
    if (bytes.empty()) bytes.push_back(static_cast<u8>(random()));
    const size_t word = (random() % ((bytes.size() + 3) / 4)) * 4;
    auto put_word = [&](u32 value) {
      for (size_t i = 0; i < 4 && word + i < bytes.size(); ++i) bytes[word + i] = static_cast<u8>(value >> (8 * i));
    };
    switch (random() % 7) {
      case 0: {  // the count
        static const u32 kCounts[] = {0, 1, 2, 3, 7, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x02AAAAAB, 0x00FFFFFF};
        const u32 count = random() % 2 == 0 ? kCounts[random() % 10] : static_cast<u32>(random() % 700);
        for (size_t i = 0; i < 4 && 4 + i < bytes.size(); ++i) bytes[4 + i] = static_cast<u8>(count >> (8 * i));
        break;
      }
      case 1: {  // a float that breaks arithmetic
        const float f = OddFloat(random);
        u32 bits;
        std::memcpy(&bits, &f, 4);
        put_word(bits);
        break;
      }
      case 2:
        put_word(static_cast<u32>(random()));
        break;
      case 3:
        bytes[random() % bytes.size()] ^= static_cast<u8>(1u << (random() % 8));
        break;
      case 4:
        bytes.resize(random() % (bytes.size() + 1));
        break;
      case 5:
        for (u32 n = random() % 200; n > 0; --n) bytes.push_back(static_cast<u8>(random()));
        break;
      default: {  // whole areas more
        const Bytes more = SeedBlock(random, 1 + random() % 3);
        bytes.insert(bytes.end(), more.begin() + kTripDataHeaderSize, more.end());
        break;
      }
    }
  }
  if (bytes.size() > kMaxBlock) bytes.resize(kMaxBlock);
  return bytes;
}

// A sphere near one of the areas (so that every pass has work), or anywhere, or absurd.
void PutRandomSphere(std::mt19937& random, u32 component) {
  const TripComponent& c = *guest::View<TripComponent>(component);
  maths::Float4 centre{Uniform(random, -60, 60), Uniform(random, -10, 10), Uniform(random, -60, 60), 1.0f};
  if (c.areaCount > 0 && random() % 4 != 0) {
    const u32 area = guest::Load32(c.areaTable + 4 * (random() % static_cast<u32>(c.areaCount.get())));
    maths::Float44 m = maths::LoadMatrix(area);
    m.m[0][3] = 0.0f;
    m.m[1][3] = 0.0f;
    const u32 k = random() % 3;
    const float x = guest::LoadF32(area + offsetof(TripArea, triangle) + 8 * k);
    const float z = guest::LoadF32(area + offsetof(TripArea, triangle) + 8 * k + 4);
    centre = maths::Transform({x + Uniform(random, -2, 2), Uniform(random, -1.5f, 1.5f), z + Uniform(random, -2, 2), 1},
                              maths::InverseRigid(m));
  }
  float radius = Uniform(random, 0.1f, 3);
  if (random() % 8 == 0) centre[random() % 4] = OddFloat(random);
  if (random() % 8 == 0) radius = OddFloat(random);
  maths::StoreFloat4(kNode + offsetof(SphereNode, sphere), centre);
  guest::StoreF32(kNode + offsetof(SphereNode, sphere) + offsetof(BoundSphere, radius), radius);
  static const u32 kFlags[] = {0, kTripSphereIgnoreAreas, kTripSphereResolveKind2, kTripSphereTestOnly};
  guest::Store32(kNode + offsetof(SphereNode, sphere) + offsetof(BoundSphere, flags),
                 kFlags[random() % 4] | kFlags[random() % 4]);
}

// Runs one block; "" when every check held, else what broke.
std::string RunBlock(const Bytes& bytes, std::mt19937& random) {
  const u32 size = static_cast<u32>(bytes.size());
  const u32 block = kBlockEnd - size;
  std::memset(guest::HostAddress(block - kGuardSize), kGuardByte, kGuardSize);
  guest::WriteBytes(block, bytes.data(), size);
  WriteGuards(kComponent, sizeof(TripComponent));
  WriteGuards(kNode, sizeof(SphereNode));
  WriteGuards(kList, 2 * kMaxListed);
  const u32 free_before = FreeBytes();

  TripComponent::Construct(kComponent, block, size);
  const TripComponent& c = *guest::View<TripComponent>(kComponent);
  const s32 count = c.areaCount;
  if (count < 0 || (count > 0 && kTripDataHeaderSize + u64{kTripDataAreaSize} * static_cast<u32>(count) > size)) {
    return "the component took more areas than the block holds";
  }
  for (int q = 0; q < kQueriesPerInput; ++q) {
    PutRandomSphere(random, kComponent);
    if (random() % 2 == 0) {
      TripComponent::Collide(kComponent, kNode, 0, 0, static_cast<u32>(random() % 256));
      continue;
    }
    const u32 listed = random() % (kMaxListed + 1);
    for (u32 i = 0; i < listed; ++i) {
      const u32 index = random() % 8 == 0 ? 0xFFFF : random() % (static_cast<u32>(count) + 2);
      guest::Store16(kList + 2 * i, static_cast<u16>(index));
    }
    const u32 group = random() % 2 == 0 ? kTripNoGroup : static_cast<u32>(random() % 8);
    TripComponent::Collide(kComponent, kNode, kList, static_cast<s32>(listed), group);
  }
  TripComponent::Destruct(kComponent);

  const u8* before = guest::HostAddress(block - kGuardSize);
  if (!std::all_of(before, before + kGuardSize, [](u8 b) { return b == kGuardByte; })) {
    return "bytes before the block were written";
  }
  if (!GuardsIntact(kComponent, sizeof(TripComponent))) return "bytes around the component were written";
  if (!GuardsIntact(kNode, sizeof(SphereNode))) return "bytes around the sphere node were written";
  if (!GuardsIntact(kList, 2 * kMaxListed)) return "bytes around the index list were written";
  if (FreeBytes() != free_before) return "heap 0 lost a block";
  return heap_testing::CheckHeap(0);
}

using TripComponentMutationTest = testing_support::GameHeapTest;

TEST_F(TripComponentMutationTest, RandomBlocksStayInsideTheBlockTheComponentAndTheHeap) {
  QuietCategory quiet("core");
  testing_support::NoAccessPage fence(kBlockEnd);
  ASSERT_TRUE(fence.ok());
  std::mt19937 random(kSeed);
  std::vector<Bytes> seeds;
  for (u32 areas : {0u, 1u, 3u, 9u}) seeds.push_back(SeedBlock(random, areas));
  for (const Bytes& seed : seeds) ASSERT_EQ(RunBlock(seed, random), "");
  for (int i = 0; i < kInputs; ++i) {
    const Bytes input = Mutate(seeds[random() % seeds.size()], random);
    ASSERT_EQ(RunBlock(input, random), "") << "input " << i << " of " << input.size() << " bytes";
  }
}

}  // namespace
}  // namespace game
