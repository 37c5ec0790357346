#pragma once
#include <cstdint>

namespace engine::detail {

/// The values behind engine::Time, written only by the frame loop.
struct TimeState {
  float timeScale = 1;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float smoothDeltaTime = 0;
  double time = 0;
  double unscaledTime = 0;
  int64_t frameCount = 0;
  bool inPhysicsStep = false;
};
TimeState& Clock();

}  // namespace engine::detail
