#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/mesh.h"
#include "engine/render/texture.h"

namespace engine {

template <class T>
class TypeBuilder;

/// What a camera clears its target to before drawing.
enum class ClearFlags { Sky = 0, SolidColor = 1, DepthOnly = 2, Nothing = 3 };

/// Six planes of a view volume, for culling. Planes point inwards: dot(n, p) + d >= 0 inside.
struct Frustum {
  Vec4 planes[6];
  static Frustum FromMatrix(const Mat4& viewProjection);
  bool Intersects(const Bounds& b) const;
};

/// A half-line in world space; `direction` is unit length.
struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};
};

/// A view into the world. Left-handed: the camera looks along its transform's +Z.
class Camera : public Component {
 public:
  static void Reflect(TypeBuilder<Camera>& t);

  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;   // metres
  float farClip = 1000;    // metres
  float depth = 0;         // lower renders first
  ClearFlags clearFlags = ClearFlags::Sky;
  Color clearColor{0.19f, 0.30f, 0.47f, 1};
  bool hdr = false;
  bool depthTexture = false;                 // asks the backend to keep a depth texture of this camera
  Vec4 viewport{0, 0, 1, 1};                 // x, y, width, height in 0..1 of the target
  std::shared_ptr<Texture2D> targetTexture;  // null: the screen
  uint32_t layerMask = 0xFFFFFFFFu;

  Mat4 viewMatrix() const;
  Mat4 projectionMatrix(float aspect) const;
  /// Width / height of this camera's pixel rectangle, from the last frame's target size.
  float aspect() const;
  /// The frustum with the quality level's draw distance applied.
  Frustum frustum(float aspect) const;
  /// World point to viewport coordinates (0..1, z = distance along the view).
  Vec3 WorldToViewportPoint(Vec3 world) const;

  /// The first enabled camera tagged "MainCamera", else null.
  static Camera* main();

  /// Target size in pixels, written by the render system every frame.
  int pixelWidth = 1280, pixelHeight = 720;

  /// The ray from the near plane through a point of the target in pixels (origin bottom left,
  /// as Input::mousePosition reports it), honouring the viewport rectangle and its aspect.
  Ray ScreenPointToRay(Vec2 screenPixels) const;
};

enum class LightType { Directional = 0, Point = 1 };

class Light : public Component {
 public:
  static void Reflect(TypeBuilder<Light>& t);
  LightType type = LightType::Directional;
  Color color = Color::White();
  float intensity = 1;
  float range = 10;  // metres, point lights
};

}  // namespace engine
