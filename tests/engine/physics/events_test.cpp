// Collision-begin and trigger-enter notifications from real contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "physics_fixture.h"

namespace engine::test {
namespace {

/// Records what it hears as "collision:<other object>" / "trigger:<other object>".
class Recorder : public Component {
 public:
  // Entries stand in order of delivery and are not cleared, so a test can check who was heard, how
  // often and in what sequence.
  std::vector<std::string> heard;
  // Copies kept beside the names, so a test can inspect contacts and velocities after the steps
  // have run.
  std::vector<Collision> collisions;
  // Left empty in most tests; get() then yields null and the callback disables nothing.
  Handle<Component> disableOnFirst;  // switched off from inside the first callback

 protected:
  // The event is recorded before the other component is switched off, so the recorder that does
  // the disabling still counts it.
  void OnCollisionBegin(const Collision& c) override {
    heard.push_back("collision:" + c.object->name);
    collisions.push_back(c);
    if (Component* other = disableOnFirst.get()) other->SetEnabled(false);
  }
  // The name comes from the object that holds the collider, so a collider on a child is heard
  // under the child's name, not its body's.
  void OnTriggerEnter(Collider& other) override { heard.push_back("trigger:" + other.object().name); }
};

/// Dereferences an empty handle when it hears of a collision.
class Careless : public Component {
 protected:
  // Nothing assigns the handle, so this access fails on each call; the cast only discards the
  // unused result.
  void OnCollisionBegin(const Collision&) override { (void)stale->mass(); }
  Handle<RigidBody> stale;
};

using EventsTest = PhysicsTest;

TEST_F(EventsTest, CollisionBeginOncePerTouchingPairOnBothSides) {
  SceneObject* ground = Box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  SceneObject* crate = Box("Crate", Vec3(0, 2, 0), Vec3(1), 4);
  auto* g = engine.AddComponent<Recorder>(*ground);
  auto* c = engine.AddComponent<Recorder>(*crate);
  // The fall of 1.5 m takes about 0.55 s, or 28 steps. The rest of the 150 steps is resting
  // contact, where a begin sent again each step would show up as extra entries.
  Steps(150);  // falls, lands, rests for a while
  EXPECT_EQ(c->heard, std::vector<std::string>{"collision:Ground"});
  EXPECT_EQ(g->heard, std::vector<std::string>{"collision:Crate"});

  const Collision& hit = c->collisions.at(0);
  // The collision describes the other side: collider and rigidbody are the ground's, while
  // thisCollider in each contact is the receiver's own.
  EXPECT_EQ(hit.collider.get(), ground->GetComponent<BoxCollider>());
  EXPECT_FALSE(hit.rigidbody);  // static ground
  ASSERT_FALSE(hit.contacts.empty());
  EXPECT_GT(hit.contacts[0].normal.y, 0.99f);  // from the ground towards the crate
  EXPECT_EQ(hit.contacts[0].thisCollider.get(), crate->GetComponent<BoxCollider>());
  // Dropped 1.5 m: about 5.4 m/s at impact; the ground comes up relative to the crate.
  EXPECT_NEAR(hit.relativeVelocity.y, 5.4f, 0.3f);

  // The ground gets the same contact mirrored: the normal and the relative velocity change sign,
  // and rigidbody is now the crate's.
  const Collision& seen = g->collisions.at(0);
  EXPECT_EQ(seen.rigidbody.get(), crate->GetComponent<RigidBody>());
  EXPECT_LT(seen.contacts.at(0).normal.y, -0.99f);
  EXPECT_NEAR(seen.relativeVelocity.y, -5.4f, 0.3f);

  // Lifted off and dropped again: a new begin.
  crate->GetComponent<RigidBody>()->SetVelocity(Vec3(0, 4, 0));
  // At 4 m/s upwards the crate is in the air for about 0.8 s, or 41 steps, so it has landed again
  // well within 100. The second entry shows that separating ended the old pair.
  Steps(100);
  EXPECT_EQ(c->heard.size(), 2u);
}

TEST_F(EventsTest, TwoBodiesHearAboutEachOther) {
  SceneObject* a = Sphere("A", Vec3(-2, 0, 0), 0.5f, 1);
  SceneObject* b = Sphere("B", Vec3(2, 0, 0), 0.5f, 1);
  // Without gravity both balls stay on the X axis and meet head on.
  for (SceneObject* o : {a, b}) o->GetComponent<RigidBody>()->SetUseGravity(false);
  auto* ra = engine.AddComponent<Recorder>(*a);
  auto* rb = engine.AddComponent<Recorder>(*b);
  a->GetComponent<RigidBody>()->SetVelocity(Vec3(5, 0, 0));
  // The centres start 4 m apart and touch at 1 m, so A covers 3 m at 5 m/s: contact after 0.6 s,
  // about step 30.
  Steps(60);
  EXPECT_EQ(ra->heard, std::vector<std::string>{"collision:B"});
  EXPECT_EQ(rb->heard, std::vector<std::string>{"collision:A"});
  EXPECT_EQ(ra->collisions[0].rigidbody.get(), b->GetComponent<RigidBody>());
  // Relative velocity is the other body's minus the receiver's: 0 - 5 = -5 for A.
  EXPECT_NEAR(ra->collisions[0].relativeVelocity.x, -5, 0.01f);
}

TEST_F(EventsTest, EachChildColliderOfABodyMakesItsOwnPair) {
  SceneObject* ground = Box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  SceneObject* cart = Object("Cart", Vec3(0, 1, 0));
  engine.AddComponent<RigidBody>(*cart);
  for (float x : {-1.5f, 1.5f}) {
    // The sides have no body of their own, so their colliders join the cart's body but must still
    // be reported as separate pairs.
    SceneObject* side = Object(x < 0 ? "Left" : "Right", Vec3(x, 1, 0), &cart->transform());
    engine.AddComponent<BoxCollider>(*side);
  }
  auto* groundRec = engine.AddComponent<Recorder>(*ground);
  auto* cartRec = engine.AddComponent<Recorder>(*cart);
  Steps(60);
  // Both sides land together, so the order of the two entries is left open.
  std::sort(groundRec->heard.begin(), groundRec->heard.end());
  EXPECT_EQ(groundRec->heard, (std::vector<std::string>{"collision:Left", "collision:Right"}));
  ASSERT_EQ(cartRec->collisions.size(), 2u);
  for (const Collision& c : cartRec->collisions) {
    EXPECT_EQ(c.object.get(), ground);
    // Each pair's contacts belong to one child.
    Collider* self = c.contacts.at(0).thisCollider.get();
    ASSERT_NE(self, nullptr);
    for (const ContactPoint& p : c.contacts) {
      EXPECT_EQ(p.thisCollider.get(), self);
      // Half the 1 m box plus a little slack. The children's centres are 3 m apart, so a contact
      // filed under the wrong child would miss by far.
      EXPECT_NEAR(p.point.x, self->transform().position().x, 0.51f);
    }
  }
}

TEST_F(EventsTest, TriggerEnterReachesTriggerColliderAndBodyObjects) {
  SceneObject* zone = Box("Zone", Vec3(0, 0, 0), Vec3(4, 1, 4));
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  // The body's collider sits on a child object.
  SceneObject* car = Object("Car", Vec3(0, 5, 0));
  RigidBody* body = engine.AddComponent<RigidBody>(*car);
  SceneObject* hull = Object("Hull", Vec3(0, 5, 0), &car->transform());
  engine.AddComponent<BoxCollider>(*hull);
  auto* zoneRec = engine.AddComponent<Recorder>(*zone);
  auto* carRec = engine.AddComponent<Recorder>(*car);
  auto* hullRec = engine.AddComponent<Recorder>(*hull);

  // In 60 steps the car drops about 7.2 m, from y = 5 to about -2.2, so the hull has entered the
  // zone and left it again below.
  Steps(60);  // falls through the zone
  // The zone hears the object with the collider, Hull, and not Car. Car hears the zone as well
  // because it holds the body the hull is attached to.
  EXPECT_EQ(zoneRec->heard, std::vector<std::string>{"trigger:Hull"});
  EXPECT_EQ(hullRec->heard, std::vector<std::string>{"trigger:Zone"});
  EXPECT_EQ(carRec->heard, std::vector<std::string>{"trigger:Zone"});
  // The trigger did not push: the body kept falling freely.
  EXPECT_NEAR(body->velocity().y, -9.81f * 60 * kStep, 1e-3);
}

TEST_F(EventsTest, KinematicBodyEntersAStaticTriggerByItsRealShape) {
  SceneObject* zone = Sphere("Zone", Vec3(0), 1);
  zone->GetComponent<SphereCollider>()->SetIsTrigger(true);
  SceneObject* door = Box("Door", Vec3(-5, 0, 0), Vec3(0.2f), 10);
  // Kinematic, so gravity leaves it alone and only the SetPosition calls below move it.
  door->GetComponent<RigidBody>()->SetIsKinematic(true);
  auto* rec = engine.AddComponent<Recorder>(*zone);
  Steps(2);
  EXPECT_TRUE(rec->heard.empty());
  // Inside the sphere's bounding box, outside the sphere: 1.13 m from its centre.
  door->transform().SetPosition(Vec3(0.9f, 0.9f, 0));
  Steps(3);
  EXPECT_TRUE(rec->heard.empty());
  // The nearest edge is now at (0.4, 0.4), 0.57 m from the centre and well inside the 1 m radius.
  door->transform().SetPosition(Vec3(0.5f, 0.5f, 0));
  Steps(2);
  EXPECT_EQ(rec->heard, std::vector<std::string>{"trigger:Door"});
}

TEST_F(EventsTest, DisabledDuringDeliveryHearsNoMore) {
  Box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  SceneObject* crate = Box("Crate", Vec3(0, 1, 0), Vec3(1), 4);
  auto* first = engine.AddComponent<Recorder>(*crate);
  auto* second = engine.AddComponent<Recorder>(*crate);
  // This relies on callbacks running in the order the components were added: first must hear the
  // event before second does, or second would record it before being switched off.
  first->disableOnFirst = second;
  Steps(60);
  EXPECT_EQ(first->heard.size(), 1u);
  EXPECT_TRUE(second->heard.empty());
}

TEST_F(EventsTest, AnEmptyHandleInACallbackIsLoggedAndOthersStillHear) {
  Box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  SceneObject* crate = Box("Crate", Vec3(0, 1, 0), Vec3(1), 4);
  // Added ahead of the recorder, so the failing callback comes first and the recorder shows that
  // delivery went on after it.
  engine.AddComponent<Careless>(*crate);
  auto* rec = engine.AddComponent<Recorder>(*crate);
  Log::SetCapture(true);
  Steps(60);
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_NE(log.find("OnCollisionBegin"), std::string::npos) << log;
  EXPECT_EQ(rec->heard, std::vector<std::string>{"collision:Ground"});
}

TEST_F(EventsTest, DestroyedColliderEndsItsPairsQuietly) {
  Box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  SceneObject* crate = Box("Crate", Vec3(0, 1, 0), Vec3(1), 4);
  auto* rec = engine.AddComponent<Recorder>(*crate);
  Steps(60);
  ASSERT_EQ(rec->heard.size(), 1u);
  // The crate is destroyed while its contact with the ground is still open. Its recorder goes with
  // it, so rec must not be read from here on.
  engine.Destroy(crate);
  Steps(5);  // no stale entries, no crash
  // A new crate must start with a fresh pair: exactly one begin, with nothing carried over from
  // the destroyed one.
  SceneObject* again = Box("Again", Vec3(3, 1, 0), Vec3(1), 4);
  auto* rec2 = engine.AddComponent<Recorder>(*again);
  Steps(60);
  EXPECT_EQ(rec2->heard, std::vector<std::string>{"collision:Ground"});
}

}  // namespace
}  // namespace engine::test
