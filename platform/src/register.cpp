// The platform's component and the `static` entries that scripts use to stage the packages:
//   set static AdMediation interstitialReady 0     (bit i: position i ready; -1 loads by itself)
//   set static AdMediation permitted false         (the may-ads-be-shown answer; null: settings)
//   set static GameServices signInFails true
//   set static ServiceClock now 1766448000         (0: the real clock)
#include "engine/core/registry.h"
#include "platform/ad_mediation.h"
#include "platform/game_services.h"
#include "platform/local_notifications.h"
#include "platform/rating_prompt.h"
#include "platform/service_loop.h"

namespace platform {

namespace {
using engine::StaticInfo;
using engine::Value;

// Adds a field with a getter and an empty setter. The getter is copied into the stored lambda, so
// it must not hold references to locals, and its result must be something a Value can be built
// from; that is why some callers below convert to double, int or int64_t first.
template <class Get>
void ReadOnly(StaticInfo& s, std::string name, Get get) {
  s.fields.push_back({std::move(name), [get] { return Value(get()); }, {}});
}

// Adds a field that forces which positions of one ad kind's list count as ready. A write covers
// the whole list, not just the bits that are set: 5 is binary 101, so positions 0 and 2 become
// ready and the others are forced to not ready, while 0 makes the whole list not ready.
void ReadyMask(StaticInfo& s, std::string name, AdKind kind) {
  s.fields.push_back({std::move(name), [kind] { return Value(AdMediation::Instance().ReadyMask(kind)); },
                      [kind](const Value& v, std::string& err) {
                        // The comma expression stores the message and then yields false, so a
                        // rejected write reports its reason and changes nothing. The other setters
                        // use the same form, with true after the comma for success.
                        if (!v.isNumber()) return err = "expected a bit mask or -1", false;
                        auto& ads = AdMediation::Instance();
                        // Runs before the lists are read, so a script can set a mask without
                        // another call having initialized the ads first.
                        ads.Initialize();
                        long long mask = (long long)v.asNumber();
                        // A negative number, not just -1, removes the forced state for this kind.
                        if (mask < 0) return ads.ForceAll(kind, std::nullopt), true;
                        const auto& list = kind == AdKind::Interstitial ? ads.InterstitialList()
                                           : kind == AdKind::Banner     ? ads.BannerList()
                                                                        : ads.RewardedList();
                        // Positions from 31 up have no usable bit and are forced to not ready; the
                        // test on i comes first, which also keeps the shift within the width of
                        // the mask.
                        for (size_t i = 0; i < list.size(); ++i) list[i]->ForceReady(kind, i < 31 && (mask >> i) & 1);
                        return true;
                      }});
}
}  // namespace

// Registers the overlay component and the script-visible statics. The guard makes repeated calls
// harmless, as tests and the game may both call it, and a second pass would append the same fields
// again.
void RegisterPlatformTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::Registry::Add<ServiceOverlay>("ServiceOverlay");

  StaticInfo& ads = engine::Registry::AddStatic("AdMediation");
  // Reading gives the effective answer from CanShowAds, not the stored override. Writing true or
  // false sets the override and null clears it, so a read after null may still give either value.
  ads.fields.push_back({"permitted", [] { return Value(AdMediation::Instance().CanShowAds()); },
                        [](const Value& v, std::string& err) {
                          if (v.isNull()) return AdMediation::Instance().SetPermissionOverride(std::nullopt), true;
                          if (!v.isBool()) return err = "expected true, false or null", false;
                          AdMediation::Instance().SetPermissionOverride(v.asBool());
                          return true;
                        }});
  ads.fields.push_back({"debug", [] { return Value(AdMediation::Instance().debug()); },
                        [](const Value& v, std::string& err) {
                          // Unlike "permitted", null is refused here, because there is no override
                          // to clear.
                          if (!v.isBool()) return err = "expected true or false", false;
                          AdMediation::Instance().SetDebug(v.asBool());
                          return true;
                        }});
  ReadyMask(ads, "interstitialReady", AdKind::Interstitial);
  ReadyMask(ads, "bannerReady", AdKind::Banner);
  ReadyMask(ads, "rewardedReady", AdKind::Rewarded);
  ReadOnly(ads, "interstitial", [] { return AdMediation::Instance().interstitialOnScreen(); });
  ReadOnly(ads, "rewarded", [] { return AdMediation::Instance().rewardedOnScreen(); });
  ReadOnly(ads, "rewardedProgress", [] { return double(AdMediation::Instance().rewardedProgress()); });
  ReadOnly(ads, "banner", [] { return AdMediation::Instance().bannerOnScreen(); });
  ReadOnly(ads, "interstitialsShown", [] { return AdMediation::Instance().interstitialsShown(); });
  ReadOnly(ads, "rewardedShown", [] { return AdMediation::Instance().rewardedShown(); });
  ReadOnly(ads, "initializeCalls", [] { return AdMediation::Instance().initializeCalls(); });

  StaticInfo& gs = engine::Registry::AddStatic("GameServices");
  // Reading gives an empty Value whatever was set. Writing null removes the forced outcome, which
  // differs from writing false.
  gs.fields.push_back({"signInFails", [] { return Value(); },
                       [](const Value& v, std::string& err) {
                         if (v.isNull()) return GameServices::Instance().SetSignInFails(std::nullopt), true;
                         if (!v.isBool()) return err = "expected true, false or null", false;
                         GameServices::Instance().SetSignInFails(v.asBool());
                         return true;
                       }});
  ReadOnly(gs, "signedIn", [] { return GameServices::Instance().signedIn(); });
  ReadOnly(gs, "signInRequests", [] { return GameServices::Instance().signInRequests(); });
  ReadOnly(gs, "screen", [] { return GameServices::Instance().screenOnShow(); });
  ReadOnly(gs, "postCount", [] { return GameServices::Instance().postCount(); });
  // Takes the first entry of the list, so it relies on Scores returning the best one first. An
  // empty list gives 0, the same as a best score of 0.
  ReadOnly(gs, "bestScore", [] {
    auto s = GameServices::Instance().Scores("Score");
    return int64_t(s.empty() ? 0 : s.front().score);
  });

  StaticInfo& rate = engine::Registry::AddStatic("RatingPrompt");
  ReadOnly(rate, "visible", [] { return RatingPrompt::Instance().visible(); });
  // This count and customEvents come from the preference store, so they carry over from earlier
  // runs, while "visible" belongs to the current run.
  ReadOnly(rate, "launches", [] { return RatingPrompt::Instance().launches(); });
  ReadOnly(rate, "customEvents", [] { return RatingPrompt::Instance().customEvents(); });

  // A fixed date makes the screens' texts repeatable in scripts; 0 is the real clock.
  StaticInfo& clock = engine::Registry::AddStatic("ServiceClock");
  clock.fields.push_back({"now", [] { return Value(NowSeconds()); },
                          [](const Value& v, std::string& err) {
                            // Null is not a number and is refused too, so 0 is the way back to the
                            // real clock. Fractions are cut off: 1.9 becomes 1, and 0.5 becomes 0
                            // and so also selects the real clock.
                            if (!v.isNumber() || v.asNumber() < 0) return err = "expected seconds since 1970", false;
                            SetNowForTests(int64_t(v.asNumber()));
                            return true;
                          }});

  StaticInfo& notes = engine::Registry::AddStatic("LocalNotifications");
  ReadOnly(notes, "pending", [] { return int(LocalNotifications::Instance().Pending().size()); });
  ReadOnly(notes, "delivered", [] { return LocalNotifications::Instance().delivered(); });
  ReadOnly(notes, "toast", [] { return LocalNotifications::Instance().toast(); });
}

}  // namespace platform
