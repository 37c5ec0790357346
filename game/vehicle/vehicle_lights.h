#pragma once
// Lights the vehicle's lamps from its controls: brake lights while braking or on the handbrake,
// reversing lights in reverse, headlights always on.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class MeshRenderer;
}
namespace vantor {
class VantorCarControllerV2;
}

class VehicleLights : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VehicleLights>& t);

  engine::Handle<engine::MeshRenderer> headLights, brakeLights, reverseLights;
  /// Lamp colours off and on; "on" goes above 1 so that the bloom picks it up.
  engine::Color brakeOff{0.35f, 0.04f, 0.03f, 1}, brakeOn{2.4f, 0.25f, 0.15f, 1};
  engine::Color reverseOff{0.45f, 0.45f, 0.45f, 1}, reverseOn{2.2f, 2.2f, 2.1f, 1};
  engine::Color headOn{1.9f, 1.8f, 1.5f, 1};

  bool braking() const { return braking_; }
  bool reversing() const { return reversing_; }

 protected:
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  engine::Handle<vantor::VantorCarControllerV2> car_;
  bool braking_ = false, reversing_ = false;
};
