#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

/// One finger (or the mouse, as finger id -1) on the screen. Positions are in window pixels with
/// the origin at the bottom left.
struct Touch {
  int id = 0;
  Vec2 position{0};
  enum class Phase { Began, Moved, Stationary, Ended } phase = Phase::Began;
  /// Ended in the same frame in which it began (a quick tap): the press still counts.
  bool tapped = false;
};

/// The input state of the current frame, a view onto the current engine's (each engine starts
/// with nothing held). Device back-ends, tests and the automation runner all feed it through the
/// same Inject* calls; game code only reads. Without an engine, reads are at rest and feeds are
/// dropped with one log line.
class Input {
 public:
  // ---- reading (game code) ----
  /// Named axes: "Horizontal", "Vertical" (-1..1, keys, gamepad or injected), "Mouse X",
  /// "Mouse Y" (pointer movement this frame), "Mouse ScrollWheel".
  /// Keys ramp an axis towards +-1 at 3 per second of unscaled time and back to 0 at 3 per
  /// second (reversing jumps through 0); while the gamepad is the last device used its stick
  /// gives the value. The mouse axes are 0.1 per pixel and 0.1 per wheel notch.
  static float GetAxis(std::string_view name);
  /// Named buttons: "Jump" (Space or the gamepad's south button), "Fire1" (LeftCtrl, mouse 0,
  /// GamepadWest), "Fire2", "Fire3", "Submit", "Cancel".
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  /// Keys by name ("W", "Space", "LeftShift", "Escape", "Up", ...).
  static bool GetKey(std::string_view key);
  static bool GetKeyDown(std::string_view key);
  static bool GetKeyUp(std::string_view key);
  /// Mouse buttons: 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vec2 mousePosition();
  /// Whether a mouse has reported a position yet (never, on a touch screen or in a scripted run).
  static bool mousePresent();
  static const std::vector<Touch>& touches();
  /// Device tilt in g: on a phone the sensor, on desktop emulated from the steering and
  /// throttle axes unless injected: (0.7 Horizontal, -sqrt(1 - x^2 - z^2), 0.7 Vertical), a phone
  /// held upright, so with no key held it reads (0, -1, 0).
  static Vec3 acceleration();

  // ---- feeding (platform, tests, automation) ----
  static void InjectKey(std::string_view key, bool down);
  /// Holds an axis at `value` until cleared with ClearAxisOverride.
  static void SetAxisOverride(std::string_view axis, float value);
  static void ClearAxisOverride(std::string_view axis);
  /// Device axes (gamepad sticks) written by the device back-end every frame.
  static void SetDeviceAxis(std::string_view axis, float value);
  static void InjectMouseButton(int button, bool down);
  static void InjectMouseMove(Vec2 position);
  static void InjectScroll(float delta);
  static void SetAcceleration(Vec3 g);
  static void ClearAcceleration();
  static void SetTouches(std::vector<Touch> touches);
  /// The device a player used last ("keyboard", "gamepad", "touch"): the others step back so they
  /// never fight.
  static void NoteDevice(std::string_view device);
  static const std::string& lastDevice();

  /// Off: the gamepad's buttons and sticks are ignored (the player's setting).
  static void SetGamepadEnabled(bool on);
  static bool gamepadEnabled();

  // ---- key bindings (the player's remapping) ----
  /// From now on the key `physical` acts as the key `logical` that the game reads ("K" acts as
  /// "LeftShift"); a key drives one key at a time, so binding it again moves it. `logical`'s own
  /// key keeps working unless it is bound elsewhere. False for an unknown name.
  static bool BindKey(std::string_view logical, std::string_view physical);
  /// Every key back to itself.
  static void ClearKeyBindings();
  /// The key that went down last in this frame as pressed (before bindings), "" for none.
  static const std::string& keyPressedThisFrame();
  /// A stable number for a key name (to store a binding), -1 for an unknown name; and back ("").
  static int KeyIndex(std::string_view name);
  static std::string KeyNameAt(int index);

  /// Engine: ends the frame (clears "down"/"up" edges and per-frame deltas).
  static void EndFrame();
};

/// Canonical key names accepted by InjectKey and the automation runner (any case): A-Z, 0-9,
/// F1-F12, Space, Return, Escape, Tab, Backspace, Up/Down/Left/Right, LeftShift, LeftCtrl, ...,
/// and the gamepad's buttons GamepadSouth/East/West/North, GamepadStart, GamepadDpadUp, ...
bool IsKnownKeyName(std::string_view key);

}  // namespace engine
