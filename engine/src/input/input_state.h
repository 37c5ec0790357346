#pragma once
// The input state of one engine run: what the Input views read and the feeds write.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/input/input.h"
#include "input/key_names.h"

namespace engine::detail {

inline constexpr int kMouseButtons = 5;

struct KeyState {
  bool held = false;
  bool pressed = false;   // went down this frame
  bool released = false;  // went up this frame
};

struct KeyAxis {
  const char* name;
  KeyId positive[2];
  KeyId negative[2];
  float value = 0;
};

// Lets the name maps be searched with a string_view without building a std::string.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

inline std::array<int, kKeyCount> IdentityRoute() {
  std::array<int, kKeyCount> r{};
  for (size_t i = 0; i < kKeyCount; ++i) r[i] = int(i);
  return r;
}

struct InputState {
  std::array<KeyState, kKeyCount> keys{};
  std::array<KeyState, kMouseButtons> mouse{};
  std::array<KeyAxis, 2> keyAxes{{
      {"Horizontal", {KeyId::D, KeyId::Right}, {KeyId::A, KeyId::Left}},
      {"Vertical", {KeyId::W, KeyId::Up}, {KeyId::S, KeyId::Down}},
  }};
  double rampClock = -1;  // unscaled time the keyboard axes were last advanced to
  NameMap<float> overrides;
  struct DeviceAxis {
    float value = 0;
    float anchor = 0;  // value when the pad last took over (or went back to rest)
  };
  NameMap<DeviceAxis> deviceAxes;
  Vec2 mousePosition{0};
  bool havePointer = false;
  Vec2 mouseDelta{0};
  float scroll = 0;
  std::vector<Touch> touches;
  bool accelerationInjected = false;
  Vec3 acceleration{0, 0, -1};
  std::string lastDevice = "keyboard";
  // The player's bindings: the key each physical key acts as, and what a held key pressed.
  std::array<int, kKeyCount> route = IdentityRoute();
  std::array<int, kKeyCount> pressedAs = IdentityRoute();
  std::string pressedThisFrame;
  bool gamepad = true;
  std::unordered_set<std::string> warned;  // unknown names already logged once
};

}  // namespace engine::detail
