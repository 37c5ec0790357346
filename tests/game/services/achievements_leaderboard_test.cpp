/*
 * Checks how AchievementsLeaderboard signs in, adds up and posts the score, reports achievements
 * by index and opens the platform's screens. Start loads the holder scene and runs two frames; the
 * tests then drive the instance and read the results from GameServices, the preference store and
 * the captured log. Start has to come first, because `al` is null until then. Reading the log also
 * empties it, so a check sees just the lines written since the previous read.
 */
#include <climits>

#include "game/frontend/main_menu.h"
#include "game/services/achievements_leaderboard.h"
#include "services_fixture.h"

using platform::GameServices;

namespace {
struct AchievementsTest : ServicesFixture {
  AchievementsLeaderboard* al = nullptr;
  GameServices& gs = GameServices::Instance();
  void Start(bool signInFails = false) {
    // The sign-in answer is staged before the load, because loading the scene and running its
    // first frames is what signs in.
    gs.SetSignInFails(signInFails);
    Load(kHolder);
    Frames(2);
    al = AchievementsLeaderboard::Instance();
    ASSERT_TRUE(al);
  }
};
}  // namespace

TEST_F(AchievementsTest, ScoreGrowsBy150PerSubmissionAndTheTotalIsPosted) {
  Start();
  EXPECT_EQ(Count(Log(), "Login success: True\n"), 1);
  EXPECT_FALSE(engine::Prefs::HasKey("Score"));
  al->SubmitLeaderboard(0);
  EXPECT_EQ(engine::Prefs::GetInt("Score"), 150);
  al->SubmitLeaderboard(0);
  EXPECT_EQ(engine::Prefs::GetInt("Score"), 300);
  auto scores = gs.Scores("Score");
  ASSERT_EQ(scores.size(), 2u);
  EXPECT_EQ(scores[0].score, 300);
  EXPECT_EQ(scores[1].score, 150);

  // The stored total is 100 below the largest int, so adding 150 would overflow by 50. The sum has
  // to stop at INT_MAX, in the preferences and in the posted score alike.
  engine::Prefs::SetInt("Score", INT_MAX - 100);
  al->SubmitLeaderboard(0);
  EXPECT_EQ(engine::Prefs::GetInt("Score"), INT_MAX) << "saturates instead of wrapping";
  EXPECT_EQ(gs.Scores("Score")[0].score, INT_MAX);
}

TEST_F(AchievementsTest, AFailedSignInIsOnlyLogged) {
  Start(true);
  EXPECT_EQ(Count(Log(), "Login success: False\n"), 1);
  al->SubmitLeaderboard(0);
  EXPECT_EQ(engine::Prefs::GetInt("Score"), 150) << "the game goes on regardless";
}

TEST_F(AchievementsTest, IndicesOutsideTheListsLogOneLineAndDoNothing) {
  Start();
  // Start logged the sign-in line; it is thrown away here so that the newline count below covers a
  // single call.
  Log();
  enum Op { Achievement, Leaderboard, Screen };
  struct Case {
    Op op;
    int index;
    const char* line;
  } cases[] = {{Achievement, 2, "achievement index 2 out of range"},
               {Achievement, -1, "achievement index -1 out of range"},
               {Leaderboard, 1, "leaderboard index 1 out of range"},
               {Leaderboard, INT_MIN, "out of range"},
               {Screen, 7, "leaderboard index 7 out of range"}};
  for (const Case& c : cases) {
    if (c.op == Achievement) al->SubmitAchievement(c.index);
    if (c.op == Leaderboard) al->SubmitLeaderboard(c.index);
    if (c.op == Screen) al->ShowLeaderboard(c.index);
    std::string log = Log();
    EXPECT_EQ(Count(log, "\n"), 1) << log;
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
  }
  // A bad leaderboard index has to be refused before the 150 points are added, or the key would
  // exist by now.
  EXPECT_FALSE(engine::Prefs::HasKey("Score"));
  EXPECT_EQ(gs.postCount(), 0);
  EXPECT_EQ(gs.reportCount("Level1") + gs.reportCount("Level5"), 0);
  EXPECT_EQ(gs.screenOnShow(), "");
}

TEST_F(AchievementsTest, ReportsByIndexAndOpensTheScreens) {
  Start();
  al->SubmitAchievement(0);
  al->SubmitAchievement(0);  // level 1 selected twice
  al->SubmitAchievement(1);
  EXPECT_EQ(gs.reportCount("Level1"), 2);
  EXPECT_EQ(gs.reportCount("Level5"), 1);
  al->ShowAchievement();
  EXPECT_EQ(gs.screenOnShow(), "achievements");
  Frames(1);
  EXPECT_NE(platform::OverlayChild("Achievements/Row0/Text")->GetComponent<engine::Text>()->text.find("[unlocked"),
            std::string::npos);
  al->ShowLeaderboard(0);
  EXPECT_EQ(gs.screenOnShow(), "leaderboard:Score");
}

// Choosing level 1 reports the Level1 achievement and level 5 the Level5 one, through the menu's
// level buttons; no other level reports anything.
TEST_F(AchievementsTest, TheMenuReportsTheLevelOneAndLevelFiveAchievements) {
  Start();
  auto* menu = engine->CreateObject("Menu")->AddComponent<MainMenu>();
  Frames(1);
  struct Row {
    int button;           // 0-based, as the scene's buttons pass it
    const char* unlocks;  // "" for none
  };
  // Unlocks last from row to row, so each row compares the lists before and after its own click.
  // Button 4 is level 5 and unlocks Level5, while button 3, which is level 4, adds nothing.
  for (Row r : {Row{3, ""}, Row{4, "Level5"}, Row{0, "Level1"}, Row{15, ""}}) {
    auto before = gs.Achievements();
    menu->SelectLevel(r.button);
    auto after = gs.Achievements();
    std::vector<std::string> fresh;
    for (const auto& a : after) {
      bool was = false;
      for (const auto& b : before)
        if (b.name == a.name) was = b.unlocked;
      if (a.unlocked && !was) fresh.push_back(a.name);
    }
    EXPECT_EQ(fresh, r.unlocks[0] ? std::vector<std::string>{r.unlocks} : std::vector<std::string>{}) << r.button;
  }
}
