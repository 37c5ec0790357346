/*
 * Reads saved progress through clamping getters and bases its updates on those clamped values, so
 * a damaged entry is not carried forward.
 */
#include "game/core/progress.h"

#include <climits>

#include "engine/prefs/pref_store.h"

namespace progress {
using engine::Prefs::GetInt;
using engine::Prefs::HasKey;
using engine::Prefs::SetInt;

int SaturatingAdd(int a, int b) {
  // Widening before the addition avoids int overflow: INT_MAX + 1 is computed exactly, then cut to
  // INT_MAX.
  long long s = (long long)a + b;
  return s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : int(s);
}

int Earning() { return engine::Prefs::GetClamped(kEarning, 0, INT_MAX, 0); }

int AddEarning(int amount) {
  int v = SaturatingAdd(Earning(), amount);
  SetInt(kEarning, v);
  return v;
}

int UnlockedLevels() { return engine::Prefs::GetClamped(kLevel, 1, kMaxLevel, 1); }

void UnlockAfterCompleting(int level) {
  int v = UnlockedLevels();
  // With 5 unlocked, completing 5 stores 6 and completing 3 changes nothing.
  if (level >= v && level <= 24) SetInt(kLevel, v + 1);
}

void IncrementLevel(int cap) {
  if (!HasKey(kLevel)) {
    SetInt(kLevel, 2);
    return;
  }
  int v = UnlockedLevels();
  if (v < cap) SetInt(kLevel, v + 1);
}

int OwnedCar(int vehicles) { return engine::Prefs::GetClamped(kCar, 0, vehicles - 1, 0, true); }

int Quality() { return engine::Prefs::GetClamped(kQuality, 0, 2, 0, true); }

}  // namespace progress
