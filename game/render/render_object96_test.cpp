#include "game/render/render_object96.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/graphics/device.h"
#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/render/locked_word_queue.h"
#include "game/render/render_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/image_builder.h"

namespace game {
namespace {

namespace gfx = console::graphics;
namespace images = console::gfxutil::testdata;

class RenderObject96Test : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    queue_ = LockedWordQueue::Construct(OperatorNew(sizeof(LockedWordQueue)));
    object_ = CreateRenderObject96();
  }
  void TearDown() override {
    LockedWordQueue::ReleaseSingleLists(queue_);
    RenderTest::TearDown();
  }
  static u32 Copy(const std::vector<u8>& bytes) {
    const u32 block = OperatorNewArray(static_cast<u32>(bytes.size()));
    std::memcpy(guest::HostAddress(block), bytes.data(), bytes.size());
    return block;
  }
  void Load(const std::vector<u8>& bytes, u32 id, u32 kind) {
    guest::CallVirtual<void>(object_, 0, id, Copy(bytes), static_cast<u32>(bytes.size()), kind);
  }
  RenderObject96* O() const { return guest::View<RenderObject96>(object_); }
  u32 Word(u32 i) const { return O()->base.words[i]; }
  u32 Posted(u32 list) const { return guest::View<LockedWordQueue>(queue_)->listCount[list]; }
  static u32 Texture() { return gfx::CreateTextureResource(4, 4, 1, 1, 0, 0x18280186, 0, 0); }

  u32 renderer_ = 0, queue_ = 0, object_ = 0;
};

TEST_F(RenderObject96Test, ConstructedEmpty) {
  ASSERT_NE(object_, 0u);
  EXPECT_EQ(O()->base.classTable, RenderObject96Table.address());
  EXPECT_EQ(O()->base.id, -1);
  EXPECT_EQ(O()->lastWord, -1);
  EXPECT_EQ(O()->texture2D, 0u);
  EXPECT_EQ(Word(RenderObject96::kKind), 0u);
  EXPECT_EQ(RenderObject96::GetDataAddress(object_), 0u);
  // Empty: releasing posts nothing.
  guest::CallVirtual<void>(object_, 5);
  for (u32 list = 0; list < LockedWordQueue::kListCount; ++list) EXPECT_EQ(Posted(list), 0u);
}

TEST_F(RenderObject96Test, LoadsImagesOfEachKind) {
  Load(images::MakePng(8, 4, std::vector<u32>(32, 0xFF102030)), 7, RenderObject96::k2D);
  EXPECT_NE(O()->texture2D, 0u);
  EXPECT_EQ(O()->base.id, 7);
  EXPECT_EQ(Word(RenderObject96::kWidth), 8u);
  EXPECT_EQ(Word(RenderObject96::kHeight), 4u);
  EXPECT_EQ(Word(RenderObject96::kWidthCopy), 8u);
  EXPECT_EQ(Word(RenderObject96::kHeightCopy), 4u);
  EXPECT_NE(RenderObject96::GetDataAddress(object_), 0u);

  const std::vector<u8> cube = images::MakeDds(4, 4, images::DdsKind::kArgb32,
                                               images::DdsArgbPayload(std::vector<u32>(16 * 6, 0xFF0000FF)), 1, true);
  Load(cube, 8, RenderObject96::kCube);
  EXPECT_NE(O()->textureCube, 0u);
  EXPECT_EQ(Word(RenderObject96::kKind), 1u);
  // The 2-D texture is still held and still preferred.
  EXPECT_EQ(RenderObject96::GetTexture(object_), O()->texture2D);
}

TEST_F(RenderObject96Test, AFailedLoadKeepsNoTextureAndNoSize) {
  Load(images::MakePng(8, 4, std::vector<u32>(32, 0xFF102030)), 7, RenderObject96::k2D);
  const u32 old = O()->texture2D;
  const std::vector<u8> junk(64, 0x5A);
  Load(junk, 9, RenderObject96::k2D);
  EXPECT_EQ(O()->texture2D, 0u);
  EXPECT_EQ(O()->base.id, 9);
  EXPECT_EQ(Word(RenderObject96::kWidth), 0u);
  EXPECT_EQ(Word(RenderObject96::kHeightCopy), 0u);
  // The texture it held went to the release queue.
  ASSERT_EQ(Posted(2), 1u);
  EXPECT_EQ(guest::View<LockedWordQueue>(queue_)->lists[2][0], old);
  // An unknown kind loads nothing.
  Load(images::MakePng(2, 2, std::vector<u32>(4, 0)), 3, 5);
  EXPECT_EQ(Word(RenderObject96::kKind), 5u);
  EXPECT_EQ(O()->texture2D, 0u);
}

TEST_F(RenderObject96Test, GetTexturePrefersTwoDThenVolumeThenCube) {
  const u32 a = Texture(), b = Texture(), c = Texture();
  O()->textureCube = c;
  EXPECT_EQ(RenderObject96::GetTexture(object_), c);
  O()->textureVolume = b;
  EXPECT_EQ(RenderObject96::GetTexture(object_), b);
  O()->texture2D = a;
  EXPECT_EQ(guest::CallVirtual<u32>(object_, 2), a);
  EXPECT_EQ(RenderObject96::GetTexture2D(object_), a);
}

TEST_F(RenderObject96Test, ReleaseTexturesPostsListsTwoThreeFour) {
  const u32 a = Texture(), b = Texture(), c = Texture();
  O()->texture2D = a;
  O()->textureCube = b;
  O()->textureVolume = c;
  guest::CallVirtual<void>(object_, 5);
  EXPECT_EQ(Posted(2), 1u);
  EXPECT_EQ(Posted(3), 1u);
  EXPECT_EQ(Posted(4), 1u);
  const auto* q = guest::View<LockedWordQueue>(queue_);
  EXPECT_EQ(q->lists[2][0], a);
  EXPECT_EQ(q->lists[3][0], b);
  EXPECT_EQ(q->lists[4][0], c);
  EXPECT_EQ(O()->texture2D, 0u);
  EXPECT_EQ(O()->textureCube, 0u);
  EXPECT_EQ(O()->textureVolume, 0u);
}

TEST_F(RenderObject96Test, AssignAndCreate) {
  const u32 a = Texture();
  guest::StackFrame frame;
  const u32 size = frame.Alloc(8);
  guest::Store32(size, 64);
  guest::Store32(size + 4, 32);
  guest::CallVirtual<void>(object_, 1, 4u, a, size);
  EXPECT_EQ(O()->texture2D, a);
  EXPECT_EQ(Word(RenderObject96::kWidth), 64u);
  EXPECT_EQ(Word(RenderObject96::kHeightCopy), 32u);
  // Without a size the size stays; the texture held before is posted.
  const u32 b = Texture();
  guest::CallVirtual<void>(object_, 1, 5u, b, 0u);
  EXPECT_EQ(O()->texture2D, b);
  EXPECT_EQ(O()->base.id, 5);
  EXPECT_EQ(Word(RenderObject96::kWidth), 64u);
  EXPECT_EQ(Posted(2), 1u);

  const u32 description = frame.Alloc(24);
  const u32 words[6] = {11, 320, 180, 0x18280186, 0, 0};
  for (u32 i = 0; i < 6; ++i) guest::Store32(description + 4 * i, words[i]);
  guest::CallVirtual<void>(object_, 3, description);
  gfx::ResourceInfo info{};
  ASSERT_TRUE(gfx::DescribeResource(O()->texture2D, &info));
  EXPECT_EQ(info.width, 320u);
  EXPECT_EQ(info.height, 180u);
  EXPECT_EQ(info.levels, 1u);
  EXPECT_EQ(O()->base.id, 11);
  EXPECT_EQ(Word(RenderObject96::kWidthCopy), 320u);
  EXPECT_EQ(Posted(2), 2u);
}

TEST_F(RenderObject96Test, BindMarksTheSamplersFetchSlot) {
  O()->texture2D = Texture();
  const u32 device = Renderer::GetDevice(renderer_);
  auto* header = guest::View<gfx::GfxDeviceHeader>(device);
  struct Case {
    u32 sampler;
    u64 bit;
  };
  for (const Case c : {Case{0, 1ull << 31}, Case{31, 1ull}, Case{32, 0ull}}) {
    header->fetchDirty = 0;
    guest::CallVirtual<void>(object_, 6, c.sampler);
    EXPECT_EQ(static_cast<u64>(header->fetchDirty), c.bit) << c.sampler;
  }
  EXPECT_EQ(gfx::GetBoundTexture(device, 31), static_cast<u32>(O()->texture2D));
  // A kind without a texture slot binds nothing.
  O()->base.words[RenderObject96::kKind] = 4;
  trace_->ClearFrames();
  RenderObject96::Bind(object_, 1);
  EXPECT_TRUE(Events("SetTexture").empty());
}

TEST_F(RenderObject96Test, LevelZeroAccessNeedsATwoDTexture) {
  guest::StackFrame frame;
  const u32 record = frame.Alloc(8);
  guest::Store64(record, 0);
  EXPECT_EQ(RenderObject96::LockLevel0(object_, record), 0u);
  EXPECT_EQ(guest::Load64(record), 0u);
  RenderObject96::Unlock(object_);
  RenderObject96::ReleaseData(object_, 0);
  O()->texture2D = Texture();
  EXPECT_EQ(RenderObject96::LockLevel0(object_, 0), 0u);
  EXPECT_EQ(RenderObject96::LockLevel0(object_, record), 0u);
  EXPECT_NE(guest::Load32(record), 0u);  // row pitch
  EXPECT_EQ(guest::Load32(record + 4), RenderObject96::GetDataAddress(object_));
  RenderObject96::Unlock(object_);
  RenderObject96::ReleaseData(object_, 1);  // a non-zero flag keeps the data
  gfx::ResourceInfo info{};
  ASSERT_TRUE(gfx::DescribeResource(O()->texture2D, &info));
  EXPECT_NE(info.storage, 0u);
  RenderObject96::ReleaseData(object_, 0);
  ASSERT_TRUE(gfx::DescribeResource(O()->texture2D, &info));
  EXPECT_EQ(info.storage, 0u);
}

TEST_F(RenderObject96Test, DeletingDestructorThroughSlotEight) {
  const u32 other = CreateRenderObject96();
  guest::CallVirtual<void>(other, 8, 1u);
  EXPECT_EQ(guest::Load32(other), RenderObjectBaseTable.address());
  SetRenderSetupGlobal(3);
  EXPECT_EQ(GetRenderSetupGlobal(), 3u);
}

}  // namespace
}  // namespace game
