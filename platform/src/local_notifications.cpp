/*
 * Keeps delayed notifications in the preference store and shows them once they are due. Schedule
 * turns the delay into a clock time and rewrites the whole stored list through Save; Tick reads it
 * back through Pending, shows what is due and saves the rest. The list lives only in the store,
 * while the members hold this run's toast, counter and last check. Schedule and Initialize call
 * Overlay, whose component calls Tick every frame.
 */
#include "platform/local_notifications.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "platform/service_loop.h"

namespace platform {

namespace {
const engine::ScopedPrefs& Store() {
  static const engine::ScopedPrefs prefs("notify.");
  return prefs;
}
constexpr int kMaxPending = 64;
}  // namespace

LocalNotifications& LocalNotifications::Instance() {
  static LocalNotifications instance;
  return instance;
}

void LocalNotifications::Reset() {
  toast_.clear();
  toastLeft_ = 0;
  delivered_ = 0;
  // -1 differs from the current second, so the next Tick looks at the store at once.
  lastCheck_ = -1;
}

std::vector<Notification> LocalNotifications::Pending() const {
  std::vector<Notification> out;
  int n = std::clamp(Store().GetInt("count"), 0, kMaxPending);
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i) + ".";
    Notification x;
    x.title = LoadString(Store(), k + "title");
    x.body = LoadString(Store(), k + "body");
    x.smallIcon = LoadString(Store(), k + "smallIcon");
    x.largeIcon = LoadString(Store(), k + "largeIcon");
    x.customData = LoadString(Store(), k + "data");
    x.delaySeconds = LoadInt64(Store(), k + "delay");
    x.dueAt = LoadInt64(Store(), k + "due");
    out.push_back(std::move(x));
  }
  return out;
}

void LocalNotifications::Save(const std::vector<Notification>& list) const {
  int old = std::clamp(Store().GetInt("count"), 0, kMaxPending);
  // Count first down, then up: a killed process never leaves a count over half-written entries.
  Store().SetInt("count", 0);
  // Removes the old entries first, so a shorter list leaves no keys behind.
  for (int i = 0; i < old; ++i) {
    const std::string k = std::to_string(i) + ".";
    for (const char* f : {"title", "body", "smallIcon", "largeIcon", "data"}) DeleteString(Store(), k + f);
    DeleteInt64(Store(), k + "delay");
    DeleteInt64(Store(), k + "due");
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string k = std::to_string(i) + ".";
    StoreString(Store(), k + "title", list[i].title);
    StoreString(Store(), k + "body", list[i].body);
    StoreString(Store(), k + "smallIcon", list[i].smallIcon);
    StoreString(Store(), k + "largeIcon", list[i].largeIcon);
    StoreString(Store(), k + "data", list[i].customData);
    StoreInt64(Store(), k + "delay", list[i].delaySeconds);
    StoreInt64(Store(), k + "due", list[i].dueAt);
  }
  // An empty list leaves no count key, which lets Tick and Initialize skip their work with one
  // HasKey test.
  if (list.empty()) Store().DeleteKey("count");
  else Store().SetInt("count", int(list.size()));
}

void LocalNotifications::Initialize(bool cancelPending) {
  Overlay();
  if (cancelPending && Store().HasKey("count")) Save({});
}

void LocalNotifications::Schedule(Notification n) {
  Overlay();
  if (n.delaySeconds < 0) n.delaySeconds = 0;
  int64_t now = NowSeconds();
  // Adding a huge delay would overflow, so the due time stops at INT64_MAX. At clock 1000, a delay
  // of 60 gives 1060.
  n.dueAt = n.delaySeconds > INT64_MAX - now ? INT64_MAX : now + n.delaySeconds;
  std::vector<Notification> list = Pending();
  // With 64 waiting, the new one is dropped and the older ones stay.
  if (list.size() >= size_t(kMaxPending)) {
    engine::Log::Line("Notifications: too many pending, " + n.title + " dropped");
    return;
  }
  list.push_back(std::move(n));
  Save(list);
}

void LocalNotifications::Tick() {
  int64_t now = NowSeconds();
  if (now == lastCheck_) return;  // at most one look at the store per second
  lastCheck_ = now;
  if (!Store().HasKey("count")) return;
  std::vector<Notification> list = Pending(), keep;
  bool any = false;
  for (auto& n : list) {
    // An entry due at this very second is shown now. Those from an earlier run that came due in
    // between are shown on the first check.
    if (n.dueAt > now) {
      keep.push_back(std::move(n));
      continue;
    }
    any = true;
    ++delivered_;
    engine::Log::Line("Notification: " + n.title + ": " + n.body);
    engine::Application::Notify(n.title, n.body);
    // With several due at once, each is logged and counted, but the toast keeps only the last one.
    toast_ = n.title + ": " + n.body;
    toastLeft_ = kToastSeconds;
  }
  if (any) Save(keep);
}

void LocalNotifications::TickToast(float realSeconds) {
  if (toastLeft_ <= 0) return;
  toastLeft_ -= realSeconds;
  if (toastLeft_ <= 0) toast_.clear();
}

}  // namespace platform
