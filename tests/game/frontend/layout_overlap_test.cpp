// Every screen of the menu and the gameplay HUD, in every state a player meets, at a 16:9, a 20:9
// and a 4:3 screen, with and without the banner ad: no two visible texts or controls may overlap
// and none may leave the screen. A modal layer (a full-screen dimming image) hides what was drawn
// before it; what is drawn after it, the banner included, is still checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/core/layers.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/display/display.h"
#include "engine/ui/ui.h"
#include "game/cameras/free_camera_switch.h"
#include "game/core/level_info.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/vantor_car_change.h"
#include "game/gameplay/game_manager.h"
#include "game/register.h"
#include "game/gameplay_fixture.h"
#include "platform/ad_mediation.h"
#include "platform/service_loop.h"
#include "support/service_packages.h"
#include "vantor/vantor.h"

using namespace engine;

namespace {

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1280, 720}, {2400, 1080}, {1024, 768}};

struct Item {
  std::string path;
  UiArea box;
  const SceneObject* object;
};

std::string PathOf(const SceneObject& o) {
  std::string p = o.name;
  for (const SceneObject* a = o.parentObject(); a; a = a->parentObject()) p = a->name + "/" + p;
  return p;
}

bool IsAncestor(const SceneObject* a, const SceneObject* b) {
  for (const SceneObject* p = b->parentObject(); p; p = p->parentObject())
    if (p == a) return true;
  return false;
}

// A full-screen image that dims and blocks what lies below: a dialog's or panel's backdrop.
bool IsModalLayer(const SceneObject& o) {
  auto* img = o.GetComponent<Image>();
  auto* r = o.GetComponent<UiRect>();
  if (!img || !r || !img->isActiveAndEnabled() || !img->blocksPointer || img->color.a <= 0) return false;
  return r->anchorMin == Vec2(0, 0) && r->anchorMax == Vec2(1, 1) && r->size == Vec2(0, 0);
}

// A control that draws nothing, laid over another to take its presses (a locked tile's, a
// switched-off button's): there is nothing to see that could overlap.
bool IsCatcher(const SceneObject& o) {
  auto* img = o.GetComponent<Image>();
  return img && img->color.a <= 0 && !img->texture;
}

// A plate that holds texts or controls of its own (a figures panel, a dialog's box): what it
// holds may not be covered by another control, nor it by them.
bool IsHoldingPlate(const SceneObject& o) {
  auto* img = o.GetComponent<Image>();
  return img && img->isActiveAndEnabled() && img->color.a > 0 && o.childCount() > 0 && !IsModalLayer(o) &&
         !o.GetComponent<Selectable>();
}

void Walk(const SceneObject& o, std::vector<Item>& items) {
  // The guidance markers follow targets in the world, not the layout; they keep to the band
  // between the top of the HUD and the speedometer by themselves.
  if (!o.activeSelf() || o.name == "Guidance") return;
  if (IsModalLayer(o)) items.clear();  // what came before is under the dimmed layer
  if (auto* t = o.GetComponent<Text>(); t && t->isActiveAndEnabled() && !t->text.empty()) {
    UiArea ink = t->inkArea();
    if (ink.max.x > ink.min.x) items.push_back({PathOf(o), ink, &o});
  } else if (auto* s = o.GetComponent<Selectable>(); s && s->isActiveAndEnabled() && !IsCatcher(o)) {
    items.push_back({PathOf(o), o.GetComponent<UiRect>()->screenArea(), &o});
  } else if (IsHoldingPlate(o)) {
    items.push_back({PathOf(o), o.GetComponent<UiRect>()->screenArea(), &o});
  }
  for (size_t i = 0; i < o.childCount(); ++i) Walk(*o.child(i), items);
}

// A button's own label must keep clear of the button's edges, or it reads as cut off.
std::string CrampedLabels(const std::vector<Item>& items) {
  std::ostringstream out;
  for (const Item& it : items) {
    const SceneObject* parent = it.object->parentObject();
    if (!parent || !parent->GetComponent<Button>() || !it.object->GetComponent<Text>()) continue;
    auto* r = parent->GetComponent<UiRect>();
    auto* c = r ? r->canvas() : nullptr;
    float margin = 6 * (c ? c->scaleFactor() : 1.0f);  // canvas units, in pixels
    UiArea b = r->screenArea();
    if (it.box.min.x < b.min.x + margin || it.box.max.x > b.max.x - margin || it.box.min.y < b.min.y ||
        it.box.max.y > b.max.y)
      out << "  label too wide for its button: " << it.path << "\n";
  }
  return out.str();
}

std::vector<Item> VisibleItems() {
  std::vector<std::pair<int, SceneObject*>> canvases;
  for (SceneObject* root : Engine::Current().roots())
    if (auto* c = root->GetComponent<Canvas>(); c && root->activeInHierarchy())
      canvases.push_back({c->sortOrder, root});
  std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<Item> items;
  for (auto& [order, root] : canvases) Walk(*root, items);
  return items;
}

// Overlaps and items off the screen, one line each ("" when the layout is clean).
std::string LayoutFaults(Size size) {
  constexpr float kSlack = 1;  // pixels: touching edges are fine
  std::ostringstream out;
  std::vector<Item> items = VisibleItems();
  for (size_t i = 0; i < items.size(); ++i) {
    const UiArea& a = items[i].box;
    if (a.min.x < -kSlack || a.min.y < -kSlack || a.max.x > size.w + kSlack || a.max.y > size.h + kSlack)
      out << "  off screen: " << items[i].path << "\n";
    for (size_t j = i + 1; j < items.size(); ++j) {
      const UiArea& b = items[j].box;
      if (IsAncestor(items[i].object, items[j].object) || IsAncestor(items[j].object, items[i].object)) continue;
      bool apart = a.max.x <= b.min.x + kSlack || b.max.x <= a.min.x + kSlack || a.max.y <= b.min.y + kSlack ||
                   b.max.y <= a.min.y + kSlack;
      if (!apart) out << "  " << items[i].path << " overlaps " << items[j].path << "\n";
    }
  }
  out << CrampedLabels(items);
  return out.str();
}

struct LayoutTest : ::testing::Test {
  std::unique_ptr<Engine> engine;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeHeadlessGameEngine(engine));
    support::ResetServicePackages();
    platform::AdMediation::Instance().Initialize();
    platform::Overlay();
    LevelInfo::Reset();
  }
  void TearDown() override {
    support::ResetServicePackages();
    LevelInfo::Reset();
    VantorCarChange::selectedCar = 0;
    Canvas::SetScreenSize(1280, 720);
    engine.reset();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }
  void Banner(bool on) {
    auto& ads = platform::AdMediation::Instance();
    if (on) {
      ads.ForceAll(platform::AdKind::Banner, true);
      ads.ShowBanner(platform::BannerPosition::Top, platform::BannerType::Banner);
      ASSERT_FALSE(ads.bannerOnScreen().empty());
    } else {
      ads.HideBanner();
    }
    Frames(1);  // the overlay mirrors the banner in its update
  }
  // Checks the current state at every size, with and without the banner.
  void Check(const std::string& state) {
    for (bool banner : {false, true}) {
      Banner(banner);
      for (Size s : kSizes) {
        Canvas::SetScreenSize(s.w, s.h);
        std::string faults = LayoutFaults(s);
        EXPECT_EQ(faults, "") << state << " at " << s.w << "x" << s.h << (banner ? " with" : " without")
                              << " the banner:\n"
                              << faults;
      }
    }
    Canvas::SetScreenSize(1280, 720);
  }
  SceneObject* Find(const std::string& path) {
    SceneObject* o = engine->FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  void Click(const std::string& path) {
    SceneObject* o = Find(path);
    if (auto* b = o ? o->GetComponent<Button>() : nullptr) b->Click();
    Frames(1);
  }
  // Opens a dialog or panel, checks, closes it again.
  void CheckOpen(const std::string& path, const std::string& state) {
    SceneObject* o = Find(path);
    if (!o) return;
    o->SetActive(true);
    Frames(1);
    Check(state);
    o->SetActive(false);
    Frames(1);
  }
};

TEST_F(LayoutTest, MenuScreensAndDialogsKeepTheirTextsAndControlsApart) {
  Prefs::SetInt("settingpannel", 1);
  Prefs::SetInt("Earning", 123456);  // a long cash figure
  std::string err;
  ASSERT_TRUE(engine->LoadSceneNow(1, &err)) << err;
  Frames(2);
  auto* menu = MainMenu::Instance();
  ASSERT_NE(menu, nullptr);
  Check("main menu");
  CheckOpen("Canvas/Settings/Panel", "settings");
  CheckOpen("Canvas/Controls/Panel", "controls");
  CheckOpen("Canvas/Ad Panel/Panel", "ad test panel");
  CheckOpen("Canvas/Quit Dialog", "quit dialog");
  CheckOpen("Canvas/Free Cash Dialog", "free cash dialog");
  menu->ShowToast("Cannot open the store page on this computer");
  Frames(1);
  Check("main menu with a toast");

  menu->VehicleSelect();
  Frames(1);
  auto* room = VantorCarChange::Instance();
  ASSERT_NE(room, nullptr);
  for (size_t i = 0; i < room->Cars.size(); ++i) {
    Check("showroom, vehicle " + std::to_string(i));
    room->Right();
    Frames(1);
  }
  // Browsed all the way round: the first vehicle again. The next one is for sale.
  ASSERT_EQ(room->activeIndex(), 0);
  room->Right();
  room->Buy();
  Frames(1);
  ASSERT_TRUE(room->buyDialog->activeSelf());
  Check("buy dialog");
  room->CloseBuyDialog();
  Prefs::SetInt("Earning", 0);
  room->Buy();
  Frames(1);
  ASSERT_TRUE(room->insufficentcash->activeSelf());
  Check("not enough cash");
  Click("Canvas/Insufficient Cash/Box/OK");
  room->RefusedStart();
  Frames(1);
  Check("showroom saying why START is off");
  room->Left();

  menu->LetsStart();
  Frames(1);
  // No dialog left over the screens that follow: a modal layer would hide them from the check.
  ASSERT_FALSE(room->buyDialog->activeSelf());
  ASSERT_FALSE(room->insufficentcash->activeSelf());
  Check("landscape choice");
  menu->SelectMode(1);
  Prefs::SetInt("Level", 9);
  Prefs::SetInt("CompletedGreen", 0xFF);
  menu->LetsStart();
  menu->SelectMode(1);
  menu->SelectLevel(8);
  Frames(1);
  Check("level list with a selection");
  menu->LockedLevel(12);
  Frames(1);
  Check("level list after a locked tile");
  CheckOpen("Canvas/Skip Dialog", "skip dialog");
  CheckOpen("Canvas/Loading", "loading screen");
}

TEST_F(LayoutTest, TheHudOfEveryMissionKeepsTheClockCounterAndButtonsClear) {
  const char* names[] = {"Travel", "Drift", "Air", "Speed", "Distruct"};
  for (int type = 0; type < 5; ++type) {
    LevelInfo::currentlevel = 3;
    LevelInfo::envType = type % 3;
    LevelInfo::levelType = type;
    LevelInfo::levelTime = 400;
    LevelInfo::distanceToTravel = 2000, LevelInfo::driftCount = 3, LevelInfo::airTime = 20;
    LevelInfo::speedTime = 10, LevelInfo::distriction = 8;
    std::string err;
    // Touch controls shown on every other mission, so both layouts meet every size.
    Prefs::SetInt("TouchControls", type % 2 == 0 ? 1 : 2);
    ASSERT_TRUE(engine->LoadSceneNow(2, &err)) << err;
    Frames(3);
    std::string m = names[type];
    ASSERT_TRUE(Find("Canvas/Start Banner")->activeSelf()) << m;
    Check(m + " HUD with the start banner");
    Frames(180);
    Check(m + " HUD");
    // The check sees the HUD: the clock, the counter and the speedometer are among its items.
    std::vector<std::string> seen;
    for (const Item& it : VisibleItems()) seen.push_back(it.path);
    for (const char* p : {"Canvas/Clock", "Canvas/Progress", "Canvas/Gauges/Speed", "Canvas/Pause Button"})
      EXPECT_NE(std::find(seen.begin(), seen.end(), p), seen.end()) << m << ": " << p;
    auto* fc = engine->FindByPath("Free Camera Switch")->GetComponent<FreeCameraSwitch>();
    fc->SetFree(true);
    Frames(1);
    Check(m + " HUD with the free camera");
    fc->SetFree(false);
    Frames(1);
    if (SceneObject* reward = Find("Canvas/Reward")) reward->GetComponent<Text>()->text = "Below 100 km/h: time reset";
    CheckOpen("Canvas/Reward", m + " HUD with its longest passing line");
    CheckOpen("Canvas/Pause Panel", m + " pause panel");
    CheckOpen("Canvas/Fail Panel", m + " fail panel");
    CheckOpen("Canvas/Complete Panel", m + " complete panel");
    CheckOpen("Canvas/Loading", m + " loading screen");
  }
}

}  // namespace

TEST_F(LayoutTest, PanelsReadTopDownFromTheLikeliestChoice) {
  LevelInfo::currentlevel = 1, LevelInfo::levelType = 0, LevelInfo::levelTime = 300;
  LevelInfo::distanceToTravel = 600;
  std::string err;
  ASSERT_TRUE(engine->LoadSceneNow(2, &err)) << err;
  Frames(2);
  SceneObject* panel = Find("Canvas/Pause Panel");
  ASSERT_NE(panel, nullptr);
  panel->SetActive(true);
  Frames(1);
  // Screen y grows upwards: Resume on top, the way out of the level at the bottom.
  auto top = [&](const char* name) {
    SceneObject* b = Find(std::string("Canvas/Pause Panel/Box/") + name);
    return b ? b->GetComponent<UiRect>()->screenArea().max.y : 0.0f;
  };
  EXPECT_GT(top("Resume"), top("Restart"));
  EXPECT_GT(top("Restart"), top("Menu"));
}
