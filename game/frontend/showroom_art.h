#pragma once
// Pictures the menu draws from code, and the showroom's turntable.
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Texture2D;
}

namespace showroom_art {

/// Registers the texture loaders:
///   "specbars:SPEED,POWER,GRIP"  three bars, each 0..100, the picture of a vehicle's speed, power and grip
///   "landscapeart:snow|green|desert"  the illustration of a landscape button
///   "icon:lock"  a padlock
void RegisterLoaders();

/// The fill of each bar in such a picture (0..1), for tests.
struct SpecBars {
  float speed = 0, power = 0, grip = 0;
};
/// Parses "S,P,G"; false with a message when it is not three numbers in 0..100.
bool ParseSpecBars(const std::string& text, SpecBars& out, std::string& error);

}  // namespace showroom_art

/// Turns its object about the vertical axis: the showroom platform and its vehicles.
class Turntable : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<Turntable>& t);
  float degreesPerSecond = 20;

 protected:
  void OnUpdate() override;
};
