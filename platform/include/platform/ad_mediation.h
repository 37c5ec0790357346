#pragma once
// The ad mediation stand-in: ordered network lists per ad kind, per-network readiness and show,
// a package-wide mediation policy, and house ads drawn by the engine's UI. No network traffic.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class AdKind { Interstitial = 0, Banner = 1, Rewarded = 2 };
enum class BannerPosition { Top = 0, Bottom = 1 };
enum class BannerType { Banner = 0, SmartBanner = 1 };

/// One configured ad network. It exists in each list that names it; readiness is per ad kind.
class AdNetwork {
 public:
  explicit AdNetwork(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  bool IsInterstitialReady() const { return Ready(AdKind::Interstitial); }
  /// `closed` gets the network's name once the player closes the ad (in a later frame).
  void ShowInterstitial(std::function<void(const std::string&)> closed);
  bool IsBannerReady() const { return Ready(AdKind::Banner); }
  void ShowBanner(BannerPosition position, BannerType type);
  bool IsRewardedVideoReady() const { return Ready(AdKind::Rewarded); }
  /// `completed` gets true when the video ran to its end, false when it was closed early.
  void ShowRewardedVideo(std::function<void(bool)> completed);

  bool Ready(AdKind kind) const;
  /// Tests and scripts: force ready (one ad: showing it goes back to loading) or not ready (until
  /// released); nullopt goes back to loading by itself.
  void ForceReady(AdKind kind, std::optional<bool> ready);
  /// How often this network was asked to show an ad of the kind (shown or not).
  int showRequests(AdKind kind) const { return state(kind).requests; }

 private:
  friend class AdMediation;
  struct KindState {
    bool configured = false;
    float loadLeft = 0;  // game seconds until the next ad of this kind is loaded
    std::optional<bool> forced;
    int requests = 0;  // show calls, shown or not
  };
  KindState& state(AdKind k) { return kinds_[int(k)]; }
  const KindState& state(AdKind k) const { return kinds_[int(k)]; }
  std::string name_;
  KindState kinds_[3];
};

struct AdSettings {
  bool noAds = false;                        // the player bought "no ads", or a build without them
  float minSecondsBetweenInterstitials = 5;  // real seconds after an interstitial closed
  float loadSeconds = 1.5f;                  // game seconds until a network has its first/next ad
  float rewardedSeconds = 6;                 // real seconds a rewarded video runs
  bool debug = false;
  std::vector<std::string> interstitial{"AdMob", "Quarro", "ironSource", "Facebook", "AppLovin"};
  std::vector<std::string> banner{"AdMob", "AppLovin", "ironSource"};
  std::vector<std::string> rewarded{"AdMob", "Quarro", "ironSource", "Facebook", "AppLovin"};
};

/// The package's shared instance; main thread only.
class AdMediation {
 public:
  static AdMediation& Instance();

  /// Reads assets/settings/ads.json the first time; later calls do no harm.
  void Initialize();
  bool initialized() const { return initialized_; }
  int initializeCalls() const { return initializeCalls_; }

  /// True when interstitials and banners may be shown now: ads not switched off, no full-screen
  /// ad on screen, and the frequency cap since the last closed interstitial has passed.
  bool CanShowAds() const;

  const std::vector<AdNetwork*>& InterstitialList() const { return lists_[int(AdKind::Interstitial)]; }
  const std::vector<AdNetwork*>& BannerList() const { return lists_[int(AdKind::Banner)]; }
  const std::vector<AdNetwork*>& RewardedList() const { return lists_[int(AdKind::Rewarded)]; }
  AdNetwork* Network(const std::string& name) const;

  // The package's own policy: the first ready network of the list, in list order.
  bool IsInterstitialReady() const;
  /// Shows nothing when no network is ready or ads are not permitted.
  void ShowInterstitial();
  bool IsRewardedVideoReady() const;
  void ShowRewardedVideo(std::function<void(bool)> completed);
  void ShowBanner(BannerPosition position, BannerType type);
  void HideBanner();

  bool debug() const { return settings_.debug; }
  void SetDebug(bool on) { settings_.debug = on; }
  /// The on-screen debug log (shown by the overlay while debug is on); keeps the last lines.
  void DebugLog(const std::string& line);
  const std::vector<std::string>& debugLines() const { return debugLines_; }

  // ---- what is on screen ----
  const std::string& interstitialOnScreen() const { return interstitialOn_; }
  const std::string& rewardedOnScreen() const { return rewardedOn_; }
  /// 0..1 of the rewarded video on screen.
  float rewardedProgress() const;
  const std::string& bannerOnScreen() const { return bannerOn_; }
  BannerPosition bannerPosition() const { return bannerPosition_; }
  BannerType bannerType() const { return bannerType_; }
  int interstitialsShown() const { return interstitialsShown_; }
  int rewardedShown() const { return rewardedShown_; }
  /// The close buttons of the overlay.
  void CloseInterstitial();
  void CloseRewarded();

  /// Loading and playback; the overlay calls it once per frame.
  void Tick(float gameSeconds, float realSeconds);

  // ---- test seams ----
  /// Force the CanShowAds answer; nullopt goes back to the settings.
  void SetPermissionOverride(std::optional<bool> permitted) { permission_ = permitted; }
  std::optional<bool> permissionOverride() const { return permission_; }
  void ForceAll(AdKind kind, std::optional<bool> ready);
  /// Bit i set when position i of the list is ready.
  int ReadyMask(AdKind kind) const;
  const AdSettings& settings() const { return settings_; }
  AdSettings& mutableSettings() { return settings_; }
  /// Back to a package that was never initialised (settings re-read on the next Initialize).
  void Reset();
  /// Replaces the configuration and marks the package initialised (tests; Initialize reads it
  /// from settings/ads.json).
  void Configure(const AdSettings& s);

 private:
  void BeginInterstitial(AdNetwork& n, std::function<void(const std::string&)> closed);
  void BeginRewarded(AdNetwork& n, std::function<void(bool)> completed);
  void SetBanner(AdNetwork& n, BannerPosition p, BannerType t);
  void Finish(AdKind kind, bool completed);
  friend class AdNetwork;

  AdSettings settings_;
  bool initialized_ = false;
  int initializeCalls_ = 0;
  std::optional<bool> permission_;
  std::vector<std::unique_ptr<AdNetwork>> networks_;
  std::vector<AdNetwork*> lists_[3];
  std::vector<std::string> debugLines_;

  std::string interstitialOn_, rewardedOn_, bannerOn_;
  std::function<void(const std::string&)> interstitialClosed_;
  std::function<void(bool)> rewardedDone_;
  float rewardedElapsed_ = 0;
  double realClock_ = 0;                  // real seconds ticked so far
  double lastInterstitialClosed_ = -1e9;  // on realClock_
  BannerPosition bannerPosition_ = BannerPosition::Top;
  BannerType bannerType_ = BannerType::Banner;
  int interstitialsShown_ = 0, rewardedShown_ = 0;
};

}  // namespace platform
