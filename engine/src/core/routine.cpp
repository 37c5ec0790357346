/*
 * Writes into the suspending routine's promise a wake time and the current frame; a wait for the
 * next frame uses time 0.
 */
#include "engine/core/routine.h"

#include "engine/core/time.h"

namespace engine {

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wakeTime = Time::timeAsDouble() + double(seconds);
  h.promise().wakeFrame = Time::frameCount();
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wakeTime = 0;
  h.promise().wakeFrame = Time::frameCount();
}

}  // namespace engine
