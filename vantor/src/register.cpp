// Registration of the package's component types.
#include "engine/core/registry.h"
#include "vantor/vantor.h"

namespace vantor {

// Adds the package's component types to the engine registry, each under a string name equal to its
// class name. The entry for VantorCarControllerV2 doubles as the marker for the whole set: once it
// can be found, a repeated call returns before adding anything.
void RegisterVantorTypes() {
  if (engine::Registry::Find("VantorCarControllerV2")) return;  // once per process
  using engine::Registry;
  Registry::Add<VantorSkidmarks>("VantorSkidmarks");
  Registry::Add<VantorWheelCollider>("VantorWheelCollider");
  Registry::Add<VantorCarControllerV2>("VantorCarControllerV2");
  Registry::Add<VantorCarCamera>("VantorCarCamera");
  Registry::Add<VantorCarCameraConfig>("VantorCarCameraConfig");
  Registry::Add<VantorCameraOrbit>("VantorCameraOrbit");
  Registry::Add<VantorCockpitCamera>("VantorCockpitCamera");
  Registry::Add<VantorWheelCamera>("VantorWheelCamera");
  Registry::Add<VantorCamManager>("VantorCamManager");
  Registry::Add<VantorMobileButtons>("VantorMobileButtons");
  Registry::Add<VantorSteeringWheel>("VantorSteeringWheel");
}

}  // namespace vantor
