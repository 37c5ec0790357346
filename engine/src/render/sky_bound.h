#pragma once
// Where the sky can still show over height-field ground. The sky goes in after the solid scene, on
// every pixel it is given; a software renderer pays for each of them even where the depth test
// then throws the pixel away. Below a certain elevation every view ray meets the ground first,
// so the sky is drawn only from there up.
#include "engine/core/math.h"

namespace engine {

class TerrainData;

/// The sine of the lowest elevation at which a view ray from `eye` can miss this ground, or -1
/// when it can miss it anywhere. `lowestY` is the world height of the ground's lowest point;
/// `localToWorld` may move, turn about the vertical and scale the ground, nothing else.
/// `nearReach` is the distance from the eye to the near plane's corners (ground inside it is
/// clipped away), `farClip` the far plane's distance.
float SkyFloor(const TerrainData& ground, float lowestY, const Mat4& localToWorld, Vec3 eye, float nearReach,
               float farClip);

}  // namespace engine
