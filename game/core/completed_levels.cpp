/*
 * Stores won levels as bits of one integer preference per landscape. Writing and reading share one
 * range check, which runs before any shift or key lookup.
 */
#include "game/core/completed_levels.h"

#include "engine/prefs/pref_store.h"

namespace progress {
namespace {
constexpr int kMaxLevel = 30;  // bits of one int key, sign bit left alone
bool Valid(int envType, int level) { return envType >= 0 && envType < 3 && level >= 1 && level <= kMaxLevel; }
}  // namespace

std::string_view CompletedKey(int envType) {
  static constexpr std::string_view keys[] = {"CompletedSnow", "CompletedGreen", "CompletedDesert"};
  return envType >= 0 && envType < 3 ? keys[envType] : std::string_view{};
}

void MarkCompleted(int envType, int level) {
  if (!Valid(envType, level)) return;
  int bits = engine::Prefs::GetInt(CompletedKey(envType));
  // Level 3 sets bit 2, value 4; with level 1 already won the key goes from 1 to 5.
  int want = bits | (1 << (level - 1));
  // Marking a level again writes nothing.
  if (want != bits) engine::Prefs::SetInt(CompletedKey(envType), want);
}

bool IsCompleted(int envType, int level) {
  if (!Valid(envType, level)) return false;
  return (engine::Prefs::GetInt(CompletedKey(envType)) >> (level - 1)) & 1;
}

}  // namespace progress
