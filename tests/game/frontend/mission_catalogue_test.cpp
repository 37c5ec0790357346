/*
 * Pins down what choosing a level in the menu writes into the static LevelInfo fields and the
 * mission text. The fixture builds one menu per test; the tests call SelectLevel with a zero-based
 * argument and read the results back from the statics. Since those fields outlive a call, the
 * tests check what a call leaves untouched as well as what it sets.
 */
#include "game/frontend/mission_catalogue.h"

#include "frontend_fixture.h"
#include "game/frontend/main_menu.h"

using namespace engine;

namespace {

struct CatalogueTest : FrontendFixture {
  MainMenu* menu = nullptr;
  Text* missionText = nullptr;
  void SetUp() override {
    FrontendFixture::SetUp();
    // The object is created inactive so that MissionText is assigned before the menu starts up in
    // the frame below.
    SceneObject* root = Object("Menu Controller", nullptr, false);
    missionText = Object("Mission")->AddComponent<Text>();
    menu = root->AddComponent<MainMenu>();
    menu->MissionText = missionText;
    root->SetActive(true);
    Frames(1);
  }
  // The target fields in the order Travel, Drift, Air, Speed, Distruct.
  static std::vector<int> Targets() {
    // The order matches the levelType numbers, so a row's type can index this list: type 2 is
    // element 2, airTime.
    return {LevelInfo::distanceToTravel, LevelInfo::driftCount, LevelInfo::airTime, LevelInfo::speedTime,
            LevelInfo::distriction};
  }
};

TEST_F(CatalogueTest, EveryRowOfTheTable) {
  struct Row {
    int type, target;
    float time;
    const char* text;
  } rows[16] = {
      {0, 600, 300, "Travel 600 meters"},
      {3, 3, 400, "Stay above 100(KMH) for 3 secs"},
      {2, 10, 300, "Spent 10 secs in Air"},
      {4, 4, 300, "Destroy 4 boxes"},
      {0, 800, 300, "Travel 800 meters"},
      {2, 15, 300, "Spent 15 secs in Air"},
      {3, 6, 300, "Stay above 100(KMH) for 6 secs"},
      {1, 1, 300, "Drift To level 2"},
      {0, 1000, 300, "Travel 1000 meters"},
      {4, 6, 300, "Destroy 6 boxes"},
      {1, 3, 300, "Drift To level 3"},
      {0, 1500, 300, "Travel 1500 meters"},
      {2, 20, 400, "Spent 20 secs in Air"},
      {4, 8, 400, "Destroy 8 boxes"},
      {3, 10, 400, "Stay above 100(KMH) for 10 secs"},
      {0, 2000, 400, "Travel 2000 meters"},
  };
  for (int k = 0; k < 16; ++k) {
    const Row& r = rows[k];
    // A marker in every target field shows that only the row's own field is written.
    LevelInfo::distanceToTravel = LevelInfo::driftCount = LevelInfo::airTime = LevelInfo::speedTime =
        LevelInfo::distriction = -7;
    for (int env = 0; env < 3; ++env) {
      LevelInfo::envType = env;  // the landscape does not change the row
      menu->SelectLevel(k);
      EXPECT_EQ(LevelInfo::currentlevel, k + 1) << "argument " << k;
      EXPECT_EQ(LevelInfo::levelType, r.type) << "argument " << k;
      EXPECT_FLOAT_EQ(LevelInfo::levelTime, r.time) << "argument " << k;
      EXPECT_EQ(missionText->text, r.text) << "argument " << k;
      std::vector<int> expected(5, -7);
      // Only the element at the row's type differs from the marker: argument 2 expects -7, -7, 10,
      // -7, -7.
      expected[size_t(r.type)] = r.target;
      EXPECT_EQ(Targets(), expected) << "argument " << k;
    }
  }
}

TEST_F(CatalogueTest, AnArgumentOutsideTheTableOnlySetsTheLevelNumber) {
  // Gives the calls below a known state to keep: type 4, 300 seconds, 4 boxes.
  menu->SelectLevel(3);
  std::vector<int> targets = Targets();
  // The level number is the argument plus one, except that INT32_MAX stays as it is instead of
  // overflowing.
  struct Case {
    int argument, currentlevel;
  } cases[] = {{16, 17}, {-1, 0}, {99, 100}, {INT32_MAX, INT32_MAX}};
  for (const auto& c : cases) {
    menu->SelectLevel(c.argument);
    EXPECT_EQ(LevelInfo::currentlevel, c.currentlevel) << c.argument;
    EXPECT_EQ(LevelInfo::levelType, 4) << c.argument;
    EXPECT_FLOAT_EQ(LevelInfo::levelTime, 300) << c.argument;
    EXPECT_EQ(missionText->text, "Destroy 4 boxes") << c.argument;
    EXPECT_EQ(Targets(), targets) << c.argument;
  }
}

TEST_F(CatalogueTest, NothingSelectedYetKeepsPlayRefused) {
  menu->SelectLevel(-1);
  EXPECT_EQ(LevelInfo::currentlevel, 0);
  EXPECT_FLOAT_EQ(LevelInfo::levelTime, 0);
  EXPECT_EQ(missionText->text, "");
}

TEST_F(CatalogueTest, ATravelLevelAfterADriftLevelKeepsTheDriftTarget) {
  // Argument 10 is the drift row with target 3. Argument 0 then writes type 0 and distance 600
  // without clearing driftCount, so code that reads a target has to pick the field by levelType.
  menu->SelectLevel(10);
  menu->SelectLevel(0);
  EXPECT_EQ(LevelInfo::driftCount, 3);
  EXPECT_EQ(LevelInfo::levelType, 0);
  EXPECT_EQ(LevelInfo::distanceToTravel, 600);
}

}  // namespace
