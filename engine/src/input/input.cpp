#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "core/engine_impl.h"
#include "input/input_state.h"
#include "input/key_names.h"

namespace engine {
namespace {

// Keyboard axes ramp instead of snapping so a tapped key gives a short, partial steer:
// they move towards the pressed direction at kSensitivity per second and fall back to rest
// at kGravity per second; pressing the opposite way jumps through zero first.
constexpr float kSensitivity = 3.0f;
constexpr float kGravity = 3.0f;
// Pointer delta in pixels -> axis units; one wheel notch -> 0.1.
constexpr float kMouseAxisScale = 0.1f;
constexpr float kScrollAxisScale = 0.1f;
// A device axis has to move this much before it counts as the player touching the pad.
constexpr float kDeviceNoteThreshold = 0.05f;
// Longest gap the keyboard ramp integrates at once (a stalled frame should not teleport it).
constexpr float kMaxRampStep = 0.333f;

struct ButtonMap {
  const char* name;
  KeyId keys[2];
  int mouseButton;  // -1: none
};

const ButtonMap kButtons[] = {
    {"Jump", {KeyId::Space, KeyId::GamepadSouth}, -1},    {"Fire1", {KeyId::LeftCtrl, KeyId::GamepadWest}, 0},
    {"Fire2", {KeyId::LeftAlt, KeyId::GamepadEast}, 1},   {"Fire3", {KeyId::LeftShift, KeyId::GamepadNorth}, 2},
    {"Submit", {KeyId::Return, KeyId::GamepadSouth}, -1}, {"Cancel", {KeyId::Escape, KeyId::GamepadEast}, -1},
};

using detail::IdentityRoute;
using detail::InputState;
using detail::KeyAxis;
using detail::KeyState;
using detail::kMouseButtons;

// The current engine's input; without an engine, a state nothing writes to, so reads are neutral.
InputState& S() {
  if (Engine* e = Engine::TryCurrent()) return e->impl().input;
  static InputState idle;
  return idle;
}

// Feeding without an engine has nowhere to go: say so once instead of keeping it for a later run.
bool Fed() {
  if (Engine::HasCurrent()) return true;
  static bool warned = false;
  if (!warned) Log::Line("Input: fed without an engine; ignored");
  warned = true;
  return false;
}

void WarnOnce(std::string_view what, std::string_view name) {
  std::string key = std::string(what) + ":" + std::string(name);
  if (S().warned.insert(key).second)
    Log::Line("Input: unknown " + std::string(what) + " \"" + std::string(name) + "\"");
}

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

bool Held(KeyId k) { return S().keys[size_t(k)].held; }

// Advances the keyboard ramps to the current unscaled time: on the first read of a frame (so
// every read in that frame sees the same value), on key events and at the end of each frame.
void AdvanceKeyAxes() {
  InputState& s = S();
  const double now = Time::unscaledTime();
  if (s.rampClock < 0 || now < s.rampClock) s.rampClock = now;
  const float dt = std::min(float(now - s.rampClock), kMaxRampStep);
  s.rampClock = now;
  for (KeyAxis& a : s.keyAxes) {
    float target = 0;
    if (Held(a.positive[0]) || Held(a.positive[1])) target += 1;
    if (Held(a.negative[0]) || Held(a.negative[1])) target -= 1;
    if (target != 0 && a.value * target < 0) a.value = 0;  // reversing: snap through zero
    const float rate = target != 0 ? kSensitivity : kGravity;
    const float step = rate * dt;
    if (a.value < target) a.value = std::min(target, a.value + step);
    else if (a.value > target) a.value = std::max(target, a.value - step);
  }
}

KeyAxis* FindKeyAxis(std::string_view name) {
  for (KeyAxis& a : S().keyAxes)
    if (name == a.name) return &a;
  return nullptr;
}

const ButtonMap* FindButton(std::string_view name) {
  for (const ButtonMap& b : kButtons)
    if (name == b.name) return &b;
  return nullptr;
}

const KeyState* FindKey(std::string_view key) {
  auto id = KeyFromName(key);
  if (!id) {
    WarnOnce("key", key);
    return nullptr;
  }
  return &S().keys[size_t(*id)];
}

const KeyState* FindMouse(int button) {
  if (button < 0 || button >= kMouseButtons) {
    WarnOnce("mouse button", std::to_string(button));
    return nullptr;
  }
  return &S().mouse[size_t(button)];
}

template <class Pred>
bool AnyButtonSource(const ButtonMap& b, Pred pred) {
  for (KeyId k : b.keys)
    if (pred(S().keys[size_t(k)])) return true;
  return b.mouseButton >= 0 && pred(S().mouse[size_t(b.mouseButton)]);
}

void Press(KeyState& k, bool down) {
  if (down == k.held) return;  // repeats and stray releases make no edge
  k.held = down;
  (down ? k.pressed : k.released) = true;
}

}  // namespace

// ---- reading ----

float Input::GetAxis(std::string_view name) {
  InputState& s = S();
  if (auto it = s.overrides.find(name); it != s.overrides.end()) return it->second;
  if (KeyAxis* a = FindKeyAxis(name)) {
    AdvanceKeyAxes();
    if (s.lastDevice == "gamepad") {
      auto d = s.deviceAxes.find(std::string_view(a->name));
      return d != s.deviceAxes.end() ? d->second.value : 0.0f;
    }
    return a->value;
  }
  if (name == "Mouse X") return s.mouseDelta.x * kMouseAxisScale;
  if (name == "Mouse Y") return s.mouseDelta.y * kMouseAxisScale;
  if (name == "Mouse ScrollWheel") return s.scroll * kScrollAxisScale;
  if (auto d = s.deviceAxes.find(name); d != s.deviceAxes.end()) return d->second.value;
  WarnOnce("axis", name);
  return 0;
}

bool Input::GetButton(std::string_view name) {
  const ButtonMap* b = FindButton(name);
  if (!b) {
    WarnOnce("button", name);
    return false;
  }
  return AnyButtonSource(*b, [](const KeyState& k) { return k.held; });
}

bool Input::GetButtonDown(std::string_view name) {
  const ButtonMap* b = FindButton(name);
  if (!b) {
    WarnOnce("button", name);
    return false;
  }
  return AnyButtonSource(*b, [](const KeyState& k) { return k.pressed; });
}

bool Input::GetKey(std::string_view key) {
  const KeyState* k = FindKey(key);
  return k && k->held;
}
bool Input::GetKeyDown(std::string_view key) {
  const KeyState* k = FindKey(key);
  return k && k->pressed;
}
bool Input::GetKeyUp(std::string_view key) {
  const KeyState* k = FindKey(key);
  return k && k->released;
}

bool Input::GetMouseButton(int button) {
  const KeyState* k = FindMouse(button);
  return k && k->held;
}
bool Input::GetMouseButtonDown(int button) {
  const KeyState* k = FindMouse(button);
  return k && k->pressed;
}
bool Input::GetMouseButtonUp(int button) {
  const KeyState* k = FindMouse(button);
  return k && k->released;
}

Vec2 Input::mousePosition() { return S().mousePosition; }
bool Input::mousePresent() { return S().havePointer; }

const std::vector<Touch>& Input::touches() { return S().touches; }

Vec3 Input::acceleration() {
  InputState& s = S();
  if (s.accelerationInjected) return s.acceleration;
  // Desktop emulation: a phone held upright in front of the player (gravity along -y), tilted
  // sideways by the steering axis (x) and forwards or back by the throttle axis (z), so with no
  // key held nothing tilts. |g| stays 1.
  const float x = std::clamp(GetAxis("Horizontal"), -1.0f, 1.0f) * 0.7f;
  const float z = std::clamp(GetAxis("Vertical"), -1.0f, 1.0f) * 0.7f;
  const float y = -std::sqrt(std::max(0.0f, 1.0f - x * x - z * z));
  return {x, y, z};
}

// ---- feeding ----

void Input::InjectKey(std::string_view key, bool down) {
  if (!Fed()) return;
  auto id = KeyFromName(key);
  if (!id) {
    Log::Line("Input: unknown key \"" + std::string(key) + "\"");
    return;
  }
  if (IsGamepadKey(*id) && !S().gamepad && down) return;
  AdvanceKeyAxes();  // the time before this event ran with the old target
  InputState& s = S();
  size_t physical = size_t(*id);
  // A release lets go of what the press drove, even if the binding changed in between.
  if (down && !s.keys[size_t(s.pressedAs[physical])].held) s.pressedAs[physical] = s.route[physical];
  Press(s.keys[size_t(s.pressedAs[physical])], down);
  if (down) {
    s.pressedThisFrame = std::string(KeyName(*id));
    NoteDevice(IsGamepadKey(*id) ? "gamepad" : "keyboard");
  }
}

bool Input::BindKey(std::string_view logical, std::string_view physical) {
  if (!Fed()) return false;
  auto l = KeyFromName(logical), p = KeyFromName(physical);
  if (!l || !p) {
    Log::Line("Input: cannot bind \"" + std::string(physical) + "\" to \"" + std::string(logical) + "\"");
    return false;
  }
  S().route[size_t(*p)] = int(*l);
  return true;
}

void Input::ClearKeyBindings() { S().route = IdentityRoute(); }

const std::string& Input::keyPressedThisFrame() { return S().pressedThisFrame; }

void Input::SetGamepadEnabled(bool on) {
  if (!Fed()) return;
  InputState& s = S();
  if (s.gamepad == on) return;
  s.gamepad = on;
  if (on) return;
  // Switched off: nothing the pad holds stays pressed, and the keyboard takes over.
  for (size_t i = 0; i < kKeyCount; ++i)
    if (IsGamepadKey(KeyId(i)) && s.keys[i].held) InjectKey(KeyName(KeyId(i)), false);
  for (auto& [name, a] : s.deviceAxes) a.value = 0;
  if (s.lastDevice == "gamepad") s.lastDevice = "keyboard";
}

bool Input::gamepadEnabled() { return S().gamepad; }

int Input::KeyIndex(std::string_view name) {
  auto id = KeyFromName(name);
  return id ? int(*id) : -1;
}

std::string Input::KeyNameAt(int index) {
  if (index < 0 || size_t(index) >= kKeyCount) return {};
  return std::string(KeyName(KeyId(index)));
}

void Input::SetAxisOverride(std::string_view axis, float value) {
  if (!Fed()) return;
  if (axis.empty()) {
    Log::Line("Input: axis override without a name");
    return;
  }
  S().overrides[std::string(axis)] = Finite(value);
}

void Input::ClearAxisOverride(std::string_view axis) {
  if (auto it = S().overrides.find(axis); it != S().overrides.end()) S().overrides.erase(it);
}

void Input::SetDeviceAxis(std::string_view axis, float value) {
  if (!Fed()) return;
  if (axis.empty()) {
    Log::Line("Input: device axis without a name");
    return;
  }
  value = S().gamepad ? std::clamp(Finite(value), -1.0f, 1.0f) : 0.0f;
  auto& a = S().deviceAxes[std::string(axis)];
  a.value = value;
  // A stick held still does not take the car back from the keyboard; moving it does.
  if (value == 0) {
    a.anchor = 0;
  } else if (std::fabs(value - a.anchor) > kDeviceNoteThreshold) {
    a.anchor = value;
    NoteDevice("gamepad");
  }
}

void Input::InjectMouseButton(int button, bool down) {
  if (!Fed()) return;
  if (button < 0 || button >= kMouseButtons) {
    Log::Line("Input: mouse button " + std::to_string(button) + " out of range");
    return;
  }
  Press(S().mouse[size_t(button)], down);
}

void Input::InjectMouseMove(Vec2 position) {
  if (!Fed()) return;
  InputState& s = S();
  position = {Finite(position.x), Finite(position.y)};
  if (s.havePointer) s.mouseDelta += position - s.mousePosition;
  s.mousePosition = position;
  s.havePointer = true;
}

void Input::InjectScroll(float delta) {
  if (Fed()) S().scroll += Finite(delta);
}

void Input::SetAcceleration(Vec3 g) {
  if (!Fed()) return;
  S().acceleration = {Finite(g.x), Finite(g.y), Finite(g.z)};
  S().accelerationInjected = true;
}

void Input::ClearAcceleration() { S().accelerationInjected = false; }

void Input::SetTouches(std::vector<Touch> touches) {
  if (!Fed()) return;
  for (const Touch& t : touches)
    if (t.phase == Touch::Phase::Began) {
      NoteDevice("touch");
      break;
    }
  S().touches = std::move(touches);
}

void Input::NoteDevice(std::string_view device) {
  if (!Fed()) return;
  if (device != "keyboard" && device != "gamepad" && device != "touch") {
    Log::Line("Input: unknown device \"" + std::string(device) + "\"");
    return;
  }
  if (S().lastDevice != device) S().lastDevice = std::string(device);
}

const std::string& Input::lastDevice() { return S().lastDevice; }

void Input::EndFrame() {
  InputState& s = S();
  AdvanceKeyAxes();  // every frame, so unread axes never fall behind
  for (KeyState& k : s.keys) k.pressed = k.released = false;
  for (KeyState& k : s.mouse) k.pressed = k.released = false;
  s.mouseDelta = Vec2{0};
  s.scroll = 0;
  s.pressedThisFrame.clear();
  // Lifted fingers leave; the others stay until they move again.
  std::erase_if(s.touches, [](const Touch& t) { return t.phase == Touch::Phase::Ended; });
  for (Touch& t : s.touches) t.phase = Touch::Phase::Stationary;
}

bool IsKnownKeyName(std::string_view key) { return KeyFromName(key).has_value(); }

}  // namespace engine
