// Each engine owns its clock, input state and preference store; Time, Input and Prefs are views
// onto the current one. A second engine, made after the first or beside it, sees none of the
// first's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"

namespace engine {
namespace {

// Leaves every feed the input has in a non-rest state, and runs a few slowed frames.
void Disturb(Engine& e) {
  Input::InjectKey("W", true);
  Input::InjectMouseButton(0, true);
  Input::InjectMouseMove({5, 5});
  Input::SetAxisOverride("Horizontal", 1);
  Input::SetAcceleration({1, 2, 3});
  Input::SetTouches({Touch{}});
  ASSERT_TRUE(Input::BindKey("LeftShift", "K"));
  Input::SetGamepadEnabled(false);
  Time::SetTimeScale(0.5f);
  for (int i = 0; i < 3; ++i) e.RunFrame();
  Prefs::SetInt("Level", 7);
}

void ExpectUntouched() {
  EXPECT_FALSE(Input::GetKey("W"));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
  EXPECT_EQ(Input::acceleration(), Vec3(0, -1, 0));
  EXPECT_TRUE(Input::touches().empty());
  EXPECT_EQ(Input::lastDevice(), "keyboard");
  EXPECT_TRUE(Input::gamepadEnabled());
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(Time::timeAsDouble(), 0);
  EXPECT_FALSE(Prefs::HasKey("Level"));
}

TEST(EngineState, AnEngineMadeAfterAnotherStartsAfresh) {
  {
    Engine first;
    Disturb(first);
  }
  Engine second;
  ExpectUntouched();
  Input::InjectKey("K", true);
  EXPECT_TRUE(Input::GetKey("K")) << "the first engine's key binding went with it";
  EXPECT_FALSE(Input::GetKey("LeftShift"));
}

TEST(EngineState, TwoEnginesAliveAtOnceKeepTheirOwn) {
  Engine a;
  Disturb(a);
  Engine b;  // the newest is current
  ExpectUntouched();
  Prefs::SetInt("Level", 9);
  Input::InjectKey("D", true);
  b.RunFrame();

  a.RunFrame();  // the engine running a frame is current
  EXPECT_EQ(&Engine::Current(), &a);
  EXPECT_TRUE(Input::GetKey("W"));
  EXPECT_FALSE(Input::GetKey("D"));
  EXPECT_FALSE(Input::gamepadEnabled());
  EXPECT_EQ(Prefs::GetInt("Level"), 7);
  EXPECT_EQ(Time::frameCount(), 4);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);

  b.MakeCurrent();
  EXPECT_TRUE(Input::GetKey("D"));
  EXPECT_FALSE(Input::GetKey("W"));
  EXPECT_EQ(Prefs::GetInt("Level"), 9);
  EXPECT_EQ(Time::frameCount(), 1);
  EXPECT_EQ(a.prefs().GetInt("Level"), 7);
}

TEST(EngineState, DestroyingAnEngineLeavesTheOthersCurrentAsBefore) {
  Engine a;
  auto b = std::make_unique<Engine>();
  auto c = std::make_unique<Engine>();
  b.reset();  // an older one goes while the newest is current: the newest stays
  EXPECT_EQ(&Engine::Current(), c.get());
  c.reset();  // the current one goes: the newest left takes over
  EXPECT_EQ(&Engine::Current(), &a);
}

// What the objects write on their way out (a save on quit) reaches the file: the store is the
// last thing an engine lets go of.
class SavesOnDestroy : public Component {
 protected:
  void OnDestroy() override { Prefs::SetInt("SavedOnQuit", 1); }
};

TEST(EngineState, WritesDuringTeardownAreKeptForTheNextRun) {
  const std::string path = ::testing::TempDir() + "engine_state_prefs.db";
  std::filesystem::remove(path);
  {
    Engine run;
    run.OpenPrefs(path);
    run.CreateObject("Saver")->AddComponent<SavesOnDestroy>();
    run.RunFrame();
  }
  Engine next;
  EXPECT_FALSE(Prefs::HasKey("SavedOnQuit")) << "a new engine starts in memory";
  next.OpenPrefs(path);
  EXPECT_EQ(Prefs::GetInt("SavedOnQuit"), 1);
  std::filesystem::remove(path);
}

TEST(EngineState, WithoutAnEngineTheViewsReadAtRestAndRefuseWrites) {
  if (Engine::HasCurrent()) GTEST_SKIP() << "an engine outlives its test";
  Log::SetCapture(true);
  Log::TakeCaptured();
  Input::InjectKey("W", true);
  Time::SetTimeScale(0.2f);
  Prefs::SetInt("Level", 4);
  EXPECT_FALSE(Input::GetKey("W"));
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_FALSE(Prefs::HasKey("Level"));
  EXPECT_EQ(Prefs::GetInt("Level"), 0);
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_NE(log.find("Preference \"Level\" set without an engine; not kept"), std::string::npos) << log;
  Engine later;
  EXPECT_FALSE(Input::GetKey("W")) << "nothing fed meanwhile is waiting for the next engine";
  EXPECT_FALSE(Prefs::HasKey("Level"));
}

}  // namespace
}  // namespace engine
