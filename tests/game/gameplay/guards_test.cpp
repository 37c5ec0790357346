// Behaviours of the real gameplay scene that a changed constant or a dropped line would break
// without any other test noticing: the clock held by the free camera, the landscape's fog and
// light, the Air mission's ground probe, the weather following the car, the chase camera's
// reset on a spawn and its ease-out rate.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/core/time.h"
#include "game/cameras/camera_clipping.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay_fixture.h"
#include "game/vehicle/suv_state_pattern.h"
#include "vantor/cameras.h"

using namespace engine;

namespace {

struct Guards : GameplayFixture {
  GameManager* gm = nullptr;
  SUVStatePattern* suv = nullptr;
  void Start(int env, GameManager::MissionType m, int frames = 30) {
    StartLevel(env, int(m), frames);
    gm = GameManager::Instance();
    ASSERT_TRUE(gm && gm->playerObj);
    suv = gm->playerObj->GetComponent<SUVStatePattern>();
    ASSERT_TRUE(suv);
  }
  void Key(const char* k) {
    Input::InjectKey(k, true);
    Frames(1);
    Input::InjectKey(k, false);
  }
};

TEST_F(Guards, TheFreeCameraHoldsTheClockAndLetsItRunAgain) {
  Start(1, GameManager::MissionType::Travel);
  Key("F");
  ASSERT_TRUE(gm->clockHeld);
  float held = gm->remainingTime();
  Frames(120);
  EXPECT_FLOAT_EQ(gm->remainingTime(), held) << "two seconds with the free camera on";
  Key("F");
  EXPECT_FALSE(gm->clockHeld);
  float running = gm->remainingTime();
  Frames(60);
  EXPECT_NEAR(running - gm->remainingTime(), 1.0f, 0.02f) << "a second of driving";
}

TEST_F(Guards, EachLandscapeSetsItsFogAndLight) {
  struct Row {
    const char* fog;
    float density;
    const char* light;
  };
  const Row rows[] = {
      {"#DCECF7FF", 0.005f, "#DFB97EFF"}, {"#99AEBDFF", 0.002f, "#DFB97EFF"}, {"#FFBB7DFF", 0.003f, "#FFCF9BFF"}};
  for (int env = 0; env < 3; ++env) {
    SCOPED_TRACE(env);
    Start(env, GameManager::MissionType::Travel, 1);
    Color fog, light;
    ASSERT_TRUE(ParseHtmlColor(rows[env].fog, fog));
    ASSERT_TRUE(ParseHtmlColor(rows[env].light, light));
    auto near = [](Color a, Color b) {
      return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f &&
             std::abs(a.a - b.a) < 1e-3f;
    };
    EXPECT_TRUE(near(RenderSettings::fogColor, fog));
    EXPECT_FLOAT_EQ(RenderSettings::fogDensity, rows[env].density);
    SceneObject* sun = engine->FindWithTag("MainLight");
    ASSERT_TRUE(sun);
    EXPECT_TRUE(near(sun->GetComponent<Light>()->color, light));
  }
}

// A ray of 1 m straight down from the car's origin: ground tagged "Ground" sets the flag, any
// other collider clears it, nothing leaves it as it was.
TEST_F(Guards, TheAirMissionsGroundProbe) {
  Start(1, GameManager::MissionType::Air, 60);
  Transform& t = suv->transform();
  suv->grounded = false;
  suv->GroundCheck();
  EXPECT_TRUE(suv->grounded) << "standing on the ground";

  SceneObject* plate = engine->CreateObject("Plate");
  plate->SetTag("Untagged");
  plate->transform().SetPosition(t.position() + Vec3(0, -0.3f, 0));
  plate->transform().SetLocalScale(Vec3(0.5f, 0.05f, 0.5f));
  plate->AddComponent<BoxCollider>();
  suv->grounded = true;
  suv->GroundCheck();
  EXPECT_FALSE(suv->grounded) << "something else under the car";
  engine->DestroyImmediate(plate);

  t.SetPosition(t.position() + Vec3(0, 5, 0));
  for (bool before : {true, false}) {
    suv->grounded = before;
    suv->GroundCheck();
    EXPECT_EQ(suv->grounded, before) << "nothing within a metre";
  }
}

TEST_F(Guards, TheWeatherFollowsTheCarAtNinePerSecond) {
  Start(0, GameManager::MissionType::Travel, 5);
  Transform* weather = suv->snowFallTransform.get();
  ASSERT_TRUE(weather);
  Vec3 from(100, 40, 100);
  weather->SetPosition(from);
  suv->UpdateSnowfallPosition();
  Vec3 to = suv->transform().position() + Vec3(0, 1, 0);
  float k = std::min(1.0f, 9 * Time::deltaTime());
  Vec3 want = from + (to - from) * k;
  EXPECT_LT(glm::length(weather->position() - want), 1e-3f);
  for (int i = 0; i < 120; ++i) suv->UpdateSnowfallPosition();
  EXPECT_LT(glm::length(weather->position() - to), 0.01f) << "and catches up";
}

TEST_F(Guards, TheChaseCameraIsClearAfterASpawnAndEasesOutAtTwoPerSecond) {
  Start(1, GameManager::MissionType::Travel, 5);
  auto* clip = engine->FindObjectOfType<CameraClippnig>();
  ASSERT_TRUE(clip && clip->cam);
  clip->infront = true;
  GameManager::OnPLayerSPawned.Raise(gm->playerObj.get());
  EXPECT_FALSE(clip->infront);

  clip->SetEnabled(false);
  clip->cam->distance = 5;
  clip->newDistance = 6;
  clip->defaultDistance = 9;
  const float dt = 1 / 60.0f;
  clip->Step(false, dt);
  EXPECT_FLOAT_EQ(clip->newDistance, 6.5f);
  EXPECT_NEAR(clip->cam->distance, 5 + (6.5f - 5) * 2 * dt, 1e-5f);
}

// Menu from the pause panel: unpaused, panel hidden, normal time, one interstitial asked for,
// and the loading bar eased towards the load's progress at 5 per second of game time (at a
// frame of 0.2 s or more it lands on the progress).
TEST_F(Guards, MenuAsksForOneInterstitialAndEasesTheBar) {
  Start(1, GameManager::MissionType::Travel, 5);
  SceneObject* pausePanel = gm->PausePanel.get();
  SceneObject* loading = gm->Loading.get();
  ASSERT_TRUE(pausePanel && loading);
  gm->PauseGame();
  Log::SetCapture(true);
  Log::TakeCaptured();
  gm->Menu();
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_FALSE(gm->paused());
  EXPECT_FALSE(pausePanel->activeSelf());
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(loading->activeSelf());
  size_t asked = 0;
  for (size_t at = log.find("ShowQuarro_Admob"); at != std::string::npos; at = log.find("ShowQuarro_Admob", at + 1))
    ++asked;
  EXPECT_EQ(asked, 1u) << "one interstitial request: " << log;

  auto op = engine->LoadSceneAsync(1);  // the load under way
  ASSERT_TRUE(op);
  Slider* bar = loading->GetComponentInChildren<Slider>();
  int eased = 0;
  // The bar reads the progress the load had at the start of the frame.
  for (int i = 0; i < 10 && !op->done(); ++i) {
    float before = bar->value(), progress = op->progress();
    engine->RunFrame();
    if (op->done()) break;
    float k = std::min(1.0f, 5 * Time::deltaTime());
    EXPECT_NEAR(bar->value(), before + (progress - before) * k, 1e-5f) << "frame " << i;
    if (progress > before) ++eased;
  }
  EXPECT_GT(eased, 0) << "the bar moved at least once";
}

}  // namespace
