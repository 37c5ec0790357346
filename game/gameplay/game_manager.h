#pragma once
// The controller of the gameplay scene: builds the level from the menu's selection, spawns the
// vehicle, judges the mission and the clock every frame, ends the level and leads out of it.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"

namespace engine {
class AudioClip;
class AudioSource;
class Light;
class ParticleSystem;
class SceneLoadOperation;
class Slider;
class Text;
}  // namespace engine

class SUVStatePattern;

class GameManager : public engine::Component {
 public:
  enum class MissionType : int { Travel = 0, Drift = 1, Air = 2, Speed = 3, Distruct = 4 };
  enum class EnviormentType : int { Snow = 0, Green = 1, Desert = 2 };
  /// Handlers receive the spawned vehicle.
  using PlayerSpawned = engine::Event<engine::SceneObject*>;

  static void Reflect(engine::TypeBuilder<GameManager>& t);

  // ---- set in the scene ----
  std::vector<std::shared_ptr<engine::Template>> Players;  // vehicle templates in showroom order
  int playerID = 0;
  std::vector<engine::Handle<engine::Transform>> spawnPoints;             // one per landscape
  std::vector<engine::Handle<engine::SceneObject>> enviornmentParticles;  // one per landscape
  engine::Handle<engine::Transform> Snowfall;
  engine::Handle<engine::Slider> DrifSlider;
  std::shared_ptr<engine::Template> DestructionBox;
  bool missionCondition = false;
  bool failCondition = false;
  /// The clock stands still while set (the free camera is on).
  bool clockHeld = false;
  engine::Handle<engine::Text> timeText;
  engine::Handle<engine::Text> MissionText;
  engine::Handle<engine::SceneObject> PausePanel;
  engine::Handle<engine::SceneObject> failpanel;
  engine::Handle<engine::SceneObject> completepanel;
  engine::Handle<engine::SceneObject> Loading;
  std::vector<std::shared_ptr<engine::AudioClip>> musicClips;
  engine::Handle<engine::Text> missionText;
  std::vector<engine::Color> effectColor;  // landing-dust colour per landscape
  std::vector<engine::Handle<engine::ParticleSystem>> dropBlast;
  MissionType Missions = MissionType::Travel;
  std::vector<engine::Handle<engine::SceneObject>> Enviornments;  // landscape roots
  engine::Handle<engine::Text> DriftCountText;
  engine::Handle<engine::SceneObject> playerObj;

  static inline PlayerSpawned OnPLayerSPawned;
  /// The controller of the current gameplay scene; empty once that scene is gone.
  static GameManager* Instance() { return _instance.get(); }

  // ---- every frame ----
  void CheckForMissionComplete();
  void TimeControl();
  void PauseGame();

  // ---- leaving the level ----
  void next();
  void Restart();
  void Menu();
  void IncreamentEarning(int inc);
  /// Uses no state of the controller, so the menu can call it without a gameplay scene.
  static void IncreamentLevel();
  void Steering_wheel_on();
  void Steering_wheel_off();
  /// The HUD's reset button: sets the spawned car back on its wheels (SUVStatePattern::ResetCar).
  void ResetCar();

  /// "Travel", "Drift", "Air", "Speed", "Distruct"; the number for any other value.
  static std::string MissionName(MissionType m);
  /// The menu's mission, typed (LevelInfo keeps the plain int the automation sets).
  static MissionType SelectedMission();

  float remainingTime() const { return levelTime; }
  /// The boxes placed at level start, in anchor order (entries empty once burst).
  const std::vector<engine::Handle<engine::SceneObject>>& placedBoxes() const { return boxList; }
  bool paused() const { return pause; }

  /// The selected mission's statistic and target as last judged.
  double missionValue() const { return lastValue; }
  int missionTarget() const { return lastTarget; }
  /// What finishing the won level pays and opens, before or after it was paid.
  struct Settlement {
    int reward = 0;        // the level reward
    int bonus = 0;         // earned while driving (landings)
    int total = 0;         // cash once the reward is paid
    int unlocksLevel = 0;  // the level this completion opens, 0 for none
  };
  Settlement PendingSettlement() const;

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  static constexpr float kMusicVolume = 0.4f;  // while playing; the pause turns it down

  void SetupEnviornment();
  void SetupEnviornmentLighting(const std::string& hex, const std::string& newHex, float fogValue);
  void SpawnPlayer();
  void SetupMission();
  void PoolBoxes();
  void SetEffectsColor();
  void GameOver();
  void LoadScene(int level, engine::SceneObject* loadingg);
  engine::Routine LoadAsyncGameplay(int lev);
  engine::Routine ToMenu();
  void SetSteeringWheel(bool on);
  /// Gives the spawned vehicle the saved touch steering choice (buttons when none was made).
  void ApplySteeringChoice();
  void IncrementLevelOp() { IncreamentLevel(); }
  /// Pays and unlocks for the won level once, whichever button leaves the panel.
  void SettleCompletion();

  bool ad1 = false;
  engine::Handle<engine::SceneObject> ThisEnviornemnt;
  engine::Handle<SUVStatePattern> suvState;
  engine::Handle<engine::Light> MainLight;
  engine::Handle<engine::SceneObject> BoxPoint;
  std::vector<engine::Handle<engine::SceneObject>> boxList;
  engine::Handle<engine::AudioSource> backGroundMusic;
  float levelTime = 0;
  double lastValue = 0;
  int lastTarget = 0;
  int earningAtStart = 0;
  int unlockedAtStart = 1;
  bool updated = false;
  bool pause = false;
  engine::Handle<engine::Slider> loadingSlider;
  std::shared_ptr<engine::SceneLoadOperation> async;

  static inline engine::Handle<GameManager> _instance;
};
