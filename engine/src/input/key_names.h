#pragma once
// The canonical key names of the input state: keyboard keys by their printed name and the
// gamepad's buttons by position ("GamepadSouth" is the bottom face button).
#include <cstddef>
#include <optional>
#include <string_view>

namespace engine {

// clang-format off
#define OFFROAD_KEYS(X)                                                                         \
  X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M) X(N) X(O) X(P) X(Q) X(R)     \
  X(S) X(T) X(U) X(V) X(W) X(X) X(Y) X(Z)                                                       \
  X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)                     \
  X(Space) X(Return) X(Escape) X(Tab) X(Backspace) X(Delete) X(Insert) X(Home) X(End)           \
  X(PageUp) X(PageDown) X(Up) X(Down) X(Left) X(Right)                                          \
  X(LeftShift) X(RightShift) X(LeftCtrl) X(RightCtrl) X(LeftAlt) X(RightAlt) X(CapsLock)        \
  X(Minus) X(Equals) X(LeftBracket) X(RightBracket) X(Backslash) X(Semicolon) X(Quote)          \
  X(Backquote) X(Comma) X(Period) X(Slash)                                                      \
  X(Keypad0) X(Keypad1) X(Keypad2) X(Keypad3) X(Keypad4) X(Keypad5) X(Keypad6) X(Keypad7)      \
  X(Keypad8) X(Keypad9) X(KeypadEnter) X(KeypadPlus) X(KeypadMinus) X(KeypadMultiply)          \
  X(KeypadDivide) X(KeypadPeriod)                                                               \
  X(GamepadSouth) X(GamepadEast) X(GamepadWest) X(GamepadNorth) X(GamepadBack) X(GamepadStart)  \
  X(GamepadGuide) X(GamepadLeftShoulder) X(GamepadRightShoulder) X(GamepadLeftStick)            \
  X(GamepadRightStick) X(GamepadDpadUp) X(GamepadDpadDown) X(GamepadDpadLeft) X(GamepadDpadRight)
// clang-format on

enum class KeyId : int {
#define OFFROAD_KEY_ENUM(n) n,
  OFFROAD_KEYS(OFFROAD_KEY_ENUM)
#undef OFFROAD_KEY_ENUM
  // The digit row, named "0".."9".
  Digit0,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  Count
};

inline constexpr size_t kKeyCount = size_t(KeyId::Count);

/// Case-insensitive lookup of a canonical name ("w", "W" and "LEFTSHIFT" all work).
std::optional<KeyId> KeyFromName(std::string_view name);
/// The canonical spelling.
std::string_view KeyName(KeyId id);
bool IsGamepadKey(KeyId id);

}  // namespace engine
