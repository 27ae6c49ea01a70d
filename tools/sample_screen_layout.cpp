#include "tools/sample_screen_layout.h"

#include <array>
#include <iterator>

#include "tools/font_pack_builder.h"
#include "tools/sample_font.h"
#include "tools/system_data_images.h"

namespace sample_data {

namespace {

// Type records, by index; the elements of the HMCl strip sit at the indices the game draws.
enum : int32_t { kQuad, kText, kImage, kFrame, kScissor, kScissorOff, kStrip, kScreen, kFirstSpareType };

// The groups: the frame's nine part sources first (the table's own cell takes its pictures from
// records 0 to 8), then the screen, then the scissored strip; then the slots other screens of the
// shared layout own, up to the message line's two (records 58 and 59), the help bar's frame and
// the help bar, which shows the frame through an instance of element 205.
enum : uint32_t { kPartsGroup, kScreenGroup, kStripGroup, kSpareGroup, kMessageGroup, kHelpFrameGroup, kHelpBarGroup };

// The strip's colours (0xRRGGBB of the quads' colours below).
constexpr uint32_t kMessageFrameColour = 0x333366;
constexpr uint32_t kHelpBarColour = 0x4C4C4C;
constexpr int32_t kMessageY = 600, kHelpBarY = 695;

// Slot record codes: 3000 finds the image of the slot's name among the layout data's images; a
// text slot's code is its source binding.
constexpr int32_t kImageByName = 3000;

// The images of the layout data (0xRRGGBB).
constexpr uint32_t kLogoColour = 0xE0A020;
constexpr uint32_t kCornerColour = 0x6080C0;
constexpr uint32_t kEdgeColour = 0x4060A0;
constexpr uint32_t kCentreColour = 0x203050;

LayoutSlotDescription Quad(const char* name, float x, float y, float width, float height, std::array<float, 4> colour) {
  LayoutSlotDescription s = LayoutSlot(kQuad, name, x, y, width, height);
  s.colour = colour;
  return s;
}

// A text slot centred on (x, y), its lines `height` high, showing string id `textIndex` of the
// layout's ids. The lines are fitted to the height; the width is scaled alike, so the letters keep
// their shape.
LayoutSlotDescription Text(const char* name, float x, float y, float height, uint32_t textIndex) {
  LayoutSlotDescription s = LayoutSlot(kText, name, x, y, 0.0f, height);
  s.scaleX = height / static_cast<float>(RenderedSampleFont().lineHeight);
  s.code = static_cast<int32_t>(kSampleScreenFontBinding);
  s.placementMode = 4;
  s.textMode = 1;
  s.textIndex = textIndex;
  return s;
}

LayoutSlotDescription Picture(int32_t type, const char* name, float x, float y, float width, float height) {
  LayoutSlotDescription s = LayoutSlot(type, name, x, y, width, height);
  s.code = kImageByName;
  return s;
}

// Where the texts are (centres) and how high their lines are.
struct TextPlace {
  uint32_t stringId;
  float x, y, height;
  bool inStrip;
};
constexpr TextPlace kTexts[] = {{20000, 320, 300, 24, false},
                                {20001, 320, 360, 24, false},
                                {20002, 320, 420, 24, false},
                                {30000, 0, 70, 16, true}};
// The strip instance's place; its texts are relative to it.
constexpr int32_t kStripX = 940, kStripY = 390;

}  // namespace

LayoutDescription SampleScreenLayout() {
  LayoutDescription d;
  d.version = 2;
  d.types = {LayoutType(1, 2, 0, "quad"),
             LayoutType(2, 1, 0, "text"),
             LayoutType(3, 3, 0, "image"),
             LayoutType(4, 7, 0, "frame"),
             LayoutType(5, 12, 0, "scissor"),
             LayoutType(12001, 12, 0, "scissor off"),
             LayoutType(6, 9, kStripGroup, "strip"),
             LayoutType(7, 11, kScreenGroup, "screen")};

  std::vector<LayoutSlotDescription> parts;
  for (int k = 0; k < 9; ++k) {
    const char* name = k == 4 ? "centre" : (k % 2 == 0 ? "corner" : "edge");
    parts.push_back(Picture(kQuad, name, 0, 0, 16, 16));
  }

  std::vector<LayoutSlotDescription> screen = {
      Quad("backdrop", 640, 360, 1280, 720, {0.1f, 0.1f, 0.2f, 1.0f}),
      // Images and frames are placed by their top-left corner, quads by their centre.
      Picture(kImage, "logo", 512, 46, 256, 128),
      Picture(kFrame, "frame", 160, 240, 320, 300),
  };
  std::vector<LayoutSlotDescription> strip = {Quad("band", 0, 0, 560, 100, {0.2f, 0.8f, 0.3f, 1.0f})};
  for (uint32_t i = 0; i < std::size(kTexts); ++i) {
    const TextPlace& t = kTexts[i];
    (t.inStrip ? strip : screen).push_back(Text("caption", t.x, t.y, t.height, i));
    d.stringIds.push_back(t.stringId);
  }
  // The strip is wider than the scissor rectangle, which cuts it; the bar after the rectangle is
  // switched off is not cut.
  screen.push_back(LayoutSlot(kScissor, "clip", 720, 240, 440, 300));
  screen.push_back(LayoutSlot(kStrip, "strip", kStripX, kStripY, 0, 0));
  screen.push_back(LayoutSlot(kScissorOff, "unclip", 0, 0, 0, 0));
  screen.push_back(Quad("bar", 640, 650, 1200, 40, {0.8f, 0.3f, 0.3f, 1.0f}));

  // Element numbers are type indices: spare types fill the gaps.
  while (d.types.size() < kSampleHelpFrameElement) d.types.push_back(LayoutType(static_cast<uint32_t>(d.types.size()), 2, 0, "spare"));
  d.types.push_back(LayoutType(kSampleHelpFrameElement, 9, kHelpFrameGroup, "help frame"));
  while (d.types.size() < kSampleHelpBarElement) d.types.push_back(LayoutType(static_cast<uint32_t>(d.types.size()), 2, 0, "spare"));
  d.types.push_back(LayoutType(kSampleHelpBarElement, 11, kHelpBarGroup, "help bar"));
  d.types.push_back(LayoutType(kSampleMessageLineElement, 11, kMessageGroup, "message line"));

  const size_t used = parts.size() + screen.size() + strip.size();
  std::vector<LayoutSlotDescription> spare;
  for (size_t i = used; i < kSampleMessageFrameRecord; ++i) spare.push_back(LayoutSlot(kQuad, "spare", 0, 0, 0, 0));
  // The message text is placed by its left edge where the game's ticker starts it; the game gives
  // it its text.
  LayoutSlotDescription message = LayoutSlot(kText, "message", 160, kMessageY - 10, 0.0f, 20.0f);
  message.code = static_cast<int32_t>(kSampleScreenFontBinding);
  message.scaleX = 20.0f / static_cast<float>(RenderedSampleFont().lineHeight);
  std::vector<LayoutSlotDescription> messageLine = {
      Quad("message frame", 640, kMessageY, 960, 30, {0.2f, 0.2f, 0.4f, 1.0f}), message};
  std::vector<LayoutSlotDescription> helpFrame = {Quad("help frame", 640, kHelpBarY, 1200, 30, {0.3f, 0.3f, 0.3f, 1.0f})};
  std::vector<LayoutSlotDescription> helpBar = {LayoutSlot(static_cast<int32_t>(kSampleHelpFrameElement), "help", 0, 0, 0, 0)};
  d.groups = {parts, screen, strip, spare, messageLine, helpFrame, helpBar};
  return d;
}

std::vector<uint8_t> SampleScreenLayoutData() {
  return BuildLayoutDataPack({{"logo", BuildSolidBmp(64, 32, kLogoColour)},
                              {"corner", BuildSolidBmp(16, 16, kCornerColour)},
                              {"edge", BuildSolidBmp(16, 16, kEdgeColour)},
                              {"centre", BuildSolidBmp(16, 16, kCentreColour)}},
                             {});
}

std::vector<uint8_t> SampleFontPack() {
  const SampleFont& rendered = RenderedSampleFont();
  FontPackFont font;
  font.images = rendered.pageImages;
  font.file = FontFile(rendered.pages);
  return FontPack({font});
}

std::vector<ScreenLayoutMark> SampleScreenMarks() {
  return {{"backdrop", 60, 200, 0x191933},       {"logo", 640, 110, kLogoColour},
          {"frame centre", 320, 500, kCentreColour}, {"frame corner", 168, 248, kCornerColour},
          {"frame edge", 320, 248, kEdgeColour},    {"strip", kStripX, kStripY - 30, 0x33CC4C},
          {"strip cut off", 690, kStripY - 30, 0x191933}, {"bar", 100, 650, 0xCC4C4C},
          {"message frame", 1000, kMessageY, kMessageFrameColour}, {"help bar", 100, kHelpBarY, kHelpBarColour}};
}

std::vector<ScreenTextBox> SampleScreenTextBoxes() {
  std::vector<ScreenTextBox> boxes;
  for (const TextPlace& t : kTexts) {
    const float x = t.inStrip ? kStripX + t.x : t.x, y = t.inStrip ? kStripY + t.y : t.y;
    const float half = t.height / 2;
    boxes.push_back({t.stringId, static_cast<int32_t>(x - 120), static_cast<int32_t>(y - half),
                     static_cast<int32_t>(x + 120), static_cast<int32_t>(y + half)});
  }
  return boxes;
}

}  // namespace sample_data
