/*
 * Runs the menu scene: it switches screens, cameras and dialogs, shows which levels are open and
 * starts the chosen one. The choice travels through the static LevelInfo: SelectMode writes the
 * environment, SelectLevel the level and its time, and Play goes ahead only once that time is
 * positive, then loads the gameplay scene in a routine. OnStart must gather the level buttons
 * first, because UnlockLevels and DecorateTiles take a button's position in that list as its
 * level. The scene reaches the methods by the names given in Reflect.
 */
#include "game/services/achievements_leaderboard.h"
#include "game/services/ads_manager.h"
#include "game/frontend/main_menu.h"

#include <algorithm>
#include <iterator>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"
#include "game/core/level_info.h"
#include "game/core/completed_levels.h"
#include "game/core/progress.h"
#include "game/core/scenes.h"
#include "game/frontend/links.h"
#include "game/frontend/mission_catalogue.h"
#include "game/frontend/quality_setting.h"
#include "game/frontend/vantor_car_change.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/hud.h"

using namespace engine;

namespace {
constexpr int kMenuLevelCap = 15;  // the menu's own increment stops earlier than the game's
constexpr int kSkipLevelCap = 25;
constexpr int kReward = 100;
constexpr const char* kNoSelection = "Please Select Enviornment and a Mission";

// Handles the scene left unset are skipped, so callers need no check of their own.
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
      .field("LevelDetails", &MainMenu::LevelDetails)
      .field("QuitDialog", &MainMenu::QuitDialog)
      .field("Toast", &MainMenu::Toast)
      .field("SkipDialogText", &MainMenu::SkipDialogText)
      .field("LevelTitle", &MainMenu::LevelTitle)
      .field("FreeCashText", &MainMenu::FreeCashText)
      .field("toastSeconds", &MainMenu::toastSeconds)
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
      .operation("LockedLevel", &MainMenu::LockedLevel)
      .operation("Play", &MainMenu::Play)
      .operation("FreeCashButton", &MainMenu::FreeCashButton)
      .operation("IncreamentEarning", &MainMenu::IncreamentEarning)
      .operation("CloseFreeCash", &MainMenu::CloseFreeCash)
      .operation("GiveReward", &MainMenu::GiveReward)
      .operation("ShowLeaderboard", &MainMenu::ShowLeaderboard)
      .operation("ShowAchievement", &MainMenu::ShowAchievement)
      .operation("More", &MainMenu::More)
      .operation("RateUs", &MainMenu::RateUs)
      .operation("PP", &MainMenu::PP)
      .operation("AskQuit", &MainMenu::AskQuit)
      .operation("Quit", &MainMenu::Quit)
      .operation("CloseQuit", &MainMenu::CloseQuit);
}

void MainMenu::OnStart() {
  if (auto* ads = AdsManager::Require("ShowBannerAdmob")) ads->ShowBannerAdmob();
  _instance = this;
  Time::SetTimeScale(1);
  if (Text* t = FreeCashText.get()) freeCashOffer_ = t->text;  // the scene's words, put back on each opening
  bns.clear();
  // Taken once: buttons added or shown later are not level buttons. The level screen is usually
  // hidden at this point, so "active" means switched on below the container.
  if (SceneObject* container = BtnContainer.get()) {
    for (Button* b : container->GetComponentsInChildren<Button>(true)) {
      bool on = true;
      // The walk stops below the container, so its own state and its parents' do not count; one
      // object switched off on the way excludes the button.
      for (SceneObject* o = &b->object(); o && o != container; o = o->parentObject()) on = on && o->activeSelf();
      if (on) bns.push_back(b);
    }
  }
  if (int level = openOnLevel; level > 0) {
    // Cleared before use, so the request opens the level list once and not on the next start of
    // the menu.
    openOnLevel = 0;
    DeselectAll();
    Show(LevelSelection, true);
    TitleLevelList();
    UnlockLevels();
    // UnlockLevels above has just refreshed unlockedLevels. A request for level 9 with 6 open
    // selects index 5, which is level 6; the inner max keeps the index from going below 0.
    SelectLevel(std::min(level, std::max(1, unlockedLevels)) - 1);
  }
}

// ---- screens ----

void MainMenu::DeselectAll() {
  // A passing line belongs to the screen it was said on: it would stand over the next one's controls.
  toastLeft = 0;
  if (Toast) Toast->object().SetActive(false);
  // Only the four screens are hidden. Dialogs and cameras keep their state, so callers set the
  // camera themselves where it matters.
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
  TitleLevelList();
}

void MainMenu::TitleLevelList() {
  static const char* names[] = {"Snow", "Green Hills", "Desert"};
  int e = LevelInfo::envType;
  // An environment outside 0..2 gets the plain title; 1 gives "Green Hills: choose a level".
  if (Text* t = LevelTitle.get())
    t->text = e >= 0 && e < int(std::size(names)) ? std::string(names[e]) + ": choose a level" : "Choose a level";
}

void MainMenu::SelectLevel(int level) {
  // Tiles count from 0 and levels from 1, so tile 4 stores level 5. An index outside the catalogue
  // returns after this line, with the mission text and time unchanged.
  LevelInfo::currentlevel = progress::SaturatingAdd(level, 1);
  if (level < 0 || level >= catalogue::kLevels) return;
  if (level == 0 || level == 4)
    if (auto* al = AchievementsLeaderboard::Require("SubmitAchievement")) al->SubmitAchievement(level == 0 ? 0 : 1);
  catalogue::Apply(level);
  const catalogue::Mission& m = catalogue::kMissions[size_t(level)];
  if (MissionText) MissionText->text = m.text;
  // A positive time doubles as the sign that a mission is chosen: Play and DecorateTiles both test
  // it.
  LevelInfo::levelTime = m.levelTime;
  if (LevelDetails)
    LevelDetails->text = "Level " + std::to_string(level + 1) + ": " +
                         gameplay::MissionBrief(int(m.type), m.target, m.levelTime);
  // Comes last because the selection mark is worked out from the level and time set above.
  DecorateTiles();
}

void MainMenu::LockedLevel(int level) {
  // `level` is the tile's 0-based index: the one before it is `level` in the player's numbers.
  // Levels open one at a time, so the way there starts at the highest one open now.
  int before = std::max(1, level);
  // For tile 7 with 5 levels open, the range is 5 to 7; with 7 open it shrinks to the single level
  // 7. `before` is at least 1, as clamp needs a lower bound that is not above the upper one.
  int from = std::clamp(progress::UnlockedLevels(), 1, before);
  if (MissionText)
    MissionText->text = from < before
                            ? "Complete levels " + std::to_string(from) + " to " + std::to_string(before) + " to unlock"
                            : "Complete level " + std::to_string(before) + " to unlock";
}

void MainMenu::DecorateTiles() {
  for (size_t i = 0; i < bns.size(); ++i) {
    Button* b = bns[i].get();
    // A destroyed button is skipped but keeps its place in the list, so the later ones still match
    // their level numbers.
    if (!b) continue;
    Transform& t = b->transform();
    int level = int(i) + 1;
    // The lock follows `interactable`, so UnlockLevels has to set that before it calls this
    // method. A tile may lack any of the three marks.
    if (Transform* lock = t.Find("Locked")) lock->object().SetActive(!b->interactable);
    if (Transform* done = t.Find("Done")) done->object().SetActive(progress::IsCompleted(LevelInfo::envType, level));
    // Without the time test, a level number could mark a tile before a mission has been chosen.
    bool picked = LevelInfo::levelTime > 0 && LevelInfo::currentlevel == level;
    if (Transform* mark = t.Find("Selected")) mark->object().SetActive(picked);
  }
}

// ---- level progress ----

void MainMenu::UnlockLevels() {
  unlockedLevels = progress::UnlockedLevels();
  // The first pass locks every tile and hides its number; the second opens the leading ones. A
  // tile's first child is taken to be its number label.
  for (size_t i = 0; i < bns.size(); ++i) {
    Button* b = bns[i].get();
    if (!b) continue;
    b->interactable = false;
    SceneObject* label = b->object().childCount() > 0 ? b->object().child(0) : nullptr;
    if (!label) continue;
    if (Text* t = label->GetComponent<Text>()) t->text = std::to_string(i + 1);
    label->SetActive(false);
  }
  // Compared as signed 64-bit values, so a negative count opens nothing instead of turning into a
  // huge unsigned one. A count above the number of tiles stops at the last tile.
  for (size_t i = 0; i < bns.size() && int64_t(i) < int64_t(unlockedLevels); ++i) {
    Button* b = bns[i].get();
    if (!b) continue;
    b->interactable = true;
    if (b->object().childCount() > 0) b->object().child(0)->SetActive(true);
  }
  DecorateTiles();
}

void MainMenu::IncreamentLevel() {
  // Progress moves first, because UnlockLevels reads the count again and redraws the tiles from
  // it.
  progress::IncrementLevel(kMenuLevelCap);
  UnlockLevels();
  Show(SkipDialog, false);
}

void MainMenu::SkipButton() {
  // Says which level the skip opens, or that there is none left to open on this screen.
  if (Text* t = SkipDialogText.get()) {
    int open = progress::UnlockedLevels();
    // With 15 tiles and 15 levels open the text says all are open; with 6 open it offers level 7.
    // A negative count is raised to 0 before the unsigned cast, and an empty tile list falls
    // through to the offer.
    t->text = size_t(std::max(open, 0)) >= bns.size() && !bns.empty()
                  ? "All " + std::to_string(bns.size()) + " levels are open already."
                  : "Unlock level " + std::to_string(progress::SaturatingAdd(open, 1)) + " without playing it.";
  }
  Show(SkipDialog, true);
}
void MainMenu::NoSkip() { Show(SkipDialog, false); }

void MainMenu::YesSkipThisLevel() {
  // This path takes its step through GameManager instead of calling progress here; the tiles are
  // then refreshed from the stored count.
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
  // The panel is optional: without one the scene still loads, and the bar is whatever
  // loadingSlider already refers to.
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
      // At 0.02 s per frame t is 0.1, so a bar at 0.2 with the load at 0.7 moves to 0.25. The
      // clamp makes a frame of 0.2 s or longer land on the progress instead of passing it.
      float t = Clamp01(Time::deltaTime() * 5);
      s->SetValue(Clamp01(s->value() + (async->progress() - s->value()) * t));
    }
    // Hands the frame back; without it the loop would spin inside a single frame.
    co_await NextFrame{};
  }
}

// ---- currency, services, outside links ----

void MainMenu::FreeCashButton() {
  // IncreamentEarning may have replaced the offer with its "no video" line, so the saved words are
  // put back before the dialog shows.
  if (Text* t = FreeCashText.get(); t && !freeCashOffer_.empty()) t->text = freeCashOffer_;
  Show(freedialogue, true);
}

void MainMenu::IncreamentEarning() {
  Show(freedialogue, false);
  // The reward is paid when the video completes.
  auto* ads = AdsManager::Require("ShowRewardedVideo");
  if (!ads) return;
  // Asked before the show call, since an answer taken afterwards might no longer describe the
  // video requested here.
  bool ready = ads->RewardedVideoReady();
  ads->ShowRewardedVideo();
  // Nothing to watch: the offer stays and says so, rather than closing without a word.
  if (!ready && FreeCashText) {
    FreeCashText->text = "No video is ready right now. Try again in a moment.";
    Show(freedialogue, true);
  }
}

void MainMenu::CloseFreeCash() { Show(freedialogue, false); }

// Adds 100 on each call. IncreamentEarning does not call it; it only asks for the video.
void MainMenu::GiveReward() { progress::AddEarning(kReward); }

void MainMenu::ShowLeaderboard() {
  if (auto* al = AchievementsLeaderboard::Require("ShowLeaderboard")) al->ShowLeaderboard(0);
}

void MainMenu::ShowAchievement() {
  if (auto* al = AchievementsLeaderboard::Require("ShowAchievement")) al->ShowAchievement();
}

void MainMenu::OpenLink(std::string_view key, const char* what) {
  // `what` is set into the middle of both sentences, so it must be a bare noun phrase such as
  // "privacy policy".
  if (links::Open(key)) ShowToast(std::string("Opening the ") + what + " in your browser");
  else ShowToast(std::string("Cannot open the ") + what + " on this computer");
}

void MainMenu::More() { OpenLink(links::kMore, "store page"); }
void MainMenu::RateUs() { OpenLink(links::kRateUs, "store page"); }
void MainMenu::PP() { OpenLink(links::kPrivacy, "privacy policy"); }

bool MainMenu::AnyDialogOpen() const {
  // Tests the whole parent chain, so a dialog left on beneath a hidden parent does not count as
  // open.
  auto open = [](const Handle<SceneObject>& o) { return o && o->activeInHierarchy(); };
  if (open(SkipDialog) || open(freedialogue) || open(QuitDialog) || open(Loading)) return true;
  if (VantorCarChange* room = VantorCarChange::Instance())
    if (open(room->buyDialog) || open(room->insufficentcash)) return true;
  if (auto* q = FindObjectOfType<qualitysetting>(true))
    if (open(q->settingpannel)) return true;
  return false;
}

void MainMenu::AskQuit() { Show(QuitDialog, true); }
void MainMenu::CloseQuit() { Show(QuitDialog, false); }
void MainMenu::Quit() {
  Show(QuitDialog, false);
  Engine::Current().RequestQuit();
}

void MainMenu::ShowToast(const std::string& line) {
  Text* t = Toast.get();
  if (!t) return;
  t->text = line;
  t->object().SetActive(true);
  // A new line replaces the current one and gets the full time again; lines do not queue.
  toastLeft = toastSeconds;
}

void MainMenu::OnUpdate() {
  if (toastLeft <= 0) return;
  // Unscaled time lets the line run out even while the time scale is 0.
  toastLeft -= Time::unscaledDeltaTime();
  if (toastLeft <= 0 && Toast) Toast->object().SetActive(false);
}
