#pragma once
// Where the sun's shadow map lies: one orthographic map fitted to the view around the eye.
#include "engine/core/math.h"

namespace engine {

struct ShadowView {
  bool enabled = false;
  Mat4 lightViewProj{1};  // world to the map's clip space
  int size = 1024;        // texels per side
  float radius = 40;      // metres the map covers from its centre
  Vec3 centre{0};
  int taps = 4;  // filtered lookups a pixel: 1, 2 or 4
};

/// A map of `size` texels covering `distance` metres ahead of the eye along `forward`, seen along
/// `sunDirection` (the way the light travels). The centre snaps to whole texels so the edges
/// do not crawl as the camera moves.
ShadowView FitShadowView(Vec3 eye, Vec3 forward, Vec3 sunDirection, float distance, int size);

}  // namespace engine
