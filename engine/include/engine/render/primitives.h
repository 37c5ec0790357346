#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/mesh.h"

namespace engine {

/// Unit primitives centred on the origin (plane: 10 x 10 m on XZ, facing +Y).
std::shared_ptr<Mesh> MakeCube(float size = 1);
std::shared_ptr<Mesh> MakeSphere(int segments = 16, int rings = 10, float radius = 0.5f);
std::shared_ptr<Mesh> MakePlane(float size = 10, int cells = 10);
std::shared_ptr<Mesh> MakeCylinder(int segments = 16, float radius = 0.5f, float height = 2);
/// 1 x 1 quad on XY facing -Z (towards a camera looking along +Z).
std::shared_ptr<Mesh> MakeQuad();

struct NoiseTerrainSettings {
  int samples = 129;       // per side
  float cellSize = 2;      // metres
  float height = 30;       // metres peak to valley
  float featureSize = 80;  // metres of the coarsest octave
  int octaves = 4;
  uint32_t seed = 1;
};
/// A heightfield from seeded value noise, coloured by height and slope.
std::shared_ptr<TerrainData> MakeNoiseTerrain(const NoiseTerrainSettings& s);

/// "mesh:cube", "mesh:sphere", "mesh:plane", "mesh:cylinder", "mesh:quad", and "terrain:demo".
void RegisterMeshLoaders();

}  // namespace engine
