#pragma once
// A soft dark patch on the ground under the vehicle, for the quality levels without a shadow map.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Light;
class MeshRenderer;
}  // namespace engine

namespace gameplay {
/// Where a patch under a body `height` metres tall falls for a sun shining along `sunDirection`:
/// the ground offset, away from the sun, held to `limit` metres for a low sun.
engine::Vec3 BlobOffset(engine::Vec3 sunDirection, float height, float limit);

/// The patch laid for a ground offset: it stretches along the offset (in the patch's own axes,
/// `right` and `forward` on the ground) and moves by half of it, so that its near edge stays
/// under the car and the far edge reaches where the sun throws the shadow.
struct BlobPlacement {
  engine::Vec3 shift{0};       // of the patch's centre, on the ground
  engine::Vec2 stretch{1, 1};  // of its right and forward radii
};
BlobPlacement PlaceBlob(engine::Vec3 offset, engine::Vec3 right, engine::Vec3 forward, engine::Vec2 radii);
}  // namespace gameplay

class BlobShadow : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<BlobShadow>& t);

  /// The patch: a renderer on a child of the vehicle, laid on the ground every frame.
  engine::Handle<engine::MeshRenderer> blob;
  /// Metres above the ground at which the patch has faded out.
  float fadeHeight = 6;
  /// The body's height over the ground: how far from under the car the sun puts its shadow.
  float bodyHeight = 1.1f;
  /// The most the patch reaches out from under the car, in metres, on the ground and per metre
  /// in the air: a low sun would throw it metres away, where it no longer reads as the car's.
  float maxOffset = 0.5f;
  float maxOffsetPerHeight = 0.25f;
  /// Darkness per landscape (snow, green hills, desert): bright snow needs more to read, dark
  /// grass less to stay short of black.
  std::vector<float> landscapeStrength{0.9f, 0.8f, 0.9f};

  /// Shown in the last frame (no shadow map, ground below within reach).
  bool shown() const { return shown_; }

 protected:
  void OnLateUpdate() override;

 private:
  bool shown_ = false;
  engine::Handle<engine::Light> sun_;
};
