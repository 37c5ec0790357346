/*
 * Colours the vehicle's lamp meshes from the car controller's gear, pedals and handbrake in the
 * late update. The two flags behind braking() and reversing() are worked out first and the colours
 * follow from them, so the getters and the lamps agree.
 */
#include "game/vehicle/vehicle_lights.h"

#include "engine/core/registry.h"
#include "engine/render/renderer.h"
#include "vantor/car_controller.h"

using namespace engine;

void VehicleLights::Reflect(TypeBuilder<VehicleLights>& t) {
  t.field("headLights", &VehicleLights::headLights)
      .field("brakeLights", &VehicleLights::brakeLights)
      .field("reverseLights", &VehicleLights::reverseLights)
      .field("brakeOff", &VehicleLights::brakeOff)
      .field("brakeOn", &VehicleLights::brakeOn)
      .field("reverseOff", &VehicleLights::reverseOff)
      .field("reverseOn", &VehicleLights::reverseOn)
      .field("headOn", &VehicleLights::headOn);
  t.readonly<bool>("braking", [](const VehicleLights& l) { return l.braking(); });
  t.readonly<bool>("reversing", [](const VehicleLights& l) { return l.reversing(); });
}

void VehicleLights::OnStart() { car_ = GetComponent<vantor::VantorCarControllerV2>(); }

void VehicleLights::OnLateUpdate() {
  const vantor::VantorCarControllerV2* car = car_.get();
  // Set before the pedal is chosen, which depends on it. In gear -1 with gas 0.4 and brake 0, both
  // flags come out true.
  reversing_ = car && car->currentGear < 0;
  // In reverse the brake pedal is the throttle; the gas pedal brakes.
  float pedal = car ? (reversing_ ? car->gasInput : car->brakeInput) : 0.0f;
  // Input of 0.05 or less counts as a released pedal. Without a controller both flags are false
  // and the lamps take their off colours.
  braking_ = car && (pedal > 0.05f || car->handbrakeInput > 0.05f);
  if (MeshRenderer* r = brakeLights.get()) r->color = braking_ ? brakeOn : brakeOff;
  if (MeshRenderer* r = reverseLights.get()) r->color = reversing_ ? reverseOn : reverseOff;
  // Written on each update, so a change to `headOn` while the game runs shows at once.
  if (MeshRenderer* r = headLights.get()) r->color = headOn;
}
