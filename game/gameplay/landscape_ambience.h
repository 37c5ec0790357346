#pragma once
// A landscape's sky and shadow light, switched with the landscape: the level controller sets
// fog and the sun's colour, but the snow under the shared warm sun needs a cold sky fill to read
// as snow rather than sand.
#include "engine/core/component.h"
#include "engine/core/math.h"

class LandscapeAmbience : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<LandscapeAmbience>& t);

  engine::Color ambient{0.42f, 0.44f, 0.48f, 1};
  engine::Color sky{0.56f, 0.70f, 0.84f, 1};
  float sunIntensity = 1.1f;  // of the light tagged "MainLight"
  // The sky's haze at the horizon, alpha its share over the fog's colour (0: the fog's colour).
  engine::Color horizon{0, 0, 0, 0};

 protected:
  void OnEnable() override;
};
