#include "tools/render_quads_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/handle_table.h"
#include "game/render/render_item_quads.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "game/render/render_object96.h"
#include "game/render/shader_library.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "tools/host_quad_effects.h"

namespace render_quads {

namespace {

// Channel `shift` of an A R G B word, 0..1.
float Channel(u32 argb, int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; }
u8 Byte(float value) { return static_cast<u8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// The cell with its expected centre colour, from the CPU's view of each quad: the colour; the mean
// of the top-left and bottom-right corners (the quad is split along that diagonal, and the centre
// lies on it); the product of the textures; the texture tinted towards grey, then darker.
QuadCell Cell(const char* name, QuadKind kind, s32 column, s32 row, u32 colour, std::vector<u32> corners,
              std::vector<u32> textures, u8 towardsGrey = 0, u8 darker = 0) {
  QuadCell c{name, kind, 40 + 320 * column, 80 + 320 * row, 240, 240, colour, std::move(corners),
             std::move(textures), towardsGrey, darker, 0, 0, 0};
  std::array<float, 3> rgb{};
  for (int i = 0; i < 3; ++i) {
    const int shift = 16 - 8 * i;
    switch (kind) {
      case QuadKind::kPlain:
        rgb[i] = Channel(colour, shift);
        break;
      case QuadKind::kCornerColour:
        rgb[i] = 0.5f * (Channel(c.corners[0], shift) + Channel(c.corners[2], shift));
        break;
      default:
        rgb[i] = 1.0f;
        for (u32 t : c.textures) rgb[i] *= Channel(t, shift);
    }
  }
  if (towardsGrey != 0 || darker != 0) {
    const float grey = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
    for (float& v : rgb) v = (v + (grey - v) * (towardsGrey / 255.0f)) * (1.0f - darker / 255.0f);
  }
  c.red = Byte(rgb[0]);
  c.green = Byte(rgb[1]);
  c.blue = Byte(rgb[2]);
  return c;
}

u32 Vector(float x, float y, float z, float w) {
  const u32 v = game::OperatorNew(16);
  guest::StoreF32(v, x);
  guest::StoreF32(v + 4, y);
  guest::StoreF32(v + 8, z);
  guest::StoreF32(v + 12, w);
  return v;
}

u32 Place(u32 node, const QuadCell& cell) {
  game::RenderStateBase* base = guest::View<game::RenderStateBase>(node);
  base->size[0] = static_cast<float>(cell.width);
  base->size[1] = static_cast<float>(cell.height);
  if (cell.tintTowardsGrey != 0 || cell.tintDarker != 0) {
    base->tintA = cell.tintTowardsGrey;
    base->tintB = cell.tintDarker;
  }
  guest::CallVirtual<void>(node, game::kNodeSlotPlaceTopLeft,
                           Vector(static_cast<float>(cell.left), static_cast<float>(cell.top), 0, 1));
  return node;
}

void CopyHandle(u32 to, u32 handle) { std::memcpy(guest::HostAddress(to), guest::HostAddress(handle), 8); }

template <typename Node>
u32 New() {
  return game::OperatorNew(sizeof(Node));
}

}  // namespace

const std::vector<QuadCell>& QuadCells() {
  static const std::vector<QuadCell> cells = {
      Cell("plain", QuadKind::kPlain, 0, 0, 0xFFFF8000, {}, {}),
      // Top left red, top right magenta, bottom right blue, bottom left black.
      Cell("corner colour", QuadKind::kCornerColour, 1, 0, 0xFFFFFFFF,
           {0xFFFF0000, 0xFFFF00FF, 0xFF0000FF, 0xFF000000}, {}),
      Cell("three textures", QuadKind::kThreeTextures, 2, 0, 0xFFFFFFFF, {}, {0xFFFFFFFF, 0xFF808080, 0xFF00FFFF}),
      Cell("four textures", QuadKind::kFourTextures, 3, 0, 0xFFFFFFFF, {},
           {0xFFFFFF00, 0xFF80FFFF, 0xFFFFFFFF, 0xFFFFFFFF}),
      Cell("filtered", QuadKind::kFiltered, 0, 1, 0xFFFFFFFF, {}, {0xFF4080FF}),
      Cell("filtered, tinted", QuadKind::kFiltered, 1, 1, 0xFFFFFFFF, {}, {0xFFFF0000}, 128, 64),
      Cell("blurred", QuadKind::kBlurred, 2, 1, 0xFFFFFFFF, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
           {0xFFFFFF00}),
      Cell("blurred, tinted", QuadKind::kBlurred, 3, 1, 0xFFFFFFFF, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
           {0xFF00FF80}, 200, 0),
  };
  return cells;
}

void LoadHostQuadEffects() {
  const std::vector<u8> pack = sample_data::HostQuadShaderPack();
  const u32 block = game::AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
  std::memcpy(guest::HostAddress(block), pack.data(), pack.size());
  const u32 request = game::EffectBundleRequest::Construct(game::OperatorNew(sizeof(game::EffectBundleRequest)), block,
                                                           static_cast<u32>(pack.size()), 1);
  game::ShaderLibrary::LoadEffectBundle(request);
}

u32 SolidColourTexture(u32 argb) {
  const u32 object = game::CreateRenderObject96();
  {
    guest::StackFrame frame;
    const u32 description = frame.Alloc(24);
    const u32 words[6] = {1, 8, 8, console::graphics::kFormatArgb8, 0, 0};
    for (u32 i = 0; i < 6; ++i) guest::Store32(description + 4 * i, words[i]);
    guest::CallVirtual<void>(object, 3, description);
  }
  game::TextureSizeWords* sizes = guest::View<game::TextureSizeWords>(object + game::kTextureSizeWordsOffset);
  sizes->allocatedWidth = 8;
  sizes->allocatedHeight = 8;
  sizes->usedWidth = 8;
  sizes->usedHeight = 8;
  const u32 texture = guest::View<game::RenderObject96>(object)->texture2D;
  if (texture != 0) {
    guest::StackFrame frame;
    const u32 out = frame.Alloc(8);
    if (console::graphics::GfxTexture::LockRect(texture, 0, out, 0, 0) == 0) {
      const u32 pitch = guest::Load32(out), data = guest::Load32(out + 4);
      for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x) guest::Store32(data + y * pitch + 4 * x, argb);
      console::graphics::GfxResource::ForwardPageAddresses(texture);
    }
  }
  const u32 handle = game::OperatorNew(sizeof(game::Handle));
  game::Handle::BindObject(handle, object);
  return handle;
}

std::vector<u32> BuildQuadNodes() {
  using namespace game;
  std::vector<u32> nodes;
  for (const QuadCell& cell : QuadCells()) {
    std::vector<u32> textures;
    for (u32 argb : cell.textures) textures.push_back(SolidColourTexture(argb));
    u32 node = 0;
    switch (cell.kind) {
      case QuadKind::kPlain:
        node = NamedRenderResource::Construct(New<NamedRenderResource>());
        SetColourRGB(node, (cell.colour >> 16) & 0xFF, (cell.colour >> 8) & 0xFF, cell.colour & 0xFF);
        break;
      case QuadKind::kCornerColour: {
        node = GradientRenderResource::Construct(New<GradientRenderResource>());
        // Corner records: top left, bottom left, top right, bottom right.
        const CornerIndex order[4] = {kCornerTopLeft, kCornerTopRight, kCornerBottomRight, kCornerBottomLeft};
        for (u32 k = 0; k < 4; ++k) {
          const u32 c = cell.corners[k];
          SetCornerColourRGBA(node, order[k], (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24);
        }
        break;
      }
      case QuadKind::kThreeTextures:
        node = RenderStateF::Construct(New<RenderStateF>());
        for (u32 i = 0; i < 3; ++i) CopyHandle(node + offsetof(RenderStateF, textures) + 8 * i, textures[i]);
        break;
      case QuadKind::kFourTextures:
        node = RenderStateG::Construct(New<RenderStateG>());
        for (u32 i = 0; i < 4; ++i) CopyHandle(node + offsetof(RenderStateG, textures) + 8 * i, textures[i]);
        break;
      case QuadKind::kFiltered:
        node = RenderObjectC::ConstructWithResource(New<RenderObjectC>(), textures[0]);
        break;
      case QuadKind::kBlurred:
        node = GradientTextureObject::Construct(New<GradientTextureObject>());
        CopyHandle(node + offsetof(RenderStateE, source), textures[0]);
        for (u32 k = 0; k < 4; ++k) {
          const u32 c = cell.corners[k];
          SetCornerColourRGBA(node, k, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24);
        }
        break;
    }
    nodes.push_back(Place(node, cell));
  }
  return nodes;
}

void RecordQuadNodes(const std::vector<u32>& nodes) {
  const std::vector<QuadCell>& cells = QuadCells();
  for (size_t i = 0; i < nodes.size() && i < cells.size(); ++i) {
    switch (cells[i].kind) {
      case QuadKind::kPlain:
        game::DrawRenderItem(nodes[i]);
        break;
      case QuadKind::kCornerColour:
        game::DrawRenderItemAlt(nodes[i]);
        break;
      case QuadKind::kThreeTextures:
        game::DrawThreeTextureItem(nodes[i]);
        break;
      case QuadKind::kFourTextures:
        game::DrawFourTextureItem(nodes[i]);
        break;
      case QuadKind::kFiltered:
        game::DrawRenderItemVirtual(nodes[i]);
        break;
      case QuadKind::kBlurred:
        game::DrawBlurredItem(nodes[i]);
        break;
    }
  }
}

}  // namespace render_quads
