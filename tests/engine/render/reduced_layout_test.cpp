// The reduced effects pass shifts within its target so that its work splits over the software
// renderer's 64-pixel tiles instead of piling into one or two of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/reduced_layout.h"

using namespace engine;

namespace {

TEST(ReducedLayout, ShiftSplitsTheHeaviestWorkAtATileCorner) {
  struct Case {
    std::string what;
    std::vector<PixelRect> rects;
    PixelShift expected;
  };
  const std::vector<Case> cases = {
      {"nothing to draw stays put", {}, {0, 0}},
      {"empty and off-target rects count for nothing", {{10, 10, 0, 5}, {-4, 3, 8, 8}}, {0, 0}},
      // 16 x 16 at (8, 8): moved by 48 its corner texels meet at (64, 64), 8 x 8 in each tile.
      {"one ball splits four ways", {{8, 8, 16, 16}}, {48, 48}},
      // 64 x 16 at (40, 0): 32 columns and 8 rows either side of a tile corner.
      {"a band splits at its middle", {{40, 0, 64, 16}}, {56, 56}},
      // The costly ball is split exactly; the cheap one wherever it falls.
      {"the costlier pixels decide", {{8, 8, 16, 16, 10}, {200, 20, 16, 16, 1}}, {48, 48}},
      {"the same two, costs swapped", {{8, 8, 16, 16, 1}, {200, 20, 16, 16, 10}}, {48, 36}},
  };
  for (const Case& c : cases) {
    PixelShift s = SpreadOverTiles(c.rects, 64, 4);
    EXPECT_EQ(s.x, c.expected.x) << c.what;
    EXPECT_EQ(s.y, c.expected.y) << c.what;
  }
}

}  // namespace
