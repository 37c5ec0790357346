#pragma once
#include <string>

namespace gameplay {

/// The level clock as the HUD shows it: "6:40" from a minute up, "59 Sec" below, and for a
/// negative remainder the characters the same rule takes from a signed duration (":0 Sec").
std::string ClockText(float secondsLeft);
/// "125/600": both sides truncated toward zero.
std::string ProgressText(double value, int target);

}  // namespace gameplay
