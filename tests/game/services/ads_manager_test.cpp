/*
 * Checks AdsManager against the platform's ad mediation: which network each show method picks,
 * what a finished video pays, and what happens at creation, on a second load and without an
 * instance. Most tests force the readiness of networks by their position in a list, call one
 * method and read which network is on screen. The manager comes from the holder scene and outlives
 * later scene loads, while readiness, stored earnings and the log are shared state that a test
 * sets or empties before it measures.
 */
#include <climits>
#include <filesystem>
#include <fstream>

#include "engine/core/asset.h"

#include "game/services/achievements_leaderboard.h"
#include "game/services/ads_manager.h"
#include "services_fixture.h"

using platform::AdKind;

namespace {
struct AdsManagerTest : ServicesFixture {
  AdsManager* manager = nullptr;
  void SetUp() override {
    // The base set-up resets the packages and builds the engine, so it has to run before the scene
    // is loaded.
    ServicesFixture::SetUp();
    Load(kHolder);
    Frames(1);
    manager = AdsManager::Instance();
    ASSERT_TRUE(manager);
  }
  // Calls through a helper: GCC 12's vptr check misreads `this` for such calls in the test body.
  void Call(void (AdsManager::*op)()) { (manager->*op)(); }
  /// Stages readiness of interstitial positions and the permission answer, then runs `op`.
  std::string ShowWith(void (AdsManager::*op)(), int readyMask, bool permitted) {
    // Everything starts as not ready, then bit i of the mask decides for list position i: a mask
    // of 0b00010 leaves position 1 as the one ready interstitial.
    NothingReady(permitted);
    for (size_t i = 0; i < ads.InterstitialList().size(); ++i)
      ads.InterstitialList()[i]->ForceReady(AdKind::Interstitial, ((readyMask >> i) & 1) != 0);
    (manager->*op)();
    // The name is read before the ad is closed, since closing empties the screen. Closing and
    // clearing the callbacks keep one run from affecting the next, which matters to the tests that
    // call this in a loop.
    std::string shown = ads.interstitialOnScreen();
    ads.CloseInterstitial();
    platform::ClearCallbacks();
    return shown;
  }
};

using Op = void (AdsManager::*)();
}  // namespace

TEST_F(AdsManagerTest, FirstCreationStartsTheServicesAndSchedulesOneNotification) {
  EXPECT_TRUE(ads.initialized());
  EXPECT_EQ(platform::RatingPrompt::Instance().launches(), 1);
  auto pending = platform::LocalNotifications::Instance().Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].title, "Test Game");
  EXPECT_EQ(pending[0].body, "Come back");
  EXPECT_EQ(pending[0].delaySeconds, 30);
  EXPECT_EQ(pending[0].smallIcon, "icon_0");
  EXPECT_EQ(pending[0].largeIcon, "icon_1");
  EXPECT_EQ(pending[0].customData, "opened_from_notification");

  // It survives a scene load.
  Load(kShowroom);
  Frames(1);
  EXPECT_EQ(AdsManager::Instance(), manager);
}

TEST_F(AdsManagerTest, ASecondLoadOfTheHoldingSceneKeepsTheFirstInstance) {
  // Taken after the first instance has initialised, so the comparison below counts just what the
  // second load adds.
  const int initCalls = ads.initializeCalls();
  auto* achievements = AchievementsLeaderboard::Instance();
  ASSERT_TRUE(achievements);
  Load(kHolder);
  // Gone at once, not at the end of the frame.
  EXPECT_EQ(engine->FindObjectsOfType<AdsManager>(true).size(), 1u);
  EXPECT_EQ(engine->FindObjectsOfType<AchievementsLeaderboard>(true).size(), 1u);
  Frames(2);
  EXPECT_EQ(AdsManager::Instance(), manager);
  EXPECT_EQ(AchievementsLeaderboard::Instance(), achievements);
  EXPECT_EQ(ads.initializeCalls(), initCalls + 1) << "the copy initialises again";
  EXPECT_TRUE(platform::LocalNotifications::Instance().Pending().empty())
      << "the copy cancels the pending one and schedules none";
  EXPECT_EQ(platform::GameServices::Instance().signInRequests(), 2) << "the copy still signs in";
  EXPECT_EQ(Count(Log(), "Login success: True"), 2);
}

TEST_F(AdsManagerTest, TwoNetworkInterstitialsTryTheFirstThenTheFallback) {
  struct Pair {
    const char* name;
    Op op;
    int first, fallback;
  } pairs[] = {{"ShowAdmob_Quarro", &AdsManager::ShowAdmob_Quarro, 0, 1},
               {"ShowQuarro_Admob", &AdsManager::ShowQuarro_Admob, 1, 0},
               {"ShowIron_Applovin", &AdsManager::ShowIron_Applovin, 2, 4},
               {"ShowFacebook_Applovin", &AdsManager::ShowFacebook_Applovin, 3, 4},
               {"ShowApplovin_Admob", &AdsManager::ShowApplovin_Admob, 4, 0}};
  // Indexed by the same positions as `first` and `fallback`, so the order has to match the
  // interstitial list.
  const char* names[] = {"AdMob", "Quarro", "ironSource", "Facebook", "AppLovin"};
  for (const Pair& p : pairs)
    for (int firstReady = 0; firstReady < 2; ++firstReady)
      for (int fallbackReady = 0; fallbackReady < 2; ++fallbackReady)
        for (bool permitted : {false, true}) {
          // Every other network ready too: it must never be picked.
          int mask = 0b11111 & ~(1 << p.first) & ~(1 << p.fallback);
          // For ShowAdmob_Quarro the mask starts as 0b11100. With the first not ready and the
          // fallback ready it becomes 0b11110, and Quarro is expected if permitted. With neither
          // ready it stays 0b11100, and nothing may show although three networks could.
          mask |= firstReady << p.first | fallbackReady << p.fallback;
          std::string expected = !permitted ? "" : firstReady ? names[p.first] : fallbackReady ? names[p.fallback] : "";
          EXPECT_EQ(ShowWith(p.op, mask, permitted), expected)
              << p.name << " first " << firstReady << " fallback " << fallbackReady << " permitted " << permitted;
        }
}

TEST_F(AdsManagerTest, SingleNetworkInterstitialsUseOnlyTheirPosition) {
  Op ops[] = {&AdsManager::AdmobInterstitial, &AdsManager::QuarroInterstitial, &AdsManager::IronSourceInterstitial,
              &AdsManager::FacebookInterstitial, &AdsManager::ApplovinInterstitial};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ShowWith(ops[i], 1 << i, true), ads.InterstitialList()[size_t(i)]->name()) << i;
    EXPECT_EQ(ShowWith(ops[i], 1 << i, false), "") << i;
    // The reverse of the first check: for position 2 the mask is 0b11011, so the four other
    // networks are ready and still none may step in.
    EXPECT_EQ(ShowWith(ops[i], 0b11111 & ~(1 << i), true), "") << i << ": no fallback";
  }
}

TEST_F(AdsManagerTest, ListsShorterThanAPositionShowNothing) {
  platform::AdSettings s;
  // With two interstitials, positions 3 and 4 do not exist. ShowFacebook_Applovin needs exactly
  // those two, so it has to show nothing rather than read past the end of the list.
  s.interstitial = {"AdMob", "Quarro"};
  s.banner = {"AdMob"};
  s.rewarded = {"AdMob"};
  ads.Configure(s);
  ads.SetPermissionOverride(true);
  for (auto k : {AdKind::Interstitial, AdKind::Banner, AdKind::Rewarded}) ads.ForceAll(k, true);
  manager->ShowFacebook_Applovin();
  manager->ApplovinInterstitial();
  EXPECT_EQ(ads.interstitialOnScreen(), "");
  // The first choice, position 4, is missing, which has to count as not ready so that the call
  // moves on to position 0.
  manager->ShowApplovin_Admob();
  EXPECT_EQ(ads.interstitialOnScreen(), "AdMob") << "the fallback position exists";
  ads.CloseInterstitial();
  manager->ShowBannerIronSource();
  EXPECT_EQ(ads.bannerOnScreen(), "");
  // AdMob was forced ready above and would play; turned off, it leaves the search to run out of a
  // list of one.
  ads.ForceAll(AdKind::Rewarded, false);
  manager->ShowRewardedVideo();
  EXPECT_EQ(ads.rewardedOnScreen(), "");
}

TEST_F(AdsManagerTest, BannersHaveNoFallbackAndGoToTheTop) {
  struct Case {
    Op op;
    int readyMask;
    const char* expected;
  } cases[] = {{&AdsManager::ShowBannerAdmob, 0b001, "AdMob"},
               {&AdsManager::ShowBannerAdmob, 0b110, ""},
               {&AdsManager::ShowBannerApplovin, 0b010, "AppLovin"},
               {&AdsManager::ShowBannerApplovin, 0b101, ""},
               {&AdsManager::ShowBannerIronSource, 0b100, "ironSource"}};
  for (const Case& c : cases) {
    NothingReady(true);
    for (size_t i = 0; i < 3; ++i) ads.BannerList()[i]->ForceReady(AdKind::Banner, ((c.readyMask >> i) & 1) != 0);
    // A banner stays up until it is hidden, so the one from the previous case would otherwise be
    // taken for this case's result.
    ads.HideBanner();
    Call(c.op);
    EXPECT_EQ(ads.bannerOnScreen(), c.expected) << c.readyMask;
    if (*c.expected) {
      EXPECT_EQ(ads.bannerPosition(), platform::BannerPosition::Top);
    }
  }
  NothingReady(false);
  ads.BannerList()[0]->ForceReady(AdKind::Banner, true);
  ads.HideBanner();
  manager->ShowBannerAdmob();
  EXPECT_EQ(ads.bannerOnScreen(), "") << "not permitted";
  ads.SetPermissionOverride(true);
  manager->ShowBannerAdmob();
  manager->HideBanner();
  EXPECT_EQ(ads.bannerOnScreen(), "");
}

TEST_F(AdsManagerTest, RewardedWaterfallPaysOnlyForCompletedVideos) {
  const float length = ads.settings().rewardedSeconds;
  // -1 stands for an absent key, which tells "nothing was ever paid" apart from a stored 0.
  auto earning = [] { return engine::Prefs::HasKey("Earning") ? engine::Prefs::GetInt("Earning") : -1; };

  NothingReady(false);  // rewarded videos ignore the permission test
  manager->ShowRewardedVideo();
  EXPECT_EQ(ads.rewardedOnScreen(), "");
  Frames(2);
  EXPECT_EQ(earning(), -1) << "none ready: nothing happens";

  ads.RewardedList()[3]->ForceReady(AdKind::Rewarded, true);
  manager->ShowRewardedVideo();
  EXPECT_EQ(ads.rewardedOnScreen(), ads.RewardedList()[3]->name()) << "only position 3 ready";
  // Runs a little past the video's length so that rounding to whole frames cannot stop short of
  // its end; the extra frame gives the reward time to arrive.
  Seconds(length + 0.1f);
  Frames(1);
  EXPECT_EQ(earning(), 100) << "absent Earning becomes 100";

  ads.RewardedList()[0]->ForceReady(AdKind::Rewarded, true);
  manager->ShowRewardedVideo();
  EXPECT_EQ(ads.rewardedOnScreen(), ads.RewardedList()[0]->name());
  Seconds(length + 0.1f);
  Frames(1);
  EXPECT_EQ(earning(), 200);

  ads.RewardedList()[1]->ForceReady(AdKind::Rewarded, true);
  manager->ShowRewardedVideo();
  Seconds(length / 2);
  ads.CloseRewarded();
  Frames(2);
  EXPECT_EQ(earning(), 200) << "closed early pays nothing";

  // A reward of 100 would pass INT_MAX by 50 here.
  engine::Prefs::SetInt("Earning", INT_MAX - 50);
  ads.RewardedList()[2]->ForceReady(AdKind::Rewarded, true);
  manager->ShowRewardedVideo();
  Seconds(length + 0.1f);
  Frames(1);
  EXPECT_EQ(earning(), INT_MAX) << "saturates";
}

TEST_F(AdsManagerTest, ACompletedVideoRefreshesTheShowroomWhenThereIsOne) {
  // The manager still comes from the holder scene loaded in the set-up; the showroom supplies the
  // text it has to refresh.
  Load(kShowroom);
  Frames(1);
  auto* text = engine->FindByPath("Canvas/Earning")->GetComponent<engine::Text>();
  EXPECT_EQ(text->text, "0");
  NothingReady(true);
  ads.RewardedList()[0]->ForceReady(AdKind::Rewarded, true);
  manager->ShowRewardedVideo();
  Seconds(ads.settings().rewardedSeconds + 0.1f);
  Frames(1);
  EXPECT_EQ(text->text, "100");
}

TEST_F(AdsManagerTest, ClosedInterstitialWritesItsLineOnlyInDebug) {
  // The run without debug comes first: a line left in debugLines by the debug run could otherwise
  // be mistaken for its own.
  for (bool debug : {false, true}) {
    ads.SetDebug(debug);
    Log();
    NothingReady(true);
    ads.InterstitialList()[1]->ForceReady(AdKind::Interstitial, true);
    // AdMob is not ready, so the fallback shows, and the line has to name Quarro, the network that
    // was really on screen.
    manager->ShowAdmob_Quarro();
    Frames(1);
    ads.CloseInterstitial();
    Frames(1);
    const std::string line = "Interstitial closed from: Quarro -> Resume Game ";
    std::string log = Log();
    EXPECT_EQ(Count(log, line), debug ? 1 : 0) << log;
    bool onScreen = !ads.debugLines().empty() && ads.debugLines().back() == line;
    EXPECT_EQ(onScreen, debug);
  }
}

TEST(AdsManagerAbsent, CallersWithoutAnInstanceLogOneLineAndSkip) {
  engine::Engine e;  // nothing loaded: a run started past the splash scene
  engine::Log::SetCapture(true);
  engine::Log::TakeCaptured();
  EXPECT_EQ(AdsManager::Require("ShowAdmob_Quarro"), nullptr);
  EXPECT_EQ(AchievementsLeaderboard::Require("SubmitLeaderboard"), nullptr);
  EXPECT_EQ(engine::Log::TakeCaptured(),
            "AdsManager: no instance, ShowAdmob_Quarro skipped\n"
            "AchievementsLeaderboard: no instance, SubmitLeaderboard skipped\n");
  engine::Log::SetCapture(false);
}

// The notification delay from settings/services.json: any integer the file holds gives a delay
// that neither overflows nor goes negative.
TEST(AdsManagerSettings, NotificationDelaysSaturate) {
  struct Row {
    const char* notification;
    // Each field is held between 0 and 1,000,000,000 before it is turned into seconds, so the
    // largest sum is 3,661,000,000,000 and fits in 64 bits. A negative field counts as 0:
    // -9000000000000000000 hours and 5 seconds give 5. Ordinary values pass through unchanged: 2 *
    // 3600 + 1 * 60 + 3 = 7263.
    int64_t delay;
  } rows[] = {
      {R"({"hours": 9000000000000000000})", 1'000'000'000LL * 3600},
      {R"({"hours": 18446744073709551615, "minutes": 9223372036854775807, "seconds": 9223372036854775807})",
       1'000'000'000LL * (3600 + 60 + 1)},
      {R"({"hours": -9000000000000000000, "seconds": 5})", 5},
      {R"({"hours": 2, "minutes": 1, "seconds": 3})", 7263},
  };
  std::string oldRoot = engine::Assets::Root();
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "services_settings";
  std::filesystem::create_directories(dir / "settings");
  for (const Row& r : rows) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // manager is created and its settings are needed.
    std::ofstream(dir / "settings/services.json") << R"({"notification": )" << r.notification << "}";
    engine::Assets::SetRoot(dir.string());
    support::ResetServicePackages();
    {
      // The inner scope destroys the engine before the packages are reset and the asset root is
      // put back.
      engine::Engine e;
      RegisterAllTypes();
      e.CreateObject("AdsManager")->AddComponent<AdsManager>();
      e.RunFrame();
      auto pending = platform::LocalNotifications::Instance().Pending();
      ASSERT_EQ(pending.size(), 1u) << r.notification;
      EXPECT_EQ(pending[0].delaySeconds, r.delay) << r.notification;
    }
    support::ResetServicePackages();
    engine::Assets::SetRoot(oldRoot);
  }
}

// The showroom's coin text changes only with a completed video: one closed early leaves it as it
// was, even when the stored earnings moved meanwhile.
TEST_F(AdsManagerTest, AVideoClosedEarlyLeavesTheCoinTextAlone) {
  Load(kShowroom);
  Frames(1);
  auto* text = engine->FindByPath("Canvas/Earning")->GetComponent<engine::Text>();
  ASSERT_EQ(text->text, "0");
  // Gives a wrong refresh something to show: the text would turn to 70 after the early close. The
  // completed video then adds 100 to the stored 70, hence 170 at the end.
  engine::Prefs::SetInt("Earning", 70);  // earned elsewhere; the text is not refreshed by that
  NothingReady(true);
  ads.RewardedList()[0]->ForceReady(AdKind::Rewarded, true);
  manager->ShowRewardedVideo();
  Seconds(ads.settings().rewardedSeconds / 2);
  ads.CloseRewarded();
  Frames(2);
  EXPECT_EQ(engine::Prefs::GetInt("Earning"), 70);
  EXPECT_EQ(text->text, "0") << "no refresh for a video closed early";
  ads.RewardedList()[0]->ForceReady(AdKind::Rewarded, true);
  manager->ShowRewardedVideo();
  Seconds(ads.settings().rewardedSeconds + 0.1f);
  Frames(1);
  EXPECT_EQ(text->text, "170") << "a completed one refreshes it";
}
