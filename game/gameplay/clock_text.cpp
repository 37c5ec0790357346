#include "game/gameplay/clock_text.h"

#include <cmath>
#include <cstdio>

namespace gameplay {

namespace {
// A duration as "[-]hh:mm:ss[.fffffff]" (with "d." in front from a day up).
std::string DurationText(long long millis) {
  bool negative = millis < 0;
  unsigned long long a = negative ? (unsigned long long)(-(millis + 1)) + 1 : (unsigned long long)millis;
  unsigned long long days = a / 86400000ULL, rest = a % 86400000ULL;
  unsigned hours = unsigned(rest / 3600000ULL), minutes = unsigned(rest / 60000ULL % 60),
           seconds = unsigned(rest / 1000ULL % 60), ms = unsigned(rest % 1000ULL);
  char buf[64];
  int n = 0;
  if (negative) buf[n++] = '-';
  if (days > 0) n += std::snprintf(buf + n, sizeof buf - n, "%llu.", days);
  n += std::snprintf(buf + n, sizeof buf - n, "%02u:%02u:%02u", hours, minutes, seconds);
  if (ms > 0) std::snprintf(buf + n, sizeof buf - n, ".%03u0000", ms);
  return buf;
}
}  // namespace

std::string ClockText(float secondsLeft) {
  // Whole milliseconds, halves away from zero. The clock keeps running below zero after the level
  // has failed; its text stops at zero (a negative duration's "-" would shift the digits taken
  // below and show ":0 Sec").
  double ms = std::round(double(secondsLeft) * 1000.0);
  if (!std::isfinite(ms)) ms = 0;
  ms = std::fmax(std::fmin(ms, 9.0e15), 0.0);
  long long r = (long long)ms;
  std::string d = DurationText(r);
  if (r >= 60000) return d.size() >= 8 ? d.substr(4, 4) : d;
  return (d.size() >= 8 ? d.substr(6, 2) : d) + " Sec";
}

std::string ProgressText(double value, int target) {
  double t = std::trunc(value);
  long long v = std::isfinite(t) ? (long long)std::fmax(std::fmin(t, 9.0e18), -9.0e18) : 0;
  return std::to_string(v) + "/" + std::to_string(target);
}

}  // namespace gameplay
