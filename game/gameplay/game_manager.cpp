/*
 * Sets up a level from the choices made in the menu: landscape, weather, lighting, vehicle and
 * mission. OnCreate copies the level's time and the starting progress; OnStart then builds the
 * scene in a fixed order, because later steps use what earlier ones found or made. LevelInfo
 * supplies the landscape and mission, and VantorCarChange::selectedCar the vehicle. A bad index or
 * an empty scene reference is skipped, so the rest of the set-up still runs.
 */
#include "game/gameplay/game_manager.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/ui/ui.h"
#include "engine/prefs/pref_store.h"
#include "game/core/level_info.h"
#include "game/core/progress.h"
#include "game/frontend/player_settings.h"
#include "game/frontend/vantor_car_change.h"
#include "game/vehicle/suv_state_pattern.h"

using namespace engine;

namespace {
// Both colours are HTML-style hex strings, parsed when the landscape is set up.
struct LandscapeLight {
  const char* fog;
  const char* light;
  float density;
};
// Fog colour, main light colour and fog density per landscape (Snow, Green, Desert).
constexpr LandscapeLight kLandscapeLights[] = {
    {"#DCECF7FF", "#DFB97EFF", 0.005f},
    {"#99AEBDFF", "#DFB97EFF", 0.002f},
    {"#FFBB7DFF", "#FFCF9BFF", 0.003f},
};

// Reads `list[index]`, or logs and gives nullptr for an index outside the list.
template <class T>
const T* At(const std::vector<T>& list, int index, const char* what) {
  // The sign is tested first, because a negative index cast to size_t would become a huge number
  // and the log should show the real one.
  if (index < 0 || size_t(index) >= list.size()) {
    Log::Line(std::string(what) + " index " + std::to_string(index) + " is outside the " + std::to_string(list.size()) +
              " entries of the scene");
    return nullptr;
  }
  // Points into the scene's list, so it holds only while that list is not resized. The entry
  // itself may still be an empty handle, which callers test separately.
  return &list[size_t(index)];
}
}  // namespace

void GameManager::Reflect(TypeBuilder<GameManager>& t) {
  t.field("Players", &GameManager::Players)
      .field("playerID", &GameManager::playerID)
      .field("spawnPoints", &GameManager::spawnPoints)
      .field("enviornmentParticles", &GameManager::enviornmentParticles)
      .field("Snowfall", &GameManager::Snowfall)
      .field("DrifSlider", &GameManager::DrifSlider)
      .field("DestructionBox", &GameManager::DestructionBox)
      .field("missionCondition", &GameManager::missionCondition)
      .field("failCondition", &GameManager::failCondition)
      .field("timeText", &GameManager::timeText)
      .field("MissionText", &GameManager::MissionText)
      .field("PausePanel", &GameManager::PausePanel)
      .field("failpanel", &GameManager::failpanel)
      .field("completepanel", &GameManager::completepanel)
      .field("Loading", &GameManager::Loading)
      .field("musicClips", &GameManager::musicClips)
      .field("missionText", &GameManager::missionText)
      .field("effectColor", &GameManager::effectColor)
      .field("dropBlast", &GameManager::dropBlast)
      .field("Missions", &GameManager::Missions)
      .field("Enviornments", &GameManager::Enviornments)
      .field("DriftCountText", &GameManager::DriftCountText)
      .field("playerObj", &GameManager::playerObj)
      .field("ad1", &GameManager::ad1)
      .field("suvState", &GameManager::suvState)
      .field("backGroundMusic", &GameManager::backGroundMusic)
      .field("levelTime", &GameManager::levelTime)
      .field("clockHeld", &GameManager::clockHeld)
      .field("updated", &GameManager::updated)
      .field("pause", &GameManager::pause)
      .field("loadingSlider", &GameManager::loadingSlider)
      .readonly<int>("earningAtStart", [](const GameManager& g) { return g.earningAtStart; });
  // The operation "IncreamentLevel" runs IncrementLevelOp. The string and the method name differ,
  // so look for both before renaming either.
  t.operation("CheckForMissionComplete", &GameManager::CheckForMissionComplete)
      .operation("TimeControl", &GameManager::TimeControl)
      .operation("PauseGame", &GameManager::PauseGame)
      .operation("next", &GameManager::next)
      .operation("Restart", &GameManager::Restart)
      .operation("Menu", &GameManager::Menu)
      .operation("IncreamentEarning", &GameManager::IncreamentEarning)
      .operation("IncreamentLevel", &GameManager::IncrementLevelOp)
      .operation("Steering_wheel_on", &GameManager::Steering_wheel_on)
      .operation("Steering_wheel_off", &GameManager::Steering_wheel_off)
      .operation("ResetCar", &GameManager::ResetCar);
}

// The stored number is cast without a range check; MissionName copes with values outside the enum.
GameManager::MissionType GameManager::SelectedMission() { return MissionType(LevelInfo::levelType); }

std::string GameManager::MissionName(MissionType m) {
  static const char* names[] = {"Travel", "Drift", "Air", "Speed", "Distruct"};
  int i = int(m);
  // An unknown mission reads as its number: 1 gives "Drift", 7 gives "7". The bound has to follow
  // the length of names.
  return i >= 0 && i < 5 ? names[i] : std::to_string(i);
}

void GameManager::OnCreate() {
  pause = false;
  if (SceneObject* light = FindWithTag("MainLight")) MainLight = light->GetComponent<Light>();
  backGroundMusic = GetComponentInChildren<AudioSource>(true);
  levelTime = LevelInfo::levelTime;
  // Read once at creation, so this holds the cash from before the level rather than the current
  // amount.
  earningAtStart = engine::Prefs::GetInt(progress::kEarning);
  unlockedAtStart = progress::UnlockedLevels();
}

void GameManager::OnEnable() { ad1 = true; }

void GameManager::OnStart() {
  playersettings::ApplyAll();
  pause = false;
  // The time scale applies to the whole engine, so it is set here rather than assumed: at 0
  // everything that runs on game time would stand still.
  Time::SetTimeScale(1);
  if (backGroundMusic) backGroundMusic->volume = kMusicVolume;
  if (PausePanel) PausePanel->SetActive(false);
  // The clip is picked at random on each start; an empty list leaves the source as the scene set
  // it.
  if (!musicClips.empty() && backGroundMusic) {
    backGroundMusic->clip = musicClips[size_t(Random::Range(0, int(musicClips.size())))];
    backGroundMusic->Play();
  }
  updated = false;
  SetupEnviornment();
  missionCondition = false;
  failCondition = false;
  // Replaces whatever playerID was set in the scene with the showroom's choice.
  playerID = VantorCarChange::selectedCar;
  // The vehicle reads the instance while it is being created, so it must be set first.
  _instance = this;
  SpawnPlayer();
  // The steering choice needs a vehicle, and SpawnPlayer may have made none.
  if (playerObj) ApplySteeringChoice();
  if (DrifSlider) DriftCountText = DrifSlider->GetComponentInChildren<Text>(true);
  SetupMission();
  // Has to come after SetupMission, which fills in Missions.
  if (missionText) missionText->text = MissionName(Missions);
  SetEffectsColor();
}

void GameManager::SetupEnviornment() {
  int e = LevelInfo::envType;
  // The root, the weather and the lighting are each checked on their own, so one missing entry
  // does not stop the others.
  if (auto* root = At(Enviornments, e, "Landscape")) {
    if (SceneObject* o = root->get()) {
      o->SetActive(true);
      ThisEnviornemnt = o;
    }
  }
  if (auto* weather = At(enviornmentParticles, e, "Weather")) {
    if (SceneObject* o = weather->get()) {
      o->SetActive(true);
      Snowfall = &o->transform();
    }
  }
  if (ThisEnviornemnt) {
    // A landscape without a "Boxes" child is allowed and leaves BoxPoint empty.
    Transform* boxes = ThisEnviornemnt->transform().Find("Boxes");
    BoxPoint = boxes ? &boxes->object() : nullptr;
  }
  // The 3 is the length of kLandscapeLights and must grow with it. An index outside the table
  // leaves the fog and light as they were.
  if (e >= 0 && e < 3) {
    const LandscapeLight& l = kLandscapeLights[e];
    SetupEnviornmentLighting(l.fog, l.light, l.density);
  }
}

void GameManager::SetupEnviornmentLighting(const std::string& hex, const std::string& newHex, float fogValue) {
  Color fog = Color::Clear();
  // A string that does not parse gives the clear colour, whatever the parser left in the variable.
  if (!ParseHtmlColor(hex, fog)) fog = Color::Clear();
  RenderSettings::fogColor = fog;
  RenderSettings::fogDensity = fogValue;
  Color light = Color::Clear();
  if (!ParseHtmlColor(newHex, light)) light = Color::Clear();
  if (MainLight) MainLight->color = light;
}

void GameManager::SpawnPlayer() {
  // The two lists use different indices: vehicle 2 in landscape 1 is Players[2] placed at
  // spawnPoints[1]. Both are looked up before the test, so two bad indices are both logged.
  const auto* tmpl = At(Players, playerID, "Vehicle");
  const auto* spawn = At(spawnPoints, LevelInfo::envType, "Spawn point");
  // Tests the list entries before what they refer to, as At gives nullptr for an index outside the
  // list. On this return playerObj is not set and the spawn event is not raised.
  if (!tmpl || !spawn || !*tmpl || !spawn->get()) {
    Log::Line("No vehicle spawned");
    return;
  }
  Transform* at = spawn->get();
  playerObj = Engine::Current().Instantiate(**tmpl, at->position(), at->rotation());
  if (playerObj) suvState = playerObj->GetComponent<SUVStatePattern>();
  // Raised after suvState is filled in, so listeners can already use it. If the vehicle could not
  // be created, they receive a null object.
  OnPLayerSPawned.Raise(playerObj.get());
}

void GameManager::SetupMission() {
  // Stored before the branches below, which switch on the extras that only some missions need: the
  // slider for Drift and the boxes for Distruct.
  Missions = SelectedMission();
  Log::Line(MissionName(Missions));
  if (Missions == MissionType::Drift) {
    if (DrifSlider) DrifSlider->object().SetActive(true);
  }
  if (Missions == MissionType::Distruct) PoolBoxes();
}
