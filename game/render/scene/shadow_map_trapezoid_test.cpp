#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "game/core/maths_test_support.h"
#include "game/render/render_view.h"
#include "game/render/renderer.h"
#include "game/render/scene/shadow_map_constants.h"
#include "game/render/scene/shadow_map_renderer.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using maths_test::kScratch;
using maths_test::PutMatrix;

constexpr u32 kRenderer = kScratch;
constexpr u32 kOwner = kScratch + 0x1000;
constexpr u32 kCamera = kScratch + 0x2000;
constexpr u32 kPoint = kScratch + 0x3000;

// A renderer's construction fields in console memory, with the renderer object's camera: the
// camera at the origin looking along +z, and a light that sees the x-z plane from above (its
// picture's x is the world's x, its y the world's z) without perspective.
class TrapezoidTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    std::memset(guest::HostAddress(kRenderer), 0, sizeof(ShadowMapRenderer));
    std::memset(guest::HostAddress(kOwner), 0, sizeof(Renderer));
    *RendererInstance = kOwner;
    RenderView::Construct(kCamera);
    Matrix44::SetIdentity(kCamera + offsetof(RenderView, viewMatrix));
    guest::View<Renderer>(kOwner)->currentView = kCamera;
    ShadowMapRenderer* r = R();
    r->viewAngle = 1.0f;
    r->nearDistance = 2.0f;
    r->farDistance = 20.0f;
    r->focusFraction = 0.3f;
    r->focusWeight = 0.6f;
    Matrix44::SetIdentity(kRenderer + offsetof(ShadowMapRenderer, lightViewMatrix));
    PutMatrix(kRenderer + offsetof(ShadowMapRenderer, lightProjectionMatrix),
              {{{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}});
    Matrix44::SetIdentity(kRenderer + offsetof(ShadowMapRenderer, trapezoidMatrix));
  }
  void TearDown() override { *RendererInstance = 0; }

  static ShadowMapRenderer* R() { return guest::View<ShadowMapRenderer>(kRenderer); }
  static maths::Float4 P(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }
  static void Put(Vector4& v, f32 x, f32 y) {
    v.x = x;
    v.y = y;
    v.z = 0.0f;
    v.w = 1.0f;
  }
  static void Build() {
    ShadowMapRenderer::BuildTrapezoidLines(kRenderer);
    ShadowMapRenderer::BuildTrapezoid(kRenderer);
    ShadowMapRenderer::BuildTrapezoidMatrix(kRenderer);
  }
  // p · trapezoidMatrix, divided by w.
  static maths::Float4 Mapped(f32 x, f32 y) {
    maths::StoreFloat4(kPoint, {x, y, 0.0f, 1.0f});
    TransformVector4InPlace(kPoint, kRenderer + offsetof(ShadowMapRenderer, trapezoidMatrix));
    const maths::Float4 p = maths::LoadFloat4(kPoint);
    return {p[0] / p[3], p[1] / p[3], 0.0f, 1.0f};
  }
  static bool IsIdentity() {
    for (u32 row = 0; row < 4; ++row) {
      for (u32 column = 0; column < 4; ++column) {
        if (R()->trapezoidMatrix.m[row][column] != (row == column ? 1.0f : 0.0f)) return false;
      }
    }
    return true;
  }
};

TEST_F(TrapezoidTest, AProperTrapezoidMapsOntoTheSquare) {
  // Symmetric; lopsided; lopsided, turned by 30 degrees and moved away from the origin.
  f32 corners[3][4][2] = {
      {{-2, 0}, {2, 0}, {1, 3}, {-1, 3}},
      {{-4, 0}, {3, 0}, {2, 3}, {-1, 3}},
      {},
  };
  const f32 c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  for (u32 k = 0; k < 4; ++k) {
    const f32 x = corners[1][k][0], y = corners[1][k][1];
    corners[2][k][0] = c * x - s * y + 5.0f;
    corners[2][k][1] = s * x + c * y - 2.0f;
  }
  for (const auto& t : corners) {
    for (u32 k = 0; k < 4; ++k) Put(R()->trapezoid[k], t[k][0], t[k][1]);
    Matrix44::SetIdentity(kRenderer + offsetof(ShadowMapRenderer, trapezoidMatrix));
    ShadowMapRenderer::BuildTrapezoidMatrix(kRenderer);
    const f32 expected[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (u32 k = 0; k < 4; ++k) {
      const maths::Float4 m = P(R()->mappedCorners[k]);
      SCOPED_TRACE(::testing::Message() << "corner " << k << " of (" << t[0][0] << ", " << t[0][1] << ")");
      EXPECT_NEAR(m[0] / m[3], expected[k][0], 1e-5f);
      EXPECT_NEAR(m[1] / m[3], expected[k][1], 1e-5f);
    }
  }
}

TEST_F(TrapezoidTest, DegenerateTrapezoidsLeaveTheIdentity) {
  struct Case {
    const char* what;
    f32 corners[4][2];
  };
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const Case cases[] = {
      {"one point (u.y is 0)", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}},
      {"coinciding top corners", {{-2, 0}, {2, 0}, {0, 3}, {0, 3}}},
      {"a corner that is no number", {{-2, 0}, {2, 0}, {1, nan}, {-1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (u32 k = 0; k < 4; ++k) Put(R()->trapezoid[k], c.corners[k][0], c.corners[k][1]);
    Matrix44::SetIdentity(kRenderer + offsetof(ShadowMapRenderer, trapezoidMatrix));
    for (Vector4& m : R()->mappedCorners) Put(m, 7, 7);
    ShadowMapRenderer::BuildTrapezoidMatrix(kRenderer);
    EXPECT_TRUE(IsIdentity());
    for (const Vector4& m : R()->mappedCorners) {
      EXPECT_EQ(m.x, 0.0f);
      EXPECT_EQ(m.y, 0.0f);
      EXPECT_EQ(m.z, 0.0f);
      EXPECT_EQ(m.w, 1.0f);
    }
  }
}

TEST_F(TrapezoidTest, TheTrapezoidHoldsTheViewVolumeAndMapsItIntoTheSquare) {
  Build();
  const ShadowMapRenderer* r = R();
  // Seen from above: the near corners at z = 2 and the far corners at z = 20.
  const f32 s = std::sin(0.5f), h = s * static_cast<f32>(*kAspectFactor);
  EXPECT_NEAR(r->volumePoints[0].x, -2 * h, 1e-5f);
  EXPECT_NEAR(r->volumePoints[0].y, 2.0f, 1e-5f);
  EXPECT_NEAR(r->volumePoints[6].x, 20 * h, 1e-4f);
  EXPECT_NEAR(r->volumePoints[6].y, 20.0f, 1e-4f);
  EXPECT_EQ(r->nearAxisPoint.y, 2.0f);
  for (const Vector4& p : r->volumePoints) {
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.w, 1.0f);
  }
  // The top line is the near side, the base line the far side, both across the centre line.
  EXPECT_NEAR(r->topLine[0].y, 2.0f, 1e-4f);
  EXPECT_NEAR(r->baseLine[0].y, 20.0f, 1e-4f);
  EXPECT_NEAR(r->topLine[0].y, r->topLine[1].y, 1e-5f);
  // The apex lies behind the top line on the centre line.
  EXPECT_NEAR(r->apex.x, 0.0f, 1e-4f);
  EXPECT_LT(r->apex.y, 2.0f);
  // Every corner of the volume maps into the square; the trapezoid's corners onto its corners.
  for (u32 i = 0; i < 8; ++i) {
    const maths::Float4 m = Mapped(r->volumePoints[i].x, r->volumePoints[i].y);
    SCOPED_TRACE(i);
    EXPECT_LE(std::fabs(m[0]), 1.0f + 1e-4f);
    EXPECT_LE(std::fabs(m[1]), 1.0f + 1e-4f);
  }
  const f32 expected[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (u32 k = 0; k < 4; ++k) {
    const maths::Float4 m = P(r->mappedCorners[k]);
    EXPECT_NEAR(m[0] / m[3], expected[k][0], 1e-4f) << k;
    EXPECT_NEAR(m[1] / m[3], expected[k][1], 1e-4f) << k;
  }
}

TEST_F(TrapezoidTest, EqualDistancesKeepTheFirstCorner) {
  // All four near corners lie on the top line and all four far ones on the base line: corners 0
  // and 4 are taken, so the lines' first points are those corners plus the perpendicular.
  ShadowMapRenderer::BuildTrapezoidLines(kRenderer);
  const ShadowMapRenderer* r = R();
  const f32 qx = r->volumePoints[8].y - r->volumePoints[9].y;
  EXPECT_NEAR(r->topLine[0].x, r->volumePoints[0].x + qx, 1e-4f);
  EXPECT_NEAR(r->baseLine[0].x, r->volumePoints[4].x + qx, 1e-4f);
}

TEST_F(TrapezoidTest, ANearDistanceOfOneOrLessCountsAsOne) {
  R()->nearDistance = 1.0f;
  Build();
  std::vector<u8> atOne(sizeof(ShadowMapRenderer));
  std::memcpy(atOne.data(), R(), atOne.size());
  for (f32 n : {0.5f, 0.0f, -3.0f}) {
    R()->nearDistance = n;
    Build();
    EXPECT_EQ(std::memcmp(reinterpret_cast<const u8*>(R()) + offsetof(ShadowMapRenderer, volumePoints),
                          atOne.data() + offsetof(ShadowMapRenderer, volumePoints),
                          offsetof(ShadowMapRenderer, constructionFailed) - offsetof(ShadowMapRenderer, volumePoints)),
              0)
        << n;
  }
}

TEST_F(TrapezoidTest, TheFocusFractionPlacesTheFocusBetweenNearAndFar) {
  for (auto [fraction, depth] : {std::pair{0.0f, 2.0f}, std::pair{1.0f, 20.0f}, std::pair{0.5f, 11.0f}}) {
    R()->focusFraction = fraction;
    ShadowMapRenderer::BuildTrapezoidLines(kRenderer);
    const f32 y = 0.5f * (R()->focusLine[0].y + R()->focusLine[1].y);
    EXPECT_NEAR(y, depth, 1e-4f) << fraction;
  }
}

TEST_F(TrapezoidTest, TheApexIsNeverOnTheWrongSide) {
  // Any weight: the apex stays behind the top line (eta is never negative).
  for (f32 weight : {-5.0f, -1.5f, -0.5f, 0.0f, 0.6f, 3.0f, 40.0f}) {
    R()->focusWeight = weight;
    ShadowMapRenderer::BuildTrapezoidLines(kRenderer);
    EXPECT_LE(R()->apex.y, R()->topLine[0].y + 1e-4f) << weight;
  }
}

TEST_F(TrapezoidTest, WithoutACameraNothingChanges) {
  guest::View<Renderer>(kOwner)->currentView = 0;
  Put(R()->apex, 5, 6);
  ShadowMapRenderer::BuildTrapezoidLines(kRenderer);
  EXPECT_EQ(R()->apex.x, 5.0f);
  EXPECT_EQ(R()->volumePoints[3].w, 0.0f);
}

TEST_F(TrapezoidTest, AZeroDivisionLeavesTheIdentityForTheFrame) {
  // A light projection without w: every projected point divides by zero.
  std::memset(guest::HostAddress(kRenderer + offsetof(ShadowMapRenderer, lightProjectionMatrix)), 0, sizeof(Matrix44));
  Build();
  EXPECT_EQ(R()->constructionFailed, 1u);
  EXPECT_TRUE(IsIdentity());
  // The next frame with a sound light builds again.
  PutMatrix(kRenderer + offsetof(ShadowMapRenderer, lightProjectionMatrix),
            {{{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}});
  Build();
  EXPECT_EQ(R()->constructionFailed, 0u);
  EXPECT_FALSE(IsIdentity());
}

}  // namespace
}  // namespace game
