#pragma once
// The controller of the menu scene: switches its screens, unlocks the level buttons from the saved
// progress, carries the landscape and level choice into LevelInfo and starts the gameplay scene
// behind the loading bar.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Button;
class SceneLoadOperation;
class Slider;
class Text;
}  // namespace engine

class MainMenu : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<MainMenu>& t);

  // ---- set in the scene ----
  std::vector<engine::Handle<engine::SceneObject>> blacks;  // switched on when a landscape is chosen
  engine::Handle<engine::SceneObject> VehicleSelection;
  engine::Handle<engine::SceneObject> mainmenu;
  engine::Handle<engine::SceneObject> LevelSelection;
  engine::Handle<engine::SceneObject> modeSelection;
  engine::Handle<engine::SceneObject> cam1;  // main menu camera
  engine::Handle<engine::SceneObject> cam2;  // showroom camera
  engine::Handle<engine::SceneObject> BtnContainer;
  engine::Handle<engine::Text> MissionText;
  engine::Handle<engine::SceneObject> Loading;
  engine::Handle<engine::SceneObject> SkipDialog;
  engine::Handle<engine::SceneObject> freedialogue;
  /// The selected level's mission, target and time limit under the level list.
  engine::Handle<engine::Text> LevelDetails;
  engine::Handle<engine::SceneObject> QuitDialog;
  /// A short line at the bottom of the menu (a link that could not open).
  engine::Handle<engine::Text> Toast;
  engine::Handle<engine::Text> SkipDialogText;  // optional: what the skip would unlock
  engine::Handle<engine::Text> FreeCashText;    // optional: the free-cash offer's line
  engine::Handle<engine::Text> LevelTitle;      // optional: the level list's title, naming the landscape
  float toastSeconds = 3;

  /// 1-based level to open the level list on when the next menu scene starts (set by Next in the
  /// gameplay scene); 0 opens the main menu.
  static inline int openOnLevel = 0;

  /// The menu controller of the current menu scene; empty once that scene is gone.
  static MainMenu* Instance() { return _instance.get(); }

  // ---- screens ----
  void mainm();
  void Mainplay();
  void VehicleSelect();
  void LetsStart();
  void modeSelect();
  void SelectMode(int index);
  /// The mission catalogue: level button `level` (0-based) becomes the selection to play.
  void SelectLevel(int level);

  // ---- level progress ----
  void IncreamentLevel();
  void SkipButton();
  void NoSkip();
  void YesSkipThisLevel();
  void UnlockSkipLevel();
  /// A locked tile was pressed (0-based level): says what opens it.
  void LockedLevel(int level);

  // ---- starting a level ----
  void Play();
  void LoadScene(int level, engine::SceneObject* loadingg);

  // ---- currency, services, outside links ----
  void FreeCashButton();
  void IncreamentEarning();
  /// The free-cash dialog's close button.
  void CloseFreeCash();
  void GiveReward();
  void ShowLeaderboard();
  void ShowAchievement();
  void More();
  void RateUs();
  void PP();
  void AskQuit();
  void Quit();
  void CloseQuit();
  void ShowToast(const std::string& line);
  /// The level list's title for the landscape in LevelInfo::envType: its ticks are that landscape's.
  void TitleLevelList();

  int unlockedLevelCount() const { return unlockedLevels; }
  /// A dialog of the menu, the showroom or the settings is open, or the loading screen is up.
  bool AnyDialogOpen() const;
  const std::vector<engine::Handle<engine::Button>>& levelButtons() const { return bns; }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void DeselectAll();
  void DeselectMode();
  void UnlockLevels();
  /// Padlocks, completion marks and the selection mark of the level tiles.
  void DecorateTiles();
  void ShowCameras(bool menuCamera);
  engine::Routine LoadAsyncGameplay(int lev);

  void OpenLink(std::string_view key, const char* what);
  float toastLeft = 0;
  std::string freeCashOffer_;
  int unlockedLevels = 0;
  std::vector<engine::Handle<engine::Button>> bns;
  std::shared_ptr<engine::SceneLoadOperation> async;
  engine::Handle<engine::Slider> loadingSlider;

  static inline engine::Handle<MainMenu> _instance;
};
