/*
 * Answers the Time queries from the current engine's TimeState, which is looked up again on each
 * call, so no reference outlives a change of engine.
 */
#include "engine/core/time.h"

#include "core/engine_impl.h"
#include "core/time_state.h"

namespace engine {
namespace detail {
TimeState& Clock() {
  if (Engine* e = Engine::TryCurrent()) return e->impl().clock;
  // No engine: a clock that has not started (scale 1, nothing elapsed); writes do not last.
  static TimeState idle;
  idle = {};
  return idle;
}
}  // namespace detail

using detail::Clock;

float Time::timeScale() { return Clock().timeScale; }
// Negative scales become 0, and so does NaN, since its comparison is false.
void Time::SetTimeScale(float scale) { Clock().timeScale = scale > 0 ? scale : 0; }
// Inside a physics step callers get the fixed step, so the same integration code works in both
// loops.
float Time::deltaTime() { return Clock().inPhysicsStep ? kFixedStep : Clock().deltaTime; }
float Time::unscaledDeltaTime() { return Clock().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return kFixedStep; }
float Time::smoothDeltaTime() { return Clock().smoothDeltaTime; }
float Time::time() { return float(Clock().time); }
double Time::timeAsDouble() { return Clock().time; }
float Time::unscaledTime() { return float(Clock().unscaledTime); }
int64_t Time::frameCount() { return Clock().frameCount; }
bool Time::inPhysicsStep() { return Clock().inPhysicsStep; }

}  // namespace engine
