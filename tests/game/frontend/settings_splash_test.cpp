/*
 * Checks the quality settings and the splash and loading screens. The quality component has to
 * keep a stored choice, one visible mark, the engine's quality level and the camera's HDR flag in
 * step; calling Build twice in a test plays a second start of the game on the same preferences.
 * The splash has to change scene after a delay in game time, and the loading screen's two calls
 * have to open two pages.
 */
#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "frontend_fixture.h"
#include "game/frontend/quality_setting.h"
#include "game/frontend/splash.h"

using namespace engine;

namespace {

struct QualityTest : FrontendFixture {
  qualitysetting* q = nullptr;
  SceneObject *low, *medium, *high, *panel;
  Camera* cam = nullptr;

  // Starts the marks in a combination that no choice produces (medium and high both on), so they
  // read right afterwards only if the component set them. Preferences and the quality level have
  // to be set before the call, because they are applied at start.
  void Build() {
    SceneObject* camObj = Object("Camera");
    camObj->SetTag("MainCamera");
    cam = camObj->AddComponent<Camera>();
    cam->hdr = true;
    SceneObject* root = Object("Settings", nullptr, false);
    low = Object("Low Mark", root, false);
    medium = Object("Medium Mark", root, true);
    high = Object("High Mark", root, true);
    panel = Object("Panel", root, false);
    q = root->AddComponent<qualitysetting>();
    q->lowimage = low;
    q->mediumimage = medium;
    q->highimage = high;
    q->settingpannel = panel;
    root->SetActive(true);
    Frames(1);
  }
  std::vector<bool> Marks() { return {low->activeSelf(), medium->activeSelf(), high->activeSelf()}; }
};

TEST_F(QualityTest, FirstRunOpensThePanelOnceAndSetsLow) {
  // Level 5 belongs to none of the three choices, which use 2, 3 and 6, so a 2 read later must
  // come from the start-up.
  Quality::SetLevel(5);
  Build();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(Prefs::GetInt("settingpannel"), 1);
  EXPECT_EQ(Quality::level(), 2);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(cam->hdr) << "starting on low leaves HDR alone";
  // Next start: the panel stays closed.
  Build();
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(QualityTest, StoredChoicesAreAppliedAtStart) {
  struct Case {
    int stored, level;
    std::vector<bool> marks;
  } cases[] = {{1, 3, {false, true, false}}, {2, 6, {false, false, true}}, {7, 2, {true, false, false}}};
  // Marks the first run as done; otherwise the panel would open in the first case.
  Prefs::SetInt("settingpannel", 1);
  for (const auto& c : cases) {
    Quality::SetLevel(4);
    Prefs::SetInt("quality", c.stored);
    Build();
    EXPECT_EQ(Quality::level(), c.level) << c.stored;
    EXPECT_EQ(Marks(), c.marks) << c.stored << ": a damaged value reads as low";
    EXPECT_FALSE(panel->activeSelf());
  }
}

TEST_F(QualityTest, ChoicesStoreMarkAndApply) {
  Build();
  q->QualityHigh();
  EXPECT_EQ(Prefs::GetInt("quality"), 2);
  EXPECT_EQ(Quality::level(), 6);
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(cam->hdr);
  q->QualityMedium();
  EXPECT_EQ(Prefs::GetInt("quality"), 1);
  EXPECT_EQ(Quality::level(), 3);
  EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(cam->hdr);
  // Choosing low differs from starting on low: the call clears HDR, while the start-up that ends
  // on low leaves it on.
  q->QualityLow();
  EXPECT_EQ(Prefs::GetInt("quality"), 0);
  EXPECT_EQ(Quality::level(), 2);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(cam->hdr) << "low switches HDR off";
  q->settingcross();
  EXPECT_FALSE(panel->activeSelf());
  q->settingButton();
  EXPECT_TRUE(panel->activeSelf());
}

using SplashTest = FrontendFixture;

TEST_F(SplashTest, MovesToTheMenuAfterThreeSecondsOfGameTime) {
  Object("Splash")->AddComponent<Splash>();
  Time::SetTimeScale(0.5f);  // game time, not real time
  Frames(1);
  // At scale 0.5 three game seconds last six real ones, or 360 frames. After 356 frames the scene
  // must not have changed; the ten frames below cross the limit.
  Frames(355);  // 5.93 s of real time
  EXPECT_EQ(engine->activeScene().buildIndex, -1);
  Frames(10);
  EXPECT_EQ(engine->activeScene().buildIndex, 1);
}

// Filled by the recorder in the test below. It lives as long as the process, so the test empties
// it first.
std::vector<std::string> g_opened;

TEST_F(SplashTest, LoadingScreenCrossPromotionOpensTwoDifferentPages) {
  auto* l = Object("Loading")->AddComponent<loading>();
  g_opened.clear();
  Application::SetOpenRecorder([](const std::string& a) { g_opened.push_back(a); });
  l->ad();
  l->ad1();
  // Takes the recorder out again so that later tests do not write into g_opened.
  Application::SetOpenRecorder(nullptr);
  // Stops here if a page is missing, because the next line reads both elements.
  ASSERT_EQ(g_opened.size(), 2u);
  EXPECT_NE(g_opened[0], g_opened[1]);
}

}  // namespace
