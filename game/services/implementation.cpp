/*
 * Runs the ad panel straight on the mediation singleton, keeping no state of its own beyond the
 * coin count. Creation initializes mediation, start writes the coin label, and each update copies
 * the two readiness answers onto the buttons. The rewarded video and the forced interstitial hand
 * over callbacks that lead back to CompleteMethod and InterstitialClosed; the plain interstitial
 * hands over none, so nothing here runs when it closes.
 */
#include "game/services/implementation.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/ui/ui.h"
#include "game/core/progress.h"
#include "platform/ad_mediation.h"

using platform::AdMediation;

namespace {
constexpr int kVideoCoins = 100;
}

void Implementation::Reflect(engine::TypeBuilder<Implementation>& t) {
  t.field("coins", &Implementation::coins)
      .field("coinsText", &Implementation::coinsText)
      .field("intersttialButton", &Implementation::intersttialButton)
      .field("rewardedButton", &Implementation::rewardedButton)
      .operation("ShawBanner", &Implementation::ShawBanner)
      .operation("HideBanner", &Implementation::HideBanner)
      .operation("ShowInterstitial", &Implementation::ShowInterstitial)
      .operation("ShowRewardedVideo", &Implementation::ShowRewardedVideo)
      .operation("admobInit", &Implementation::admobInit);
}

void Implementation::OnCreate() { AdMediation::Instance().Initialize(); }

void Implementation::OnStart() { ShowCoins(); }

void Implementation::OnUpdate() {
  auto& ads = AdMediation::Instance();
  // Each button is checked separately, so a panel with only one of them linked still updates that
  // one.
  if (auto* b = intersttialButton.get()) b->interactable = ads.IsInterstitialReady();
  if (auto* b = rewardedButton.get()) b->interactable = ads.IsRewardedVideoReady();
}

void Implementation::ShawBanner() {
  AdMediation::Instance().ShowBanner(platform::BannerPosition::Bottom, platform::BannerType::SmartBanner);
}

void Implementation::HideBanner() { AdMediation::Instance().HideBanner(); }

void Implementation::ShowInterstitial() { AdMediation::Instance().ShowInterstitial(); }

void Implementation::ShowRewardedVideo() {
  // The callback holds a handle instead of `this`: if the panel is gone when the video ends, get()
  // yields null and the result is dropped.
  engine::Handle<Implementation> self(this);
  AdMediation::Instance().ShowRewardedVideo([self](bool completed) {
    if (Implementation* p = self.get()) p->CompleteMethod(completed);
  });
}

void Implementation::admobInit() {
  // Forced on purpose: no readiness test, the network decides.
  const auto& list = AdMediation::Instance().InterstitialList();
  // Also guards the list[0] below, which would be out of range on an empty list.
  if (list.empty()) return engine::Log::Line("Implementation: the interstitial list is empty");
  engine::Handle<Implementation> self(this);
  list[0]->ShowInterstitial([self](const std::string& advertiser) {
    if (Implementation* p = self.get()) p->InterstitialClosed(advertiser);
  });
}

void Implementation::CompleteMethod(bool completed) {
  // An unfinished video pays nothing; a completed one takes coins from 0 to 100, then 200.
  if (completed) coins = progress::SaturatingAdd(coins, kVideoCoins);
  ShowCoins();
}

void Implementation::InterstitialClosed(const std::string& advertiser) {
  auto& ads = AdMediation::Instance();
  if (!ads.debug()) return;
  std::string line = "Interstitial closed from: " + advertiser + " -> Resume Game ";
  engine::Log::Line(line);
  ads.DebugLog(line);
}

void Implementation::ShowCoins() {
  if (auto* t = coinsText.get()) t->text = std::to_string(coins);
}
