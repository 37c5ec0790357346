// The mission check, the clock, the end of a level and the ways out of it.
#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/prefs/pref_store.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/services/achievements_leaderboard.h"
#include "game/services/ads_manager.h"
#include "game/core/level_info.h"
#include "game/core/completed_levels.h"
#include "game/core/progress.h"
#include "game/core/scenes.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/player_settings.h"
#include "game/frontend/mission_catalogue.h"
#include "game/gameplay/clock_text.h"
#include "game/gameplay/game_manager.h"
#include "game/vehicle/suv_state_pattern.h"
#include "vantor/car_controller.h"

using namespace engine;

namespace {
constexpr float kPausedMusicVolume = 0.08f;
constexpr float kEndedTimeScale = 0.2f;
constexpr float kPausedTimeScale = 0.1f;
constexpr int kCompletionReward = 300;

void Show(const Handle<SceneObject>& o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

void GameManager::OnUpdate() {
  CheckForMissionComplete();
  TimeControl();
  GameOver();
  // On desktop, Escape or P does what the pause button does, while the button can be pressed: not
  // under an end panel or the loading screen, where it would open the pause panel out of sight.
  // A pause that is on can always be ended.
  if (Input::GetKeyDown("Escape") || Input::GetKeyDown("P")) {
    auto shown = [](const Handle<SceneObject>& o) { return o && o->activeInHierarchy(); };
    if (pause || !(shown(completepanel) || shown(failpanel) || shown(Loading))) PauseGame();
  }
}

void GameManager::CheckForMissionComplete() {
  SUVStatePattern* s = suvState.get();
  if (!s) return;
  double value = 0;
  int target = 0;
  switch (Missions) {
    case MissionType::Travel:
      value = s->distanceTraveled, target = LevelInfo::distanceToTravel;
      missionCondition = s->distanceTraveled >= float(target);
      break;
    case MissionType::Drift:
      value = s->driftCount, target = LevelInfo::driftCount;
      missionCondition = s->driftCount >= target;
      break;
    case MissionType::Air:
      value = s->airTime, target = LevelInfo::airTime;
      missionCondition = s->airTime >= float(target);
      break;
    case MissionType::Speed:
      value = s->speedTime, target = LevelInfo::speedTime;
      missionCondition = s->speedTime >= float(target);
      break;
    case MissionType::Distruct:
      value = s->distructionCount, target = LevelInfo::distriction;
      missionCondition = s->distructionCount >= target;
      break;
    default: return;
  }
  lastValue = value;
  lastTarget = target;
  if (MissionText) MissionText->text = gameplay::ProgressText(value, target);
}

void GameManager::TimeControl() {
  if (timeText) timeText->text = gameplay::ClockText(levelTime);
  // The check uses the value before this frame's decrement: failure shows one frame after zero.
  if (levelTime <= 0) failCondition = true;
  if (!clockHeld) levelTime -= Time::deltaTime();
}

void GameManager::GameOver() {
  if (missionCondition) {
    Time::SetTimeScale(kEndedTimeScale);
    if (ad1) {
      ad1 = false;
      if (auto* al = AchievementsLeaderboard::Require("SubmitLeaderboard")) al->SubmitLeaderboard(0);
    }
    Show(completepanel, true);
    return;
  }
  if (failCondition) {
    if (ad1) {
      ad1 = false;
      if (auto* ads = AdsManager::Require("ShowAdmob_Quarro")) ads->ShowAdmob_Quarro();
    }
    Show(failpanel, true);
    Time::SetTimeScale(kEndedTimeScale);
  }
}

void GameManager::PauseGame() {
  pause = !pause;
  if (pause) {
    if (backGroundMusic) backGroundMusic->volume = kPausedMusicVolume;
    Show(PausePanel, true);
    Time::SetTimeScale(kPausedTimeScale);
  } else {
    if (backGroundMusic) backGroundMusic->volume = kMusicVolume;
    Show(PausePanel, false);
    Time::SetTimeScale(1);
  }
}

void GameManager::next() {
  if (auto* ads = AdsManager::Require("ShowFacebook_Applovin")) ads->ShowFacebook_Applovin();
  Show(Loading, true);
  Show(completepanel, false);
  if (updated) return;
  SettleCompletion();
  // The menu opens on this landscape's level list with the next level picked.
  MainMenu::openOnLevel = std::min(progress::SaturatingAdd(LevelInfo::currentlevel, 1), catalogue::kLevels);
  StartRoutine("ToMenu", ToMenu());
}

void GameManager::SettleCompletion() {
  if (updated) return;
  progress::UnlockAfterCompleting(LevelInfo::currentlevel);
  IncreamentEarning(kCompletionReward);
  progress::MarkCompleted(LevelInfo::envType, LevelInfo::currentlevel);
  updated = true;
}

GameManager::Settlement GameManager::PendingSettlement() const {
  Settlement s;
  s.reward = kCompletionReward;
  int now = engine::Prefs::GetInt(progress::kEarning);
  // Once paid, the reward is part of the stored cash already.
  int driving = updated ? now - kCompletionReward - earningAtStart : now - earningAtStart;
  s.bonus = std::max(0, driving);
  s.total = updated ? now : progress::SaturatingAdd(now, kCompletionReward);
  int level = LevelInfo::currentlevel, open = updated ? unlockedAtStart : progress::UnlockedLevels();
  if (level >= open && level <= 24 && open + 1 <= catalogue::kLevels) s.unlocksLevel = open + 1;
  return s;
}

Routine GameManager::ToMenu() {
  co_await WaitForSeconds{1};
  Engine::Current().LoadScene(scenes::kMenu);
}

void GameManager::IncreamentEarning(int inc) { progress::AddEarning(inc); }

void GameManager::IncreamentLevel() { progress::IncrementLevel(25); }

void GameManager::Restart() {
  // A won level pays also when the player leaves its panel by another button.
  if (missionCondition) SettleCompletion();
  // A Next on its way to the menu gives way: its level list must not open at the next visit.
  MainMenu::openOnLevel = 0;
  Time::SetTimeScale(1);
  Show(Loading, true);
  LoadScene(scenes::kGameplay, Loading.get());
}

void GameManager::Menu() {
  if (missionCondition) SettleCompletion();
  Time::SetTimeScale(1);
  pause = false;
  Show(PausePanel, false);
  if (auto* ads = AdsManager::Require("ShowQuarro_Admob")) ads->ShowQuarro_Admob();
  Show(Loading, true);
  LoadScene(scenes::kMenu, Loading.get());
}

void GameManager::LoadScene(int level, SceneObject* loadingg) {
  // The player's later choice wins: a load or a return to the menu already under way gives way.
  StopRoutine("LoadAsyncGameplay");
  StopRoutine("ToMenu");
  if (loadingg) {
    loadingg->SetActive(true);
    loadingSlider = loadingg->GetComponentInChildren<Slider>();
  }
  StartRoutine("LoadAsyncGameplay", LoadAsyncGameplay(level));
}

Routine GameManager::LoadAsyncGameplay(int lev) {
  async = Engine::Current().LoadSceneAsync(lev);
  while (async && !async->done()) {
    // The bar eases towards the load's progress at 5 per second of game time.
    if (Slider* s = loadingSlider.get()) {
      float t = Clamp01(Time::deltaTime() * 5);
      s->SetValue(s->value() + (async->progress() - s->value()) * t);
    }
    co_await NextFrame{};
  }
}

void GameManager::SetSteeringWheel(bool on) {
  // The player's choice outlives the level, like every other setting.
  Prefs::SetInt(progress::kSteeringWheel, on ? 1 : 0);
  ApplySteeringChoice();
}

void GameManager::ApplySteeringChoice() {
  SceneObject* player = playerObj.get();
  auto* control = player ? player->GetComponent<vantor::VantorCarControllerV2>() : nullptr;
  if (!control) {
    Log::Line("No vehicle controller to switch the steering of");
    return;
  }
  control->steeringWheelControl = Prefs::GetInt(progress::kSteeringWheel) == 1;
  control->steerSensitivity = float(playersettings::SteeringPercent()) / 100;
  control->ShowTouchSteering();
}

void GameManager::Steering_wheel_on() { SetSteeringWheel(true); }
void GameManager::Steering_wheel_off() { SetSteeringWheel(false); }

void GameManager::ResetCar() {
  if (SUVStatePattern* s = suvState.get()) s->ResetCar();
}
