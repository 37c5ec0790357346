#pragma once
// The vehicles' meshes: one generator, each vehicle a set of values. Meshes are asset paths
// "vehicle:<style>/<part>" with the parts body, tyre, rim, head, brake, reverse.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/mesh.h"

/// What tells a vehicle apart at a glance.
enum class VehicleFeature { RoofRack = 1, SpareWheel = 2, Snorkel = 4, LightBar = 8, RollCage = 16 };

/// The values of one vehicle's look; metres in the vehicle's frame (+Z forward, +Y up).
struct VehicleLook {
  std::string style;
  float length = 4.4f, width = 1.78f;
  float bodyBottom = -0.2f, bodyTop = 0.5f;  // the lower hull
  float bonnetDrop = 0.1f;                   // how far the bonnet's front edge sits below the shoulder
  float cabinFront = 0.8f, cabinRear = -1.5f, cabinTop = 1.11f, cabinWidth = 1.62f;
  float screenRake = 0.45f, rearRake = 0.1f;  // horizontal run of the windscreen and the back glass
  bool openBed = false;                       // pickup: the cabin stops short and the bed is open
  float wheelbase = 2.7f, wheelY = -0.05f, wheelRadius = 0.38f, tyreWidth = 0.28f;
  int spokes = 5;
  engine::Color paint{0.78f, 0.31f, 0.18f, 1}, trim{0.16f, 0.16f, 0.17f, 1}, rim{0.75f, 0.75f, 0.77f, 1};
  engine::Color glass{0.16f, 0.22f, 0.28f, 1};
  int features = 0;
  bool has(VehicleFeature f) const { return (features & int(f)) != 0; }
};

/// The four showroom vehicles' looks.
const std::vector<VehicleLook>& VehicleLooks();
/// Null when the style is unknown.
const VehicleLook* FindVehicleLook(const std::string& style);
/// One part's mesh; null with `error` set for an unknown part.
std::shared_ptr<engine::Mesh> BuildVehiclePart(const VehicleLook& look, const std::string& part, std::string& error);
/// The "vehicle:" mesh loader.
void RegisterVehicleMeshes();
