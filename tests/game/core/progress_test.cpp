/*
 * Checks the saved progress values: level unlocking, capped increments, saturating earnings and
 * the correction of out-of-range stored numbers. Tests write raw integers through the preference
 * store, then call the progress functions and compare either the return value or what was stored.
 */
#include "game/core/progress.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/engine.h"
#include "engine/prefs/pref_store.h"

using namespace progress;
using engine::Prefs::GetInt;
using engine::Prefs::HasKey;
using engine::Prefs::SetInt;

namespace {

struct ProgressTest : ::testing::Test {
  engine::Engine run;  // its store starts empty
};

struct UnlockCase {
  int stored;  // 0: absent
  int completed;
  int expected;
};

TEST_F(ProgressTest, CompletingTheHighestLevelUnlocksOneMore) {
  // Finishing a level below the highest changes nothing (5, 3 stays 5), and finishing one beyond
  // it still adds just one (4, 6 gives 5). 25 is the ceiling.
  const UnlockCase cases[] = {{0, 1, 2}, {3, 2, 3}, {5, 3, 5}, {24, 24, 25}, {25, 25, 25}, {4, 6, 5}};
  for (const auto& c : cases) {
    // A new in-memory store per row keeps the previous row's level out, so a stored 0 really means
    // an absent key.
    run.OpenPrefs(":memory:");
    if (c.stored) SetInt(kLevel, c.stored);
    UnlockAfterCompleting(c.completed);
    EXPECT_EQ(UnlockedLevels(), c.expected) << c.stored << " / " << c.completed;
  }
}

TEST_F(ProgressTest, IncrementsStopAtTheirCaps) {
  IncrementLevel(25);
  EXPECT_EQ(GetInt(kLevel), 2) << "absent becomes 2";
  SetInt(kLevel, 24);
  IncrementLevel(25);
  EXPECT_EQ(GetInt(kLevel), 25);
  IncrementLevel(25);
  EXPECT_EQ(GetInt(kLevel), 25);
  // The cap is the argument, not a fixed 25: at 15 of 15 nothing is added.
  SetInt(kLevel, 15);
  IncrementLevel(15);
  EXPECT_EQ(GetInt(kLevel), 15);
}

TEST_F(ProgressTest, EarningSaturatesInsteadOfWrapping) {
  EXPECT_FALSE(HasKey(kEarning));
  EXPECT_EQ(AddEarning(300), 300);
  SetInt(kEarning, INT_MAX - 10);
  EXPECT_EQ(AddEarning(50), INT_MAX);
  EXPECT_EQ(GetInt(kEarning), INT_MAX);
  EXPECT_EQ(SaturatingAdd(INT_MIN, -1), INT_MIN);
}

TEST_F(ProgressTest, DamagedValuesReadInsideTheirRange) {
  // Level and earnings clamp to the nearest bound (26 reads as 25), while an invalid quality falls
  // back to 0 rather than to 2.
  struct Case {
    std::string_view key;
    int stored;
    int (*read)();
    int expected;
  } cases[] = {
      {kLevel, 0, UnlockedLevels, 1},   {kLevel, -5, UnlockedLevels, 1}, {kLevel, 26, UnlockedLevels, 25},
      {kLevel, 25, UnlockedLevels, 25}, {kEarning, -40, Earning, 0},     {kQuality, 3, Quality, 0},
      {kQuality, -1, Quality, 0},       {kQuality, 2, Quality, 2},
  };
  for (const auto& c : cases) {
    SetInt(c.key, c.stored);
    EXPECT_EQ(c.read(), c.expected) << c.key << " " << c.stored;
  }
  SetInt(kCar, 4);
  EXPECT_EQ(OwnedCar(4), 0) << "only vehicles 0..3 exist";
  EXPECT_EQ(OwnedCar(5), 4);
  // Writers build on the corrected value: a Level of 0 unlocks level 2, not 1.
  SetInt(kLevel, 0);
  UnlockAfterCompleting(1);
  EXPECT_EQ(GetInt(kLevel), 2);
  // The negative balance counts as 0 before adding, so the result is 300 and not 260.
  SetInt(kEarning, -40);
  EXPECT_EQ(AddEarning(300), 300);
}

}  // namespace
