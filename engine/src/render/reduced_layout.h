#pragma once
// Where the reduced effects pass lies in its target. A software renderer shades a pass tile by
// tile, one thread a tile: a pass whose effects crowd into one or two tiles keeps the other
// threads waiting, however little it shades in all.
#include <vector>

namespace engine {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  float weight = 1;  // what each of its pixels costs
};

struct PixelShift {
  int x = 0, y = 0;
};

/// The shift of the pass in its target (each part 0 .. tile - 1, a multiple of `step`) that
/// spreads `rects` (the pass's pixels, unshifted, each by its weight) most evenly over square
/// tiles of `tile` pixels: the tile holding the most work holds as little as any shift allows.
/// Ties go to the smaller shift, so a still view keeps its layout.
PixelShift SpreadOverTiles(const std::vector<PixelRect>& rects, int tile, int step);

}  // namespace engine
