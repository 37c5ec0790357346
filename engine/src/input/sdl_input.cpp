/*
 * Feeds SDL input into the engine's Input in two ways. Keys, buttons, pointer, wheel and fingers
 * arrive as events and are translated one at a time, while sticks, triggers and tilt are polled
 * once per update. Both paths share one BridgeState: controller events maintain the list of open
 * handles that the polling walks, and finger events maintain the map from SDL fingers to touch
 * ids. Shutdown releases the handles and resets the sensor scan, so it has to run while SDL is
 * still up.
 */
#include "input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "input/key_names.h"

namespace engine {
namespace {

// The handle is owned here and must be closed once. The instance id is kept beside it because
// SDL's removal event identifies the controller by that id.
struct Controller {
  SDL_GameController* handle = nullptr;
  SDL_JoystickID instance = -1;
};

struct BridgeState {
  std::vector<Controller> controllers;
  std::vector<std::pair<SDL_FingerID, int>> fingers;  // SDL finger -> our small touch id
  SDL_Sensor* accelerometer = nullptr;
  bool sensorScanned = false;
  bool ownsSensorSubsystem = false;
  bool warnedNoWindow = false;
};

// The single bridge state, created on first use and shared by the event handlers, the polling and
// the shutdown.
BridgeState& B() {
  static BridgeState b;
  return b;
}

std::optional<KeyId> FromScancode(SDL_Scancode sc) {
  // These runs are consecutive in both SDL's scancodes and KeyId, so an offset is enough:
  // SDL_SCANCODE_C is A + 2 and becomes KeyId::A + 2, which is C. Reordering the letters, digits,
  // function keys or keypad digits in KeyId would break this.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return KeyId(int(KeyId::A) + (sc - SDL_SCANCODE_A));
  // SDL places 0 after 9 on both the digit row and the keypad, whereas KeyId places it before 1,
  // so the zeros are handled in the switch.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return KeyId(int(KeyId::Digit1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return KeyId(int(KeyId::F1) + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return KeyId(int(KeyId::Keypad1) + (sc - SDL_SCANCODE_KP_1));
  switch (sc) {
    case SDL_SCANCODE_0: return KeyId::Digit0;
    case SDL_SCANCODE_KP_0: return KeyId::Keypad0;
    case SDL_SCANCODE_RETURN: return KeyId::Return;
    case SDL_SCANCODE_ESCAPE: return KeyId::Escape;
    case SDL_SCANCODE_BACKSPACE: return KeyId::Backspace;
    case SDL_SCANCODE_TAB: return KeyId::Tab;
    case SDL_SCANCODE_SPACE: return KeyId::Space;
    case SDL_SCANCODE_MINUS: return KeyId::Minus;
    case SDL_SCANCODE_EQUALS: return KeyId::Equals;
    case SDL_SCANCODE_LEFTBRACKET: return KeyId::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return KeyId::RightBracket;
    case SDL_SCANCODE_BACKSLASH: return KeyId::Backslash;
    case SDL_SCANCODE_SEMICOLON: return KeyId::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return KeyId::Quote;
    case SDL_SCANCODE_GRAVE: return KeyId::Backquote;
    case SDL_SCANCODE_COMMA: return KeyId::Comma;
    case SDL_SCANCODE_PERIOD: return KeyId::Period;
    case SDL_SCANCODE_SLASH: return KeyId::Slash;
    case SDL_SCANCODE_CAPSLOCK: return KeyId::CapsLock;
    case SDL_SCANCODE_INSERT: return KeyId::Insert;
    case SDL_SCANCODE_HOME: return KeyId::Home;
    case SDL_SCANCODE_PAGEUP: return KeyId::PageUp;
    case SDL_SCANCODE_DELETE: return KeyId::Delete;
    case SDL_SCANCODE_END: return KeyId::End;
    case SDL_SCANCODE_PAGEDOWN: return KeyId::PageDown;
    case SDL_SCANCODE_RIGHT: return KeyId::Right;
    case SDL_SCANCODE_LEFT: return KeyId::Left;
    case SDL_SCANCODE_DOWN: return KeyId::Down;
    case SDL_SCANCODE_UP: return KeyId::Up;
    case SDL_SCANCODE_KP_DIVIDE: return KeyId::KeypadDivide;
    case SDL_SCANCODE_KP_MULTIPLY: return KeyId::KeypadMultiply;
    case SDL_SCANCODE_KP_MINUS: return KeyId::KeypadMinus;
    case SDL_SCANCODE_KP_PLUS: return KeyId::KeypadPlus;
    case SDL_SCANCODE_KP_ENTER: return KeyId::KeypadEnter;
    case SDL_SCANCODE_KP_PERIOD: return KeyId::KeypadPeriod;
    case SDL_SCANCODE_LCTRL: return KeyId::LeftCtrl;
    case SDL_SCANCODE_LSHIFT: return KeyId::LeftShift;
    case SDL_SCANCODE_LALT: return KeyId::LeftAlt;
    case SDL_SCANCODE_RCTRL: return KeyId::RightCtrl;
    case SDL_SCANCODE_RSHIFT: return KeyId::RightShift;
    case SDL_SCANCODE_RALT: return KeyId::RightAlt;
    default: return std::nullopt;
  }
}

std::optional<KeyId> FromControllerButton(int b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return KeyId::GamepadSouth;
    case SDL_CONTROLLER_BUTTON_B: return KeyId::GamepadEast;
    case SDL_CONTROLLER_BUTTON_X: return KeyId::GamepadWest;
    case SDL_CONTROLLER_BUTTON_Y: return KeyId::GamepadNorth;
    case SDL_CONTROLLER_BUTTON_BACK: return KeyId::GamepadBack;
    case SDL_CONTROLLER_BUTTON_GUIDE: return KeyId::GamepadGuide;
    case SDL_CONTROLLER_BUTTON_START: return KeyId::GamepadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return KeyId::GamepadLeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return KeyId::GamepadRightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return KeyId::GamepadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return KeyId::GamepadRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyId::GamepadDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyId::GamepadDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyId::GamepadDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyId::GamepadDpadRight;
    default: return std::nullopt;
  }
}

// The window an event belongs to, or the focused one; false (logged once) when there is none.
bool WindowSize(Uint32 windowID, int& w, int& h) {
  // An id of 0, or one SDL no longer knows, falls back to the window under the mouse and then to
  // the one with keyboard focus.
  SDL_Window* win = windowID ? SDL_GetWindowFromID(windowID) : nullptr;
  if (!win) win = SDL_GetMouseFocus();
  if (!win) win = SDL_GetKeyboardFocus();
  if (!win) {
    if (!B().warnedNoWindow) Log::Line("Input: pointer event without a window; ignored");
    B().warnedNoWindow = true;
    return false;
  }
  SDL_GetWindowSize(win, &w, &h);
  // A window without area also counts as a failure, so callers may use w and h only after a true
  // result.
  return w > 0 && h > 0;
}

// Flips y so that row 0 is at the bottom: with h = 600, SDL's top row 0 becomes 599 and its bottom
// row 599 becomes 0.
Vec2 FromWindow(int x, int y, int h) { return {float(x), float(h - 1 - y)}; }

// Gives an index in 0..4, matching the size of the mouse array in InputState, or -1 for a button
// the engine has no slot for. SDL numbers middle before right, so the mapping is not a plain
// subtraction.
int MouseIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// Returns the id a finger already holds, or reserves a new one. Skipping ids still present in the
// current touches keeps a new finger from merging with one that was just lifted: if id 0 has ended
// but is still listed, the next finger gets 1.
int AcquireTouchId(SDL_FingerID finger, const std::vector<Touch>& current) {
  auto& fingers = B().fingers;
  for (auto& [f, id] : fingers)
    if (f == finger) return id;
  // Lowest id free both among live fingers and touches that end this frame.
  for (int id = 0;; ++id) {
    bool used = std::any_of(fingers.begin(), fingers.end(), [&](auto& p) { return p.second == id; }) ||
                std::any_of(current.begin(), current.end(), [&](const Touch& t) { return t.id == id; });
    if (!used) {
      fingers.emplace_back(finger, id);
      return id;
    }
  }
}

std::optional<int> FindTouchId(SDL_FingerID finger) {
  for (auto& [f, id] : B().fingers)
    if (f == finger) return id;
  return std::nullopt;
}

// Edits a copy of the current touches and hands the whole list back at the end, so an early return
// leaves the input state unchanged.
void HandleFinger(const SDL_TouchFingerEvent& e) {
  int w = 0, h = 0;
  if (!WindowSize(e.windowID, w, h)) return;
  // SDL gives finger positions as fractions of the window with y growing downwards, so they are
  // scaled to pixels and flipped: y = 0.25 in a window 800 high becomes 600.
  const Vec2 pos{e.x * float(w), (1.0f - e.y) * float(h)};
  std::vector<Touch> touches = Input::touches();
  auto find = [&](int id) {
    return std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.id == id; });
  };
  if (e.type == SDL_FINGERDOWN) {
    const int id = AcquireTouchId(e.fingerId, touches);
    auto it = find(id);
    if (it == touches.end() || it->phase == Touch::Phase::Ended) {
      if (it != touches.end()) touches.erase(it);
      touches.push_back(Touch{id, pos, Touch::Phase::Began});
    } else {
      it->position = pos;
    }
  } else {
    auto id = FindTouchId(e.fingerId);
    if (!id) return;  // a finger that went down before we started listening
    auto it = find(*id);
    // A tracked finger may no longer be in the list; it is then put back as a new touch.
    if (it == touches.end()) it = touches.insert(touches.end(), Touch{*id, pos, Touch::Phase::Began});
    it->position = pos;
    if (e.type == SDL_FINGERUP) {
      // A finger lifted in the frame it touched down still pressed what it touched.
      if (it->phase == Touch::Phase::Began) it->tapped = true;
      it->phase = Touch::Phase::Ended;
      // Forgets the finger at once, but the ended touch stays in the list, which is what keeps
      // AcquireTouchId from handing out its id too early.
      std::erase_if(B().fingers, [&](auto& p) { return p.first == e.fingerId; });
    } else if (it->phase != Touch::Phase::Began) {
      it->phase = Touch::Phase::Moved;  // a touch that began this frame keeps saying so
    }
  }
  Input::SetTouches(std::move(touches));
}

// Takes a device index, which can shift as devices come and go, and turns it into the stable
// instance id. A controller already in the list is skipped, so each one is opened and later closed
// once.
void OpenController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (const Controller& c : B().controllers)
    if (c.instance == instance) return;
  SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
  if (!gc) {
    Log::Line(std::string("Input: cannot open game controller: ") + SDL_GetError());
    return;
  }
  B().controllers.push_back({gc, instance});
}

void CloseController(SDL_JoystickID instance) {
  auto& cs = B().controllers;
  auto it = std::find_if(cs.begin(), cs.end(), [&](const Controller& c) { return c.instance == instance; });
  if (it == cs.end()) return;
  SDL_GameControllerClose(it->handle);
  cs.erase(it);
  // UpdateInputDevices leaves the axes alone when no controller is open, so without this reset the
  // last stick value would remain in force after unplugging.
  if (cs.empty()) {
    Input::SetDeviceAxis("Horizontal", 0);
    Input::SetDeviceAxis("Vertical", 0);
  }
}

// The raw range is lopsided: -32768 / 32767 falls just below -1, hence the clamp on that side.
float Normalised(Sint16 raw) { return std::max(-1.0f, float(raw) / 32767.0f); }

// Rescales what lies beyond the dead zone so the output starts at 0 instead of jumping: with a
// dead zone of 0.1, a reading of 0.55 gives 0.45 / 0.9 = 0.5.
float TriggerValue(Sint16 raw) {
  const float v = std::clamp(float(raw) / 32767.0f, 0.0f, 1.0f);
  return v < kTriggerDeadZone ? 0.0f : (v - kTriggerDeadZone) / (1.0f - kTriggerDeadZone);
}

float LargerMagnitude(float a, float b) { return std::fabs(a) >= std::fabs(b) ? a : b; }

}  // namespace

// Works on the length of the vector, so the direction is preserved. With a dead zone of 0.15,
// (0.575, 0) has length 0.575 and becomes 0.425 / 0.85 = 0.5. A corner reading of (1, 1) is capped
// to length 1, about (0.71, 0.71). The zero test prevents a division by zero when the dead zone is
// 0, and non-finite input counts as centred.
StickValue ApplyRadialDeadZone(float x, float y, float deadZone) {
  if (!std::isfinite(x) || !std::isfinite(y)) return {};
  const float mag = std::sqrt(x * x + y * y);
  if (mag <= deadZone || mag == 0) return {};
  const float scaled = std::min(1.0f, (mag - deadZone) / (1.0f - deadZone));
  return {x / mag * scaled, y / mag * scaled};
}

Vec3 AccelerometerToScreen(const float sdl[3], int orientation) {
  // SDL reports the reaction to gravity (+g up at rest) in the device's natural (portrait)
  // axes; the game wants the pull, in g, along the screen as it is shown.
  const Vec3 g = Vec3{-sdl[0], -sdl[1], -sdl[2]} / SDL_STANDARD_GRAVITY;
  // Rotates x and y into the displayed screen and leaves z alone. For example, a landscape device
  // with g = (-1, 0, 0) yields (0, -1, 0), a pull towards the bottom of the screen. Unknown
  // orientations are treated as portrait.
  switch (orientation) {
    case SDL_ORIENTATION_LANDSCAPE: return {-g.y, g.x, g.z};  // right side up
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return {g.y, -g.x, g.z};
    case SDL_ORIENTATION_PORTRAIT_FLIPPED: return {-g.x, -g.y, g.z};
    default: return g;
  }
}

void HandleSdlInputEvent(const void* sdlEvent) {
  if (!sdlEvent) return;
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat sends further key-down events while a key is held; only real transitions are
      // passed on.
      if (e.key.repeat) return;
      if (auto id = FromScancode(e.key.keysym.scancode)) Input::InjectKey(KeyName(*id), e.type == SDL_KEYDOWN);
      return;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      int w = 0, h = 0;
      if (WindowSize(e.motion.windowID, w, h)) Input::InjectMouseMove(FromWindow(e.motion.x, e.motion.y, h));
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      int w = 0, h = 0;
      // The pointer is moved first so that the press is registered at the place of the click. The
      // button is still sent when no window size is available, so a release is not lost.
      if (WindowSize(e.button.windowID, w, h)) Input::InjectMouseMove(FromWindow(e.button.x, e.button.y, h));
      const int b = MouseIndex(e.button.button);
      if (b >= 0) Input::InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      float notches = e.wheel.preciseY;
      // With flipped (natural) scrolling SDL reports the opposite sign, so it is negated to give
      // one direction on every setup.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      Input::InjectScroll(notches);
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: HandleFinger(e.tfinger); return;
    // The same field means different things here: a device index when a controller is added, an
    // instance id when it is removed.
    case SDL_CONTROLLERDEVICEADDED: OpenController(e.cdevice.which); return;
    case SDL_CONTROLLERDEVICEREMOVED: CloseController(e.cdevice.which); return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (auto id = FromControllerButton(e.cbutton.button))
        Input::InjectKey(KeyName(*id), e.type == SDL_CONTROLLERBUTTONDOWN);
      return;
    default: return;
  }
}

void UpdateInputDevices() {
  BridgeState& b = B();
  if (!b.controllers.empty()) {
    float h = 0, v = 0;
    for (const Controller& c : b.controllers) {
      const StickValue s = ApplyRadialDeadZone(
          Normalised(SDL_GameControllerGetAxis(c.handle, SDL_CONTROLLER_AXIS_LEFTX)),
          Normalised(SDL_GameControllerGetAxis(c.handle, SDL_CONTROLLER_AXIS_LEFTY)), kStickDeadZone);
      // Right minus left, so both triggers fully pressed cancel to 0.
      const float triggers = TriggerValue(SDL_GameControllerGetAxis(c.handle, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) -
                             TriggerValue(SDL_GameControllerGetAxis(c.handle, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
      // Controllers are not summed: the strongest deflection among them wins. For Vertical the
      // stick also competes with the triggers, so a stick at 0.4 against triggers at -0.7 gives
      // -0.7.
      h = LargerMagnitude(h, s.x);
      // SDL's stick y grows downwards; pushing forward means throttle.
      v = LargerMagnitude(v, LargerMagnitude(-s.y, triggers));
    }
    // Written even when both are 0, so that letting go of the stick clears the axes.
    Input::SetDeviceAxis("Horizontal", h);
    Input::SetDeviceAxis("Vertical", v);
  }
  if (!b.sensorScanned) {
    // Phones report tilt through SDL's sensor subsystem; the bridge owns that subsystem.
    b.sensorScanned = true;
    // Ownership is claimed only if the subsystem was not running and this call started it;
    // otherwise shutdown leaves it running for whoever did.
    b.ownsSensorSubsystem = !SDL_WasInit(SDL_INIT_SENSOR) && SDL_InitSubSystem(SDL_INIT_SENSOR) == 0;
    for (int i = 0; i < SDL_NumSensors(); ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
        // The first accelerometer is the only one tried. If it fails to open, the pointer stays
        // null and tilt is not polled.
        b.accelerometer = SDL_SensorOpen(i);
        break;
      }
  }
  if (b.accelerometer) {
    // If the read fails, nothing is sent and the previous acceleration stays in effect.
    float data[3] = {0, 0, 0};
    // SDL reports the reaction to gravity (+g up at rest); the game wants the pull, in g.
    if (SDL_SensorGetData(b.accelerometer, data, 3) == 0)
      Input::SetAcceleration(AccelerometerToScreen(data, int(SDL_GetDisplayOrientation(0))));
  }
}

// Handles are closed before the sensor subsystem is stopped. Clearing sensorScanned lets a later
// UpdateInputDevices look for the sensor again, and with the pointers and lists emptied a second
// call has nothing left to close.
void ShutdownInputDevices() {
  BridgeState& b = B();
  for (const Controller& c : b.controllers) SDL_GameControllerClose(c.handle);
  b.controllers.clear();
  if (b.accelerometer) SDL_SensorClose(b.accelerometer);
  b.accelerometer = nullptr;
  if (b.ownsSensorSubsystem) SDL_QuitSubSystem(SDL_INIT_SENSOR);
  b.ownsSensorSubsystem = false;
  b.sensorScanned = false;
  b.fingers.clear();
}

}  // namespace engine
