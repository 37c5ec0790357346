#pragma once
// The bridge from SDL's events and devices to the engine's input state. The display's event system
// pumps SDL's events and hands each one here; it calls UpdateInputDevices once per frame after
// the pump. Nothing here runs in headless mode.

#include "engine/core/math.h"

namespace engine {

/// Translates one SDL_Event (passed as `const SDL_Event*`) into Input::Inject* calls: keys by
/// scancode, mouse and finger positions in window pixels with the origin at the bottom left
/// (y = height - 1 - sdlY), wheel notches, game controllers added/removed/buttons. Mouse events
/// that SDL synthesises from touches are dropped: the fingers already arrive as touches.
void HandleSdlInputEvent(const void* sdlEvent);

/// Polls the open game controllers' sticks and triggers (radial dead zone) into the
/// "Horizontal" and "Vertical" device axes, and the accelerometer, if the device has one (the
/// first call starts SDL's sensor subsystem for that). The sensor's reading replaces the
/// desktop tilt emulation through Input::SetAcceleration.
void UpdateInputDevices();

/// Closes the controllers and the sensor the bridge opened and stops the sensor subsystem if
/// it started it (before SDL_Quit).
void ShutdownInputDevices();

/// An SDL accelerometer reading (m/s^2, device axes) as the tilt the game reads: g along the
/// screen's axes for an SDL_DisplayOrientation value, z = -1 lying flat face up.
Vec3 AccelerometerToScreen(const float sdlData[3], int sdlOrientation);

/// Maps a stick's raw (x, y) in -1..1 through a radial dead zone and rescales the rest to 0..1.
struct StickValue {
  float x = 0, y = 0;
};
StickValue ApplyRadialDeadZone(float x, float y, float deadZone);

inline constexpr float kStickDeadZone = 0.15f;
inline constexpr float kTriggerDeadZone = 0.1f;

}  // namespace engine
