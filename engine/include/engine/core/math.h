#pragma once
// Vector maths for the whole project. The world is left-handed like most game content:
// +X right, +Y up, +Z forward. Units are metres, seconds, kilograms and radians inside the
// engine; degrees only where the API says so.
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// RGBA colour with components in 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  Vec4 vec() const { return {r, g, b, a}; }
  bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

/// Parses "#RRGGBB" or "#RRGGBBAA". Anything else gives false and leaves `out` alone.
bool ParseHtmlColor(std::string_view text, Color& out);

inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;

/// Rotation from Euler angles in degrees: roll about Z first, then pitch about X, then yaw about Y.
Quat EulerDegrees(Vec3 degrees);
/// The inverse of EulerDegrees, each angle reported in 0..360.
Vec3 ToEulerDegrees(const Quat& q);
/// Normalises an angle in degrees to 0..360.
float WrapDegrees(float degrees);

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);
float Lerp(float a, float b, float t);
float Clamp01(float v);
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);

}  // namespace engine
