/*
 * Draws every number from one shared generator with a fixed starting seed, so the same calls in
 * the same order give the same values.
 */
#include "engine/core/random.h"

#include <random>

namespace engine {
namespace {
std::mt19937_64& Gen() {
  static std::mt19937_64 g(0x5EEDu);
  return g;
}
}  // namespace

void Random::InitState(uint64_t seed) { Gen().seed(seed); }

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Computed in 64 bits because the span of two ints can exceed int.
  uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(min));
  return int(int64_t(min) + int64_t(Gen()() % span));
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  return min + (max - min) * value();
}

// Divides the top 53 bits by 2^53 - 1, so both 0 and 1 are possible.
float Random::value() { return float(double(Gen()() >> 11) * (1.0 / 9007199254740991.0)); }

}  // namespace engine
