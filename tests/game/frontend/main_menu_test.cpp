/*
 * Drives the main menu against a small hand-made scene instead of the shipped one. A fixture
 * builds the screens, cameras, buttons and dialogs, wires them into the menu component and runs a
 * frame; each test then calls menu operations directly and reads back active flags, label texts,
 * stored preferences and the static level info. Preferences and level info live outside the menu
 * object, so they carry over from one build to the next within a test, and several tests depend on
 * this. Where the outcome depends on a stored value, it is written before the build or before the
 * operation that reads it.
 */
#include "game/frontend/main_menu.h"

#include "engine/core/application.h"
#include "engine/core/registry.h"
#include "frontend_fixture.h"
#include "game/frontend/mission_catalogue.h"

using namespace engine;

namespace {

// A menu with its four screens, two cameras, `buttons` level buttons and the dialogs.
struct MenuTest : FrontendFixture {
  // These pointers refer to the objects of the latest Build; calling it again in the same test
  // replaces them.
  MainMenu* menu = nullptr;
  SceneObject *mainScreen, *vehicles, *modes, *levels, *cam1, *cam2, *loading, *skip, *freeCash;
  Text* missionText;
  Slider* bar;
  std::vector<SceneObject*> blacks;

  // The root is created switched off so that the component has all its references before it is
  // activated; the single frame at the end lets the menu start up before a test looks at it.
  void Build(int buttons = 16) {
    SceneObject* root = Object("Menu Controller", nullptr, false);
    mainScreen = Object("Main Menu");
    vehicles = Object("Vehicle Selection", nullptr, false);
    modes = Object("Mode Selection", nullptr, false);
    for (int i = 0; i < 3; ++i) blacks.push_back(Object("Strip", modes, false));
    levels = Object("Level Selection", nullptr, false);
    cam1 = Object("Menu Camera");
    cam2 = Object("Showroom Camera", nullptr, false);
    // The container hangs under a screen that is off while the menu starts, so a level button has
    // to be recognised by its own switch, not by being visible.
    SceneObject* container = Object("Buttons", levels);
    for (int i = 0; i < buttons; ++i) {
      SceneObject* b = Object(("Level " + std::to_string(i + 1)).c_str(), container);
      b->AddComponent<Button>();
      // The label has to stay the button's first child, because Labels() reads it as child 0.
      Object("Label", b)->AddComponent<Text>();
    }
    // A switched-off button under the container is not a level button.
    Object("Hidden", container, false)->AddComponent<Button>();
    missionText = Object("Mission", levels)->AddComponent<Text>();
    loading = Object("Loading", nullptr, false);
    bar = Object("Bar", loading)->AddComponent<Slider>();
    skip = Object("Skip Dialog", nullptr, false);
    freeCash = Object("Free Cash Dialog", nullptr, false);
    menu = root->AddComponent<MainMenu>();
    menu->mainmenu = mainScreen;
    menu->VehicleSelection = vehicles;
    menu->modeSelection = modes;
    menu->LevelSelection = levels;
    menu->cam1 = cam1;
    menu->cam2 = cam2;
    menu->BtnContainer = container;
    menu->MissionText = missionText;
    menu->Loading = loading;
    menu->SkipDialog = skip;
    menu->freedialogue = freeCash;
    for (auto* b : blacks) menu->blacks.push_back(b);
    root->SetActive(true);
    Frames(1);
  }
  // "" for a locked button (label hidden), else its label.
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    for (const auto& h : menu->levelButtons()) {
      Button* b = h.get();
      SceneObject* label = b->object().child(0);
      EXPECT_EQ(b->interactable, label->activeSelf()) << "pressable exactly when labelled";
      out.push_back(label->activeSelf() ? label->GetComponent<Text>()->text : "");
    }
    return out;
  }
  // The order is main, vehicles, modes, levels; the expected vectors in the tests are written in
  // this order.
  std::vector<bool> Screens() {
    return {mainScreen->activeSelf(), vehicles->activeSelf(), modes->activeSelf(), levels->activeSelf()};
  }
};

TEST_F(MenuTest, StartCollectsTheSwitchedOnLevelButtonsAndNormalTime) {
  // Set before Build, so a scale of 1 afterwards can only come from the menu's own start.
  Time::SetTimeScale(0.2f);  // the level ended in slow motion
  Build(16);
  EXPECT_EQ(menu->levelButtons().size(), 16u);
  EXPECT_EQ(MainMenu::Instance(), menu);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(MenuTest, EveryScreenSwitchLeavesExactlyOneScreenAndTheRightCamera) {
  // One menu serves all the cases, so each operation starts from the screen the previous one left.
  // For example, mainm runs from the mode screen with the second camera on and has to bring the
  // first one back.
  Build();
  using Op = void (*)(MainMenu&);
  struct Case {
    const char* name;
    Op op;
    std::vector<bool> screens;
    bool menuCamera;
  } cases[] = {
      {"Mainplay", [](MainMenu& m) { m.Mainplay(); }, {false, true, false, false}, false},
      {"LetsStart", [](MainMenu& m) { m.LetsStart(); }, {false, false, true, false}, false},
      {"mainm", [](MainMenu& m) { m.mainm(); }, {true, false, false, false}, true},
      {"VehicleSelect", [](MainMenu& m) { m.VehicleSelect(); }, {false, true, false, false}, false},
      {"modeSelect", [](MainMenu& m) { m.modeSelect(); }, {false, false, true, false}, false},
  };
  for (const auto& c : cases) {
    c.op(*menu);
    EXPECT_EQ(Screens(), c.screens) << c.name;
    EXPECT_EQ(cam1->activeSelf(), c.menuCamera) << c.name;
    EXPECT_EQ(cam2->activeSelf(), !c.menuCamera) << c.name;
  }
}

TEST_F(MenuTest, SelectModeWritesTheLandscapeAndOpensTheLevels) {
  Build();
  menu->LetsStart();
  menu->SelectMode(2);
  EXPECT_EQ(LevelInfo::envType, 2);
  EXPECT_EQ(Screens(), (std::vector<bool>{false, false, false, true}));
  // The strips were built switched off and their parent screen is closed again by now, so their
  // own flag is what shows that they were turned on.
  for (auto* b : blacks) EXPECT_TRUE(b->activeSelf());
}

TEST_F(MenuTest, UnlockLevelsFromTheStoredLevel) {
  // The count and the buttons are limited separately: a stored 40 is read as 25, yet only 16
  // buttons exist to be opened. A stored 0 still leaves level 1 open.
  struct Case {
    int stored;    // -1: absent
    int unlocked;  // buttons
    int count;     // "Level" as read: a damaged value is held to 1..25
  } cases[] = {{-1, 1, 1}, {3, 3, 3}, {40, 16, 25}, {0, 1, 1}, {-5, 1, 1}};
  for (const auto& c : cases) {
    if (c.stored < 0) Prefs::DeleteKey("Level");
    else Prefs::SetInt("Level", c.stored);
    // Each row gets a new menu, built after the stored level has been changed.
    Build();
    menu->LetsStart();
    std::vector<std::string> labels = Labels();
    // Stops the test here on a wrong size, since the loop below indexes 16 labels.
    ASSERT_EQ(labels.size(), 16u);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(labels[size_t(i)], i < c.unlocked ? std::to_string(i + 1) : "")
          << "stored " << c.stored << " button " << i;
    EXPECT_EQ(menu->unlockedLevelCount(), c.count);
  }
}

TEST_F(MenuTest, LevelIncrementsAndTheirCaps) {
  using Op = void (*)(MainMenu&);
  // An absent level counts as 1, so one step gives 2. IncreamentLevel stops at 15 while the other
  // two go on to 25, which the row from 15 to 16 shows. YesSkipThisLevel is the one that leaves
  // the dialog open.
  struct Case {
    const char* name;
    Op op;
    int before;  // -1: absent
    int after;
    bool closesDialog;
  } cases[] = {
      {"IncreamentLevel", [](MainMenu& m) { m.IncreamentLevel(); }, 14, 15, true},
      {"IncreamentLevel", [](MainMenu& m) { m.IncreamentLevel(); }, 15, 15, true},
      {"IncreamentLevel", [](MainMenu& m) { m.IncreamentLevel(); }, -1, 2, true},
      {"UnlockSkipLevel", [](MainMenu& m) { m.UnlockSkipLevel(); }, 24, 25, true},
      {"UnlockSkipLevel", [](MainMenu& m) { m.UnlockSkipLevel(); }, 25, 25, true},
      {"UnlockSkipLevel", [](MainMenu& m) { m.UnlockSkipLevel(); }, 15, 16, true},
      {"UnlockSkipLevel", [](MainMenu& m) { m.UnlockSkipLevel(); }, -1, 2, true},
      {"YesSkipThisLevel", [](MainMenu& m) { m.YesSkipThisLevel(); }, 24, 25, false},
      {"YesSkipThisLevel", [](MainMenu& m) { m.YesSkipThisLevel(); }, 25, 25, false},
      {"YesSkipThisLevel", [](MainMenu& m) { m.YesSkipThisLevel(); }, -1, 2, false},
  };
  // Built once, before the rows change the stored level, so the count checked below is right only
  // if the operation itself refreshes it.
  Build();
  for (const auto& c : cases) {
    if (c.before < 0) Prefs::DeleteKey("Level");
    else Prefs::SetInt("Level", c.before);
    // Opens the dialog first, so that closing it and leaving it open can be told apart.
    menu->SkipButton();
    c.op(*menu);
    EXPECT_EQ(Prefs::GetInt("Level"), c.after) << c.name << " from " << c.before;
    EXPECT_EQ(skip->activeSelf(), !c.closesDialog) << c.name;
    // The buttons were refreshed from the new value.
    EXPECT_EQ(menu->unlockedLevelCount(), c.after) << c.name;
  }
}

TEST_F(MenuTest, SkipConfirmationUnlocksOneMoreButtonAndKeepsTheDialog) {
  Prefs::SetInt("Level", 3);
  Build();
  menu->LetsStart();
  menu->SkipButton();
  menu->YesSkipThisLevel();
  EXPECT_TRUE(skip->activeSelf());
  std::vector<std::string> labels = Labels();
  // With 3 stored, the skip opens the fourth button, index 3, and the fifth stays locked.
  EXPECT_EQ(labels[3], "4");
  EXPECT_EQ(labels[4], "");
  menu->NoSkip();
  EXPECT_FALSE(skip->activeSelf());
}

TEST_F(MenuTest, PlayWithoutASelectionOnlyShowsTheMessage) {
  Build();
  // A selection outlives the menu that made it, so this test relies on none being set when it
  // begins.
  menu->Play();
  EXPECT_EQ(missionText->text, "Please Select Enviornment and a Mission");
  EXPECT_FALSE(loading->activeSelf());
  // Gives a load that was wrongly started some frames in which to show itself.
  Frames(5);
  EXPECT_EQ(engine->activeScene().buildIndex, -1) << "no scene was loaded";
}

TEST_F(MenuTest, PlayLoadsTheGameplaySceneBehindTheEasedBar) {
  Build();
  menu->SelectLevel(0);
  menu->Play();
  EXPECT_TRUE(loading->activeSelf());
  float last = bar->value();
  // The limit of 600 frames turns a stuck load into a failed check after the loop instead of an
  // endless test.
  for (int i = 0; i < 600 && engine->activeScene().buildIndex != 2; ++i) {
    Frames(1);
    // Leaves before the bar is read again, because it belongs to the menu scene that has just been
    // replaced.
    if (engine->activeScene().buildIndex == 2) break;
    // The bar never overshoots the load's progress and never moves backwards.
    EXPECT_GE(bar->value(), last);
    EXPECT_LE(bar->value(), 1.0f);
    last = bar->value();
  }
  EXPECT_EQ(engine->activeScene().buildIndex, 2);
}

TEST_F(MenuTest, PlayAgainAfterALevelKeepsTheLastSelection) {
  Build();
  // The argument counts from 0 and the stored level from 1, so 3 becomes the level 4 checked at
  // the end.
  menu->SelectLevel(3);
  // Back from the level: a new menu scene, nothing selected again.
  Build();
  menu->Play();
  EXPECT_TRUE(loading->activeSelf());
  EXPECT_EQ(LevelInfo::currentlevel, 4);
}

// A locked tile says what stands between the player and it: the next level to complete, or
// the run of them from the highest one open now.
TEST_F(MenuTest, ALockedTileSaysWhichLevelsOpenIt) {
  // A tile's 0-based number equals the level just before it. With 3 stored, tile 15 is level 16
  // and needs levels 3 to 15; tile 3 needs level 3 alone, so the line uses the singular form.
  struct Row {
    int stored;  // "Level", 0 for none
    int tile;    // 0-based
    const char* line;
  } rows[] = {{0, 1, "Complete level 1 to unlock"},          // the next one
              {0, 4, "Complete levels 1 to 4 to unlock"},    // first run, far down the list
              {3, 3, "Complete level 3 to unlock"},          // right after the open ones
              {3, 15, "Complete levels 3 to 15 to unlock"},  // the last tile
              {9, 12, "Complete levels 9 to 12 to unlock"}};
  for (const Row& r : rows) {
    // A row with 0 writes nothing and does not clear the key, so such rows must come before those
    // that store a level.
    if (r.stored) Prefs::SetInt("Level", r.stored);
    Build();
    menu->LockedLevel(r.tile);
    EXPECT_EQ(missionText->text, r.line) << "Level " << r.stored << ", tile " << r.tile;
  }
}

TEST_F(MenuTest, FreeCashDialogAndReward) {
  Prefs::SetInt("Earning", 40);
  Build();
  menu->FreeCashButton();
  EXPECT_TRUE(freeCash->activeSelf());
  menu->IncreamentEarning();
  EXPECT_FALSE(freeCash->activeSelf()) << "hidden before the video is asked for";
  EXPECT_EQ(Prefs::GetInt("Earning"), 40) << "the video pays, not the request";
  menu->GiveReward();
  EXPECT_EQ(Prefs::GetInt("Earning"), 140);
  // The reward adds 100, as 40 became 140 above, so starting 10 below the maximum would overflow
  // without the limit.
  Prefs::SetInt("Earning", INT32_MAX - 10);
  menu->GiveReward();
  EXPECT_EQ(Prefs::GetInt("Earning"), INT32_MAX) << "saturates";
}

// Kept at namespace scope so that the recorder, a lambda without captures, can append to it.
std::vector<std::string> g_opened;

TEST_F(MenuTest, OutsideLinksOpenTheAddressesOfTheSettings) {
  Build();
  g_opened.clear();
  Application::SetOpenRecorder([](const std::string& a) { g_opened.push_back(a); });
  menu->More();
  menu->RateUs();
  menu->PP();
  // Removed before the checks, because a failing ASSERT leaves the test at once and would
  // otherwise keep the recorder installed.
  Application::SetOpenRecorder(nullptr);
  ASSERT_EQ(g_opened.size(), 3u);
  // Entries follow the order of the calls above; only a telling fragment of each address is
  // compared.
  EXPECT_NE(g_opened[0].find("search?q=pub:"), std::string::npos) << g_opened[0];
  EXPECT_NE(g_opened[1].find("details?id="), std::string::npos) << g_opened[1];
  EXPECT_NE(g_opened[2].find("privacy"), std::string::npos) << g_opened[2];
}

TEST_F(MenuTest, MissingSceneObjectsMakeTheOperationsDoNothing) {
  SceneObject* root = Object("Bare", nullptr);
  // None of the references are assigned, so each call below has to cope with missing objects. The
  // choices themselves must still be recorded: SelectMode(1) gives landscape 1 and SelectLevel(4)
  // gives level 5.
  auto* bare = root->AddComponent<MainMenu>();
  Frames(1);
  bare->mainm();
  bare->LetsStart();
  bare->SelectMode(1);
  bare->SelectLevel(4);
  bare->SkipButton();
  bare->YesSkipThisLevel();
  bare->FreeCashButton();
  bare->Play();  // no loading screen: the load still starts
  Frames(3);
  EXPECT_EQ(LevelInfo::envType, 1);
  EXPECT_EQ(LevelInfo::currentlevel, 5);
  EXPECT_EQ(engine->activeScene().buildIndex, 2);
}

}  // namespace
