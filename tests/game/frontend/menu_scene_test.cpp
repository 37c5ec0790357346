// The real menu and splash scenes, loaded headless.
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "frontend_fixture.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/player_settings.h"
#include "game/frontend/vantor_car_change.h"

using namespace engine;

namespace {

struct MenuSceneTest : FrontendFixture {
  void SetUp() override {
    FrontendFixture::SetUp();
    engine::DisplayOptions d;
    d.mode = engine::DisplayMode::Headless;
    std::string err;
    engine::Layers::Load(err);
    ASSERT_TRUE(engine::AddDisplaySystems(*engine, d, err)) << err;
    ASSERT_TRUE(engine->LoadBuildList(err)) << err;
  }
  void Load(int index) {
    std::string err;
    ASSERT_TRUE(engine->LoadSceneNow(index, &err)) << err;
    Frames(1);
  }
};

// A field the scene sets on a component that has no such field only warns, and the setting is
// lost without a trace on the screen: the shipped scenes must load without one.
TEST_F(MenuSceneTest, TheScenesLoadWithoutUnknownFields) {
  for (int scene : {0, 1}) {
    Log::SetCapture(true);
    Load(scene);
    std::string log = Log::TakeCaptured();
    Log::SetCapture(false);
    EXPECT_EQ(log.find("has no field"), std::string::npos) << scene << ": " << log;
  }
}

TEST_F(MenuSceneTest, EveryButtonIsBoundToARegisteredOperation) {
  for (int scene : {0, 1}) {
    Load(scene);
    int bindings = 0;
    for (Button* b : engine->FindObjectsOfType<Button>(true)) {
      SCOPED_TRACE(b->object().path());
      for (const Binding& binding : b->onClick) {
        auto* target = dynamic_cast<SceneObject*>(binding.target.get());
        ASSERT_NE(target, nullptr);
        Component* c = target->FindComponentByName(binding.component);
        ASSERT_NE(c, nullptr) << binding.component;
        const OperationInfo* op = Registry::Of(*c)->operation(binding.method);
        ASSERT_NE(op, nullptr) << binding.component << "." << binding.method;
        EXPECT_EQ(op->takesInt, binding.arg.has_value()) << binding.method;
        ++bindings;
      }
      // The service overlays kept from the splash wire their buttons in code.
      if (scene == 1 && b->object().scene() == &engine->activeScene()) {
        EXPECT_FALSE(b->onClick.empty()) << "a button that does nothing";
      }
    }
    if (scene == 1) {
      EXPECT_GT(bindings, 40);
    }
  }
}

TEST_F(MenuSceneTest, TheMenuHoldsSixteenLevelButtonsAndTheShowroomRow) {
  Load(1);
  MainMenu* menu = MainMenu::Instance();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->levelButtons().size(), 16u);
  // The k-th button selects level k.
  for (size_t k = 0; k < 16; ++k) {
    const auto& clicks = menu->levelButtons()[k]->onClick;
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].method, "SelectLevel");
    EXPECT_EQ(clicks[0].arg, std::optional<int>(int(k)));
  }
  VantorCarChange* room = VantorCarChange::Instance();
  ASSERT_NE(room, nullptr);
  EXPECT_GE(room->Cars.size(), 4u);
  EXPECT_EQ(room->specs.size(), room->Cars.size());
  EXPECT_EQ(room->prices.size(), room->Cars.size());
  for (size_t i = 0; i < room->Cars.size(); ++i) {
    EXPECT_TRUE(room->specs[i]) << "spec picture " << i;
    EXPECT_EQ(room->Cars[i]->activeSelf(), i == 0) << "car " << i;
    // Display copies only: nothing of the driving vehicle comes along.
    int renderers = 0;
    for (Component* c : room->Cars[i]->GetComponentsInChildren<Component>(true)) {
      std::string type = c->typeName();
      EXPECT_TRUE(type == "Transform" || type == "MeshRenderer") << "car " << i << " has a " << type;
      renderers += type == "MeshRenderer";
    }
    EXPECT_GT(renderers, 5) << "car " << i;
  }
  EXPECT_EQ(room->prices[0], 0);
}

}  // namespace

// Every showroom car stands with its tyres on the turntable's platform, and its blob shadow lies
// just over the platform's top where the camera sees it (inside the platform it is hidden).
TEST_F(MenuSceneTest, ShowroomCarsStandOnThePlatformOverTheirBlobShadow) {
  Load(1);
  VantorCarChange* room = VantorCarChange::Instance();
  ASSERT_NE(room, nullptr);
  ASSERT_FALSE(room->Cars.empty());
  SceneObject* platform = engine->FindByPath("Showroom/Turntable/Platform");
  ASSERT_TRUE(platform);
  auto* platformRenderer = platform->GetComponent<MeshRenderer>();
  ASSERT_TRUE(platformRenderer);
  const float top = platformRenderer->worldBounds().max().y;
  for (size_t i = 0; i < room->Cars.size(); ++i) {
    float lowestTyre = 1e9f;
    const MeshRenderer* blob = nullptr;
    for (MeshRenderer* r : room->Cars[i]->GetComponentsInChildren<MeshRenderer>(true)) {
      if (r->object().name == "Tyre") lowestTyre = std::min(lowestTyre, r->worldBounds().min().y);
      if (r->object().name == "Blob Shadow") blob = r;
    }
    ASSERT_LT(lowestTyre, 1e8f) << "car " << i << " has tyres";
    EXPECT_NEAR(lowestTyre, top, 0.03f) << "car " << i;
    ASSERT_TRUE(blob) << "car " << i;
    EXPECT_GT(blob->worldBounds().center.y, top) << "car " << i;
    EXPECT_LT(blob->worldBounds().center.y, top + 0.05f) << "car " << i;
  }
}

// The backdrop's hills are drawn with the ground's own shader: a face-shaded material lights the
// skirts that close the seams between chunks of different detail as dark walls, seen from the
// menu camera as dotted lines across the hills.
TEST_F(MenuSceneTest, TheBackdropHillsUseTheGroundShader) {
  Load(1);
  auto grounds = engine->FindObjectsOfType<TerrainRenderer>(true);
  ASSERT_FALSE(grounds.empty());
  for (TerrainRenderer* t : grounds) {
    ASSERT_TRUE(t->material) << t->object().path();
    EXPECT_EQ(t->material->shader(), "terrain") << t->object().path();
  }
}

// A press on the showroom's switched-off start or buy button says which vehicle to buy, through
// the real pointer path; switched off, the start button wears the buy button's off colours.
TEST_F(MenuSceneTest, SwitchedOffShowroomButtonsSayWhyAndLookOff) {
  Prefs::SetInt("settingpannel", 1);
  Load(1);
  MainMenu::Instance()->VehicleSelect();
  Frames(1);
  auto* room = VantorCarChange::Instance();
  ASSERT_NE(room, nullptr);
  Text* hint = room->hintText.get();
  ASSERT_NE(hint, nullptr);
  Button* start = room->StartBtn.get();
  Button* buy = room->BuyButton.get();
  auto drawn = [](Button* b) {
    auto* img = b->GetComponent<Image>();
    return img->color.vec() * img->tint.vec();
  };
  auto near = [](Vec4 a, Vec4 b) { return glm::all(glm::lessThan(glm::abs(a - b), Vec4(0.003f))); };
  auto press = [&](Button* b) {
    Vec2 at = b->GetComponent<UiRect>()->screenArea().min + Vec2(8, 8);
    Input::InjectMouseMove(at);
    Input::InjectMouseButton(0, true);
    Frames(1);
    Input::InjectMouseButton(0, false);
    Frames(1);
  };
  Vec4 startOn = drawn(start);
  press(start);
  EXPECT_FALSE(hint->object().activeSelf()) << "an owned vehicle starts without a word";
  ASSERT_TRUE(MainMenu::Instance()->modeSelection->activeSelf()) << "the press went on to the landscapes";
  MainMenu::Instance()->VehicleSelect();

  struct Row {
    bool onStart;
    const char* line;
  } rows[] = {
      {true, "Buy the Dune Runner to drive it"},                          // the next vehicle
      {true, "Buy the Dune Runner first"},                                // one behind it
      {false, "Buy the Dune Runner first: vehicles are bought in turn"},  // its buy button
  };
  room->Right();
  Frames(1);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].line);
    if (i == 1) room->Right(), Frames(1);
    ASSERT_FALSE(start->interactable);
    // Switched off, the start button wears the buy button's off face under the same tint.
    EXPECT_TRUE(near(drawn(start), room->buyOffColor.vec() * buy->disabledColor.vec()));
    EXPECT_FALSE(near(drawn(start), startOn));
    press(rows[i].onStart ? start : buy);
    EXPECT_TRUE(hint->object().activeSelf());
    EXPECT_EQ(hint->text, rows[i].line);
  }
  Frames(int(room->hintSeconds * 60) + 2);
  EXPECT_FALSE(hint->object().activeSelf()) << "the line passes";
}

// The settings' sliders carry their figures, kept with what is stored as the bars move.
TEST_F(MenuSceneTest, SettingsSlidersShowTheirValues) {
  Prefs::SetInt("settingpannel", 1);
  Prefs::SetInt(playersettings::kSteering, 130);
  Load(1);
  auto* screen = engine->FindObjectOfType<SettingsScreen>(true);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->valueTexts.size(), 4u);
  auto value = [&](size_t i) { return screen->valueTexts[i] ? screen->valueTexts[i]->text : "(none)"; };
  EXPECT_EQ(value(0), "100%");
  EXPECT_EQ(value(3), "130%") << "the stored steering, not the middle of the bar";
  screen->musicSlider->SetValue(40);
  EXPECT_EQ(value(1), "40%");
  EXPECT_EQ(Prefs::GetInt(playersettings::kMusicVolume), 40);
  screen->steeringSlider->SetValue(150);
  EXPECT_EQ(value(3), "150%");
}

// The skip dialog says which level it opens, and when the level list has none left to open.
TEST_F(MenuSceneTest, TheSkipDialogSaysWhatItUnlocks) {
  Prefs::SetInt("settingpannel", 1);
  Load(1);
  MainMenu* menu = MainMenu::Instance();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->SkipDialogText.get(), nullptr);
  struct Row {
    int level;  // stored "Level", 0 for none
    const char* body;
  } rows[] = {{0, "Unlock level 2 without playing it."},
              {15, "Unlock level 16 without playing it."},
              {16, "All 16 levels are open already."},
              {25, "All 16 levels are open already."}};
  for (const Row& r : rows) {
    if (r.level) Prefs::SetInt("Level", r.level);
    menu->SkipButton();
    EXPECT_EQ(menu->SkipDialogText->text, r.body) << r.level;
    menu->NoSkip();
  }
}

// The level list names its landscape, whose ticks it shows: picked on the landscape screen, or
// met again on the way back from a won level.
TEST_F(MenuSceneTest, TheLevelListNamesItsLandscape) {
  Prefs::SetInt("settingpannel", 1);
  Load(1);
  MainMenu* menu = MainMenu::Instance();
  ASSERT_NE(menu->LevelTitle.get(), nullptr);
  const char* titles[] = {"Snow: choose a level", "Green Hills: choose a level", "Desert: choose a level"};
  for (int e = 0; e < 3; ++e) {
    menu->LetsStart();
    menu->SelectMode(e);
    EXPECT_EQ(menu->LevelTitle->text, titles[e]);
  }
  LevelInfo::envType = 0;
  MainMenu::openOnLevel = 2;  // as Next asks
  Load(1);
  EXPECT_TRUE(MainMenu::Instance()->LevelSelection->activeSelf());
  EXPECT_EQ(MainMenu::Instance()->LevelTitle->text, titles[0]);
}
