#include "game/core/progress.h"

#include <climits>

#include "engine/prefs/pref_store.h"

namespace progress {
using engine::Prefs::GetInt;
using engine::Prefs::HasKey;
using engine::Prefs::SetInt;

int SaturatingAdd(int a, int b) {
  long long s = (long long)a + b;
  return s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : int(s);
}

int AddEarning(int amount) {
  int v = SaturatingAdd(GetInt(kEarning), amount);
  SetInt(kEarning, v);
  return v;
}

int UnlockedLevels() { return HasKey(kLevel) ? GetInt(kLevel) : 1; }

void UnlockAfterCompleting(int level) {
  int v = UnlockedLevels();
  if (level >= v && level <= 24) SetInt(kLevel, v + 1);
}

void IncrementLevel(int cap) {
  if (!HasKey(kLevel)) {
    SetInt(kLevel, 2);
    return;
  }
  int v = GetInt(kLevel);
  if (v < cap) SetInt(kLevel, v + 1);
}

}  // namespace progress
