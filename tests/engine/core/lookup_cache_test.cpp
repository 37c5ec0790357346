// Lookups and checks the frame loop leans on are kept between frames; these tests change the
// scene between two lookups and expect the fresh answer.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/transform.h"

using namespace engine;

namespace {

struct Counter : Component {
  int updates = 0, late = 0, steps = 0;

 protected:
  void OnUpdate() override { ++updates; }
  void OnLateUpdate() override { ++late; }
  void OnPhysicsStep() override { ++steps; }
};
// Overrides no hook, so its mask must be 0 and the loop has nothing to call on it.
struct Plain : Component {};
struct Marker {  // an interface beside Component, found through a cross cast
  virtual ~Marker() = default;
};
// The Marker part lies at a different address from the Component part, so a lookup by Marker must
// return an adjusted pointer.
struct Marked : Component, Marker {};

// A hook overridden in the middle of the hierarchy, or privately, still runs.
struct MidUpdate : Component {
 protected:
  void OnUpdate() override { ++calls; }

 public:
  int calls = 0;
};
// Declares no hook of its own; the override it inherits must still be detected.
struct LeafOfMid : MidUpdate {};
// The private override cannot be named from outside the class, yet it must be detected and called.
struct PrivateLate : Component {
  int calls = 0;

 private:
  void OnLateUpdate() override { ++calls; }
};
struct Watcher : Component {
 protected:
  void OnBeforeRender(Camera&) override {}
};
// A final class cannot be derived from, so detection has to manage without a helper subclass that
// would reach the protected override.
struct FinalStep final : Component {
  int calls = 0;

 protected:
  void OnPhysicsStep() override { ++calls; }
};

struct FinalPlain final : Component {};
struct FinalPublic final : Component {
  void OnLateUpdate() override {}
};

// First the hook masks are checked for each type without any object, then real frames show that
// the loop calls what the masks promise.
TEST(FrameHooks, DetectedPerTypeAndEveryOverrideStillRuns) {
  struct Case {
    uint8_t got, want;
    const char* type;
  };
  const Case cases[] = {
      {Component::FrameHooksOf<Plain>(), 0, "Plain"},
      {Component::FrameHooksOf<Counter>(),
       Component::kHookUpdate | Component::kHookLateUpdate | Component::kHookPhysicsStep, "Counter"},
      {Component::FrameHooksOf<LeafOfMid>(), Component::kHookUpdate, "LeafOfMid"},
      {Component::FrameHooksOf<PrivateLate>(), Component::kHookLateUpdate, "PrivateLate"},
      {Component::FrameHooksOf<Watcher>(), Component::kHookBeforeRender, "Watcher"},
      {uint8_t(Component::FrameHooksOf<FinalStep>() & Component::kHookPhysicsStep), Component::kHookPhysicsStep,
       "FinalStep"},
      {Component::FrameHooksOf<FinalStep>(), Component::kHookPhysicsStep, "FinalStep, all hooks"},
      {Component::FrameHooksOf<FinalPlain>(), 0, "FinalPlain"},
      {Component::FrameHooksOf<FinalPublic>(), Component::kHookLateUpdate, "FinalPublic"},
  };
  // A uint8_t would be printed as a character, so both sides become int for a readable failure.
  for (const Case& c : cases) EXPECT_EQ(int(c.got), int(c.want)) << c.type;

  Engine engine;
  SceneObject* o = engine.CreateObject("o");
  auto* counter = o->AddComponent<Counter>();
  auto* leaf = o->AddComponent<LeafOfMid>();
  auto* priv = o->AddComponent<PrivateLate>();
  auto* fin = o->AddComponent<FinalStep>();
  for (int i = 0; i < 6; ++i) engine.RunFrame();  // 0.1 s: five 0.02 s steps
  EXPECT_EQ(counter->updates, 6);
  EXPECT_EQ(counter->late, 6);
  // The fifth step falls due exactly at 0.1 s, so a time sum that rounds low would show up here as
  // 4.
  EXPECT_EQ(counter->steps, 5);
  EXPECT_EQ(leaf->calls, 6);
  EXPECT_EQ(priv->calls, 6);
  EXPECT_EQ(fin->calls, 5);
  // A final type is probed too: the loop calls only its own hook.
  EXPECT_EQ(int(fin->frameHooks() & (Component::kHookUpdate | Component::kHookLateUpdate)), 0);
  EXPECT_NE(int(fin->frameHooks() & Component::kHookPhysicsStep), 0);
  // Counter's three hooks fill the low three bits of the mask.
  EXPECT_EQ(int(counter->frameHooks() & 7), 7);
}

TEST(LookupCache, FindObjectsOfTypeSeesAddsDestroysAndActivity) {
  Engine engine;
  SceneObject* a = engine.CreateObject("a");
  auto* first = a->AddComponent<Counter>();
  // Each lookup also primes whatever is kept between calls, so the checks after the next change
  // would catch an old answer.
  EXPECT_EQ(engine.FindObjectsOfType<Counter>(), (std::vector<Counter*>{first}));
  // An empty result counts too: the Marked added below must replace it.
  EXPECT_EQ(engine.FindObjectOfType<Marker>(), nullptr);

  SceneObject* b = engine.CreateObject("b");
  auto* second = b->AddComponent<Counter>();
  auto* marked = b->AddComponent<Marked>();
  EXPECT_EQ(engine.FindObjectsOfType<Counter>(), (std::vector<Counter*>{first, second}));  // creation order
  EXPECT_EQ(engine.FindObjectOfType<Marker>(), static_cast<Marker*>(marked));

  // Nothing is added or removed here; a change of activity alone must change the result.
  a->SetActive(false);
  EXPECT_EQ(engine.FindObjectsOfType<Counter>(), (std::vector<Counter*>{second}));
  EXPECT_EQ(engine.FindObjectsOfType<Counter>(true), (std::vector<Counter*>{first, second}));
  EXPECT_EQ(engine.FindObjectOfType<Counter>(), second);

  engine.DestroyImmediate(b);
  // The first counter is inactive and the second destroyed, so nothing active is left.
  EXPECT_TRUE(engine.FindObjectsOfType<Counter>().empty());
  EXPECT_EQ(engine.FindObjectsOfType<Counter>(true), (std::vector<Counter*>{first}));
  EXPECT_EQ(engine.FindObjectOfType<Marker>(), nullptr);
  engine.RunFrame();  // the destroyed memory is released here: no stale pointer may remain
  a->SetActive(true);
  EXPECT_EQ(engine.FindObjectsOfType<Counter>(), (std::vector<Counter*>{first}));
  EXPECT_EQ(engine.FindObjectsOfType<Plain>().size(), 0u);
}

TEST(LookupCache, ActiveInHierarchyFollowsParentsAndFlags) {
  Engine engine;
  SceneObject* root = engine.CreateObject("root");
  SceneObject* mid = engine.CreateObject("mid", &root->transform());
  SceneObject* leaf = engine.CreateObject("leaf", &mid->transform());
  SceneObject* other = engine.CreateObject("other");
  auto* c = leaf->AddComponent<Counter>();
  EXPECT_TRUE(leaf->activeInHierarchy());

  root->SetActive(false);
  EXPECT_FALSE(leaf->activeInHierarchy());
  EXPECT_FALSE(c->isActiveAndEnabled());
  // leaf itself is not touched; its answer changes because an ancestor moved.
  mid->transform().SetParent(&other->transform(), true);  // out from under the inactive root
  EXPECT_TRUE(leaf->activeInHierarchy());
  other->SetActive(false);
  EXPECT_FALSE(leaf->activeInHierarchy());
  mid->transform().SetParent(nullptr, true);
  EXPECT_TRUE(leaf->activeInHierarchy());
  engine.RunFrame();
  EXPECT_EQ(c->updates, 1);

  engine.DestroyImmediate(leaf);
  // The pointer may still be read because the memory is released only by a later RunFrame; after
  // that frame it would dangle.
  EXPECT_FALSE(leaf->activeInHierarchy());
}

}  // namespace
