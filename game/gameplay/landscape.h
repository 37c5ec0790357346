#pragma once
// The three landscapes' ground, made from seeded noise: the same seed always gives the same
// terrain. Each one has a long flat straight for speed, an open pad for drifting and a spawn area.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/mesh.h"

namespace landscape {

enum class Kind { Snow = 0, Green = 1, Desert = 2 };

/// Where the driving features lie, in the terrain's local metres (x, z from its corner).
struct Layout {
  int samples = 385;
  float cellSize = 2;     // 768 m across
  float straightX = 384;  // centre line of the speed straight
  float straightHalfWidth = 9;
  float straightStartZ = 40, straightEndZ = 728;
  float padX = 560, padZ = 384, padRadius = 45;      // drift pad
  float junctionRadius = 28;                         // level ground where the road meets the straight
  float padRunUpHalfWidth = 6, padRunUpLength = 45;  // level lane to the pad from the south
  float spawnZ = 60;                                 // on the straight, facing +Z
};

const Layout& DefaultLayout();
/// The ground of a landscape. Deterministic for a given kind.
std::shared_ptr<engine::TerrainData> Make(Kind kind, const Layout& layout = DefaultLayout());
/// Registers the "landscape:snow", "landscape:green" and "landscape:desert" terrain assets.
void RegisterLoaders();

}  // namespace landscape
