/*
 * Picks an ad network that has something loaded, keeps at most one full-screen ad on screen and
 * tells the caller how it ended. A request walks the list for its kind in settings order, and the
 * chosen AdNetwork hands itself back to the AdMediation singleton, which holds the on-screen state
 * for all networks. Tick counts down the loads and plays the rewarded video; its timer and the
 * close calls both end in Finish. Result callbacks go through Later, so they run in a later frame.
 * Until Initialize or Configure has filled the lists, no network is found.
 */
#include "platform/ad_mediation.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "platform/service_loop.h"

namespace platform {

namespace {
constexpr size_t kDebugLines = 8;

// Starts from the AdSettings defaults and replaces a value only when its key holds the right type.
// Parsing runs without exceptions: broken text gives a discarded value, which fails the is_object
// test.
AdSettings ReadAdSettings() {
  AdSettings s;
  auto j = nlohmann::json::parse(ReadSettingsText("ads.json"), nullptr, false);
  if (!j.is_object()) {
    engine::Log::Line("settings/ads.json: not a JSON object, ad defaults used");
    return s;
  }
  auto num = [&](const char* key, float& out) {
    if (j.contains(key) && j[key].is_number()) out = j[key].get<float>();
  };
  auto flag = [&](const char* key, bool& out) {
    if (j.contains(key) && j[key].is_boolean()) out = j[key].get<bool>();
  };
  // An array replaces the default list even when it is empty, which leaves that kind without
  // networks; entries that are not strings are skipped.
  auto list = [&](const char* key, std::vector<std::string>& out) {
    if (!j.contains(key) || !j[key].is_array()) return;
    out.clear();
    for (const auto& n : j[key])
      if (n.is_string()) out.push_back(n.get<std::string>());
  };
  flag("noAds", s.noAds);
  flag("debug", s.debug);
  num("minSecondsBetweenInterstitials", s.minSecondsBetweenInterstitials);
  num("loadSeconds", s.loadSeconds);
  num("rewardedSeconds", s.rewardedSeconds);
  list("interstitial", s.interstitial);
  list("banner", s.banner);
  list("rewarded", s.rewarded);
  // rewardedProgress divides by this length, so it must stay above zero.
  if (s.rewardedSeconds <= 0) s.rewardedSeconds = 0.1f;
  return s;
}
}  // namespace

// ---- network ----

bool AdNetwork::Ready(AdKind kind) const {
  // The order decides: a kind that is not configured stays unready even when forced, and a forced
  // answer beats the load timer.
  const KindState& s = state(kind);
  if (!s.configured) return false;
  if (s.forced) return *s.forced;
  return s.loadLeft <= 0;
}

void AdNetwork::ForceReady(AdKind kind, std::optional<bool> ready) { state(kind).forced = ready; }

void AdNetwork::ShowInterstitial(std::function<void(const std::string&)> closed) {
  AdMediation::Instance().BeginInterstitial(*this, std::move(closed));
}
void AdNetwork::ShowBanner(BannerPosition position, BannerType type) {
  AdMediation::Instance().SetBanner(*this, position, type);
}
void AdNetwork::ShowRewardedVideo(std::function<void(bool)> completed) {
  AdMediation::Instance().BeginRewarded(*this, std::move(completed));
}

// ---- package ----

AdMediation& AdMediation::Instance() {
  static AdMediation instance;
  return instance;
}

void AdMediation::Initialize() {
  ++initializeCalls_;
  Overlay();  // the house ads need their canvas in the running engine
  // A second call, or one after Configure, keeps the current settings and does not read the file
  // again.
  if (initialized_) return;
  Configure(ReadAdSettings());
  initialized_ = true;
}

void AdMediation::Configure(const AdSettings& s) {
  initialized_ = true;
  settings_ = s;
  networks_.clear();
  for (auto& l : lists_) l.clear();
  // The order must match the AdKind values, because k is cast to AdKind and also indexes lists_.
  const std::vector<std::string>* names[3] = {&s.interstitial, &s.banner, &s.rewarded};
  for (int k = 0; k < 3; ++k) {
    for (const std::string& n : *names[k]) {
      // A name found in several lists shares one AdNetwork with separate state per kind. networks_
      // owns it, while lists_ holds plain pointers.
      AdNetwork* net = Network(n);
      if (!net) net = networks_.emplace_back(std::make_unique<AdNetwork>(n)).get();
      auto& st = net->state(AdKind(k));
      st.configured = true;
      st.loadLeft = s.loadSeconds;
      lists_[k].push_back(net);
    }
  }
}

void AdMediation::Reset() {
  settings_ = AdSettings{};
  initialized_ = false;
  initializeCalls_ = 0;
  permission_.reset();
  networks_.clear();
  for (auto& l : lists_) l.clear();
  debugLines_.clear();
  interstitialOn_.clear();
  rewardedOn_.clear();
  bannerOn_.clear();
  interstitialClosed_ = nullptr;
  rewardedDone_ = nullptr;
  rewardedElapsed_ = 0;
  realClock_ = 0;
  // Far in the past, so the first interstitial has no gap to wait for.
  lastInterstitialClosed_ = -1e9;
  interstitialsShown_ = rewardedShown_ = 0;
}

AdNetwork* AdMediation::Network(const std::string& name) const {
  for (const auto& n : networks_)
    if (n->name() == name) return n.get();
  return nullptr;
}

bool AdMediation::CanShowAds() const {
  // A set permission_ overrides all the checks below, the no-ads setting and the minimum gap
  // included.
  if (permission_) return *permission_;
  if (settings_.noAds) return false;
  if (!interstitialOn_.empty() || !rewardedOn_.empty()) return false;
  // With a gap of 30 and a close at clock 100, ads are allowed again from 130.
  return realClock_ - lastInterstitialClosed_ >= settings_.minSecondsBetweenInterstitials;
}

bool AdMediation::IsInterstitialReady() const {
  for (AdNetwork* n : InterstitialList())
    if (n->IsInterstitialReady()) return true;
  return false;
}

void AdMediation::ShowInterstitial() {
  if (!CanShowAds()) return;
  for (AdNetwork* n : InterstitialList())
    if (n->IsInterstitialReady()) return n->ShowInterstitial(nullptr);
}

bool AdMediation::IsRewardedVideoReady() const {
  for (AdNetwork* n : RewardedList())
    if (n->IsRewardedVideoReady()) return true;
  return false;
}

// Does not ask CanShowAds, so neither the no-ads setting nor the gap after an interstitial holds
// back a rewarded video.
void AdMediation::ShowRewardedVideo(std::function<void(bool)> completed) {
  for (AdNetwork* n : RewardedList())
    if (n->IsRewardedVideoReady()) return n->ShowRewardedVideo(std::move(completed));
}

void AdMediation::ShowBanner(BannerPosition position, BannerType type) {
  if (!CanShowAds()) return;
  for (AdNetwork* n : BannerList())
    if (n->IsBannerReady()) return n->ShowBanner(position, type);
}

void AdMediation::HideBanner() { bannerOn_.clear(); }

void AdMediation::DebugLog(const std::string& line) {
  debugLines_.push_back(line);
  if (debugLines_.size() > kDebugLines) debugLines_.erase(debugLines_.begin());
}

float AdMediation::rewardedProgress() const {
  if (rewardedOn_.empty()) return 0;
  float p = rewardedElapsed_ / settings_.rewardedSeconds;
  return p < 1 ? p : 1;
}

void AdMediation::BeginInterstitial(AdNetwork& n, std::function<void(const std::string&)> closed) {
  ++n.state(AdKind::Interstitial).requests;
  if (!n.Ready(AdKind::Interstitial)) {
    engine::Log::Line("Ads: " + n.name() + " has no interstitial loaded");
    return;
  }
  if (!interstitialOn_.empty() || !rewardedOn_.empty()) {
    engine::Log::Line("Ads: " + n.name() + " interstitial refused, another ad is on screen");
    return;
  }
  interstitialOn_ = n.name();
  interstitialClosed_ = std::move(closed);
  ++interstitialsShown_;
  auto& st = n.state(AdKind::Interstitial);
  st.loadLeft = settings_.loadSeconds;
  if (st.forced == true) st.forced.reset();  // a scripted ad is used up; the next one loads as usual
  if (settings_.debug) DebugLog(n.name() + ": interstitial shown");
}

void AdMediation::BeginRewarded(AdNetwork& n, std::function<void(bool)> completed) {
  ++n.state(AdKind::Rewarded).requests;
  if (!n.Ready(AdKind::Rewarded)) {
    engine::Log::Line("Ads: " + n.name() + " has no rewarded video loaded");
    return;
  }
  if (!interstitialOn_.empty() || !rewardedOn_.empty()) {
    engine::Log::Line("Ads: " + n.name() + " rewarded video refused, another ad is on screen");
    return;
  }
  rewardedOn_ = n.name();
  rewardedDone_ = std::move(completed);
  rewardedElapsed_ = 0;
  ++rewardedShown_;
  auto& st = n.state(AdKind::Rewarded);
  st.loadLeft = settings_.loadSeconds;
  if (st.forced == true) st.forced.reset();
  if (settings_.debug) DebugLog(n.name() + ": rewarded video shown");
}

void AdMediation::SetBanner(AdNetwork& n, BannerPosition p, BannerType t) {
  ++n.state(AdKind::Banner).requests;
  if (!n.Ready(AdKind::Banner)) {
    engine::Log::Line("Ads: " + n.name() + " has no banner loaded");
    return;
  }
  // Unlike the full-screen kinds, a banner keeps its loaded state and forced answer, and it
  // replaces a banner already on show.
  bannerOn_ = n.name();
  bannerPosition_ = p;
  bannerType_ = t;
  if (settings_.debug) DebugLog(n.name() + ": banner shown");
}

// Without an ad of this kind on screen it does nothing, so a close after the timer has ended the
// video reports no second result.
void AdMediation::Finish(AdKind kind, bool completed) {
  if (kind == AdKind::Interstitial) {
    if (interstitialOn_.empty()) return;
    // The name and callback are taken out before the callback is queued, so the screen is already
    // free for another ad when it runs.
    std::string name = std::exchange(interstitialOn_, {});
    lastInterstitialClosed_ = realClock_;
    if (auto cb = std::exchange(interstitialClosed_, nullptr)) Later([cb, name] { cb(name); });
  } else {
    if (rewardedOn_.empty()) return;
    rewardedOn_.clear();
    rewardedElapsed_ = 0;
    if (auto cb = std::exchange(rewardedDone_, nullptr)) Later([cb, completed] { cb(completed); });
  }
}

void AdMediation::CloseInterstitial() { Finish(AdKind::Interstitial, false); }
void AdMediation::CloseRewarded() { Finish(AdKind::Rewarded, rewardedProgress() >= 1); }

void AdMediation::Tick(float gameSeconds, float realSeconds) {
  if (gameSeconds < 0) gameSeconds = 0;
  if (realSeconds < 0) realSeconds = 0;
  realClock_ += realSeconds;
  // Loading runs on game time, while the interstitial gap and the rewarded video run on real time,
  // so a paused game holds up only the loads.
  for (const auto& n : networks_)
    for (auto& st : n->kinds_)
      if (st.loadLeft > 0) st.loadLeft -= gameSeconds;
  if (!rewardedOn_.empty()) {
    rewardedElapsed_ += realSeconds;
    if (rewardedElapsed_ >= settings_.rewardedSeconds) Finish(AdKind::Rewarded, true);
  }
}

void AdMediation::ForceAll(AdKind kind, std::optional<bool> ready) {
  for (AdNetwork* n : lists_[int(kind)]) n->ForceReady(kind, ready);
}

int AdMediation::ReadyMask(AdKind kind) const {
  int mask = 0;
  const auto& l = lists_[int(kind)];
  // Bit i stands for place i in the list: with the first and third network ready the mask is 1 + 4
  // = 5. The limit of 31 keeps the shift out of the sign bit.
  for (size_t i = 0; i < l.size() && i < 31; ++i)
    if (l[i]->Ready(kind)) mask |= 1 << i;
  return mask;
}

}  // namespace platform
