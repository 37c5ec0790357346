#include "game/gameplay/game_manager.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/ui.h"
#include "game/core/level_info.h"
#include "game/frontend/main_menu.h"
#include "game/register.h"
#include "game/vehicle/suv_state_pattern.h"
#include "vantor/vantor.h"

using namespace engine;

namespace {

const std::string kStub = OFFROAD_SOURCE_DIR "/tests/game/fixtures/menu_stub.json";

// A level controller with its panels and texts, built in code; no vehicle unless a test adds one.
struct LevelTest : ::testing::Test {
  std::unique_ptr<Engine> engine;
  GameManager* gm = nullptr;
  SceneObject *pausePanel, *failPanel, *completePanel, *loading;
  Text *clock, *progressText, *missionName;
  AudioSource* music;

  void SetUp() override {
    engine = std::make_unique<Engine>();
    RegisterAllTypes();
    AddAudioSystem(*engine, true);
    engine->SetBuildScenes({kStub, kStub, kStub});
    LevelInfo::Reset();
    LevelInfo::levelTime = 300;
    LevelInfo::levelType = int(GameManager::MissionType::Travel);
    LevelInfo::distanceToTravel = 600;
    LevelInfo::currentlevel = 1;
  }
  void TearDown() override {
    engine.reset();
    // A Next whose menu is a stub here never reaches a MainMenu to take its level.
    MainMenu::openOnLevel = 0;
  }
  SceneObject* Panel(const char* name) {
    SceneObject* o = engine->CreateObject(name);
    o->SetActive(false);
    return o;
  }
  void Build() {
    SceneObject* root = engine->CreateObject("Level");
    pausePanel = Panel("Pause");
    failPanel = Panel("Fail");
    completePanel = Panel("Complete");
    loading = Panel("Loading");
    engine->CreateObject("Bar", &loading->transform())->AddComponent<Slider>();
    clock = engine->CreateObject("Clock")->AddComponent<Text>();
    progressText = engine->CreateObject("Progress")->AddComponent<Text>();
    missionName = engine->CreateObject("Mission")->AddComponent<Text>();
    SceneObject* musicObj = engine->CreateObject("Music", &root->transform());
    music = musicObj->AddComponent<AudioSource>();
    // Fields are set before the component exists in the scene, as scene data would.
    root->SetActive(false);
    gm = root->AddComponent<GameManager>();
    gm->PausePanel = pausePanel;
    gm->failpanel = failPanel;
    gm->completepanel = completePanel;
    gm->Loading = loading;
    gm->timeText = clock;
    gm->MissionText = progressText;
    gm->missionText = missionName;
    root->SetActive(true);
    engine->RunFrame();
  }
  void SetField(Component& c, const char* field, const Value& v) {
    std::string err;
    ASSERT_TRUE(Registry::Of(c)->field(field)->set(c, v, err)) << err;
  }
};

TEST_F(LevelTest, StartUpSetsTimeMusicAndMissionName) {
  Time::SetTimeScale(0.2f);  // a previous level ended in slow motion
  LevelInfo::levelType = int(GameManager::MissionType::Distruct);
  Build();
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_FLOAT_EQ(music->volume, 0.4f);
  EXPECT_EQ(missionName->text, "Distruct");
  EXPECT_EQ(GameManager::Instance(), gm);
  EXPECT_EQ(gm->Missions, GameManager::MissionType::Distruct);
}

TEST_F(LevelTest, PauseSlowsToATenthAndResumes) {
  Build();
  gm->PauseGame();
  EXPECT_TRUE(pausePanel->activeSelf());
  EXPECT_FLOAT_EQ(music->volume, 0.08f);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.1f);
  float before = gm->remainingTime();
  for (int i = 0; i < 60; ++i) engine->RunFrame();
  EXPECT_NEAR(before - gm->remainingTime(), 0.1f, 1e-3) << "one real second paused is a tenth of game time";
  gm->PauseGame();
  EXPECT_FALSE(pausePanel->activeSelf());
  EXPECT_FLOAT_EQ(music->volume, 0.4f);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

// Escape and P do what the pause button does while it can be pressed; under an end panel they
// would open the pause panel out of sight. A pause that is on can still be ended.
TEST_F(LevelTest, ThePauseKeyWorksWhereThePauseButtonDoes) {
  Build();
  auto tap = [&] {
    Input::InjectKey("Escape", true);
    engine->RunFrame();
    Input::InjectKey("Escape", false);
    engine->RunFrame();
  };
  tap();
  EXPECT_TRUE(pausePanel->activeSelf()) << "while driving";
  gm->failCondition = true;  // the clock runs out while paused: the fail panel over the pause one
  engine->RunFrame();
  ASSERT_TRUE(failPanel->activeSelf());
  tap();
  EXPECT_FALSE(pausePanel->activeSelf()) << "the pause on is ended";
  tap();
  EXPECT_FALSE(pausePanel->activeSelf()) << "no new pause under the fail panel";
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
}

TEST_F(LevelTest, ClockRunsOutIntoTheFailurePanel) {
  LevelInfo::levelTime = 0.5f;
  Build();
  for (int i = 0; i < 29; ++i) engine->RunFrame();
  EXPECT_FALSE(failPanel->activeSelf());
  EXPECT_EQ(clock->text, "00 Sec");
  for (int i = 0; i < 3; ++i) engine->RunFrame();
  EXPECT_TRUE(gm->failCondition);
  EXPECT_TRUE(failPanel->activeSelf());
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
  for (int i = 0; i < 30; ++i) engine->RunFrame();
  EXPECT_LT(gm->remainingTime(), 0) << "the clock keeps running below zero";
  EXPECT_EQ(clock->text, "00 Sec") << "its text stops at zero";
}

TEST_F(LevelTest, NextPaysOnceUnlocksAndReturnsToTheMenu) {
  Build();
  gm->missionCondition = true;
  Time::SetTimeScale(0.2f);
  gm->next();
  gm->next();
  gm->next();
  EXPECT_EQ(Prefs::GetInt("Earning"), 300);
  EXPECT_EQ(Prefs::GetInt("Level"), 2);
  EXPECT_TRUE(loading->activeSelf());
  // One game second at 0.2 is five real seconds.
  for (int i = 0; i < 290; ++i) engine->RunFrame();
  EXPECT_EQ(engine->activeScene().buildIndex, -1);
  for (int i = 0; i < 20; ++i) engine->RunFrame();
  EXPECT_EQ(engine->activeScene().buildIndex, 1);
  EXPECT_EQ(GameManager::Instance(), nullptr) << "the instance reads empty once its scene is gone";
  GameManager::IncreamentLevel();  // the menu's call still works without a level
  EXPECT_EQ(Prefs::GetInt("Level"), 3);
}

struct ProgressCase {
  GameManager::MissionType mission;
  const char* stat;
  Value value;
  int* target;
  int targetValue;
  const char* text;
  bool complete;
};

TEST_F(LevelTest, MissionProgressFollowsTheStatistic) {
  Build();
  SceneObject* car = engine->CreateObject("Car");
  auto* s = car->AddComponent<SUVStatePattern>();
  SetField(*gm, "suvState", Value(Handle<Object>(s)));
  const ProgressCase cases[] = {
      {GameManager::MissionType::Travel, "distanceTraveled", Value(599.7), &LevelInfo::distanceToTravel, 600, "599/600",
       false},
      {GameManager::MissionType::Travel, "distanceTraveled", Value(600.0), &LevelInfo::distanceToTravel, 600, "600/600",
       true},
      {GameManager::MissionType::Air, "airTime", Value(9.99), &LevelInfo::airTime, 10, "9/10", false},
      {GameManager::MissionType::Drift, "driftCount", Value(2), &LevelInfo::driftCount, 2, "2/2", true},
      {GameManager::MissionType::Speed, "speedTime", Value(2.5), &LevelInfo::speedTime, 3, "2/3", false},
      {GameManager::MissionType::Distruct, "distructionCount", Value(4), &LevelInfo::distriction, 4, "4/4", true},
  };
  for (const auto& c : cases) {
    *c.target = c.targetValue;
    gm->Missions = c.mission;
    SetField(*s, c.stat, c.value);
    gm->CheckForMissionComplete();
    EXPECT_EQ(progressText->text, c.text);
    EXPECT_EQ(gm->missionCondition, c.complete) << c.text;
  }
  // A mission type outside the table leaves the condition and the text alone.
  gm->Missions = GameManager::MissionType(9);
  gm->missionCondition = false;
  gm->CheckForMissionComplete();
  EXPECT_EQ(progressText->text, "4/4");
  EXPECT_FALSE(gm->missionCondition);
}

}  // namespace

namespace {
TEST_F(LevelTest, OnceFlagIsTakenByWhicheverEndComesFirst) {
  Build();
  EXPECT_TRUE(Registry::Of(*gm)->field("ad1")->get(*gm).asBool());
  // Completion and failure in the same frame: only the completion branch runs.
  gm->missionCondition = true;
  gm->failCondition = true;
  engine->RunFrame();
  EXPECT_TRUE(completePanel->activeSelf());
  EXPECT_FALSE(failPanel->activeSelf());
  EXPECT_FALSE(Registry::Of(*gm)->field("ad1")->get(*gm).asBool());
  // The panel stays shown and the slow motion stays while the statistic falls back.
  completePanel->SetActive(false);
  engine->RunFrame();
  EXPECT_TRUE(completePanel->activeSelf()) << "shown again on every frame the condition holds";
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
}
}  // namespace

namespace {

// Restart and Menu pressed one after the other, in one frame or in the next ones: the later
// press decides which scene comes.
TEST_F(LevelTest, TheLaterOfRestartAndMenuWins) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, const char*>> presses;  // frame, operation
    int scene;
  };
  const Case cases[] = {
      {"Menu right after Restart", {{0, "Restart"}, {1, "Menu"}}, 1},
      {"Restart right after Menu", {{0, "Menu"}, {1, "Restart"}}, 2},
      {"both in one frame", {{0, "Restart"}, {0, "Menu"}}, 1},
      {"Restart while Next returns to the menu", {{0, "next"}, {3, "Restart"}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Build();
    gm->missionCondition = true;  // so that Next may be pressed
    int scene = -2;
    for (int frame = 0; frame < 400 && scene < 0; ++frame) {
      for (const auto& [at, op] : c.presses) {
        if (at == frame) {
          ASSERT_TRUE(engine->CallOperation(*gm, op, {}));
        }
      }
      engine->RunFrame();
      if (engine->activeScene().buildIndex >= 0) scene = engine->activeScene().buildIndex;
    }
    EXPECT_EQ(scene, c.scene);
    EXPECT_EQ(MainMenu::openOnLevel, 0) << "a Next cut short by Restart leaves no level list for the next menu";
    // Nothing else turns up later.
    for (int i = 0; i < 400; ++i) engine->RunFrame();
    EXPECT_EQ(engine->activeScene().buildIndex, c.scene);
  }
}

}  // namespace

namespace {

TEST_F(LevelTest, IncreamentEarningAddsToWhatIsStored) {
  Build();
  struct Row {
    int stored;  // -1: absent
    int inc;
    int want;
  };
  for (Row r : {Row{-1, 300, 300}, Row{70, 300, 370}, Row{370, -20, 350}, Row{INT32_MAX - 5, 300, INT32_MAX}}) {
    if (r.stored >= 0) Prefs::SetInt("Earning", r.stored);
    gm->IncreamentEarning(r.inc);
    EXPECT_EQ(Prefs::GetInt("Earning"), r.want) << r.stored << " + " << r.inc;
  }
}

}  // namespace
