/*
 * Drives ads, the daily-life side services around them and the rewards they bring, from one
 * persistent instance. Creation starts mediation, notifications and the rating prompt; start
 * schedules a local notification from the scene's fields, with the settings file filling the gaps.
 * The show methods pick a network by its position in a mediation list, and the callbacks come back
 * through a handle to pay the reward or write a debug line.
 */
#include "game/services/ads_manager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "game/core/progress.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/vantor_car_change.h"
#include "game/gameplay/game_manager.h"
#include "platform/ad_mediation.h"
#include "platform/local_notifications.h"
#include "platform/rating_prompt.h"
#include "platform/service_loop.h"

using engine::Log;
using platform::AdMediation;

namespace {
// Added to the player's earnings for one rewarded video watched to completion.
constexpr int kVideoReward = 100;
constexpr const char* kSmallIcon = "icon_0";
constexpr const char* kLargeIcon = "icon_1";
}  // namespace

void AdsManager::Reflect(engine::TypeBuilder<AdsManager>& t) {
  t.field("hours", &AdsManager::hours)
      .field("minutes", &AdsManager::minutes)
      .field("seconds", &AdsManager::seconds)
      .field("gameName", &AdsManager::gameName)
      .field("notificationBody", &AdsManager::notificationBody)
      .operation("IncreaseCustomEvents", &AdsManager::IncreaseCustomEvents)
      .operation("ShowInterstitial", &AdsManager::ShowInterstitial)
      .operation("AdmobInterstitial", &AdsManager::AdmobInterstitial)
      .operation("QuarroInterstitial", &AdsManager::QuarroInterstitial)
      .operation("IronSourceInterstitial", &AdsManager::IronSourceInterstitial)
      .operation("FacebookInterstitial", &AdsManager::FacebookInterstitial)
      .operation("ApplovinInterstitial", &AdsManager::ApplovinInterstitial)
      .operation("ShowAdmob_Quarro", &AdsManager::ShowAdmob_Quarro)
      .operation("ShowQuarro_Admob", &AdsManager::ShowQuarro_Admob)
      .operation("ShowIron_Applovin", &AdsManager::ShowIron_Applovin)
      .operation("ShowFacebook_Applovin", &AdsManager::ShowFacebook_Applovin)
      .operation("ShowApplovin_Admob", &AdsManager::ShowApplovin_Admob)
      .operation("ShowBannerAdmob", &AdsManager::ShowBannerAdmob)
      .operation("ShowBannerApplovin", &AdsManager::ShowBannerApplovin)
      .operation("ShowBannerIronSource", &AdsManager::ShowBannerIronSource)
      .operation("HideBanner", &AdsManager::HideBanner)
      .operation("ShowRewardedVideo", &AdsManager::ShowRewardedVideo);
}

AdsManager* AdsManager::Require(std::string_view operation) {
  if (AdsManager* a = _instance.get()) return a;
  Log::Line("AdsManager: no instance, " + std::string(operation) + " skipped");
  return nullptr;
}

void AdsManager::OnCreate() {
  // The first instance stays and a later one removes its own object, so _instance keeps pointing
  // at the survivor.
  if (_instance && _instance.get() != this) {
    engine::DestroyImmediate(&object());
  } else {
    _instance = this;
    engine::KeepAcrossScenes(object());
  }
  // Both the survivor and a discarded copy start the services; none of this touches members.
  AdMediation::Instance().Initialize();
  platform::LocalNotifications::Instance().Initialize(true);
  // The rating prompt waits for the menu with no dialog open: never over another dialog and
  // never over a level being played.
  platform::RatingPrompt::Instance().SetBlocker([] {
    // True means blocked. A live GameManager blocks, and so does a missing menu, so the prompt
    // needs a menu that exists and has no dialog open.
    if (GameManager::Instance()) return true;
    MainMenu* menu = MainMenu::Instance();
    return !menu || menu->AnyDialogOpen();
  });
  // Asked for after the blocker is set, so the request already falls under it.
  platform::RatingPrompt::Instance().ShowPrompt();
}

namespace {
// With all three parts at this limit the delay is 3661 times 1e9, about 3.7e12 seconds, far inside
// int64_t.
constexpr int64_t kMaxDelayPart = 1'000'000'000;
}  // namespace

void AdsManager::OnStart() {
  // Parsing with exceptions off yields a discarded value for bad text. That is not an object, so a
  // broken file or a missing "notification" section ends as an empty object and the lookups below
  // take their defaults.
  auto j = nlohmann::json::parse(platform::ReadSettingsText("services.json"), nullptr, false);
  nlohmann::json s = j.is_object() && j.contains("notification") && j["notification"].is_object()
                         ? j["notification"]
                         : nlohmann::json::object();
  // Each part is held to 0..1e9, so the sum below cannot overflow whatever the file says.
  auto num = [&](int field, const char* key) -> int64_t {
    // A field of 0 or more wins over the file, 0 included; a negative one means take the file's
    // value.
    if (field >= 0) return std::min<int64_t>(field, kMaxDelayPart);
    if (!s.contains(key) || !s[key].is_number_integer()) return 0;
    // Unsigned values are clamped in their own type first: one above the int64_t range would come
    // out negative from the signed read and end as 0 instead of the limit.
    if (s[key].is_number_unsigned()) return std::min<uint64_t>(s[key].get<uint64_t>(), kMaxDelayPart);
    return std::clamp<int64_t>(s[key].get<int64_t>(), 0, kMaxDelayPart);
  };
  auto str = [&](const std::string& field, const char* key) {
    if (!field.empty()) return field;
    return s.contains(key) && s[key].is_string() ? s[key].get<std::string>() : std::string();
  };
  platform::Notification n;
  n.title = str(gameName, "title");
  n.body = str(notificationBody, "body");
  // For example 1 hour, 30 minutes and 0 seconds give 3600 + 1800 + 0 = 5400.
  n.delaySeconds = num(hours, "hours") * 3600 + num(minutes, "minutes") * 60 + num(seconds, "seconds");
  n.smallIcon = kSmallIcon;
  n.largeIcon = kLargeIcon;
  n.customData = str("", "customData");
  platform::LocalNotifications::Instance().Schedule(std::move(n));
}

void AdsManager::IncreaseCustomEvents() { platform::RatingPrompt::Instance().IncreaseCustomEvents(); }

void AdsManager::ShowInterstitial() { AdMediation::Instance().ShowInterstitial(); }

// Returns true once the network has been told to show its ad, not when the ad closes. False means
// nothing was started, which is what lets ShowPair move on to its fallback.
bool AdsManager::TryInterstitial(size_t position) {
  auto& ads = AdMediation::Instance();
  const auto& list = ads.InterstitialList();
  if (position >= list.size()) return false;  // a shorter list shows nothing
  platform::AdNetwork* net = list[position];
  if (!net->IsInterstitialReady() || !ads.CanShowAds()) return false;
  // The ad may close after this component is gone, so the callback holds a handle and does nothing
  // when it has emptied.
  engine::Handle<AdsManager> self(this);
  net->ShowInterstitial([self](const std::string& advertiser) {
    if (AdsManager* m = self.get()) m->InterstitialClosed(advertiser);
  });
  return true;
}

void AdsManager::ShowPair(size_t first, size_t fallback) {
  // The fallback is tried when the first position is absent or not ready. When ads may not be
  // shown, both attempts fail and nothing appears.
  if (!TryInterstitial(first)) TryInterstitial(fallback);
}

// These numbers are positions in InterstitialList, so its order must match the method names;
// reordering that list sends a call to another network.
void AdsManager::AdmobInterstitial() { TryInterstitial(0); }
void AdsManager::QuarroInterstitial() { TryInterstitial(1); }
void AdsManager::IronSourceInterstitial() { TryInterstitial(2); }
void AdsManager::FacebookInterstitial() { TryInterstitial(3); }
void AdsManager::ApplovinInterstitial() { TryInterstitial(4); }
void AdsManager::ShowAdmob_Quarro() { ShowPair(0, 1); }
void AdsManager::ShowQuarro_Admob() { ShowPair(1, 0); }
void AdsManager::ShowIron_Applovin() { ShowPair(2, 4); }
void AdsManager::ShowFacebook_Applovin() { ShowPair(3, 4); }
void AdsManager::ShowApplovin_Admob() { ShowPair(4, 0); }

// Banners have their own list and order: Applovin is position 1 here but 4 among the
// interstitials. Nothing falls back to another network when the chosen one is not ready.
void AdsManager::ShowBanner(size_t position) {
  auto& ads = AdMediation::Instance();
  const auto& list = ads.BannerList();
  if (position >= list.size()) return;
  platform::AdNetwork* net = list[position];
  if (net->IsBannerReady() && ads.CanShowAds())
    net->ShowBanner(platform::BannerPosition::Top, platform::BannerType::Banner);
}

void AdsManager::ShowBannerAdmob() { ShowBanner(0); }
void AdsManager::ShowBannerApplovin() { ShowBanner(1); }
void AdsManager::ShowBannerIronSource() { ShowBanner(2); }
void AdsManager::HideBanner() { AdMediation::Instance().HideBanner(); }

void AdsManager::ShowRewardedVideo() {
  // No may-ads-be-shown test: the player asked for this one.
  const auto& list = AdMediation::Instance().RewardedList();
  // Takes the first ready network in list order among the first five, then returns, so one request
  // starts at most one video.
  for (size_t i = 0; i < 5 && i < list.size(); ++i) {
    if (!list[i]->IsRewardedVideoReady()) continue;
    engine::Handle<AdsManager> self(this);
    list[i]->ShowRewardedVideo([self](bool completed) {
      if (AdsManager* m = self.get()) m->CompleteMethod(completed);
    });
    return;
  }
}

// Scans the same five positions as ShowRewardedVideo, so the two must change together or a caller
// could be promised a video that is not then shown.
bool AdsManager::RewardedVideoReady() const {
  const auto& list = AdMediation::Instance().RewardedList();
  for (size_t i = 0; i < 5 && i < list.size(); ++i)
    if (list[i]->IsRewardedVideoReady()) return true;
  return false;
}

// A video broken off early pays nothing. The earnings are raised before the showroom is told, so
// its refresh can pick up the new sum; without a showroom in the scene the reward is still paid.
void AdsManager::CompleteMethod(bool completed) {
  if (!completed) return;
  progress::AddEarning(kVideoReward);
  if (auto* showroom = engine::FindObjectOfType<VantorCarChange>()) showroom->SetupEarning();
}

// Closing an interstitial changes no game state here: the line goes to the log and to the
// mediation's debug log, and only in debug mode.
void AdsManager::InterstitialClosed(const std::string& advertiser) {
  auto& ads = AdMediation::Instance();
  if (!ads.debug()) return;
  std::string line = "Interstitial closed from: " + advertiser + " -> Resume Game ";
  Log::Line(line);
  ads.DebugLog(line);
}
