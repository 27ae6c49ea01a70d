// Random mutations of the splash screens' picture packs and of the shared start-up pack, delivered
// as the request service delivers them: a bounded, reproducible run in the normal suite. Whatever
// arrives, nothing outside the delivered block is read, the heaps stay whole, what is refused is
// logged, and the screens and the shared pack go on.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/heap_test_support.h"
#include "game/core/object_registry.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_node_test_support.h"
#include "game/screens/startup/common_resource_loader.h"
#include "game/screens/startup/splash_screens.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/byte_mutation.h"
#include "testing/log_capture.h"
#include "testing/pack_builder.h"
#include "tools/sample_game_data.h"

namespace game {
namespace {

constexpr int kSplashMutations = 600;
constexpr int kSharedPackMutations = 2000;
constexpr u32 kSeed = 20261218;

class StartupDataMutationTest : public render_testing::RenderNodeTest {
 protected:
  void SetUp() override {
    RenderNodeTest::SetUp();
    MakeDisplayRecord();
    LoadQuadEffects();
    CreateObjectRegistry(16);
    ConfigureObjectRegistry(31, 93, 64, 64, 4);
  }
  void TearDown() override {
    DestroyObjectRegistry();
    RenderNodeTest::TearDown();
  }
  // `bytes` in a block of their own, owned by the receiver, delivered to `request`.
  static void Deliver(u32 request, const std::vector<u8>& bytes) {
    const u32 block = AllocateHeapBlock(std::max<u32>(static_cast<u32>(bytes.size()), 1), 0);
    guest::WriteBytes(block, bytes.data(), bytes.size());
    guest::View<AsyncRequest>(request)->ownsData = 1;
    guest::CallVirtual<s32>(request, AsyncRequest::kOnDataSlot, block, static_cast<u32>(bytes.size()));
  }
  static u32 NotAllocated(u32 heap) {
    const u32 statistics = OperatorNew(sizeof(HeapStatistics));
    GetHeapStatistics(heap, statistics);
    const u32 bytes = guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
    FreeHeapBlock(statistics, 1);
    return bytes;
  }
};

TEST_F(StartupDataMutationTest, MutatedSplashPacksGiveAPictureOrAnEmptyOneAndTheScreenGoesOn) {
  // A picture that is not one is refused, and said so.
  {
    testing_support::LogCapture log;
    const u32 screen = SkippableSplashScreen::Construct(OperatorNew(sizeof(SkippableSplashScreen)));
    Deliver(screen + offsetof(SkippableSplashScreen, picture),
            testing_support::PackBuilder().Add(0, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}).Build());
    bool refused = false;
    for (const std::string& m : log.Messages("render")) refused |= m.find("did not load") != std::string::npos;
    EXPECT_TRUE(refused);
    bool named = false;
    for (const std::string& m : log.Messages("screens")) {
      named |= m.find("Splash picture '") == 0 && m.find("did not load as a picture") != std::string::npos;
    }
    EXPECT_TRUE(named) << "the splash names its pack";
    guest::CallVirtual<void>(screen, 0, 1u);
  }
  const testing_support::ScopedLogLevel quietRender("render", spdlog::level::off);
  const testing_support::ScopedLogLevel quietGfx("gfx", spdlog::level::off);
  const testing_support::ScopedLogLevel quietSystem("system", spdlog::level::off);
  const testing_support::ScopedLogLevel quietScreens("screens", spdlog::level::off);
  const std::vector<std::vector<u8>> seeds = {
      testing_support::PackBuilder().Add(0, sample_data::SampleSplashPicture(0xFFE0A020)).Build(),
      testing_support::PackBuilder().Add(0, sample_data::SampleSplashPicture(0xFF20A0C0)).Add(1, {1, 2, 3}).Build(),
  };
  std::mt19937 random(kSeed);
  u32 emptyPictures = 0;
  const u64 drops = RenderCommandDrops(0) + RenderCommandDrops(kDropsWithoutList);
  for (int i = 0; i < kSplashMutations; ++i) {
    const std::vector<u8> input = i < 2 ? seeds[static_cast<size_t>(i)]
                                        : testing_support::MutateBytes(seeds[random() % seeds.size()], random);
    const u32 screen = SkippableSplashScreen::Construct(OperatorNew(sizeof(SkippableSplashScreen)));
    const u32 request = screen + offsetof(SkippableSplashScreen, picture);
    Deliver(request, input);
    ASSERT_EQ(SplashPictureRequest::IsLoaded(request), 1u) << "mutation " << i;
    const u32 picture = guest::View<SplashPictureRequest>(request)->renderObject;
    ASSERT_NE(picture, 0u) << "mutation " << i;
    const u32 texture = guest::View<SplashPictureRequest>(request)->pictureHandle.object;
    if (texture == 0 || guest::View<RenderObject96>(texture)->texture2D == 0) ++emptyPictures;
    // The screen goes on to its fade-in whatever the picture was.
    SplashScreen::UpdateLoading(screen);
    ASSERT_EQ(guest::View<StagedObject>(screen)->stage, 1u) << "mutation " << i;
    // Drawn and replayed: each frame's commands fit the list, so none is dropped.
    SplashScreen::Draw(screen);
    Replay();
    guest::CallVirtual<void>(screen, 0, 1u);
    for (u32 heap = 0; heap < 3; ++heap) ASSERT_EQ(heap_testing::CheckHeap(heap), "") << "mutation " << i;
  }
  EXPECT_EQ(RenderCommandDrops(0) + RenderCommandDrops(kDropsWithoutList), drops) << "every command had room";
  EXPECT_GT(emptyPictures, 0u) << "some mutations were refused";
  EXPECT_LT(emptyPictures, static_cast<u32>(kSplashMutations));
}

TEST_F(StartupDataMutationTest, MutatedSharedPacksAreCopiedWithinTheirBlocksAndNothingLeaks) {
  const testing_support::ScopedLogLevel quietSystem("system", spdlog::level::off);
  const std::vector<u8> seed = sample_data::SampleSharedPack();
  std::mt19937 random(kSeed + 1);
  const u32 heap0 = NotAllocated(0);
  for (int i = 0; i < kSharedPackMutations; ++i) {
    const std::vector<u8> input = i == 0 ? seed : testing_support::MutateBytes(seed, random);
    CreateCommonResourceSlot();
    CommonResourceLoader::Create(*CommonResourceSlot);
    const u32 loader = guest::Load32(*CommonResourceSlot);
    ASSERT_NE(loader, 0u);
    Deliver(loader, input);
    ASSERT_EQ(AreCommonResourcesReady(), 1u) << "mutation " << i;
    for (const CommonResourceEntry& entry : *CommonResourceEntries) {
      ASSERT_LE(entry.size, input.size()) << "mutation " << i;
    }
    if (i == 0) {
      EXPECT_EQ((*CommonResourceEntries)[20].size, 28u);
    }
    DestroyCommonResourceSlot();
    *CommonResourcesReady = 0;
    ASSERT_EQ(NotAllocated(0), heap0) << "mutation " << i;
    ASSERT_EQ(heap_testing::CheckHeap(0), "") << "mutation " << i;
  }
}

}  // namespace
}  // namespace game
