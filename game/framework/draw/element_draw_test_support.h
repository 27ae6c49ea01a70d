// Fixture of the element draw tests: the render node fixture with the quad effects loaded, slot
// tables built in memory (type records, groups of records, as a layout file would give them), and
// readers of what a draw recorded and what its replay put on the trace.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/object_array.h"
#include "game/ctrp/render_object_bundle.h"
#include "game/framework/data/font_set.h"
#include "game/framework/data/layout_data.h"
#include "game/render/ag2d.h"
#include "game/render/render_node_classes.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/slots/slot_table.h"
#include "game/framework/slots/startup_input.h"
#include "game/render/render_item_quads.h"
#include "game/render/render_node_test_support.h"
#include "game/system/resource_pack.h"
#include "testing/image_builder.h"
#include "tools/font_pack_builder.h"
#include "tools/system_data_images.h"

namespace game::draw_testing {

struct TypeSpec {
  u32 id;
  u32 kind;
  u32 groupIndex = 0;
};

// One draw's four vertices (x, y) as the trace decoded them.
using Quad = std::vector<std::pair<f32, f32>>;

class ElementDrawTest : public render_testing::RenderNodeTest {
 protected:
  void SetUp() override {
    RenderNodeTest::SetUp();
    LoadQuadEffects();
  }
  void TearDown() override {
    DestroyScissorMarker();
    RenderNodeTest::TearDown();
  }

  // A table with the type records and groups of `groupSizes[g]` records each, in group order; every
  // record at (0, 0), scale 1, colour 1, type 0, code 0.
  static u32 MakeTable(const std::vector<TypeSpec>& types, const std::vector<s32>& groupSizes) {
    const u32 table = SlotTable::Construct(OperatorNew(sizeof(SlotTable)), 0);
    SlotTable* t = guest::View<SlotTable>(table);
    s32 records = 0;
    for (s32 n : groupSizes) records += n;
    const u32 typeArray = OperatorNewArray(static_cast<u32>(types.size() * sizeof(SlotTypeRecord)) + 16);
    const u32 recordArray = OperatorNewArray(static_cast<u32>(records) * sizeof(SlotRecord) + 16);
    const u32 groupArray = OperatorNewArray(static_cast<u32>(groupSizes.size() * sizeof(SlotGroup)) + 16);
    std::memset(guest::HostAddress(typeArray), 0, types.size() * sizeof(SlotTypeRecord));
    std::memset(guest::HostAddress(recordArray), 0, static_cast<size_t>(records) * sizeof(SlotRecord));
    t = guest::View<SlotTable>(table);
    t->base.typeRecords = typeArray;
    t->base.records = recordArray;
    t->base.groups = groupArray;
    t->typeRecordCount = static_cast<s32>(types.size());
    t->recordCount = records;
    t->groupCount = static_cast<s32>(groupSizes.size());
    for (u32 i = 0; i < types.size(); ++i) {
      SlotTypeRecord* ty = guest::View<SlotTypeRecord>(typeArray + i * sizeof(SlotTypeRecord));
      ty->id = types[i].id;
      ty->kind = types[i].kind;
      ty->groupIndex = types[i].groupIndex;
    }
    s32 first = 0;
    for (u32 g = 0; g < groupSizes.size(); ++g) {
      SlotGroup* group = guest::View<SlotGroup>(groupArray + g * sizeof(SlotGroup));
      group->count = groupSizes[g];
      group->first = recordArray + static_cast<u32>(first) * sizeof(SlotRecord);
      group->firstIndex = first;
      first += groupSizes[g];
    }
    for (s32 i = 0; i < records; ++i) {
      SlotRecord* r = guest::View<SlotRecord>(recordArray + static_cast<u32>(i) * sizeof(SlotRecord));
      r->scaleX = 1.0f;
      r->scaleY = 1.0f;
      for (auto& c : r->colour) c = 1.0f;
      r->readerParam = -1;
    }
    return table;
  }
  static SlotRecord* Rec(u32 table, s32 index) {
    return guest::View<SlotRecord>(guest::View<SlotTable>(table)->base.records + static_cast<u32>(index) * sizeof(SlotRecord));
  }
  static u32 RecAddress(u32 table, s32 index) {
    return guest::View<SlotTable>(table)->base.records + static_cast<u32>(index) * sizeof(SlotRecord);
  }
  static SlotTypeRecord* Ty(u32 table, s32 index) {
    return guest::View<SlotTypeRecord>(guest::View<SlotTable>(table)->base.typeRecords +
                                       static_cast<u32>(index) * sizeof(SlotTypeRecord));
  }
  static SlotTable* Tab(u32 table) { return guest::View<SlotTable>(table); }
  static void Place(SlotRecord* r, s32 type, f32 x, f32 y, f32 w, f32 h) {
    r->typeIndex = type;
    r->positionX = x;
    r->positionY = y;
    r->width = w;
    r->height = h;
  }

  // Layout data as a build leaves it: images named `images` (image i uses (8 + i) of 16 texels each
  // way, so a draw's right texture coordinate tells which image it shows), the shared image node,
  // and animation entries named `entries` without blocks.
  u32 MakeData(u32 mode, const std::vector<std::string>& images, const std::vector<std::string>& entries) {
    const u32 data = Layout2DData::Construct(OperatorNew(sizeof(Layout2DData)), 0, mode);
    const u32 list = OperatorNew(sizeof(SmallHandleObject));
    std::memset(guest::HostAddress(list), 0, sizeof(SmallHandleObject));
    const u32 handles = OperatorNewArray(static_cast<u32>(images.size() + 1) * sizeof(Handle));
    for (u32 i = 0; i < images.size(); ++i) {
      const s32 side = static_cast<s32>(8 + i);
      const u32 handle = Texture(16, 16, side, side);
      std::memcpy(guest::HostAddress(handles + i * sizeof(Handle)), guest::HostAddress(handle), sizeof(Handle));
      char* name = guest::View<RenderObjectBase>(guest::View<Handle>(handle)->object)->name;
      std::memset(name, 0, 16);
      std::memcpy(name, images[i].data(), images[i].size());
    }
    guest::View<SmallHandleObject>(list)->entries = handles;
    guest::View<SmallHandleObject>(list)->count = static_cast<s32>(images.size());
    const u32 n = static_cast<u32>(entries.size());
    const u32 names = OperatorNewArray(16 * n + 16);
    std::memset(guest::HostAddress(names), 0, 16 * n);
    for (u32 i = 0; i < n; ++i) std::memcpy(guest::HostAddress(names + 16 * i), entries[i].data(), entries[i].size());
    const u32 holders = NewObjectArray(n, sizeof(Ag2dResource), 4);
    std::memset(guest::HostAddress(holders), 0, n * sizeof(Ag2dResource));
    Layout2DData* d = guest::View<Layout2DData>(data);
    d->resources = list;
    d->imageNode = RenderObjectC::Construct(OperatorNew(sizeof(RenderObjectC)));
    d = guest::View<Layout2DData>(data);
    d->animNames = names;
    d->animEntries = holders;
    d->animCount = n;
    if (mode == 1) {
      const u32 readers = NewObjectArray(n, sizeof(Ag2dReader), 4);
      for (u32 i = 0; i < n; ++i) Ag2dReader::Init(readers + i * sizeof(Ag2dReader), 0, 0);
      guest::View<Layout2DData>(data)->animReaders = readers;
    }
    guest::View<Layout2DData>(data)->loaded = 1;
    return data;
  }
  static Layout2DData* Data(u32 data) { return guest::View<Layout2DData>(data); }

  // A font set of one font with these glyphs on one page (over a small white image), loaded.
  static u32 MakeFontSet(const std::vector<sample_data::FontGlyphSpec>& glyphs) {
    sample_data::FontPageSpec page;
    page.glyphs = glyphs;
    sample_data::FontPackFont font;
    font.images = {console::gfxutil::testdata::MakePng(4, 4, std::vector<u32>(16, 0xFFFFFFFF))};
    font.file = sample_data::FontFile({page});
    const std::vector<u8> pack = sample_data::FontPack({font});
    const u32 block = OperatorNewArray(static_cast<u32>(pack.size()));
    std::memcpy(guest::HostAddress(block), pack.data(), pack.size());
    const u32 view = OperatorNew(sizeof(ResourcePack));
    ResourcePack::Init(view, block, static_cast<u32>(pack.size()), 0);
    guest::StackFrame frame;
    const u32 record = frame.Alloc(4);
    guest::Store32(record, 0);
    const u32 set = FontSet::Construct(OperatorNew(sizeof(FontSet)), 0, record, 1, 0);
    const u32 f = FontSet::FontAt(set, 0);
    Font::MarkPending(f, 0);
    Font::LoadFromPack(f, view, 0);
    return set;
  }
  static Ag2dReader* Reader(u32 table, u32 k) {
    return guest::View<Ag2dReader>(guest::View<SlotTable>(table)->readers + k * sizeof(Ag2dReader));
  }
  static void Name(SlotRecord* r, const char* name) {
    std::memset(r->name, 0, sizeof(r->name));
    std::strncpy(r->name, name, sizeof(r->name) - 1);
  }

  // The colour integers of each plain or filtered quad recorded since the last Clear, in order
  // (from the colour constant its draw uploads).
  std::vector<std::vector<s32>> Colours() const {
    std::vector<std::vector<s32>> out;
    const f32 scale = *QuadColourScale;
    for (const auto& c : Commands()) {
      if (c.id != 19 || c.W(0) != 1) continue;
      std::vector<s32> colour;
      for (u32 i = 4; i < 8; ++i) colour.push_back(static_cast<s32>(std::lround(c.F(i) / scale)));
      out.push_back(colour);
    }
    return out;
  }
  // Command 3s and 64s since the last Clear: (3, state, value) and (64, left, top, right, bottom).
  std::vector<std::vector<u32>> StateCommands() const {
    std::vector<std::vector<u32>> out;
    for (const auto& c : Commands()) {
      if (c.id == 3) out.push_back({3, c.W(0), c.W(1)});
      if (c.id == 4) out.push_back({4, c.W(0), c.W(1), c.W(2)});
      if (c.id == 64) out.push_back({64, c.W(0), c.W(1), c.W(2), c.W(3)});
    }
    return out;
  }
  // The image index each replayed draw shows (from its bottom-right texture coordinate), in order.
  std::vector<s32> DrawnImages() const {
    std::vector<s32> images;
    for (const auto& e : Events("DrawVertices")) {
      const std::string text = e.Detail("vertex 2");
      f32 u = 0;
      const auto open = text.find("texcoord0=(");
      if (open != std::string::npos) std::sscanf(text.c_str() + open + 11, "%f", &u);
      images.push_back(static_cast<s32>(std::lround(u * 16.0f)) - 8);
    }
    return images;
  }
  // The recorded frame replayed; the quads the trace shows, in order.
  std::vector<Quad> ReplayQuads() {
    Replay();
    std::vector<Quad> quads;
    for (const auto& e : Events("DrawVertices")) {
      Quad q;
      for (u32 v = 0; v < 4; ++v) {
        const std::string text = e.Detail("vertex " + std::to_string(v));
        f32 x = 0, y = 0;
        const auto open = text.find("position0=(");
        if (open != std::string::npos) std::sscanf(text.c_str() + open + 11, "%f,%f", &x, &y);
        q.emplace_back(x, y);
      }
      quads.push_back(q);
    }
    return quads;
  }
};

// The quad of a box, corners in the order the draws write them.
inline Quad Box(f32 left, f32 top, f32 right, f32 bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

}  // namespace game::draw_testing
