/*
 * Exercises the game services singleton: sign-in, achievements and leaderboards, kept in the
 * preferences store under the package's own keys. Sign-in answers through a callback in a later
 * frame, and reports and scores are accepted only after it has succeeded. The tests check the
 * stored data first and then the overlay screens built from it.
 */
#include "platform_fixture.h"

using platform::GameServices;

namespace {
// The answers pile up in results across sign-ins, so a second attempt in one test is read as the
// second entry.
struct GameServicesTest : PlatformFixture {
  GameServices& gs = GameServices::Instance();
  std::vector<bool> results;
  void SignIn() {
    gs.SignIn([this](bool ok) { results.push_back(ok); });
  }
};
}  // namespace

TEST_F(GameServicesTest, SignInAnswersInALaterFrameAndCanBeMadeToFail) {
  SignIn();
  EXPECT_TRUE(results.empty());
  Frames(1);
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_TRUE(gs.signedIn());

  gs.Reset();
  gs.SetSignInFails(true);
  SignIn();
  Frames(1);
  EXPECT_EQ(results, (std::vector<bool>{true, false}));
  EXPECT_FALSE(gs.signedIn());
  // Without a sign-in both calls are dropped with a log line: no post is counted and no score is
  // stored for later.
  gs.ReportAchievement("Level1");
  gs.PostScore(150, "Score");
  EXPECT_EQ(gs.postCount(), 0);
  EXPECT_TRUE(gs.Scores("Score").empty());
  EXPECT_NE(engine::Log::TakeCaptured().find("not signed in"), std::string::npos);
}

TEST_F(GameServicesTest, AchievementsKeepTheirFirstUnlockDateUnderTheirOwnPrefix) {
  SignIn();
  platform::SetNowForTests(1766448000);  // 2025-12-23
  gs.ReportAchievement("Level1");
  // Three days on, the second report is counted but must not move the date, which stays
  // 2025-12-23. The unknown name adds no entry to the list.
  platform::SetNowForTests(1766448000 + 86400 * 3);
  gs.ReportAchievement("Level1");
  gs.ReportAchievement("NoSuchThing");
  EXPECT_EQ(gs.reportCount("Level1"), 2);

  auto list = gs.Achievements();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Level1");
  EXPECT_TRUE(list[0].unlocked);
  EXPECT_EQ(platform::DateText(list[0].unlockedAt), "2025-12-23");
  EXPECT_FALSE(list[1].unlocked);
  EXPECT_TRUE(engine::Prefs::HasKey("gs.ach.achievement_level1.lo"));
  EXPECT_NE(engine::Log::TakeCaptured().find("unknown achievement NoSuchThing"), std::string::npos);

  gs.ShowAchievementsScreen();
  Frames(1);
  ASSERT_TRUE(Active("Achievements/Row1"));
  EXPECT_FALSE(Active("Achievements/Row2"));
  std::string row0 = platform::OverlayChild("Achievements/Row0/Text")->GetComponent<engine::Text>()->text;
  std::string row1 = platform::OverlayChild("Achievements/Row1/Text")->GetComponent<engine::Text>()->text;
  EXPECT_NE(row0.find("unlocked 2025-12-23"), std::string::npos) << row0;
  EXPECT_NE(row1.find("locked"), std::string::npos) << row1;
  ASSERT_TRUE(Click("Achievements/Close"));
  Frames(1);
  EXPECT_FALSE(Active("Achievements"));
}

TEST_F(GameServicesTest, LeaderboardListsThisDevicesScoresBestFirst) {
  SignIn();
  // Twelve scores for ten places. Sorted best first, the two 150s come last and are cut, leaving
  // 300 at the end. 4500000000 does not fit in 32 bits, so it would come back changed if either
  // half were lost.
  for (int64_t s : std::vector<int64_t>{300, 150, 4500000000LL, 450, 150, 600, 750, 900, 1050, 1200, 1350, 1500})
    gs.PostScore(s, "Score");
  auto scores = gs.Scores("Score");
  ASSERT_EQ(scores.size(), size_t(GameServices::kKeptScores));
  EXPECT_EQ(scores.front().score, 4500000000LL) << "64-bit scores survive the store";
  for (size_t i = 1; i < scores.size(); ++i) EXPECT_GE(scores[i - 1].score, scores[i].score);
  EXPECT_EQ(scores.back().score, 300) << "the two 150s fell off";

  gs.ShowLeaderboardScreen("Score");
  Frames(1);
  EXPECT_EQ(gs.screenOnShow(), "leaderboard:Score");
  EXPECT_TRUE(Active("Leaderboard/Row9"));
  std::string top = platform::OverlayChild("Leaderboard/Row0/Text")->GetComponent<engine::Text>()->text;
  // rfind with position 0 can match only at the start, so this tests that the row begins with the
  // rank and score.
  EXPECT_EQ(top.rfind("#1   4500000000", 0), 0u) << top;
  EXPECT_FALSE(engine::Prefs::HasKey("Score")) << "the game's key is not the package's";

  // An unknown board is refused and leaves the open screen as it was.
  gs.ShowLeaderboardScreen("Nope");
  EXPECT_EQ(gs.screenOnShow(), "leaderboard:Score");
}
