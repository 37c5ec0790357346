/*
 * Drives small scenes through a live Engine and checks what gameplay code relies on: handles that
 * empty themselves, routines and delayed calls that follow game time, ordered lookups, messages
 * and transform maths. A test builds objects, advances time with RunFrame, then reads component
 * state or the call log returned by Take. Recorder is the usual probe, while Waiter holds the
 * coroutines and notes the frame numbers at which they resume.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "test_components.h"

using namespace engine;
using namespace testing_support;

namespace {

struct EngineTest : ::testing::Test {
  Engine engine;
  void SetUp() override {
    RegisterTestTypes();
    // The call log lives outside the fixture, so calls left by an earlier test are dropped here.
    Take();
  }
};

TEST_F(EngineTest, HandlesReadEmptyFromTheMomentOfDestruction) {
  SceneObject* o = engine.CreateObject("a");
  auto* r = o->AddComponent<Recorder>();
  Handle<SceneObject> ho(o);
  Handle<Recorder> hr(r);
  Handle<Component> hc = hr;  // a handle to a base type sees the same target
  Destroy(o);
  EXPECT_TRUE(ho) << "deferred destruction happens at the end of the frame";
  engine.RunFrame();
  EXPECT_FALSE(ho);
  EXPECT_FALSE(hr);
  EXPECT_FALSE(hc);
  EXPECT_EQ(hr.get(), nullptr);
  // A new object may reuse the slot; the old handle still reads as empty.
  SceneObject* fresh = engine.CreateObject("b");
  EXPECT_FALSE(ho);
  EXPECT_TRUE(Handle<SceneObject>(fresh));
}

TEST_F(EngineTest, DereferencingAnEmptyHandleIsLoggedNotFatal) {
  auto* r = engine.CreateObject("a")->AddComponent<Recorder>();
  r->label = "a";
  Handle<SceneObject> gone(engine.CreateObject("gone"));
  engine.DestroyImmediate(gone.get());
  int after = 0;
  r->onUpdate = [&] {
    gone->SetActive(false);  // throws inside the engine's guard
    ++after;
  };
  Log::SetCapture(true);
  engine.RunFrame();
  engine.RunFrame();
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_EQ(after, 0);
  EXPECT_NE(log.find("empty handle of type engine::SceneObject in Recorder on a OnUpdate"), std::string::npos) << log;
  // The rest of the frame still ran.
  int late = 0;
  for (auto& c : Take()) late += c == "a:LateUpdate";
  // One LateUpdate for each of the two frames: the throw ended only the callback, and the
  // component kept receiving its later hooks.
  EXPECT_EQ(late, 2);
}

class Waiter : public Component {
 public:
  static void Reflect(TypeBuilder<Waiter>&) {}
  std::vector<long long> resumedAt;  // frame numbers
  int* alive = nullptr;
  // The guard lives in the coroutine frame, so its destructor lowers the count whether the body
  // finishes or the routine is dropped while waiting. It holds its own copy of the pointer and
  // does not need the component by then.
  Routine WaitOnce(float seconds) {
    struct Guard {
      int* n;
      ~Guard() {
        if (n) --*n;
      }
    } guard{alive};
    if (alive) ++*alive;
    co_await WaitForSeconds{seconds};
    resumedAt.push_back(Time::frameCount());
    co_await NextFrame{};
    resumedAt.push_back(Time::frameCount());
  }
  Routine Forever() {
    for (;;) {
      co_await NextFrame{};
      resumedAt.push_back(Time::frameCount());
    }
  }
};

struct ScaleCase {
  // The expected count is 60 / scale: at 0.2 a frame adds 1/300 s of game time, so 300 frames make
  // one second.
  float scale;
  long long frames;  // frames of 1/60 s until one game second has passed
};

class RoutineScales : public EngineTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(RoutineScales, WaitForSecondsCountsScaledGameTime) {
  Registry::Add<Waiter>("Waiter");
  Time::SetTimeScale(GetParam().scale);
  auto* w = engine.CreateObject("w")->AddComponent<Waiter>();
  long long start = Time::frameCount();
  w->StartRoutine("wait", w->WaitOnce(1.0f));
  // The limit covers the slowest case, about 600 frames plus one for NextFrame, and ends the loop
  // if the routine never resumes.
  for (int i = 0; i < 700 && w->resumedAt.size() < 2; ++i) engine.RunFrame();
  ASSERT_EQ(w->resumedAt.size(), 2u);
  // Summed float frame times may cross one second a frame early or late, so one frame either way
  // is accepted.
  EXPECT_NEAR(double(w->resumedAt[0] - start), double(GetParam().frames), 1.0);
  EXPECT_EQ(w->resumedAt[1], w->resumedAt[0] + 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, RoutineScales,
                         ::testing::Values(ScaleCase{1, 60}, ScaleCase{0.2f, 300}, ScaleCase{0.1f, 600}));

TEST_F(EngineTest, RoutinesEndWithTheirObjectAndStopByName) {
  Registry::Add<Waiter>("Waiter");
  int alive = 0;
  auto* w = engine.CreateObject("w")->AddComponent<Waiter>();
  w->alive = &alive;
  w->StartRoutine("long", w->WaitOnce(100));
  // Several routines may share a name: the second start does not replace the first, and one
  // StopRoutine ends both.
  w->StartRoutine("long", w->WaitOnce(100));
  w->StartRoutine("tick", w->Forever());
  // No frame has run yet, so StartRoutine itself runs the body up to its first wait.
  EXPECT_EQ(alive, 2);
  engine.RunFrame();
  w->StopRoutine("long");
  engine.RunFrame();
  EXPECT_EQ(alive, 0) << "stopped routines free their frames";
  size_t ticks = w->resumedAt.size();
  EXPECT_GE(ticks, 1u);
  w->alive = &alive;
  w->StartRoutine("long", w->WaitOnce(100));
  EXPECT_EQ(alive, 1);
  // The component dies with its object, so from here on the test reads only its local counter and
  // not w.
  Destroy(&w->object());
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_EQ(alive, 0) << "a destroyed object's routines end";
}

TEST_F(EngineTest, DelayedCallRunsAfterGameSeconds) {
  auto* r = engine.CreateObject("a")->AddComponent<Recorder>();
  r->Invoke("Bump", 0.5f);
  r->Invoke("Bump", 0.5f);
  r->Invoke("Bump", 2.0f);
  r->CancelInvoke("Nope");
  // 29 frames are 0.483 s, just short of 0.5 s; two more make 0.517 s, which leaves a frame for
  // rounding.
  for (int i = 0; i < 29; ++i) engine.RunFrame();
  EXPECT_EQ(r->count, 0);
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_EQ(r->count, 2);
  r->CancelInvoke("Bump");
  // This takes the total to 151 frames, about 2.5 s, past the moment the cancelled 2 s call was
  // due.
  for (int i = 0; i < 120; ++i) engine.RunFrame();
  EXPECT_EQ(r->count, 2);
}

TEST_F(EngineTest, LookupsFollowHierarchyOrder) {
  SceneObject* root = engine.CreateObject("root");
  SceneObject* a = engine.CreateObject("a", &root->transform());
  SceneObject* b = engine.CreateObject("b", &root->transform());
  SceneObject* a1 = engine.CreateObject("a1", &a->transform());
  auto* rb = b->AddComponent<Recorder>();
  auto* ra1 = a1->AddComponent<Recorder>();
  rb->label = "b", ra1->label = "a1";
  b->SetTag("Player");
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), ra1) << "depth first: a's subtree before b";
  // a1 keeps its own active flag but counts as inactive, because its parent is switched off.
  a->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), rb) << "inactive objects are skipped";
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), ra1);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
  EXPECT_EQ(engine.FindObjectOfType<Recorder>(), rb);
  EXPECT_EQ(engine.FindWithTag("Player"), b);
  EXPECT_EQ(engine.FindWithTag("Nobody"), nullptr);
  // Path lookups ignore activity: a is switched off, yet a1 is still found through it.
  EXPECT_EQ(root->transform().Find("a/a1"), &a1->transform());
  EXPECT_EQ(root->transform().Find("zz"), nullptr);
  EXPECT_EQ(root->transform().GetChild(1), &b->transform());
  Log::SetCapture(true);
  EXPECT_EQ(root->transform().GetChild(2), nullptr);
  EXPECT_NE(Log::TakeCaptured().find("out of range"), std::string::npos);
  Log::SetCapture(false);
  EXPECT_EQ(engine.FindByPath("root/a/a1"), a1);
  // The search starts at the object itself, and here it returns a component on an inactive object.
  EXPECT_EQ(a1->GetComponentInParent<Recorder>(), ra1);
}

TEST_F(EngineTest, MessagesReachHandlersAndNeedNoReceiver) {
  SceneObject* o = engine.CreateObject("o");
  auto* r = o->AddComponent<Recorder>();
  r->label = "x";
  SceneObject* empty = engine.CreateObject("empty");
  Take();
  engine.SendMessage(*o, "Ping");
  engine.SendMessage(*o, "PingWith", Value(7));
  engine.SendMessage(*empty, "Ping");
  engine.SendMessage(*o, "Unknown");
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:Ping", "x:Ping 7"}));
  std::string err;
  EXPECT_TRUE(engine.CallOperation(*r, "Add", 5, &err));
  // Unlike SendMessage, a direct call reports a missing operation, through its result and err.
  EXPECT_FALSE(engine.CallOperation(*r, "Nope", std::nullopt, &err));
  EXPECT_EQ(err, "Recorder has no operation Nope");
  EXPECT_EQ(r->count, 5);
}

TEST_F(EngineTest, TransformsComposeWorldAndLocalSpace) {
  SceneObject* p = engine.CreateObject("p");
  SceneObject* c = engine.CreateObject("c", &p->transform());
  p->transform().SetPosition({10, 0, 0});
  p->transform().SetEulerAngles({0, 90, 0});
  c->transform().SetLocalPosition({0, 0, 1});
  Vec3 w = c->transform().position();
  EXPECT_NEAR(w.x, 11, 1e-5);  // +Z forward turned 90 degrees about +Y points to +X
  EXPECT_NEAR(w.z, 0, 1e-5);
  Vec3 e = c->transform().eulerAngles();
  EXPECT_NEAR(e.y, 90, 1e-3);
  p->transform().SetEulerAngles({0, -90, 0});
  EXPECT_NEAR(p->transform().eulerAngles().y, 270, 1e-3) << "angles are reported in 0..360";
  // Re-parenting keeps the world position.
  Vec3 before = c->transform().position();
  c->transform().SetParent(nullptr);
  EXPECT_NEAR(glm::length(c->transform().position() - before), 0, 1e-5);
  p->transform().SetLocalScale({2, 2, 2});
  // The parent is now twice as large, so keeping the world scale at 1 needs a local scale of 0.5.
  c->transform().SetParent(&p->transform());
  EXPECT_NEAR(glm::length(c->transform().lossyScale() - Vec3(1)), 0, 1e-5);
  EXPECT_NEAR(glm::length(c->transform().position() - before), 0, 1e-4);
}

TEST_F(EngineTest, EulerRoundTrip) {
  for (Vec3 e : {Vec3(10, 20, 30), Vec3(350, 80, 5), Vec3(0, 359, 0), Vec3(45, 0, 270)}) {
    Vec3 back = ToEulerDegrees(EulerDegrees(e));
    Quat a = EulerDegrees(e), b = EulerDegrees(back);
    // Different angles can describe one rotation, so quaternions are compared; the absolute value
    // is there because q and -q turn alike.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5) << e.x << " " << e.y << " " << e.z;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(back[i] >= 0 && back[i] < 360);
  }
}

}  // namespace
