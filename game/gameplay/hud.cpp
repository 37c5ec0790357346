/*
 * Puts the running level into words and gauges on the screen. The plain functions at the top turn
 * numbers into text, and the components below call them, so a figure is worded alike while driving
 * and on the end panel. The components find the level through GameManager::Instance() and the car
 * through its playerObj, and read both without changing them. Widget handles and the car may be
 * empty, so they are tested before use. The timed lines count unscaled time, because pausing and
 * ending a level slow the game clock.
 */
#include "game/gameplay/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "game/core/level_info.h"
#include "game/core/progress.h"
#include "game/gameplay/clock_text.h"
#include "game/gameplay/game_manager.h"
#include "game/vehicle/suv_state_pattern.h"
#include "vantor/car_controller.h"
#include "vantor/mobile_buttons.h"

using namespace engine;

namespace gameplay {

namespace {
using M = GameManager::MissionType;

// Cut, not rounded, like the whole figure beside it: 1.96 s reads 1.9 next to a 1, and 9.96 never
// reads as the 10 that would have won.
std::string Tenths(double v) {
  char buf[32];
  // The clamp keeps the text to 13 characters at most, well inside the buffer. NaN and infinity
  // read as 0.0.
  const double tenths = std::isfinite(v) ? std::trunc(std::clamp(v, -1e9, 1e9) * 10.0) / 10.0 : 0.0;
  // Cutting -0.04 gives a negative zero, which would print as "-0.0"; comparing with 0.0 catches
  // it and prints the plain zero.
  std::snprintf(buf, sizeof buf, "%.1f", tenths == 0.0 ? 0.0 : tenths);
  return buf;
}

// Clamped before the cast, since converting a double outside the range of long long is undefined.
// NaN and infinity give 0.
long long Whole(double v) { return std::isfinite(v) ? (long long)std::trunc(std::clamp(v, -1e15, 1e15)) : 0; }
}  // namespace

std::string MissionBrief(int missionType, int target, float seconds) {
  std::string t = std::to_string(target);
  std::string what;
  switch (M(missionType)) {
    case M::Travel: what = "Travel " + t + " m"; break;
    // In the words of what the player watches: the meter's count goes up by one each time it
    // fills, and the counter beside the clock compares that count with the target.
    case M::Drift: what = "Fill the drift meter " + (target == 1 ? std::string("once") : t + " times"); break;
    case M::Air: what = "Spend " + t + " s in the air"; break;
    case M::Speed: what = "Stay above 100 km/h for " + t + " s"; break;
    case M::Distruct: what = "Destroy " + t + (target == 1 ? " box" : " boxes"); break;
    default: what = "Mission " + std::to_string(missionType); break;
  }
  return what + " in " + ClockText(seconds);
}

// Counts and metres go through Whole, times through Tenths, so a value short of the target never
// reads as reached: 9.96 s against 10 gives "9.9 / 10 s in the air". The target alone picks
// singular or plural.
std::string ReachedText(int missionType, double value, int target) {
  std::string t = std::to_string(target);
  switch (M(missionType)) {
    case M::Travel: return std::to_string(Whole(value)) + " / " + t + " m";
    case M::Drift:
      return std::to_string(Whole(value)) + " / " + t + (target == 1 ? " full drift meter" : " full drift meters");
    case M::Air: return Tenths(value) + " / " + t + " s in the air";
    case M::Speed: return Tenths(value) + " / " + t + " s above 100 km/h";
    case M::Distruct: return std::to_string(Whole(value)) + " / " + t + (target == 1 ? " box" : " boxes");
    default: return std::to_string(Whole(value)) + " / " + t;
  }
}

std::string GearText(int gear) { return gear < 0 ? "R" : std::to_string(gear); }

float RpmFraction(float rpm, float minRpm, float maxRpm) {
  // Written as a negation so that NaN limits are refused along with equal or reversed ones, which
  // would divide by zero or turn the bar round. With limits 1000 and 7000, 4000 rpm gives 0.5.
  if (!(maxRpm > minRpm) || !std::isfinite(rpm)) return 0;
  return std::clamp((rpm - minRpm) / (maxRpm - minRpm), 0.0f, 1.0f);
}

}  // namespace gameplay

// ---- gauges ----

void HudGauges::Reflect(TypeBuilder<HudGauges>& t) {
  t.field("speedText", &HudGauges::speedText)
      .field("gearText", &HudGauges::gearText)
      .field("speedBar", &HudGauges::speedBar)
      .field("rpmBar", &HudGauges::rpmBar)
      .field("detailText", &HudGauges::detailText)
      .field("boostLines", &HudGauges::boostLines)
      .field("fullScaleKmh", &HudGauges::fullScaleKmh)
      .readonly<int>("shownSpeed", [](const HudGauges& g) { return g.shownSpeed(); });
}

void HudGauges::OnLateUpdate() {
  GameManager* gm = GameManager::Instance();
  SceneObject* car = gm ? gm->playerObj.get() : nullptr;
  auto* control = car ? car->GetComponent<vantor::VantorCarControllerV2>() : nullptr;
  // Without a controller, or with a speed that is not finite, the gauge reads 0; a negative speed
  // does too.
  float kmh = control && std::isfinite(control->speed) ? std::max(0.0f, control->speed) : 0.0f;
  shownSpeed_ = int(std::lround(std::min(kmh, 9999.0f)));
  if (Text* s = speedText.get()) s->text = std::to_string(shownSpeed_);
  if (Slider* b = speedBar.get()) b->SetValueSilently(fullScaleKmh > 0 ? std::min(1.0f, kmh / fullScaleKmh) : 0);
  if (Text* g = gearText.get()) g->text = control ? gameplay::GearText(control->currentGear) : "-";
  if (Slider* r = rpmBar.get())
    r->SetValueSilently(
        control ? gameplay::RpmFraction(control->engineRPM, control->minEngineRPM, control->maxEngineRPM) : 0);
  // The lines show only while the car can be driven and the nos button flag is set. The state is
  // compared first, so SetActive is called on a change only.
  if (SceneObject* lines = boostLines.get()) {
    bool on = control && control->canControl && vantor::VantorMobileButtons::nos;
    if (lines->activeSelf() != on) lines->SetActive(on);
  }

  Text* d = detailText.get();
  if (!d || !gm) return;
  auto* suv = car ? car->GetComponent<SUVStatePattern>() : nullptr;
  std::string line;
  if (suv) {
    switch (gm->Missions) {
      // The 2 here and the 3 below are the MissionType numbers of Air and Speed, and must follow
      // the enum if it is renumbered.
      case GameManager::MissionType::Air: line = gameplay::ReachedText(2, suv->airTime, LevelInfo::airTime); break;
      case GameManager::MissionType::Speed:
        line = gameplay::ReachedText(3, suv->speedTime, LevelInfo::speedTime);
        break;
      case GameManager::MissionType::Distruct: {
        int left = 0;
        // A burst box leaves an empty handle in the list, so counting the filled ones gives the
        // boxes still standing.
        for (const auto& b : gm->placedBoxes()) left += b ? 1 : 0;
        line = std::to_string(left) + (left == 1 ? " box left" : " boxes left");
        break;
      }
      default: break;
    }
  }
  // Travel and Drift levels, and a missing car, leave the line empty, which clears the text.
  if (d->text != line) d->text = line;
}

// ---- start banner ----

void StartBanner::Reflect(TypeBuilder<StartBanner>& t) {
  t.field("banner", &StartBanner::banner).field("text", &StartBanner::text).field("seconds", &StartBanner::seconds);
}

// Takes the mission from LevelInfo, not from the GameManager, so it does not depend on which of
// the two starts first. An unknown type keeps target 0 and gets the "Mission N" wording.
void StartBanner::OnStart() {
  shownFor_ = 0;
  int target = 0;
  switch (GameManager::MissionType(LevelInfo::levelType)) {
    case GameManager::MissionType::Travel: target = LevelInfo::distanceToTravel; break;
    case GameManager::MissionType::Drift: target = LevelInfo::driftCount; break;
    case GameManager::MissionType::Air: target = LevelInfo::airTime; break;
    case GameManager::MissionType::Speed: target = LevelInfo::speedTime; break;
    case GameManager::MissionType::Distruct: target = LevelInfo::distriction; break;
  }
  if (Text* t = text.get()) t->text = gameplay::MissionBrief(LevelInfo::levelType, target, LevelInfo::levelTime);
  if (SceneObject* b = banner.get()) b->SetActive(true);
}

void StartBanner::OnUpdate() {
  SceneObject* b = banner.get();
  if (!b || !b->activeSelf()) return;
  // Real time: a pause at the start must not hold the banner for ten times as long.
  shownFor_ += Time::unscaledDeltaTime();
  if (shownFor_ >= seconds) b->SetActive(false);
}

// ---- driving notice ----

void DrivingNotice::Reflect(TypeBuilder<DrivingNotice>& t) {
  t.field("text", &DrivingNotice::text).field("seconds", &DrivingNotice::seconds);
}

void DrivingNotice::OnStart() {
  // Cash saved from earlier levels is the baseline; without it the first update would announce all
  // of it as a landing bonus.
  lastEarning_ = progress::Earning();
  lastSpeedTime_ = 0;
  if (Text* t = text.get()) t->object().SetActive(false);
}

// A new line replaces the one showing and gets the full time again.
void DrivingNotice::Say(const std::string& line) {
  Text* t = text.get();
  if (!t) return;
  t->text = line;
  t->object().SetActive(true);
  shownFor_ = 0;
}

void DrivingNotice::OnUpdate() {
  Text* t = text.get();
  if (!t) return;
  GameManager* gm = GameManager::Instance();
  // After the end the panel tells the figures.
  bool running = gm && !gm->missionCondition && !gm->failCondition;
  // While the level runs only landings pay.
  int now = progress::Earning();
  // Subtracted in 64 bits so the difference cannot overflow an int. Going from 1200 to 1250 says
  // "+50 landing bonus".
  if (now > lastEarning_ && running) Say("+" + std::to_string(int64_t(now) - lastEarning_) + " landing bonus");
  // Followed also when nothing is said, so cash paid after the end is never announced later.
  lastEarning_ = now;
  SceneObject* car = gm ? gm->playerObj.get() : nullptr;
  auto* suv = car ? car->GetComponent<SUVStatePattern>() : nullptr;
  float speedTime = suv && std::isfinite(suv->speedTime) ? suv->speedTime : 0;
  // A moment above 100 km/h is not worth a word; a run that counted is.
  if (running && gm->Missions == GameManager::MissionType::Speed && lastSpeedTime_ >= 0.5f && speedTime <= 0)
    Say("Below 100 km/h: time reset");
  // Stored after the comparison, so a reset is told once: 3.2 s falling to 0 speaks, and the next
  // frame compares 0 with 0. A fall from 0.3 s stays silent.
  lastSpeedTime_ = speedTime;
  if (!t->object().activeSelf()) return;
  // Real time: a pause must not hold the line for ten times as long.
  shownFor_ += Time::unscaledDeltaTime();
  if (shownFor_ >= seconds || !running) t->object().SetActive(false);
}

// ---- result panels ----

void ResultPanel::Reflect(TypeBuilder<ResultPanel>& t) {
  t.field("success", &ResultPanel::success)
      .field("figures", &ResultPanel::figures)
      .field("unlocked", &ResultPanel::unlocked)
      .field("shownReward", &ResultPanel::shownReward)
      .field("shownBonus", &ResultPanel::shownBonus)
      .field("shownTotal", &ResultPanel::shownTotal);
}

// GameManager judges the mission before it shows a panel in the same frame, so the value and
// target read here are those that ended the level.
void ResultPanel::OnEnable() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (!success) {
    if (Text* f = figures.get())
      f->text = "Reached " + gameplay::ReachedText(int(gm->Missions), gm->missionValue(), gm->missionTarget());
    return;
  }
  // Right before payment too: with 1000 cash at the start and 1050 now, the bonus is 50 and the
  // total 1350, the reward of 300 included.
  GameManager::Settlement s = gm->PendingSettlement();
  shownReward = s.reward;
  shownBonus = s.bonus;
  shownTotal = s.total;
  if (Text* f = figures.get())
    f->text = "Level reward  +" + std::to_string(s.reward) + "\nLanding bonuses  +" + std::to_string(s.bonus) +
              "\nCash  " + std::to_string(s.total);
  if (Text* u = unlocked.get()) {
    // Winning a level below the highest open one opens nothing, and the line is hidden.
    u->object().SetActive(s.unlocksLevel > 0);
    if (s.unlocksLevel > 0) u->text = "Level " + std::to_string(s.unlocksLevel) + " unlocked";
  }
}

// ---- text backing ----

void TextBacking::Reflect(TypeBuilder<TextBacking>& t) {
  t.field("texts", &TextBacking::texts).field("padding", &TextBacking::padding);
}

// Works in two passes: the first gathers what the layout depends on into a key and stops if it is
// unchanged, the second measures the texts and fits the plate round them.
void TextBacking::OnLateUpdate() {
  auto* plate = GetComponent<Image>();
  auto* rect = GetComponent<UiRect>();
  if (!plate || !rect) return;
  // Laying out the letters is the cost here: only when a text, its place or the screen changed.
  std::string key;
  // The raw bytes of the float, so even the smallest move changes the key.
  auto add = [&key](float v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  add(Canvas::screenSize().x), add(Canvas::screenSize().y);
  for (const auto& h : texts) {
    Text* t = h.get();
    bool on = t && t->isActiveAndEnabled() && !t->text.empty();
    // Hidden texts leave a mark as well, so showing or hiding one triggers a new layout.
    key += on ? '1' : '0';
    if (!on) continue;
    key += t->text, key += '\0';
    add(t->fontSize), key += t->bold ? 'b' : 'r';
    if (auto* r = t->GetComponent<UiRect>()) {
      UiArea a = r->screenArea();
      add(a.min.x), add(a.min.y), add(a.max.x), add(a.max.y);
    }
  }
  if (key == laidOutFor_) return;
  laidOutFor_ = std::move(key);
  // Starts inside out, so the first text sets all four sides. If none counts, max stays below min
  // and the plate is switched off.
  UiArea box{Vec2(1e30f), Vec2(-1e30f)};
  for (const auto& h : texts) {
    Text* t = h.get();
    if (!t || !t->isActiveAndEnabled() || t->text.empty()) continue;
    UiArea ink = t->inkArea();
    auto* r = t->GetComponent<UiRect>();
    if (!r || !(ink.max.x > ink.min.x)) continue;
    UiArea a = r->screenArea();
    // The width hugs the letters, while the height covers the text's whole rectangle, and more
    // where letters reach beyond it.
    box.min = glm::min(box.min, Vec2(ink.min.x, std::min(a.min.y, ink.min.y)));
    box.max = glm::max(box.max, Vec2(ink.max.x, std::max(a.max.y, ink.max.y)));
  }
  bool any = box.max.x > box.min.x;
  if (plate->enabled() != any) plate->SetEnabled(any);
  if (!any) return;
  Canvas* c = rect->canvas();
  float s = c ? c->scaleFactor() : 1.0f;
  if (!(s > 0)) return;
  // Placed from the parent's lower left corner, in canvas units.
  Vec2 origin(0);
  // A parent that is the canvas itself keeps the origin at zero.
  if (SceneObject* p = object().parentObject())
    if (auto* pr = p->GetComponent<UiRect>(); pr && !p->GetComponent<Canvas>()) origin = pr->screenArea().min;
  // With anchors and pivot at zero, anchoredPosition is the offset between the two lower left
  // corners. On one axis, a box from 300 to 500 with origin 100, scale 2 and padding 10 gives
  // position 90 and size 120.
  rect->anchorMin = rect->anchorMax = rect->pivot = Vec2(0);
  rect->anchoredPosition = (box.min - origin) / s - padding;
  rect->size = (box.max - box.min) / s + 2.0f * padding;
}
