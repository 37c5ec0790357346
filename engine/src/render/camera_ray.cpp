// Picking: turning a pixel of a camera's target into a world ray.
#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace engine {

Ray Camera::ScreenPointToRay(Vec2 screenPixels) const {
  // The render system stores only this camera's own pixel rectangle; the whole target is that
  // rectangle divided by the viewport's share of it.
  const float w = float(std::max(1, pixelWidth)), h = float(std::max(1, pixelHeight));
  const float vw = std::clamp(viewport.z, 0.0f, 1.0f), vh = std::clamp(viewport.w, 0.0f, 1.0f);
  const float targetW = vw > 0 ? w / vw : w, targetH = vh > 0 ? h / vh : h;
  const Vec2 local = screenPixels - Vec2(viewport.x * targetW, viewport.y * targetH);
  const Vec2 ndc = Vec2(local.x / w, local.y / h) * 2.0f - 1.0f;

  // The same field of view and near plane as projectionMatrix.
  const float tanHalf = std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * kDegToRad * 0.5f);
  const float n = std::max(0.001f, nearClip);
  const Vec3 view(ndc.x * tanHalf * (w / h), ndc.y * tanHalf, 1.0f);  // +Z is the view direction

  const Quat q = transform().rotation();
  Ray ray;
  ray.direction = glm::normalize(q * view);
  ray.origin = transform().position() + q * (view * n);
  return ray;
}

}  // namespace engine
