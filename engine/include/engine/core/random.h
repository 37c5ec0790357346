#pragma once
#include <cstdint>

namespace engine {

/// The game's random numbers: one generator for the main thread, seeded at start-up. Headless
/// and test runs seed it with a fixed value so that they repeat.
class Random {
 public:
  static void InitState(uint64_t seed);
  /// Uniform in [min, max) for integers (min when max <= min).
  static int Range(int min, int maxExclusive);
  /// Uniform in [min, max] for floats.
  static float Range(float min, float max);
  /// Uniform in [0, 1].
  static float value();
};

}  // namespace engine
