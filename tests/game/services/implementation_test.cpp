/*
 * Checks the ad panel: its buttons follow the readiness of the ad networks, its coin count grows
 * with completed videos, and its direct calls reach the mediation package. The set-up loads the
 * panel's scene and looks up its buttons and text by path. Readiness is forced on the package, and
 * a frame has to run before the panel's buttons show it.
 */
#include "game/services/implementation.h"
#include "services_fixture.h"

using platform::AdKind;

namespace {
struct ImplementationTest : ServicesFixture {
  Implementation* panel = nullptr;
  engine::Button* inter = nullptr;
  engine::Button* rewarded = nullptr;
  engine::Text* coins = nullptr;
  void SetUp() override {
    ServicesFixture::SetUp();
    Load(kAdPanel);
    panel = engine->FindObjectOfType<Implementation>();
    ASSERT_TRUE(panel);
    inter = engine->FindByPath("Canvas/Interstitial")->GetComponent<engine::Button>();
    rewarded = engine->FindByPath("Canvas/Rewarded")->GetComponent<engine::Button>();
    coins = engine->FindByPath("Canvas/Coins")->GetComponent<engine::Text>();
  }
  // The frame after ForceReady lets the panel enable the button before it is clicked. A video cut
  // short runs for one second and is then closed, so the rewarded length in the settings has to be
  // longer than that.
  void WatchVideo(bool toTheEnd) {
    ads.RewardedList()[0]->ForceReady(AdKind::Rewarded, true);
    Frames(1);
    rewarded->ScriptClick();
    ASSERT_NE(ads.rewardedOnScreen(), "");
    Seconds(toTheEnd ? ads.settings().rewardedSeconds + 0.1f : 1);
    if (!toTheEnd) ads.CloseRewarded();
    Frames(2);
  }
};
}  // namespace

TEST_F(ImplementationTest, ButtonsFollowThePackagesReadinessFrameByFrame) {
  EXPECT_TRUE(ads.initialized()) << "initialised on creation";
  NothingReady(true);
  Frames(1);
  EXPECT_EQ(coins->text, "0");
  EXPECT_FALSE(inter->interactable);
  EXPECT_FALSE(rewarded->interactable);

  // One ready network at any position is enough, even the last of the five.
  ads.InterstitialList()[4]->ForceReady(AdKind::Interstitial, true);
  Frames(1);
  EXPECT_TRUE(inter->interactable);
  EXPECT_FALSE(rewarded->interactable);
  ads.RewardedList()[2]->ForceReady(AdKind::Rewarded, true);
  // Both kinds change before the same frame, which shows that each button follows its own kind.
  ads.InterstitialList()[4]->ForceReady(AdKind::Interstitial, false);
  Frames(1);
  EXPECT_FALSE(inter->interactable);
  EXPECT_TRUE(rewarded->interactable);
}

TEST_F(ImplementationTest, CoinsCountCompletedVideosOnly) {
  NothingReady(true);
  WatchVideo(true);
  WatchVideo(true);
  EXPECT_EQ(coins->text, "200");
  WatchVideo(false);
  EXPECT_EQ(coins->text, "200");
  EXPECT_EQ(panel->coins, 200);
  EXPECT_FALSE(engine::Prefs::HasKey("Earning")) << "the panel's coins are its own";
}

TEST_F(ImplementationTest, AdmobInitAsksTheFirstNetworkWithoutAReadinessTest) {
  NothingReady(true);
  panel->admobInit();
  // The request is counted although the network is not ready and nothing appears, which shows that
  // the panel asks position 0 directly.
  EXPECT_EQ(ads.InterstitialList()[0]->showRequests(AdKind::Interstitial), 1);
  EXPECT_EQ(ads.interstitialOnScreen(), "");

  // The line about a closed interstitial is written in debug mode.
  ads.SetDebug(true);
  ads.InterstitialList()[0]->ForceReady(AdKind::Interstitial, true);
  panel->admobInit();
  EXPECT_EQ(ads.interstitialOnScreen(), "AdMob");
  ads.CloseInterstitial();
  Log();
  Frames(1);
  EXPECT_EQ(Log(), "Interstitial closed from: AdMob -> Resume Game \n");
}

TEST_F(ImplementationTest, BannerGoesToTheBottomAsASmartBanner) {
  NothingReady(true);
  ads.BannerList()[1]->ForceReady(AdKind::Banner, true);
  panel->ShawBanner();
  EXPECT_EQ(ads.bannerOnScreen(), "AppLovin") << "the package picks the first ready";
  EXPECT_EQ(ads.bannerPosition(), platform::BannerPosition::Bottom);
  EXPECT_EQ(ads.bannerType(), platform::BannerType::SmartBanner);
  panel->HideBanner();
  EXPECT_EQ(ads.bannerOnScreen(), "");
}
