#include "tools/screen_layout_scene.h"

#include <cstring>
#include <memory>
#include <vector>

#include "game/core/allocation.h"
#include "game/framework/data/font_set.h"
#include "game/framework/data/layout_data.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/slots/layout_2d.h"
#include "game/framework/slots/slot_table.h"
#include "game/framework/slots/startup_input.h"
#include "game/render/handle_table.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "tools/render_quads_scene.h"
#include "tools/sample_game_data.h"
#include "tools/sample_screen_layout.h"

namespace screen_layout {

namespace {

// A copy of `bytes` in console memory; it stays for the program's life, as what is built from it
// may point into it.
u32 Place(const std::vector<uint8_t>& bytes) {
  const u32 block = game::OperatorNewArray(static_cast<u32>(bytes.size()));
  if (block != 0) std::memcpy(guest::HostAddress(block), bytes.data(), bytes.size());
  return block;
}

// A pack view of `bytes`; 0 without room.
u32 PackView(const std::vector<uint8_t>& bytes) {
  const u32 block = Place(bytes);
  const u32 view = game::OperatorNew(sizeof(game::ResourcePack));
  if (block == 0 || view == 0) return 0;
  game::ResourcePack::Init(view, block, static_cast<u32>(bytes.size()), 0);
  return view;
}

// The texts the sample's string pack gives the slots' string ids: no localized string table is
// made here, so the build leaves the slots without texts.
void GiveSampleTexts(u32 table) {
  const game::SlotTable* t = guest::View<game::SlotTable>(table);
  for (s32 i = 0; i < t->recordCount; ++i) {
    game::SlotRecord* r = guest::View<game::SlotRecord>(game::SlotTable::RecordAt(table, i));
    for (const sample_data::SampleText& text : sample_data::SampleTexts()) {
      if (text.id != r->stringId) continue;
      r->text = Place(std::vector<uint8_t>(text.text.c_str(), text.text.c_str() + text.text.size() + 1));
      break;
    }
  }
}

}  // namespace

bool BuildSampleScreen(SampleScreen* screen, std::string* error) {
  render_quads::LoadHostQuadEffects();
  // The fonts' glyph image lists are kept in the second render table.
  game::CreateSecondRenderTable(game::OperatorNew(sizeof(game::HandleTable)), 0, game::kSecondRenderTableCount, 0);
  game::CreateScissorMarker();

  const std::vector<uint8_t> file = sample_data::BuildLayoutFile(sample_data::SampleScreenLayout());
  screen->layout = game::Layout2D::Construct(game::OperatorNew(sizeof(game::Layout2D)), 0);
  if (game::Layout2D::Parse(screen->layout, Place(file), static_cast<u32>(file.size()), 0) != 1) {
    *error = "the sample screen layout was refused (see the log)";
    return false;
  }
  screen->data = game::Layout2DData::Construct(game::OperatorNew(sizeof(game::Layout2DData)), 0, 0);
  const u32 dataPack = PackView(sample_data::SampleScreenLayoutData());
  if (dataPack == 0) {
    *error = "no room for the layout data";
    return false;
  }
  game::Layout2DData::Build(screen->data, dataPack, game::kLayoutDataResourceKey, game::kLayoutDataAnimKey);
  guest::View<game::SlotTable>(screen->layout)->layoutData = screen->data;

  guest::StackFrame frame;
  const u32 record = frame.Alloc(4);
  guest::Store32(record, 0);
  screen->fonts = game::FontSet::Construct(game::OperatorNew(sizeof(game::FontSet)), 0, record, 1, 0);
  const u32 font = game::FontSet::FontAt(screen->fonts, 0);
  const u32 fontPack = PackView(sample_data::SampleFontPack());
  if (font == 0 || fontPack == 0) {
    *error = "no room for the font";
    return false;
  }
  game::Font::MarkPending(font, 0);
  game::Font::LoadFromPack(font, fontPack, 0);
  if (guest::View<game::Font>(font)->textObject == 0) {
    *error = "the sample font has no text label";
    return false;
  }
  game::SetSourceSlot(screen->layout, screen->fonts, static_cast<s32>(sample_data::kSampleScreenFontBinding), 0, 0);

  game::BuildElementDrawList(screen->layout, 0, 0);
  if (guest::View<game::SlotTable>(screen->layout)->listBuilt == 0) {
    *error = "the element draw list was not built";
    return false;
  }
  GiveSampleTexts(screen->layout);
  return true;
}

void RecordSampleScreen(const SampleScreen& screen) { game::DrawElementList(screen.layout, -1, 1, 0); }

render_quads::Scene SampleScreenScene() {
  auto screen = std::make_shared<SampleScreen>();
  return {[screen](std::string* error) { return BuildSampleScreen(screen.get(), error); },
          [screen] { RecordSampleScreen(*screen); }};
}

}  // namespace screen_layout
