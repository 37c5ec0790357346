/*
 * Tests the two helpers that write a level's remaining time and its progress towards the target as
 * text.
 */
#include "game/gameplay/clock_text.h"

#include <gtest/gtest.h>

namespace {

struct ClockCase {
  float seconds;
  const char* text;
};

TEST(ClockText, ShowsMinutesOrSeconds) {
  // From one minute up the text is a clock, below that two digits and "Sec". 59.9996 already reads
  // "1:00", and negative times read as zero.
  const ClockCase cases[] = {
      {400, "6:40"}, {75, "1:15"},      {60, "1:00"},       {59.9996f, "1:00"}, {59.4f, "59 Sec"}, {9.5f, "09 Sec"},
      {0, "00 Sec"}, {-0.3f, "00 Sec"}, {-12.5f, "00 Sec"}, {-4000, "00 Sec"},  {300, "5:00"},     {599, "9:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(gameplay::ClockText(c.seconds), c.text) << c.seconds;
}

TEST(ProgressText, TruncatesTowardZero) {
  EXPECT_EQ(gameplay::ProgressText(599.7, 600), "599/600");
  EXPECT_EQ(gameplay::ProgressText(9.99, 10), "9/10");
  EXPECT_EQ(gameplay::ProgressText(4, 4), "4/4");
  EXPECT_EQ(gameplay::ProgressText(-0.5, 3), "0/3");
}

}  // namespace
