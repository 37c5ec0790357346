#pragma once
// The one application-wide component through which the game shows ads. Each operation names the
// network (or ordered pair) it tries by its position in the mediation package's lists:
// interstitials 0 AdMob, 1 Quarro, 2 ironSource, 3 Facebook, 4 AppLovin; banners 0 AdMob,
// 1 AppLovin, 2 ironSource; rewarded videos by position of preference.
#include <string>
#include <string_view>

#include "engine/core/component.h"

class AdsManager : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<AdsManager>& t);

  /// The surviving instance; empty until the first one is created.
  static AdsManager* Instance() { return _instance.get(); }
  /// The instance for a caller; when there is none (a run started past the splash scene) logs
  /// one line naming `operation` and returns nullptr, so the call is skipped.
  static AdsManager* Require(std::string_view operation);

  // ---- set in the scene; -1 and "" take the value from settings/services.json ----
  int hours = -1;
  int minutes = -1;
  int seconds = -1;
  std::string gameName;
  std::string notificationBody;

  void IncreaseCustomEvents();
  void ShowInterstitial();
  void AdmobInterstitial();
  void QuarroInterstitial();
  void IronSourceInterstitial();
  void FacebookInterstitial();
  void ApplovinInterstitial();
  void ShowAdmob_Quarro();
  void ShowQuarro_Admob();
  void ShowIron_Applovin();
  void ShowFacebook_Applovin();
  void ShowApplovin_Admob();
  void ShowBannerAdmob();
  void ShowBannerApplovin();
  void ShowBannerIronSource();
  void HideBanner();
  void ShowRewardedVideo();
  /// Whether ShowRewardedVideo would find a video to show now.
  bool RewardedVideoReady() const;

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  /// Shows the interstitial at `position` when its network is ready and ads are permitted.
  bool TryInterstitial(size_t position);
  void ShowPair(size_t first, size_t fallback);
  void ShowBanner(size_t position);
  void CompleteMethod(bool completed);
  void InterstitialClosed(const std::string& advertiser);

  static inline engine::Handle<AdsManager> _instance;
};
