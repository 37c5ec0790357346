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
  /// Darkness per landscape (snow, green hills, desert): bright snow needs more to read, dark
  /// grass less to stay short of black.
  std::vector<float> landscapeStrength{1.1f, 0.8f, 1.0f};

  /// Shown in the last frame (no shadow map, ground below within reach).
  bool shown() const { return shown_; }

 protected:
  void OnLateUpdate() override;

 private:
  bool shown_ = false;
  engine::Handle<engine::Light> sun_;
};
