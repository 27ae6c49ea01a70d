// The render-node picture: one node of every render node leaf class (plain, corner colour, three
// and four textures, filtered, blurred) and the tinted variants of the filtered and blurred
// quads, in a 4 x 2 grid of the 1280 x 720 back buffer. Each node has colours or one-colour
// textures, so the colour at its centre follows from them (QuadCells gives it).
//
// Used by tools/render_screenshot and by the test that checks its picture.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/base/types.h"

namespace render_quads {

inline constexpr s32 kBackBufferWidth = 1280, kBackBufferHeight = 720;
// The back buffer's clear colour (R, G, B).
inline constexpr u8 kClearRed = 24, kClearGreen = 28, kClearBlue = 40;

enum class QuadKind { kPlain, kCornerColour, kThreeTextures, kFourTextures, kFiltered, kBlurred };

struct QuadCell {
  const char* name;
  QuadKind kind;
  s32 left, top, width, height;  // back-buffer pixels
  // What the node draws with: its colour (plain), its corner colours (corner colour) in the
  // order top left, top right, bottom right, bottom left, or its textures (A R G B words).
  u32 colour;
  std::vector<u32> corners;
  std::vector<u32> textures;
  u8 tintTowardsGrey, tintDarker;  // the tint bytes of the filtered and blurred quads
  // The colour the centre pixel should have (R G B), from the values above.
  u8 red, green, blue;

  s32 CentreX() const { return left + width / 2; }
  s32 CentreY() const { return top + height / 2; }
};

// The cells, row by row.
const std::vector<QuadCell>& QuadCells();

// The steps below run on the thread that made the renderer and holds its device.

// Loads an effect bundle with both quad effects, each carrying every technique of the host effect
// manifest under its program names, through the shader library.
void LoadHostQuadEffects();
// A texture object of the render-object table, 8 x 8 texels of `argb`; the address of its handle.
u32 SolidColourTexture(u32 argb);
// The nodes of QuadCells(), made and placed, in the same order.
std::vector<u32> BuildQuadNodes();
// Records each node's draw on the calling thread's command list.
void RecordQuadNodes(const std::vector<u32>& nodes);

}  // namespace render_quads
