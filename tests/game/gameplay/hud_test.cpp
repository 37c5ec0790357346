// The driving HUD on the real gameplay scene: the speedometer reads the car, the start banner
// comes and goes without taking the pointer, the markers follow the standing boxes, and the
// result panels show what the store then holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/core/transform.h"
#include "engine/prefs/pref_store.h"
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera.h"
#include "game/core/completed_levels.h"
#include "game/core/progress.h"
#include "game/frontend/key_bindings.h"
#include "game/frontend/main_menu.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/guidance.h"
#include "game/gameplay/hud.h"
#include "game/vehicle/suv_state_pattern.h"
#include "game/cameras/free_camera_switch.h"
#include "game/gameplay/touch_visibility.h"
#include "game/vehicle/jump_trigger.h"
#include "../gameplay_fixture.h"
#include "vantor/car_controller.h"

using namespace engine;

namespace {

TEST(HudText, MissionBriefsAndReachedFigures) {
  struct Row {
    int type, target;
    float seconds;
    double value;
    const char *brief, *reached;
  } rows[] = {
      {0, 600, 300, 599.9, "Travel 600 m in 5:00", "599 / 600 m"},
      // The numbers the drift meter's count and the counter show: the target itself.
      {1, 1, 300, 0, "Fill the drift meter once in 5:00", "0 / 1 full drift meter"},
      {1, 3, 300, 2, "Fill the drift meter 3 times in 5:00", "2 / 3 full drift meters"},
      {2, 10, 300, 8.44, "Spend 10 s in the air in 5:00", "8.4 / 10 s in the air"},
      // Cut like the whole figure: 2.96 s has not won yet and must not read 3.0.
      {3, 3, 400, 2.96, "Stay above 100 km/h for 3 s in 6:40", "2.9 / 3 s above 100 km/h"},
      {2, 10, 300, 1.96, "Spend 10 s in the air in 5:00", "1.9 / 10 s in the air"},
      {4, 1, 300, 0, "Destroy 1 box in 5:00", "0 / 1 box"},
      {4, 8, 400, 7, "Destroy 8 boxes in 6:40", "7 / 8 boxes"},
      {9, 5, 59, 1e300, "Mission 9 in 59 Sec", "1000000000000000 / 5"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(gameplay::MissionBrief(r.type, r.target, r.seconds), r.brief);
    EXPECT_EQ(gameplay::ReachedText(r.type, r.value, r.target), r.reached);
  }
  EXPECT_EQ(gameplay::GearText(-1), "R");
  EXPECT_EQ(gameplay::GearText(3), "3");
  EXPECT_FLOAT_EQ(gameplay::RpmFraction(3650, 800, 6500), 0.5f);
  EXPECT_EQ(gameplay::RpmFraction(9000, 800, 6500), 1.0f);
  EXPECT_EQ(gameplay::RpmFraction(100, 800, 6500), 0.0f);
  EXPECT_EQ(gameplay::RpmFraction(1000, 800, 800), 0.0f) << "an empty range";
}

TEST(HudText, TouchControlsShowForTouchOrWhenTheSettingSaysSo) {
  using touchui::Mode;
  EXPECT_TRUE(touchui::Visible(Mode::Auto, "touch"));
  EXPECT_FALSE(touchui::Visible(Mode::Auto, "keyboard"));
  EXPECT_FALSE(touchui::Visible(Mode::Auto, "gamepad"));
  EXPECT_TRUE(touchui::Visible(Mode::Always, "keyboard"));
  EXPECT_FALSE(touchui::Visible(Mode::Never, "touch"));
}

TEST(HudText, MarkersOnTheScreenOrAtTheEdgeTowardsTheTarget) {
  // A camera at the origin looking down -z (GL's convention).
  Mat4 vp = glm::perspective(glm::radians(60.0f), 16.0f / 9, 0.3f, 900.0f);
  gameplay::MarkerPlace ahead = gameplay::PlaceMarker(vp, Vec3(0, 0, -50));
  EXPECT_TRUE(ahead.inside);
  EXPECT_NEAR(ahead.at.x, 0.5f, 1e-4f);
  gameplay::MarkerPlace right = gameplay::PlaceMarker(vp, Vec3(500, 0, -10));
  EXPECT_FALSE(right.inside);
  EXPECT_FLOAT_EQ(right.at.x, 1.0f);
  // Behind and to the left: the marker waits on the left edge, not mirrored to the right.
  gameplay::MarkerPlace behind = gameplay::PlaceMarker(vp, Vec3(-20, 0, 30));
  EXPECT_FALSE(behind.inside);
  EXPECT_FLOAT_EQ(behind.at.x, 0.0f);
}

struct HudTest : GameplayFixture {
  template <class T>
  T* Get(const char* path) {
    SceneObject* o = engine->FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<T>() : nullptr;
  }
};

TEST_F(HudTest, TheSpeedometerAndGearReadTheCar) {
  StartLevel(2, 0);
  Input::InjectKey("W", true);
  Frames(240);
  auto* car = GameManager::Instance()->playerObj->GetComponent<vantor::VantorCarControllerV2>();
  ASSERT_GT(car->speed, 20);
  Frames(1);  // the HUD reads in the late update, after the car moved
  auto* gauges = FindObjectOfType<HudGauges>();
  ASSERT_NE(gauges, nullptr);
  EXPECT_EQ(gauges->shownSpeed(), int(std::lround(car->speed)));
  EXPECT_EQ(Get<Text>("Canvas/Gauges/Speed")->text, std::to_string(std::lround(car->speed)));
  EXPECT_EQ(Get<Text>("Canvas/Gauges/Gear")->text, gameplay::GearText(car->currentGear));
  EXPECT_GT(Get<Slider>("Canvas/Gauges/Speed Bar")->value(), 0.1f);
  EXPECT_GT(Get<Slider>("Canvas/Gauges/Rpm Bar")->value(), 0.0f);
}

TEST_F(HudTest, TheStartBannerShowsTheMissionAndGoesWithoutTakingThePointer) {
  LevelInfo::distanceToTravel = 1500;
  StartLevel(1, 0, 3);
  SceneObject* banner = engine->FindByPath("Canvas/Start Banner");
  ASSERT_TRUE(banner->activeSelf());
  EXPECT_EQ(Get<Text>("Canvas/Start Banner/Text")->text, "Travel 1500 m in 5:00");
  UiArea a = banner->GetComponent<UiRect>()->screenArea();
  EXPECT_EQ(UiSystem::HitTest(a.center()), nullptr) << "the banner lets the scene's controls work";
  Frames(150);
  EXPECT_FALSE(banner->activeSelf());
}

// A landing pays while the level runs, and the driving screen says so for a moment; once the
// level has ended the panel tells the figures and the line stays away.
TEST_F(HudTest, ALandingsPayShowsOverTheSpeedometer) {
  StartLevel(1, 0);
  SceneObject* line = engine->FindByPath("Canvas/Reward");
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->activeSelf());
  SceneObject* car = GameManager::Instance()->playerObj.get();
  int before = Prefs::GetInt("Earning");
  // As a ramp's trigger does at take-off, then a short flight.
  auto* suv = car->GetComponent<SUVStatePattern>();
  suv->currentState->ToAirBorn();
  car->transform().SetPosition(car->transform().position() + Vec3(0, 2, 0));
  bool shown = false;
  for (int i = 0; i < 180 && !shown; ++i) {
    Frames(1);
    shown = line->activeSelf();
  }
  ASSERT_TRUE(shown) << "no landing seen; cash " << before << " -> " << Prefs::GetInt("Earning");
  EXPECT_EQ(Prefs::GetInt("Earning"), before + 50);
  EXPECT_EQ(line->GetComponent<Text>()->text, "+50 landing bonus");
  Frames(120);
  EXPECT_FALSE(line->activeSelf()) << "the line passes";

  GameManager::Instance()->failCondition = true;  // the level ends
  progress::AddEarning(300);
  Frames(2);
  EXPECT_FALSE(line->activeSelf());
}

// In a speed mission a drop below 100 km/h sets the time back to nothing: the driving screen
// says so, once the run had counted for something.
TEST_F(HudTest, ASpeedRunLostIsSaid) {
  StartLevel(0, 3);
  SceneObject* line = engine->FindByPath("Canvas/Reward");
  auto* suv = GameManager::Instance()->playerObj->GetComponent<SUVStatePattern>();
  ASSERT_TRUE(line && suv);
  struct Row {
    float before;
    bool said;
  } rows[] = {{2.4f, true}, {0.2f, false}};  // a counted run, a brush with 100 km/h
  for (const Row& r : rows) {
    Frames(120);  // any earlier line has passed
    ASSERT_FALSE(line->activeSelf());
    suv->speedTime = r.before;
    Frames(1);
    suv->speedTime = 0;  // as falling back to the normal state does
    Frames(1);
    EXPECT_EQ(line->activeSelf(), r.said) << r.before;
    if (r.said) EXPECT_EQ(line->GetComponent<Text>()->text, "Below 100 km/h: time reset");
  }
}

// While the start banner shows, every marker stands clear of it: boxes straight ahead put their
// markers right where the banner sits, and turned cars move them along the band.
TEST_F(HudTest, NoMarkerHidesUnderTheStartBanner) {
  for (int env : {0, 1}) {
    LevelInfo::distriction = 4;
    StartLevel(env, 4, 3);
    SceneObject* banner = engine->FindByPath("Canvas/Start Banner");
    ASSERT_TRUE(banner->activeSelf());
    const UiArea b = banner->GetComponent<UiRect>()->screenArea();
    auto* markers = FindObjectOfType<GuidanceMarkers>();
    ASSERT_NE(markers, nullptr);
    int checked = 0;
    for (float turn : {0.0f, 10.0f, -10.0f, 25.0f}) {
      GameManager::Instance()->playerObj->transform().SetRotation(EulerDegrees({0, turn, 0}));
      Frames(1);
      for (const auto& m : markers->markers) {
        if (!m || !m->object().activeSelf()) continue;
        ++checked;
        UiArea a = m->GetComponent<UiRect>()->screenArea();
        bool apart = a.max.x <= b.min.x || a.min.x >= b.max.x || a.max.y <= b.min.y || a.min.y >= b.max.y;
        EXPECT_TRUE(apart) << m->object().name << " under the banner, env " << env << " turn " << turn;
      }
    }
    EXPECT_GE(checked, 12) << "the boxes' markers were shown";
    ASSERT_TRUE(banner->activeSelf()) << "still within the banner's time";
  }
}

TEST_F(HudTest, MarkersFollowTheStandingBoxes) {
  LevelInfo::distriction = 4;
  StartLevel(0, 4);
  auto* markers = FindObjectOfType<GuidanceMarkers>();
  ASSERT_NE(markers, nullptr);
  auto& boxes = GameManager::Instance()->placedBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(markers->shownMarkers(), 4);
  // Each label is centred where the marker was placed and lies wholly on the screen, also when
  // its target is beside or behind the car and it is held at the edge.
  const Vec2 screen = Canvas::screenSize();
  for (float turn : {0.0f, 80.0f, 180.0f}) {
    SceneObject* car = GameManager::Instance()->playerObj.get();
    car->transform().SetRotation(EulerDegrees({0, turn, 0}));
    Frames(2);
    for (const auto& m : markers->markers) {
      if (!m || !m->object().activeSelf()) continue;
      auto* r = m->GetComponent<UiRect>();
      UiArea a = r->screenArea();
      const float scale = r->canvas()->scaleFactor();
      EXPECT_NEAR(a.center().x, r->anchoredPosition.x * scale, 1) << m->object().name << " at " << turn;
      EXPECT_GE(a.min.x, 0) << m->object().name << " at " << turn;
      EXPECT_LE(a.max.x, screen.x) << m->object().name << " at " << turn;
      EXPECT_GE(a.min.y, 0) << m->object().name << " at " << turn;
      EXPECT_LE(a.max.y, screen.y) << m->object().name << " at " << turn;
    }
  }
  engine->Destroy(boxes[1].get());
  Frames(2);
  EXPECT_EQ(markers->shownMarkers(), 3);
  EXPECT_EQ(Get<Text>("Canvas/Mission Detail")->text, "3 boxes left");
}

// In an Air level the markers lead to the nearest ramps: the one the car has just jumped off lies
// behind it and is left out, until the car turns back towards it.
TEST_F(HudTest, TheRampJustLeftBehindIsNotMarked) {
  LevelInfo::airTime = 10;
  StartLevel(1, 2);
  auto* markers = FindObjectOfType<GuidanceMarkers>();
  ASSERT_NE(markers, nullptr);
  auto ramps = engine->FindObjectsOfType<JumpTrigger>();
  ASSERT_FALSE(ramps.empty());
  const Vec3 ramp = ramps[0]->transform().position();
  SceneObject* car = GameManager::Instance()->playerObj.get();
  for (float turn : {0.0f, 180.0f}) {
    // 9 m beyond the ramp along +z: facing on (0) it lies behind, facing back (180) ahead.
    car->transform().SetPosition(ramp + Vec3(0, 1, 9));
    car->transform().SetRotation(EulerDegrees({0, turn, 0}));
    Frames(1);
    const Vec3 at = car->transform().position();
    const std::string label = std::to_string(std::lround(glm::length(ramp - at))) + " m";
    bool marked = false;
    for (const auto& m : markers->markers)
      if (m && m->object().activeSelf() && m->text.size() >= label.size() &&
          m->text.compare(m->text.size() - label.size(), label.size(), label) == 0 &&
          m->text[m->text.size() - label.size() - 1] == '\n')
        marked = true;
    EXPECT_EQ(marked, turn != 0) << "turn " << turn << ", ramp " << label << " away";
    EXPECT_GT(markers->shownMarkers(), 0) << "other ramps stay marked";
  }
}

TEST_F(HudTest, TheCompletePanelShowsWhatTheStoreHoldsAfterNext) {
  Prefs::SetInt("Earning", 1000);
  Prefs::SetInt("Level", 3);
  LevelInfo::currentlevel = 3;
  StartLevel(2, 0, 5);
  // Earned while driving: a landing bonus.
  Prefs::SetInt("Earning", 1050);
  LevelInfo::distanceToTravel = 0;
  Frames(2);
  SceneObject* panel = engine->FindByPath("Canvas/Complete Panel");
  ASSERT_TRUE(panel->activeSelf());
  auto* result = panel->GetComponent<ResultPanel>();
  EXPECT_EQ(result->shownReward, 300);
  EXPECT_EQ(result->shownBonus, 50);
  EXPECT_EQ(result->shownTotal, 1350);
  EXPECT_EQ(Get<Text>("Canvas/Complete Panel/Box/Unlocked")->text, "Level 4 unlocked");
  GameManager::Instance()->next();
  EXPECT_EQ(Prefs::GetInt("Earning"), result->shownTotal);
  EXPECT_EQ(Prefs::GetInt("Level"), 4);
  EXPECT_TRUE(progress::IsCompleted(2, 3));
  EXPECT_FALSE(progress::IsCompleted(1, 3)) << "won on the desert only";
  EXPECT_EQ(MainMenu::openOnLevel, 4);
  GameManager::Instance()->next();
  EXPECT_EQ(Prefs::GetInt("Earning"), 1350) << "paid once";
}

TEST_F(HudTest, LeavingAWonLevelByRestartStillPays) {
  LevelInfo::distanceToTravel = 0;
  StartLevel(0, 0, 5);
  ASSERT_TRUE(engine->FindByPath("Canvas/Complete Panel")->activeSelf());
  GameManager::Instance()->Restart();
  EXPECT_EQ(Prefs::GetInt("Earning"), 300);
  EXPECT_EQ(Prefs::GetInt("Level"), 2);
}

TEST_F(HudTest, TheFailPanelShowsWhatWasReachedAgainstTheTarget) {
  LevelInfo::levelTime = 1;
  StartLevel(1, 3, 90);
  SceneObject* panel = engine->FindByPath("Canvas/Fail Panel");
  ASSERT_TRUE(panel->activeSelf());
  EXPECT_EQ(Get<Text>("Canvas/Fail Panel/Box/Figures")->text, "Reached 0.0 / 60 s above 100 km/h");
}

// Text over the scene must read over snow, a bright sky and a tree crown alike: every visible
// text of the HUD, in every mission and with the free camera, the frame counter and the touch
// controls on, stands on a dark plate drawn before it, or on the face of its control. Only the
// markers, which follow their targets in the world, go without.
struct Unbacked {
  std::vector<std::string> paths;
  int checked = 0;
};

void CheckBackings(const SceneObject& o, std::vector<UiArea>& plates, Unbacked& out, std::string path) {
  if (!o.activeSelf() || o.name == "Guidance") return;
  path += "/" + o.name;
  // A control's face backs its own label, whatever its colour.
  if (auto* c = o.GetComponent<Selectable>(); c && c->isActiveAndEnabled())
    plates.push_back(o.GetComponent<UiRect>()->screenArea());
  if (auto* t = o.GetComponent<Text>(); t && t->isActiveAndEnabled() && !t->text.empty()) {
    UiArea ink = t->inkArea();
    bool backed = false;
    for (const UiArea& p : plates) backed = backed || (p.Contains(ink.min + Vec2(1)) && p.Contains(ink.max - Vec2(1)));
    ++out.checked;
    if (!backed) out.paths.push_back(path + " \"" + t->text + "\"");
  }
  if (auto* img = o.GetComponent<Image>(); img && img->isActiveAndEnabled()) {
    Color c = img->drawColor();
    if (c.a >= 0.35f && (c.r + c.g + c.b) / 3 <= 0.5f) plates.push_back(o.GetComponent<UiRect>()->screenArea());
  }
  for (size_t i = 0; i < o.transform().childCount(); ++i)
    CheckBackings(o.transform().GetChild(i)->object(), plates, out, path);
}

// The steering choice (Wheel, Buttons) shows with the touch controls it chooses between: not
// while the free camera has put them away, and back with them after it.
TEST_F(HudTest, TheSteeringChoiceGoesWithTheTouchControls) {
  Prefs::SetInt("TouchControls", 1);
  StartLevel(0, 0, 3);
  SceneObject* pedals = engine->FindByPath("Canvas/Touch Controls");
  SceneObject* choice = engine->FindByPath("Canvas/Steering Wheel On");
  auto* fc = engine->FindByPath("Free Camera Switch")->GetComponent<FreeCameraSwitch>();
  ASSERT_TRUE(pedals && choice && fc);
  for (bool free : {false, true, false}) {
    fc->SetFree(free);
    Frames(2);
    EXPECT_EQ(pedals->activeSelf(), !free) << (free ? "free camera" : "driving");
    EXPECT_EQ(choice->activeSelf(), !free) << (free ? "free camera" : "driving");
  }
}

// The touch controls stand out from snow and from bright sand: each face, laid over white,
// stays well darker than the white, whatever its colour.
TEST_F(HudTest, TouchControlsReadOverSnow) {
  Prefs::SetInt("TouchControls", 1);
  StartLevel(0, 0, 3);
  SceneObject* pedals = engine->FindByPath("Canvas/Touch Controls");
  ASSERT_NE(pedals, nullptr);
  int checked = 0;
  for (HoldButton* b : pedals->GetComponentsInChildren<HoldButton>(true)) {
    auto* face = b->GetComponent<Image>();
    ASSERT_NE(face, nullptr);
    Color c = face->color;
    auto over = [&](float ch) { return ch * c.a + (1 - c.a); };  // over white
    float lum = 0.2126f * over(c.r) + 0.7152f * over(c.g) + 0.0722f * over(c.b);
    EXPECT_LT(lum, 0.75f) << b->object().path();
    ++checked;
  }
  EXPECT_GE(checked, 6) << "gas, brake, left, right, handbrake, nitro";
}

// The HUD names the keys as the player has bound them: the free camera moved to G, the reset to
// T; then the free camera's own F given to the reset, so no key drives the free camera at all.
TEST_F(HudTest, KeyHintsFollowThePlayersLayout) {
  Prefs::SetInt("TouchControls", 1);  // the reset button stands with the touch controls
  struct Row {
    const char* freeKey;
    const char* resetKey;
    const char *freeLabel, *driveLabel, *resetLabel, *hintEnd;
  } rows[] = {
      {nullptr, nullptr, "FREE CAM (F)", "DRIVE (F)", "RESET (R)", "F: drive"},
      {"G", "T", "FREE CAM (G)", "DRIVE (G)", "RESET (T)", "G: drive"},
      {"G", "F", "FREE CAM (G)", "DRIVE (G)", "RESET (F)", "G: drive"},
      {nullptr, "F", "FREE CAM", "DRIVE", "RESET (F)", "explosion"},
  };
  for (const Row& r : rows) {
    keybindings::ResetAll();
    if (r.freeKey) ASSERT_TRUE(keybindings::Bind(7, r.freeKey));
    if (r.resetKey) ASSERT_TRUE(keybindings::Bind(9, r.resetKey));
    StartLevel(0, 0, 2);
    SCOPED_TRACE(r.freeLabel);
    Text* label = Get<Text>("Canvas/Free Camera/Label");
    Text* hint = Get<Text>("Canvas/Free Camera Help");
    auto* fc = engine->FindByPath("Free Camera Switch")->GetComponent<FreeCameraSwitch>();
    ASSERT_TRUE(label && hint && fc);
    EXPECT_EQ(label->text, r.freeLabel);
    EXPECT_EQ(Get<Text>("Canvas/Touch Controls/Reset Car/Label")->text, r.resetLabel);
    fc->SetFree(true);
    EXPECT_EQ(label->text, r.driveLabel);
    std::string line = hint->text;
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), std::strlen(r.hintEnd))), r.hintEnd) << line;
  }
  keybindings::ResetAll();
}

TEST_F(HudTest, TheGameplaySceneLoadsWithoutUnknownFields) {
  Log::SetCapture(true);
  StartLevel(0, 0, 1);
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_EQ(log.find("has no field"), std::string::npos) << log;
}

TEST_F(HudTest, EveryHudTextOverTheSceneStandsOnAPlate) {
  Prefs::SetInt("FrameCounter", 1);
  Prefs::SetInt("TouchControls", 1);
  for (int type = 0; type < 5; ++type) {
    StartLevel(type % 3, type, 3);
    for (bool freeCamera : {false, true}) {
      auto* fc = engine->FindByPath("Free Camera Switch")->GetComponent<FreeCameraSwitch>();
      fc->SetFree(freeCamera);
      Frames(freeCamera ? 2 : 180);  // then the start banner has gone, and the figures are filled
      Unbacked u;
      std::vector<UiArea> plates;
      CheckBackings(*engine->FindByPath("Canvas"), plates, u, "");
      EXPECT_GE(u.checked, 5) << "mission " << type;
      EXPECT_TRUE(u.paths.empty()) << "mission " << type << (freeCamera ? ", free camera" : "") << ": "
                                   << ::testing::PrintToString(u.paths);
    }
  }
}

}  // namespace
