/*
 * Finds where to put a set of weighted rectangles on a tile grid so that the busiest tile holds
 * the least work. SpreadOverTiles drops unusable rectangles, then tries one shift after another,
 * and FullestTile adds up the load for each, reusing one buffer.
 */
#include "render/reduced_layout.h"

#include <algorithm>
#include <cstdint>

namespace engine {

namespace {

// The weighted pixels of `rects`, shifted by (sx, sy), in the fullest tile.
double FullestTile(const std::vector<PixelRect>& rects, int tile, int sx, int sy, std::vector<double>& load) {
  int tilesX = 0, tilesY = 0;
  for (const PixelRect& r : rects) {
    // The last covered pixel decides: x = 30, w = 10 and tiles of 16 end at pixel 39 in tile 2, so
    // three columns.
    tilesX = std::max(tilesX, (r.x + sx + r.w - 1) / tile + 1);
    tilesY = std::max(tilesY, (r.y + sy + r.h - 1) / tile + 1);
  }
  load.assign(size_t(tilesX) * size_t(tilesY), 0);
  double fullest = 0;
  for (const PixelRect& r : rects) {
    const int x0 = r.x + sx, y0 = r.y + sy, x1 = x0 + r.w, y1 = y0 + r.h;
    for (int ty = y0 / tile; ty * tile < y1; ++ty)
      for (int tx = x0 / tile; tx * tile < x1; ++tx) {
        const int64_t w = std::min(x1, (tx + 1) * tile) - std::max(x0, tx * tile);
        const int64_t h = std::min(y1, (ty + 1) * tile) - std::max(y0, ty * tile);
        double& l = load[size_t(ty) * size_t(tilesX) + size_t(tx)];
        l += double(w * h) * double(r.weight);
        fullest = std::max(fullest, l);
      }
  }
  return fullest;
}

}  // namespace

PixelShift SpreadOverTiles(const std::vector<PixelRect>& rects, int tile, int step) {
  PixelShift best;
  if (tile < 1) return best;
  step = std::clamp(step, 1, tile);
  std::vector<PixelRect> kept;
  // A negative position could index before the start of FullestTile's load array, so such
  // rectangles go.
  for (const PixelRect& r : rects)
    if (r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.weight > 0) kept.push_back(r);
  if (kept.empty()) return best;
  std::vector<double> load;
  double bestLoad = FullestTile(kept, tile, 0, 0, load);
  for (int sy = 0; sy < tile; sy += step)
    for (int sx = 0; sx < tile; sx += step) {
      const double l = FullestTile(kept, tile, sx, sy, load);
      if (l < bestLoad) bestLoad = l, best = {sx, sy};
    }
  return best;
}

}  // namespace engine
