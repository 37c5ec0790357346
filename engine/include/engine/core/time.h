#pragma once
#include <cstdint>

namespace engine {

/// Game time: a view onto the current engine's clock, written by its frame loop and read anywhere
/// on the main thread. Each engine's clock starts at zero; with no engine it reads as not started.
class Time {
 public:
  /// 1 normal, 0.2 after a level ends, 0.1 paused. Negative values are taken as 0.
  static float timeScale();
  static void SetTimeScale(float scale);
  /// Seconds of game time this frame (real frame time x scale); inside physics-step callbacks
  /// this is the fixed step.
  static float deltaTime();
  static float unscaledDeltaTime();
  /// Game seconds per physics step; 0.02.
  static float fixedDeltaTime();
  static float smoothDeltaTime();
  /// Game seconds since the engine started (scaled).
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static int64_t frameCount();
  /// True inside a physics-step callback.
  static bool inPhysicsStep();

  /// At most this much game time is simulated per frame.
  static constexpr float kMaxSimulatedPerFrame = 0.333f;
  static constexpr float kFixedStep = 0.02f;
};

}  // namespace engine
