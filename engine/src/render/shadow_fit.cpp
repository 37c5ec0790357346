#include "render/shadow_fit.h"

#include <algorithm>
#include <cmath>

namespace engine {

ShadowView FitShadowView(Vec3 eye, Vec3 forward, Vec3 sunDirection, float distance, int size) {
  ShadowView v;
  v.size = std::clamp(size, 64, 4096);
  distance = std::max(1.0f, distance);
  Vec3 sun = glm::length(sunDirection) > 1e-6f ? glm::normalize(sunDirection) : Vec3(0, -1, 0);
  Vec3 flat(forward.x, 0, forward.z);
  flat = glm::length(flat) > 1e-4f ? glm::normalize(flat) : Vec3(0, 0, 1);
  // Most of the map ahead of the eye, a little behind it for what stands at the camera's back.
  v.radius = distance * 0.6f;
  Vec3 centre = eye + flat * (distance * 0.4f);
  Vec3 up = std::abs(sun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  // Left-handed look along the light: +Z is where it travels.
  Vec3 z = sun, x = glm::normalize(glm::cross(up, z)), y = glm::cross(z, x);
  // Snap the centre to the texel grid in the light's plane.
  float texel = 2 * v.radius / float(v.size);
  float cx = std::floor(glm::dot(centre, x) / texel) * texel, cy = std::floor(glm::dot(centre, y) / texel) * texel;
  float cz = glm::dot(centre, z);
  v.centre = x * cx + y * cy + z * cz;
  // Casters up to 150 m towards the sun (a tree on a hill) and receivers 150 m beyond.
  const float depth = 150;
  Mat4 view(1);
  view[0] = Vec4(x.x, y.x, z.x, 0);
  view[1] = Vec4(x.y, y.y, z.y, 0);
  view[2] = Vec4(x.z, y.z, z.z, 0);
  view[3] = Vec4(-cx, -cy, -cz, 1);
  float r = v.radius;
  Mat4 proj(1);
  proj[0][0] = 1 / r;
  proj[1][1] = 1 / r;
  proj[2][2] = 1 / depth;  // z in -depth..depth to -1..1
  v.lightViewProj = proj * view;
  v.enabled = true;
  return v;
}

}  // namespace engine
