#include "game/services/achievements_leaderboard.h"
#include "game/services/ads_manager.h"
#include "game/frontend/main_menu.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"
#include "game/core/level_info.h"
#include "game/core/progress.h"
#include "game/core/scenes.h"
#include "game/frontend/links.h"
#include "game/frontend/mission_catalogue.h"
#include "game/gameplay/game_manager.h"

using namespace engine;

namespace {
constexpr int kMenuLevelCap = 15;  // the menu's own increment stops earlier than the game's
constexpr int kSkipLevelCap = 25;
constexpr int kReward = 100;
constexpr const char* kNoSelection = "Please Select Enviornment and a Mission";

void Show(const Handle<SceneObject>& o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

void MainMenu::Reflect(TypeBuilder<MainMenu>& t) {
  t.field("blacks", &MainMenu::blacks)
      .field("VehicleSelection", &MainMenu::VehicleSelection)
      .field("mainmenu", &MainMenu::mainmenu)
      .field("LevelSelection", &MainMenu::LevelSelection)
      .field("modeSelection", &MainMenu::modeSelection)
      .field("cam1", &MainMenu::cam1)
      .field("cam2", &MainMenu::cam2)
      .field("BtnContainer", &MainMenu::BtnContainer)
      .field("MissionText", &MainMenu::MissionText)
      .field("Loading", &MainMenu::Loading)
      .field("SkipDialog", &MainMenu::SkipDialog)
      .field("freedialogue", &MainMenu::freedialogue)
      .field("unlockedLevels", &MainMenu::unlockedLevels)
      .field("loadingSlider", &MainMenu::loadingSlider)
      .readonly<int>("levelButtonCount", [](const MainMenu& m) { return int(m.bns.size()); });
  t.operation("mainm", &MainMenu::mainm)
      .operation("Mainplay", &MainMenu::Mainplay)
      .operation("VehicleSelect", &MainMenu::VehicleSelect)
      .operation("LetsStart", &MainMenu::LetsStart)
      .operation("modeSelect", &MainMenu::modeSelect)
      .operation("SelectMode", &MainMenu::SelectMode)
      .operation("SelectLevel", &MainMenu::SelectLevel)
      .operation("IncreamentLevel", &MainMenu::IncreamentLevel)
      .operation("SkipButton", &MainMenu::SkipButton)
      .operation("NoSkip", &MainMenu::NoSkip)
      .operation("YesSkipThisLevel", &MainMenu::YesSkipThisLevel)
      .operation("UnlockSkipLevel", &MainMenu::UnlockSkipLevel)
      .operation("Play", &MainMenu::Play)
      .operation("FreeCashButton", &MainMenu::FreeCashButton)
      .operation("IncreamentEarning", &MainMenu::IncreamentEarning)
      .operation("CloseFreeCash", &MainMenu::CloseFreeCash)
      .operation("GiveReward", &MainMenu::GiveReward)
      .operation("ShowLeaderboard", &MainMenu::ShowLeaderboard)
      .operation("ShowAchievement", &MainMenu::ShowAchievement)
      .operation("More", &MainMenu::More)
      .operation("RateUs", &MainMenu::RateUs)
      .operation("PP", &MainMenu::PP);
}

void MainMenu::OnStart() {
  if (auto* ads = AdsManager::Require("ShowBannerAdmob")) ads->ShowBannerAdmob();
  _instance = this;
  Time::SetTimeScale(1);
  bns.clear();
  // Taken once: buttons added or shown later are not level buttons. The level screen is usually
  // hidden at this point, so "active" means switched on below the container.
  if (SceneObject* container = BtnContainer.get()) {
    for (Button* b : container->GetComponentsInChildren<Button>(true)) {
      bool on = true;
      for (SceneObject* o = &b->object(); o && o != container; o = o->parentObject()) on = on && o->activeSelf();
      if (on) bns.push_back(b);
    }
  }
}

// ---- screens ----

void MainMenu::DeselectAll() {
  Show(LevelSelection, false);
  Show(VehicleSelection, false);
  Show(modeSelection, false);
  Show(mainmenu, false);
}

void MainMenu::ShowCameras(bool menuCamera) {
  Show(cam1, menuCamera);
  Show(cam2, !menuCamera);
}

void MainMenu::mainm() {
  DeselectAll();
  ShowCameras(true);
  Show(mainmenu, true);
}

void MainMenu::Mainplay() {
  DeselectAll();
  if (auto* ads = AdsManager::Require("ShowAdmob_Quarro")) ads->ShowAdmob_Quarro();
  ShowCameras(false);
  Show(VehicleSelection, true);
}

void MainMenu::VehicleSelect() {
  DeselectAll();
  ShowCameras(false);
  Show(VehicleSelection, true);
}

void MainMenu::LetsStart() {
  DeselectAll();
  Show(modeSelection, true);
  UnlockLevels();
}

void MainMenu::modeSelect() {
  DeselectAll();
  Show(modeSelection, true);
}

void MainMenu::DeselectMode() {
  for (const auto& b : blacks) Show(b, true);
}

void MainMenu::SelectMode(int index) {
  DeselectMode();
  // No range check: the scene's three buttons pass 0, 1 and 2 only.
  LevelInfo::envType = index;
  Show(modeSelection, false);
  Show(LevelSelection, true);
}

void MainMenu::SelectLevel(int level) {
  LevelInfo::currentlevel = progress::SaturatingAdd(level, 1);
  if (level < 0 || level >= catalogue::kLevels) return;
  if (level == 0 || level == 4)
    if (auto* al = AchievementsLeaderboard::Require("SubmitAchievement")) al->SubmitAchievement(level == 0 ? 0 : 1);
  catalogue::Apply(level);
  const catalogue::Mission& m = catalogue::kMissions[size_t(level)];
  if (MissionText) MissionText->text = m.text;
  LevelInfo::levelTime = m.levelTime;
}

// ---- level progress ----

void MainMenu::UnlockLevels() {
  unlockedLevels = progress::UnlockedLevels();
  for (size_t i = 0; i < bns.size(); ++i) {
    Button* b = bns[i].get();
    if (!b) continue;
    b->interactable = false;
    SceneObject* label = b->object().childCount() > 0 ? b->object().child(0) : nullptr;
    if (!label) continue;
    if (Text* t = label->GetComponent<Text>()) t->text = std::to_string(i + 1);
    label->SetActive(false);
  }
  for (size_t i = 0; i < bns.size() && int64_t(i) < int64_t(unlockedLevels); ++i) {
    Button* b = bns[i].get();
    if (!b) continue;
    b->interactable = true;
    if (b->object().childCount() > 0) b->object().child(0)->SetActive(true);
  }
}

void MainMenu::IncreamentLevel() {
  progress::IncrementLevel(kMenuLevelCap);
  UnlockLevels();
  Show(SkipDialog, false);
}

void MainMenu::SkipButton() { Show(SkipDialog, true); }
void MainMenu::NoSkip() { Show(SkipDialog, false); }

void MainMenu::YesSkipThisLevel() {
  GameManager::IncreamentLevel();
  UnlockLevels();
}

void MainMenu::UnlockSkipLevel() {
  progress::IncrementLevel(kSkipLevelCap);
  UnlockLevels();
  Show(SkipDialog, false);
}

// ---- starting a level ----

void MainMenu::Play() {
  if (LevelInfo::levelTime <= 0) {
    if (MissionText) MissionText->text = kNoSelection;
    return;
  }
  LoadScene(scenes::kGameplay, Loading.get());
}

void MainMenu::LoadScene(int level, SceneObject* loadingg) {
  if (loadingg) {
    loadingg->SetActive(true);
    loadingSlider = loadingg->GetComponentInChildren<Slider>();
  }
  StartRoutine("LoadAsyncGameplay", LoadAsyncGameplay(level));
}

Routine MainMenu::LoadAsyncGameplay(int lev) {
  async = Engine::Current().LoadSceneAsync(lev);
  while (async && !async->done()) {
    // The bar covers deltaTime x 5 of its remaining way to the load's progress each frame.
    if (Slider* s = loadingSlider.get()) {
      float t = Clamp01(Time::deltaTime() * 5);
      s->SetValue(Clamp01(s->value() + (async->progress() - s->value()) * t));
    }
    co_await NextFrame{};
  }
}

// ---- currency, services, outside links ----

void MainMenu::FreeCashButton() { Show(freedialogue, true); }

void MainMenu::IncreamentEarning() {
  Show(freedialogue, false);
  // The reward is paid when the video completes.
  if (auto* ads = AdsManager::Require("ShowRewardedVideo")) ads->ShowRewardedVideo();
}

void MainMenu::CloseFreeCash() { Show(freedialogue, false); }

void MainMenu::GiveReward() { progress::AddEarning(kReward); }

void MainMenu::ShowLeaderboard() {
  if (auto* al = AchievementsLeaderboard::Require("ShowLeaderboard")) al->ShowLeaderboard(0);
}

void MainMenu::ShowAchievement() {
  if (auto* al = AchievementsLeaderboard::Require("ShowAchievement")) al->ShowAchievement();
}

void MainMenu::More() { links::Open(links::kMore); }
void MainMenu::RateUs() { links::Open(links::kRateUs); }
void MainMenu::PP() { links::Open(links::kPrivacy); }
