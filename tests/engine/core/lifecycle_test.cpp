/*
 * Pins the exact order in which the engine calls a component's hooks across creation, activation,
 * frames, physics steps, cloning and destruction. Recorder appends "label:Hook" to one shared log,
 * and Take returns that log and empties it for comparison with a full expected list. Many tests
 * therefore call Take after their setup, so that only the calls of the step under test are left.
 */
#include <gtest/gtest.h>

#include "engine/core/asset.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "test_components.h"

using namespace engine;
using namespace testing_support;
using Calls_t = std::vector<std::string>;

namespace {

struct LifecycleTest : ::testing::Test {
  Engine engine;
  void SetUp() override {
    RegisterTestTypes();
    Take();
  }
  // The label names the scene object only; the component keeps its default label "r" until a test
  // sets another, which is why some expected lists start with "r:".
  Recorder* Make(const std::string& label, Transform* parent = nullptr) {
    SceneObject* o = engine.CreateObject(label, parent);
    auto* r = o->AddComponent<Recorder>();
    return r;
  }
};

// With 1/60 s frames and 0.02 s steps the first physics step falls in the second frame.
TEST_F(LifecycleTest, OrderAcrossTheFirstFrames) {
  SceneObject* o = engine.CreateObject("a");
  // A label is set after creation: the first two calls carry the default label.
  auto* r = o->AddComponent<Recorder>();
  r->label = "a";
  EXPECT_EQ(Take(), (Calls_t{"r:Create", "r:Enable"}));
  engine.RunFrame();
  EXPECT_EQ(Take(), (Calls_t{"a:Start", "a:Update", "a:LateUpdate"}));
  // Two frames add up to 0.0333 s, so one 0.02 s step runs and 0.0133 s stay over for the next
  // frame.
  engine.RunFrame();
  EXPECT_EQ(Take(), (Calls_t{"a:PhysicsStep", "a:Update", "a:LateUpdate"}));
}

TEST_F(LifecycleTest, DisableEnableAndDestroyAtEndOfFrame) {
  Recorder* a = Make("a");
  engine.RunFrame();
  Take();
  a->SetEnabled(false);
  engine.RunFrame();  // disabled: no updates
  a->SetEnabled(true);
  EXPECT_EQ(Take(), (Calls_t{"r:Disable", "r:Enable"}));
  a->label = "a";
  Handle<Recorder> h(a);
  a->onUpdate = [&] { Destroy(&a->object()); };
  // This third frame brings the time to 0.05 s, past the step due at 0.04 s.
  engine.RunFrame();
  // Destruction comes after the frame's late updates.
  EXPECT_EQ(Take(), (Calls_t{"a:PhysicsStep", "a:Update", "a:LateUpdate", "a:Disable", "a:Destroy"}));
  EXPECT_FALSE(h);
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedOnFirstActivation) {
  SceneObject* parent = engine.CreateObject("p");
  parent->SetActive(false);
  Recorder* c = Make("c", &parent->transform());
  c->label = "c";
  EXPECT_EQ(Take(), Calls_t{});
  engine.RunFrame();
  EXPECT_EQ(Take(), Calls_t{});
  parent->SetActive(true);
  EXPECT_EQ(Take(), (Calls_t{"c:Create", "c:Enable"}));
  // Going inactive and back runs the disable and enable hooks again, but not OnCreate.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(Take(), (Calls_t{"c:Disable", "c:Enable"}));
  // Two frames have passed, so this one holds a physics step; first activation comes before it.
  engine.RunFrame();
  EXPECT_EQ(Take(), (Calls_t{"c:Start", "c:PhysicsStep", "c:Update", "c:LateUpdate"}));
}

TEST_F(LifecycleTest, ObjectClonedDuringAFrameStartsNextFrame) {
  std::string err;
  std::string path = ::testing::TempDir() + "/lifecycle_clone.json";
  {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(
        R"({"format":1,"objects":[{"id":1,"name":"clone","components":[{"type":"Recorder","fields":{"label":"b"}}]}]})",
        f);
    std::fclose(f);
  }
  auto tmpl = Assets::Load<Template>(path);
  ASSERT_TRUE(tmpl);
  Recorder* a = Make("a");
  a->label = "a";
  Take();
  // Without this flag each later update would clone again.
  bool once = true;
  a->onUpdate = [&] {
    if (!once) return;
    once = false;
    SceneObject* b = engine.Instantiate(*tmpl, Vec3(0), Quat(1, 0, 0, 0));
    // Creation ran before Instantiate returned, with the template's field values set.
    EXPECT_EQ(b->GetComponent<Recorder>()->label, "b");
    Calls().push_back("a:cloned");
  };
  engine.RunFrame();
  EXPECT_EQ(Take(), (Calls_t{"a:Start", "a:Update", "b:Create", "b:Enable", "a:cloned", "a:LateUpdate"}));
  // b now starts ahead of the physics step, and within each phase a comes before b.
  engine.RunFrame();
  EXPECT_EQ(Take(), (Calls_t{"b:Start", "a:PhysicsStep", "b:PhysicsStep", "a:Update", "b:Update", "a:LateUpdate",
                             "b:LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyingAnObjectEndsItsChildren) {
  Recorder* p = Make("p");
  Recorder* c = Make("c", &p->transform());
  p->label = "p", c->label = "c";
  engine.RunFrame();
  Take();
  Handle<SceneObject> child(&c->object());
  engine.DestroyImmediate(&p->object());
  // Both passes go parent first, and the first OnDestroy waits until the whole tree has been
  // disabled.
  EXPECT_EQ(Take(), (Calls_t{"p:Disable", "c:Disable", "p:Destroy", "c:Destroy"}));
  EXPECT_FALSE(child);
  engine.RunFrame();
  EXPECT_EQ(Take(), Calls_t{});
}

TEST_F(LifecycleTest, DelayedDestroyCountsGameSeconds) {
  Recorder* a = Make("a");
  Handle<SceneObject> h(&a->object());
  Time::SetTimeScale(0.5f);
  Destroy(&a->object(), 1.0f);
  // One game second at half speed is two real seconds: 120 frames of 1/60 s.
  for (int i = 0; i < 118; ++i) engine.RunFrame();
  // 118 frames are 0.983 game seconds; three more make 1.008, so a rounding error of one frame
  // does not matter.
  EXPECT_TRUE(h);
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  EXPECT_FALSE(h);
}

TEST_F(LifecycleTest, PhysicsStepsFollowScaledTimeAndAreCapped) {
  Recorder* a = Make("a");
  engine.RunFrame();
  Take();
  // Take empties the log, so each call counts the steps since the previous one.
  auto steps = [&] {
    int n = 0;
    for (auto& c : Take()) n += c == "r:PhysicsStep";
    return n;
  };
  // One second of game time at scale 1 is 50 steps.
  for (int i = 0; i < 60; ++i) engine.RunFrame();
  EXPECT_NEAR(steps(), 50, 1);
  Time::SetTimeScale(0.1f);
  for (int i = 0; i < 60; ++i) engine.RunFrame();
  EXPECT_NEAR(steps(), 5, 1);
  // A long frame simulates at most 0.333 s: 16 steps, not 100.
  Time::SetTimeScale(1);
  engine.RunFrame(2.0f);
  // 0.333 / 0.02 is 16.65, and time left over from earlier frames can add one more step.
  EXPECT_LE(steps(), 17);
  EXPECT_NEAR(Time::deltaTime(), 0.333f, 1e-6);
  (void)a;
}

class Single : public Component {
 public:
  static void Reflect(TypeBuilder<Single>&) {}
  // Static, so it outlives any one engine; being a handle, it reads empty once its target is
  // destroyed.
  static inline Handle<Single> instance;

 protected:
  void OnCreate() override {
    if (instance) {
      // The return that follows keeps the duplicate from taking over the instance.
      engine::DestroyImmediate(&object());
      return;
    }
    instance = this;
  }
  void OnStart() override { Calls().push_back(object().name + ":Start"); }
};

TEST_F(LifecycleTest, DuplicateRemovesItselfDuringItsOwnCreation) {
  Registry::Add<Single>("Single");
  Single::instance.reset();
  engine.CreateObject("first")->AddComponent<Single>();
  SceneObject* dup = engine.CreateObject("second");
  Handle<SceneObject> dupHandle(dup);
  dup->AddComponent<Single>();
  // The object is already gone when AddComponent returns, before any frame, so the test keeps a
  // handle and ignores the returned pointer.
  EXPECT_FALSE(dupHandle);
  engine.RunFrame();
  EXPECT_EQ(Take(), Calls_t{"first:Start"});
  EXPECT_EQ(engine.FindObjectsOfType<Single>().size(), 1u);
}

}  // namespace

namespace {
TEST_F(LifecycleTest, FramesOfExactlyOneStepTakeOneStepEach) {
  Make("a");
  Take();
  // Each frame adds one step's worth of time; over 500 frames float rounding must neither lose a
  // step nor add one.
  for (int i = 0; i < 500; ++i) engine.RunFrame(0.02f);
  int steps = 0;
  for (auto& c : Take()) steps += c == "r:PhysicsStep";
  EXPECT_EQ(steps, 500);
}
}  // namespace
