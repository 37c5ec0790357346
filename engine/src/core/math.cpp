/*
 * Parses colours, converts between Euler degrees and quaternions, and moves values smoothly
 * towards a target. EulerDegrees and ToEulerDegrees depend on the same rotation order, so a change
 * to one needs the matching change in the other.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace engine {

// Writes out only on success. "#FF8000" gives 1, 128/255 = 0.502 and 0, with alpha left at 1.
bool ParseHtmlColor(std::string_view text, Color& out) {
  if (text.empty() || text[0] != '#') return false;
  text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return false;
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < text.size() / 2; ++i) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      char ch = text[i * 2 + k];
      int d = (ch >= '0' && ch <= '9')   ? ch - '0'
              : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
              : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                         : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    c[i] = float(v) / 255.0f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

Quat EulerDegrees(Vec3 d) {
  Quat qx = glm::angleAxis(d.x * kDegToRad, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(d.y * kDegToRad, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(d.z * kDegToRad, Vec3(0, 0, 1));
  // The rightmost factor acts first: a vector is turned about z, then x, then y.
  return glm::normalize(qy * qx * qz);
}

float WrapDegrees(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative remainder plus 360 can round to exactly 360, which has to become 0 to stay
  // below 360.
  if (r >= 360.0f) r -= 360.0f;
  return r + 0.0f;  // no negative zero
}

Vec3 ToEulerDegrees(const Quat& qIn) {
  // Inverse of q = qy * qx * qz: the rotation matrix is R = Ry Rx Rz.
  Quat q = glm::normalize(qIn);
  glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]; R = Ry*Rx*Rz gives R[1][2] (row 2? ) — use row-major helpers for clarity.
  auto R = [&](int row, int col) { return m[col][row]; };
  float sx = -R(1, 2);
  // Rounding can push the value just past 1, where asin returns NaN.
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Both atan2 arguments carry a factor cos x, which cancels out but nears zero as x approaches 90
  // degrees; the limit is at about 89.2.
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(R(0, 2), R(2, 2));
    z = std::atan2(R(1, 0), R(1, 1));
  } else {
    // Gimbal lock: put everything into yaw.
    y = std::atan2(-R(2, 0), R(0, 0));
    z = 0;
  }
  return {WrapDegrees(x * kRadToDeg), WrapDegrees(y * kRadToDeg), WrapDegrees(z * kRadToDeg)};
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 d = target - current;
  float len = glm::length(d);
  if (len <= maxDelta || len == 0) return target;
  return current + d / len * maxDelta;
}

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The caller keeps velocity between calls, one variable for each smoothed value.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
  // Critically damped spring (the classic game-programming approximation).
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  // Approximates e^-x: smoothTime 1 and dt 0.5 give x = 1 and 1 / 2.715 = 0.368.
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float maxChange = maxSpeed * smoothTime;
  change = std::clamp(change, -maxChange, maxChange);
  float t = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float out = t + (change + temp) * exp;
  // The step reached or passed the target, so it stops there with zero velocity.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

}  // namespace engine
