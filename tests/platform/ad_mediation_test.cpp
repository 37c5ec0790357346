/*
 * Drives the ad mediation singleton frame by frame and reads the result twice: from its state, and
 * from the overlay objects the player would see. Networks become ready as game time passes or
 * through the Force calls, a show call puts an ad on screen, and the close or the end of a video
 * leads to the callback one frame later. The singleton is shared between the tests, so each starts
 * by initialising it again on a new fixture.
 */
#include "platform_fixture.h"

using platform::AdKind;
using platform::AdMediation;
using platform::BannerPosition;
using platform::BannerType;

namespace {
// The base SetUp runs first, so Initialize works in the environment the fixture has prepared.
struct AdMediationTest : PlatformFixture {
  AdMediation& ads = AdMediation::Instance();
  void SetUp() override {
    PlatformFixture::SetUp();
    ads.Initialize();
  }
};
}  // namespace

// The expected order here is what the list indices in the later tests rely on: 2 is ironSource, 3
// is Facebook, 4 is AppLovin.
TEST_F(AdMediationTest, ListsFollowTheSettingsAndNetworksLoadInGameTime) {
  ASSERT_EQ(ads.InterstitialList().size(), 5u);
  const char* order[] = {"AdMob", "Quarro", "ironSource", "Facebook", "AppLovin"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ads.InterstitialList()[i]->name(), order[i]);
  ASSERT_EQ(ads.BannerList().size(), 3u);
  EXPECT_EQ(ads.BannerList()[1]->name(), "AppLovin");
  // One network object per name, whichever lists name it.
  EXPECT_EQ(ads.InterstitialList()[0], ads.BannerList()[0]);

  EXPECT_EQ(ads.ReadyMask(AdKind::Interstitial), 0);
  engine::Time::SetTimeScale(0.5f);  // half speed: the load takes twice the frames
  // At half speed this wait adds only (loadSeconds + 0.1) / 2 of game time, short of the load. The
  // second wait brings the total to loadSeconds + 0.1, just past it.
  Seconds(ads.settings().loadSeconds + 0.1f);
  EXPECT_EQ(ads.ReadyMask(AdKind::Interstitial), 0);
  Seconds(ads.settings().loadSeconds + 0.1f);
  // The mask has one bit per network in the list: five for interstitials, three for banners.
  EXPECT_EQ(ads.ReadyMask(AdKind::Interstitial), 0b11111);
  EXPECT_EQ(ads.ReadyMask(AdKind::Banner), 0b111);

  ads.Initialize();  // a second initialise keeps the loaded state
  EXPECT_EQ(ads.ReadyMask(AdKind::Rewarded), 0b11111);
}

TEST_F(AdMediationTest, InterstitialClosesByItsButtonAndCallsBackInALaterFrame) {
  Seconds(2);
  std::vector<std::string> closed;
  ads.InterstitialList()[3]->ShowInterstitial([&](const std::string& n) { closed.push_back(n); });
  Frames(1);
  EXPECT_TRUE(Active("Interstitial"));
  EXPECT_EQ(ads.interstitialOnScreen(), "Facebook");
  EXPECT_FALSE(ads.InterstitialList()[3]->IsInterstitialReady()) << "used up by showing it";
  EXPECT_FALSE(ads.CanShowAds()) << "nothing else while a full-screen ad is up";

  // The click only closes the ad. The callback is held until the next frame, so game code never
  // runs in the middle of the close.
  ASSERT_TRUE(Click("Interstitial/Close"));
  EXPECT_TRUE(closed.empty()) << "never from inside the close";
  Frames(1);
  EXPECT_EQ(closed, std::vector<std::string>{"Facebook"});
  EXPECT_FALSE(Active("Interstitial"));

  // The frequency cap holds the next one back for a few real seconds.
  EXPECT_FALSE(ads.CanShowAds());
  // This one wait has to cover two delays: the cap between interstitials and the reload of the ad
  // that was used up.
  Seconds(ads.settings().minSecondsBetweenInterstitials + 0.1f);
  EXPECT_TRUE(ads.CanShowAds());
  EXPECT_TRUE(ads.InterstitialList()[3]->IsInterstitialReady()) << "loaded again after its delay";
}

TEST_F(AdMediationTest, RewardedVideoCompletesOnlyWhenWatchedToTheEnd) {
  Seconds(2);
  std::vector<bool> results;
  auto record = [&](bool c) { results.push_back(c); };
  const float length = ads.settings().rewardedSeconds;

  // Closed at half its length, this video must report false; the second one, left to run out,
  // reports true. The results are compared together at the end, so their order is checked too.
  ads.RewardedList()[0]->ShowRewardedVideo(record);
  Seconds(length / 2);
  EXPECT_NEAR(ads.rewardedProgress(), 0.5f, 0.02f);
  EXPECT_TRUE(Active("Rewarded"));
  ASSERT_TRUE(Click("Rewarded/Close"));
  Frames(1);

  // Makes every network ready at once, so the second half does not depend on load times.
  ads.ForceAll(AdKind::Rewarded, true);
  ads.RewardedList()[1]->ShowRewardedVideo(record);
  Seconds(length + 0.1f);
  Frames(1);
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
  EXPECT_FALSE(Active("Rewarded"));
}

TEST_F(AdMediationTest, ANetworkAskedWithoutAnAdShowsNothing) {
  ads.ForceAll(AdKind::Interstitial, false);
  bool called = false;
  ads.InterstitialList()[0]->ShowInterstitial([&](const std::string&) { called = true; });
  Frames(2);
  // The request is counted although nothing could be shown, and the callback stays silent, so a
  // caller cannot wait for it after a failed request.
  EXPECT_EQ(ads.InterstitialList()[0]->showRequests(AdKind::Interstitial), 1);
  EXPECT_EQ(ads.interstitialOnScreen(), "");
  EXPECT_FALSE(called);
  EXPECT_NE(engine::Log::TakeCaptured().find("AdMob has no interstitial loaded"), std::string::npos);
}

TEST_F(AdMediationTest, OwnPolicyTakesTheFirstReadyNetworkAndRespectsPermission) {
  ads.ForceAll(AdKind::Interstitial, false);
  // With only 2 and 4 ready, the policy must pass over the first two networks and stop at
  // ironSource, before it gets to AppLovin.
  ads.InterstitialList()[2]->ForceReady(AdKind::Interstitial, true);
  ads.InterstitialList()[4]->ForceReady(AdKind::Interstitial, true);
  EXPECT_TRUE(ads.IsInterstitialReady());

  ads.SetPermissionOverride(false);
  ads.ShowInterstitial();
  EXPECT_EQ(ads.interstitialOnScreen(), "");
  // An empty override hands the decision back to the normal permission test.
  ads.SetPermissionOverride(std::nullopt);
  ads.ShowInterstitial();
  EXPECT_EQ(ads.interstitialOnScreen(), "ironSource");
  ads.CloseInterstitial();

  // Rewarded videos are asked for by the player: no permission test.
  ads.SetPermissionOverride(false);
  ads.ForceAll(AdKind::Rewarded, false);
  EXPECT_FALSE(ads.IsRewardedVideoReady());
  ads.RewardedList()[3]->ForceReady(AdKind::Rewarded, true);
  ads.ShowRewardedVideo([](bool) {});
  EXPECT_EQ(ads.rewardedOnScreen(), "Facebook");
}

TEST_F(AdMediationTest, BannersSitAtTheTopOrAsASmartStripAtTheBottom) {
  Seconds(2);
  ads.BannerList()[0]->ShowBanner(BannerPosition::Top, BannerType::Banner);
  Frames(1);
  ASSERT_TRUE(Active("Banner"));
  auto* r = platform::OverlayChild("Banner")->GetComponent<engine::UiRect>();
  EXPECT_FLOAT_EQ(r->anchorMin.y, 1);
  EXPECT_GT(r->size.x, 0);
  EXPECT_NE(platform::OverlayChild("Banner/Body")->GetComponent<engine::Text>()->text.find("AdMob"), std::string::npos);

  // The same banner object is moved rather than replaced, which is why r can still be read.
  // Anchors of 0 and 1 in x stretch the strip across the full width.
  ads.ShowBanner(BannerPosition::Bottom, BannerType::SmartBanner);
  Frames(1);
  EXPECT_FLOAT_EQ(r->anchorMin.y, 0);
  EXPECT_FLOAT_EQ(r->anchorMin.x, 0);
  EXPECT_FLOAT_EQ(r->anchorMax.x, 1);

  ads.HideBanner();
  Frames(1);
  EXPECT_FALSE(Active("Banner"));

  ads.mutableSettings().noAds = true;
  EXPECT_FALSE(ads.CanShowAds());
  ads.ShowBanner(BannerPosition::Top, BannerType::Banner);
  EXPECT_EQ(ads.bannerOnScreen(), "");
}

TEST_F(AdMediationTest, DebugLogKeepsTheLastLinesOnScreenOnlyWhileDebugIsOn) {
  // Twelve lines go into a log of eight: 0 to 3 drop out, 4 is the oldest left and 11 lands in the
  // last row, Line7. They are kept while debug is off, so switching it on shows earlier lines.
  for (int i = 0; i < 12; ++i) ads.DebugLog("line " + std::to_string(i));
  ASSERT_EQ(ads.debugLines().size(), 8u);
  EXPECT_EQ(ads.debugLines().front(), "line 4");
  Frames(1);
  EXPECT_FALSE(Active("DebugLog"));
  ads.SetDebug(true);
  Frames(1);
  EXPECT_TRUE(Active("DebugLog"));
  EXPECT_EQ(platform::OverlayChild("DebugLog/Line7")->GetComponent<engine::Text>()->text, "line 11");
}

TEST_F(AdMediationTest, TheOverlaySurvivesSceneLoadsAndIsRebuiltForANewEngine) {
  engine::SceneObject* first = platform::Overlay();
  ASSERT_TRUE(first);
  // The old engine is gone before the next is built, and first dangles from here on. A lookup with
  // no engine alive must return null.
  engine.reset();
  EXPECT_EQ(platform::OverlayChild("Interstitial"), nullptr);
  engine = std::make_unique<engine::Engine>();
  engine::SceneObject* second = platform::Overlay();
  ASSERT_TRUE(second);
  EXPECT_TRUE(platform::OverlayChild("Interstitial/Close"));
}
