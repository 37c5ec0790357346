#pragma once
// A soft dark patch on the ground under the vehicle, for the quality levels without a shadow map.
#include "engine/core/component.h"

namespace engine {
class MeshRenderer;
}

class BlobShadow : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<BlobShadow>& t);

  /// The patch: a renderer on a child of the vehicle, laid on the ground every frame.
  engine::Handle<engine::MeshRenderer> blob;
  /// Metres above the ground at which the patch has faded out.
  float fadeHeight = 6;

  /// Shown in the last frame (no shadow map, ground below within reach).
  bool shown() const { return shown_; }

 protected:
  void OnLateUpdate() override;

 private:
  bool shown_ = false;
};
