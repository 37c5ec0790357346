/*
 * Decides when the player is asked to rate the game, and handles the answer. Launch and event
 * counts and the "never" mark persist in the preference store, while the flags on the single
 * instance last for one run. ShowPrompt counts the run and, if the conditions hold, leaves the
 * prompt pending; Tick makes it visible once nothing blocks it; Rate, Later or NoThanks then
 * closes it.
 */
#include "platform/rating_prompt.h"

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "platform/service_loop.h"

namespace platform {

namespace {
const engine::ScopedPrefs& Store() {
  static const engine::ScopedPrefs prefs("rate.");
  return prefs;
}
void Increment(const char* key) {
  int v = Store().GetInt(key);
  // Stops at INT32_MAX, since adding one more would overflow.
  if (v < INT32_MAX) Store().SetInt(key, v + 1);
}
}  // namespace

RatingPrompt& RatingPrompt::Instance() {
  static RatingPrompt instance;
  return instance;
}

void RatingPrompt::LoadSettings() const {
  if (loaded_) return;
  // Set before reading, so a missing or malformed file is tried once and the defaults stay.
  loaded_ = true;
  // With exceptions off, bad JSON gives a discarded value, which fails the is_object test below.
  auto j = nlohmann::json::parse(ReadSettingsText("services.json"), nullptr, false);
  if (!j.is_object() || !j.contains("ratingPrompt") || !j["ratingPrompt"].is_object()) return;
  const auto& r = j["ratingPrompt"];
  if (r.contains("minLaunches") && r["minLaunches"].is_number_integer()) minLaunches_ = r["minLaunches"].get<int>();
  if (r.contains("minCustomEvents") && r["minCustomEvents"].is_number_integer())
    minEvents_ = r["minCustomEvents"].get<int>();
  if (r.contains("storeAddress") && r["storeAddress"].is_string()) storeAddress_ = r["storeAddress"].get<std::string>();
}

void RatingPrompt::Reset() {
  loaded_ = false;
  minLaunches_ = 3;
  minEvents_ = 0;
  storeAddress_.clear();
  launchCounted_ = visible_ = shownThisRun_ = pending_ = false;
  blocked_ = nullptr;
}

int RatingPrompt::launches() const { return Store().GetInt("launches"); }
int RatingPrompt::customEvents() const { return Store().GetInt("events"); }
const std::string& RatingPrompt::storeAddress() const {
  LoadSettings();
  return storeAddress_;
}

bool RatingPrompt::ConditionsMet() const {
  LoadSettings();
  return Store().GetInt("never") == 0 && launches() >= minLaunches_ && customEvents() >= minEvents_;
}

void RatingPrompt::ShowPrompt() {
  // The run is counted before the test, so with minLaunches_ at 3 the third run can already ask.
  if (!launchCounted_) {
    launchCounted_ = true;
    Increment("launches");
  }
  // Once per run at most, so a reloaded scene does not ask again.
  if (shownThisRun_ || !ConditionsMet()) return;
  Overlay();
  shownThisRun_ = pending_ = true;
  Tick();
}

void RatingPrompt::Tick() {
  // A blocked prompt stays pending and is tried again at the next Tick.
  if (!pending_ || (blocked_ && blocked_())) return;
  pending_ = false;
  visible_ = true;
}

void RatingPrompt::IncreaseCustomEvents() { Increment("events"); }

void RatingPrompt::Rate() {
  if (!visible_) return;
  visible_ = false;
  Store().SetInt("never", 1);
  if (storeAddress().empty()) return engine::Log::Line("Rating prompt: no store address in settings/services.json");
  engine::Application::OpenURL(storeAddress());
}

// Leaves "never" unset, so a later run may ask again.
void RatingPrompt::Later() { visible_ = false; }

void RatingPrompt::NoThanks() {
  if (!visible_) return;
  visible_ = false;
  Store().SetInt("never", 1);
}

}  // namespace platform
