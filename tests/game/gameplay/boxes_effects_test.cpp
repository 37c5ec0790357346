#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "game/gameplay/box_script.h"
#include "game/gameplay/effects_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay_fixture.h"
#include "game/vehicle/suv_state_pattern.h"

using namespace engine;

namespace {

constexpr int kDistruct = int(GameManager::MissionType::Distruct);

struct BoxTest : GameplayFixture {
  GameManager* gm = nullptr;
  SUVStatePattern* suv = nullptr;

  // Sets the target before StartLevel, since the level places its boxes as it starts. A test may
  // call this again for a fresh level; `gm` and `suv` are then fetched anew, and pointers taken
  // from the earlier level must not be used any more.
  void Start(int env, int boxes, int mission = kDistruct, int frames = 5) {
    LevelInfo::distriction = boxes;
    StartLevel(env, mission, frames);
    gm = GameManager::Instance();
    ASSERT_TRUE(gm);
    ASSERT_TRUE(gm->playerObj);
    suv = gm->playerObj->GetComponent<SUVStatePattern>();
    ASSERT_TRUE(suv);
  }
  // The list's entry reads empty once the box has burst, so a test that waits for a burst keeps
  // its own handle.
  SceneObject* Box(size_t i) { return gm->placedBoxes().at(i).get(); }
  // A stand-in for the vehicle far above the level: a "Player" root whose body moves at `speed`.
  SceneObject* Mover(float speed, const char* tag = "Player", Vec3 at = {384, 300, 384}) {
    SceneObject* o = engine->CreateObject("Mover");
    o->SetTag(tag);
    o->transform().SetPosition(at);
    auto* body = o->AddComponent<RigidBody>();
    // Gravity would add to the speed while frames run between two hits, and the mover would no
    // longer have the speed the test asked for.
    body->SetUseGravity(false);
    body->SetVelocity({speed, 0, 0});
    return o;
  }
  // Counts real time at 60 frames a second, rounded to the nearest frame: 0.95 gives 57. With the
  // time scale at 0.2 the game clock advances only a fifth of this.
  void Seconds(float s) { Frames(int(s * 60 + 0.5f)); }
};

TEST_F(BoxTest, PlacesTheTargetNumberAtTheFirstAnchorsInOrder) {
  for (int env = 0; env < 3; ++env) {
    Start(env, 6);
    Transform* boxes = gm->Enviornments.at(size_t(env))->transform().Find("Boxes");
    ASSERT_TRUE(boxes);
    SceneObject* anchors = &boxes->object();
    ASSERT_GE(anchors->childCount(), 8u) << "every landscape has anchors for the largest target";
    ASSERT_EQ(gm->placedBoxes().size(), 6u) << env;
    for (size_t i = 0; i < 6; ++i) {
      SceneObject* box = Box(i);
      ASSERT_TRUE(box);
      Vec3 want = anchors->child(i)->transform().position();
      EXPECT_LT(glm::length(box->transform().position() - want), 0.02f) << "box " << i << " at anchor " << i;
      // A quaternion and its negative are the same rotation, so the sign of the dot product is
      // dropped; a value near 1 means no turn.
      EXPECT_GT(std::abs(glm::dot(box->transform().rotation(), Quat(1, 0, 0, 0))), 0.9999f) << "identity rotation";
      EXPECT_EQ(box->transform().parent(), nullptr) << "not parented to the anchor";
      EXPECT_TRUE(box->GetComponent<RigidBody>()->isKinematic()) << "standing still until hit";
    }
  }
}

TEST_F(BoxTest, NoBoxesOutsideDestructionLevelsOrWithoutATarget) {
  Start(1, 6, int(GameManager::MissionType::Travel));
  EXPECT_TRUE(gm->placedBoxes().empty());
  Start(1, 0);
  EXPECT_TRUE(gm->placedBoxes().empty());
  Start(1, 50);
  EXPECT_EQ(gm->placedBoxes().size(), 10u) << "placement stops after the last anchor";
}

TEST_F(BoxTest, OnlyAPlayerMovingAtThreeOrMorePushesTheBox) {
  struct Case {
    const char* name;
    float speed;
    const char* tag;
    bool pushed;
  } cases[] = {
      {"2.9 is too slow", 2.9f, "Player", false},
      {"3.0 is enough", 3.0f, "Player", true},
      {"fast but not the player", 20, "Untagged", false},
  };
  for (const Case& c : cases) {
    Start(2, 1);
    SceneObject* box = Box(0);
    Vec3 before = box->transform().position();
    SceneObject* mover = Mover(c.speed, c.tag);
    // A burst destroys the box, so after the wait only this handle may be asked. `box` itself is
    // read again only in the cases where it was not pushed.
    Handle<SceneObject> alive(box);
    box->GetComponent<BoxScript>()->Hit(*mover);
    // Hit frees the body at once, so this can be read before a frame has run.
    EXPECT_EQ(!box->GetComponent<RigidBody>()->isKinematic(), c.pushed) << c.name;
    Seconds(2);
    EXPECT_EQ(suv->distructionCount, c.pushed ? 1 : 0) << c.name;
    EXPECT_EQ(bool(alive), !c.pushed) << c.name;
    if (!c.pushed) {
      EXPECT_LT(glm::length(box->transform().position() - before), 1e-4f) << c.name;
    }
  }
}

TEST_F(BoxTest, TheBodyIsTakenFromTheNearestAncestor) {
  Start(2, 1);
  // Only the child has the tag and only the parent has a body: the tag is taken from the object
  // that touched the box, the speed from the body above it.
  SceneObject* parent = Mover(3.0f, "Untagged");
  SceneObject* child = engine->CreateObject("Bumper", &parent->transform());
  child->SetTag("Player");
  Box(0)->GetComponent<BoxScript>()->Hit(*child);
  EXPECT_FALSE(Box(0)->GetComponent<RigidBody>()->isKinematic());
}

TEST_F(BoxTest, PushIsTheUnnormalisedOffsetTimesFiveHundredForOneStep) {
  Start(0, 1);
  SceneObject* box = Box(0);
  auto* rigid = box->GetComponent<RigidBody>();
  // Far to the side and level with the box, so the push is horizontal and long.
  Vec3 p = box->transform().position();
  SceneObject* mover = Mover(5, "Player", p + Vec3(-10, 0, 0));
  box->GetComponent<BoxScript>()->Hit(*mover);
  engine->RunFrame();  // one frame at 1/60 s holds at most one fixed step of 0.02 s
  // Force over mass times the step: 10 m times 500, divided by 25 kg, is 200 m/s², which over 0.02
  // s gives 4 m/s. A normalised offset would give only 0.4 m/s, so the long distance tells the two
  // apart.
  float expected = 10 * BoxScript::kPushFactor / rigid->mass() * 0.02f;  // 4 m/s for 25 kg
  Vec3 v = rigid->velocity();
  EXPECT_NEAR(v.x, expected, 0.15f * expected);
  EXPECT_NEAR(v.z, 0, 0.05f);
  Frames(5);
  EXPECT_NEAR(rigid->velocity().x, v.x, 0.3f) << "a force for one step, not a lasting one";
}

TEST_F(BoxTest, BurstsOncePointFiveSecondsAfterTheFirstHitAndCountsOnce) {
  Start(1, 2);
  SceneObject* box = Box(0);
  Handle<SceneObject> handle(box);
  SceneObject* mover = Mover(6);
  box->GetComponent<BoxScript>()->Hit(*mover);
  // The hits come at 0 and 0.5 s, the checks at 1.45, 1.55 and 2.55 s. The last check lies beyond
  // 2.0 s, when the second hit's burst would have been due.
  Seconds(0.5f);
  box->GetComponent<BoxScript>()->Hit(*mover);  // a second hit starts a second burst
  Seconds(0.95f);
  EXPECT_TRUE(handle) << "still there at 1.45 s";
  EXPECT_EQ(suv->distructionCount, 0);
  Seconds(0.1f);
  EXPECT_FALSE(handle) << "burst and removed at 1.5 s";
  EXPECT_EQ(suv->distructionCount, 1);
  Seconds(1);
  EXPECT_EQ(suv->distructionCount, 1) << "the second hit's burst died with the box";
  EXPECT_FALSE(gm->placedBoxes()[0]) << "the level's list reads empty for a burst box";
}

TEST_F(BoxTest, TwoHitsInOneFrameStillCountOnce) {
  Start(1, 1);
  BoxScript* script = Box(0)->GetComponent<BoxScript>();
  SceneObject* mover = Mover(6);
  // Both delays end at the same moment here, unlike in the test above, where the first burst
  // removes the box half a second before the second is due. The box must still count once.
  script->Hit(*mover);
  script->Hit(*mover);  // the body and the cabin touching in the same step
  Seconds(2);
  EXPECT_EQ(suv->distructionCount, 1);
}

TEST_F(BoxTest, ABurstAfterTheLevelEndedStillCounts) {
  LevelInfo::levelTime = 3;
  Start(2, 1);
  // The hit comes at about 2.5 s and the clock runs out at 3 s, so roughly half a second of the
  // delay passes at full speed. The rest runs at a fifth of it, which is why the count is still 0
  // at the check and a much longer wait follows.
  Seconds(2.4f);
  Box(0)->GetComponent<BoxScript>()->Hit(*Mover(6));
  Seconds(1);
  ASSERT_TRUE(gm->failCondition) << "the clock ran out";
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
  EXPECT_EQ(suv->distructionCount, 0);
  Seconds(1.5f / 0.2f);  // 1.5 s of game time at the slowed clock
  EXPECT_EQ(suv->distructionCount, 1);
}

TEST_F(BoxTest, TwoBurstsMoveAndRestartTheOneBurstEffectAndItsSound) {
  Start(2, 3);
  EffectsManager* fx = EffectsManager::Instance();
  ASSERT_TRUE(fx);
  ParticleSystem* burst = fx->effects.at(EffectsManager::BoxBurst).get();
  ASSERT_TRUE(burst);
  EXPECT_FALSE(burst->isPlaying()) << "effects start stopped";
  Vec3 a = Box(0)->transform().position(), b = Box(2)->transform().position();
  Box(0)->GetComponent<BoxScript>()->Hit(*Mover(6, "Player", a + Vec3(0, 0, -3)));
  // With hits at 0 and 0.3 s the bursts are due at 1.5 and 1.8 s. The checks at 1.55 and 1.85 s
  // therefore see one burst, then both.
  Seconds(0.3f);
  Box(2)->GetComponent<BoxScript>()->Hit(*Mover(6, "Player", b + Vec3(0, 0, -3)));
  Seconds(1.25f);  // the first box has burst
  EXPECT_TRUE(burst->isPlaying());
  EXPECT_EQ(suv->distructionCount, 1);
  Vec3 firstAt = burst->transform().position();
  int firstParticles = burst->particleCount();
  EXPECT_GT(firstParticles, 0);
  // The systems below the burst (its smoke, flash and splinters) go off with it.
  std::vector<ParticleSystem*> parts = burst->object().GetComponentsInChildren<ParticleSystem>();
  EXPECT_GE(parts.size(), 3u);
  for (ParticleSystem* p : parts) EXPECT_GT(p->particleCount(), 0) << p->object().name;
  AudioSource* sound = fx->source();
  ASSERT_TRUE(sound);
  EXPECT_TRUE(sound->isPlaying());
  float firstSoundAt = sound->time();
  // Read after the push has moved the box off its anchor and before the burst, when the box is
  // gone.
  Vec3 secondBoxAt = Box(2)->transform().position();
  Seconds(0.3f);  // the second box bursts
  EXPECT_EQ(suv->distructionCount, 2);
  EXPECT_LT(glm::length(burst->transform().position() - secondBoxAt), 3.0f) << "moved to the second box";
  EXPECT_GT(glm::length(burst->transform().position() - firstAt), 3.0f);
  EXPECT_GT(burst->particleCount(), 0);
  EXPECT_TRUE(sound->isPlaying());
  // Both readings are taken about 0.05 s after a burst. A sound that had simply played on would be
  // 0.3 s further along and fail the limit of 0.1 s.
  EXPECT_LT(sound->time(), firstSoundAt + 0.1f) << "the second burst restarted the one source";
}

TEST_F(BoxTest, LandingPlaysDustAheadAndBelowThenImpactInTheLandscapeColour) {
  for (int env = 0; env < 3; ++env) {
    Start(env, 0, int(GameManager::MissionType::Air), 60);  // standing on its wheels
    EffectsManager* fx = EffectsManager::Instance();
    ASSERT_TRUE(fx);
    ParticleSystem* dust = fx->effects.at(EffectsManager::LandingDust).get();
    ParticleSystem* impact = fx->effects.at(EffectsManager::LandingImpact).get();
    ASSERT_TRUE(dust && impact);
    ASSERT_GE(gm->dropBlast.size(), 2u) << "the dust and the systems below it";
    for (auto& p : gm->dropBlast) EXPECT_EQ(p->startColor, gm->effectColor.at(size_t(env))) << env;
    EXPECT_FALSE(dust->isPlaying());
    // Puts the vehicle into its airborne state while it really stands on the ground. Setting
    // `grounded` again after the change of state makes the next update a landing without a jump.
    suv->grounded = false;
    suv->ToAirBorn();
    Transform& t = suv->transform();
    suv->grounded = true;
    // The landing runs in the next frame's update, after that frame's physics: the pose read
    // after the frame is the one it used.
    Frames(1);
    Vec3 pos = t.position();
    EXPECT_STREQ(suv->stateName(), "Normal");
    EXPECT_TRUE(dust->isPlaying() || dust->particleCount() > 0);
    EXPECT_TRUE(impact->isPlaying() || impact->particleCount() > 0);
    // The forward vector has length 1, so the dust belongs one metre ahead of the vehicle and half
    // a metre below it.
    Vec3 wantDust = pos + t.forward() - Vec3(0, 0.5f, 0);
    EXPECT_LT(glm::length(dust->transform().position() - wantDust), 0.1f) << env;
    EXPECT_LT(glm::length(impact->transform().position() - pos), 0.1f) << env;
    // Both effects use the one source, so the clip left on it tells which of them was played last.
    EXPECT_EQ(fx->source()->clip, fx->effectClips.at(EffectsManager::LandingImpact))
        << "the impact cut the dust's sound";
  }
}

}  // namespace

namespace {
// The real vehicle rolled into a box: at 10 m/s it is knocked away and bursts, at 2 m/s it
// stays (the speed at the moment of contact counts, not the speed after the box stopped the car).
TEST_F(BoxTest, TheRealVehicleRolledIntoABox) {
  for (float speed : {10.0f, 2.0f}) {
    Start(2, 1, kDistruct, 60);
    SceneObject* box = Box(0);
    Handle<SceneObject> alive(box);
    RigidBody* body = suv->CarRigidbody.get();
    Vec3 at = box->transform().position();
    // Lined up 5.5 m short of the box, heading at it.
    body->transform().SetPositionAndRotation(Vec3(at.x - 5.5f, body->transform().position().y, at.z),
                                             EulerDegrees({0, 90, 0}));
    // The heading of 90 degrees points along +x, so this velocity makes the vehicle roll forwards.
    // Clearing the spin below keeps it from turning away from the box.
    body->SetVelocity({speed, 0, 0});
    body->SetAngularVelocity({0, 0, 0});
    float boxMoved = 0;
    // At most 2.5 s, which covers the approach at 10 m/s and the 1.5 s delay. The loop ends when
    // the box is gone, because its position can no longer be read.
    for (int i = 0; i < 150 && alive; ++i) {
      Frames(1);
      if (alive) boxMoved = std::max(boxMoved, glm::length(box->transform().position() - at));
    }
    bool fast = speed >= BoxScript::kMinHitSpeed;
    if (fast) {
      EXPECT_GT(boxMoved, 0.2f) << "knocked away";
    }
    EXPECT_EQ(bool(alive), !fast) << speed;
    EXPECT_EQ(suv->distructionCount, fast ? 1 : 0) << speed;
    if (!fast) {
      EXPECT_TRUE(box->GetComponent<RigidBody>()->isKinematic());
      // Without this check a vehicle that stopped early would pass the slow case too. Starting 5.5
      // m short of the box, it must have rolled at least 2.45 m.
      EXPECT_GT(body->transform().position().x, at.x - 3.05f) << "the slow car did reach the box";
    }
  }
}
}  // namespace
