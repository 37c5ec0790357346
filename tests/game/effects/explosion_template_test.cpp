// The game's explosion template and its world reactions, in a small physics scene built here.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "explosion_fixture.h"
#include "game/effects/explosion_force.h"
#include "game/effects/explosion_modules.h"
#include "game/effects/explosion_reactions.h"
#include "game/effects/explosion_shockwave.h"
#include "game/effects/explosion_system.h"
#include "game/effects/fulmina_decal.h"

using namespace engine;
using namespace Fulmina;

namespace {

// Spawn and Ground build the scene, while Named and DebrisCount count what a blast has left among
// the root objects. Nothing is cached, so a count holds only for the moment of the call and has to
// be taken again after frames have run.
struct ExplosionTemplateTest : ExplosionFixture {
  std::vector<SceneObject*> Named(std::string_view name) {
    std::vector<SceneObject*> out;
    for (SceneObject* r : engine->roots())
      if (r->name == name) out.push_back(r);
    return out;
  }
  size_t DebrisCount() { return Named("Rock Debris").size() + Named("Metal Debris").size(); }
  SceneObject* Ground() {
    SceneObject* g = engine->CreateObject("Ground");
    // The box is 1 m high and centred on y = -0.5, so its top face lies at y = 0, the height the
    // spawn positions below are measured from.
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->SetSize({80, 1, 80});
    return g;
  }
  SceneObject* Spawn(const char* path, Vec3 at) {
    auto t = Assets::Load<Template>(path);
    // A failed load is recorded with its path but does not stop the test. The caller gets null and
    // has to check it before use.
    EXPECT_TRUE(t) << path;
    return t ? engine->Instantiate(*t, at, Quat(1, 0, 0, 0)) : nullptr;
  }
};

TEST_F(ExplosionTemplateTest, ExplosionTemplateUsesEveryModule) {
  // Drops whatever was logged earlier, so the check below sees only messages from loading and
  // spawning this template.
  Log::TakeCaptured();
  SceneObject* o = Spawn("templates/effects/explosion.json", {0, 0, 40});
  ASSERT_TRUE(o);
  EXPECT_EQ(Log::TakeCaptured(), "") << "the template and everything it names load cleanly";
  const auto& comps = o->components();
  ASSERT_GT(comps.size(), 1u);
  EXPECT_NE(dynamic_cast<ExplosionSystem*>(comps[1].get()), nullptr) << "the system comes first";
  EXPECT_TRUE(o->GetComponent<ExplosionCameraShake>());
  EXPECT_TRUE(o->GetComponent<ExplosionDebris>());
  EXPECT_TRUE(o->GetComponent<ExplosionDecal>());
  EXPECT_TRUE(o->GetComponent<ExplosionForce>());
  EXPECT_EQ(o->GetComponents<ExplosionFX>().size(), 2u) << "sparks and smoke";
  EXPECT_TRUE(o->GetComponent<ExplosionKinematics>());
  EXPECT_TRUE(o->GetComponent<ExplosionLight>());
  EXPECT_TRUE(o->GetComponent<ExplosionShockwave>());
  EXPECT_TRUE(o->GetComponent<ExplosionSound>());
  auto* force = o->GetComponent<ExplosionForce>();
  // The mask holds one bit per layer: 1u << index picks a layer's bit, and a zero result means the
  // blast leaves that layer alone.
  EXPECT_EQ(force->affectedLayers.value & (1u << Layers::NameToLayer("UI")), 0u);
  EXPECT_EQ(force->affectedLayers.value & (1u << Layers::kIgnoreRaycast), 0u);
  EXPECT_NE(force->affectedLayers.value & (1u << Layers::NameToLayer("Vehicle")), 0u);
  EXPECT_TRUE(o->GetComponent<ExplosionSystem>()->explosionInstance) << "the fireball";
}

TEST_F(ExplosionTemplateTest, ExplosionInASmallWorld) {
  Ground();
  // A car-sized body 3 m from the blast, a fuel barrel and a crate beside it.
  SceneObject* car = Box("Car", {3, 0.9f, 0}, {2, 1.2f, 4.4f}, 1500);
  car->GetComponent<RigidBody>()->SetUseGravity(true);
  // Handles turn false once their object is destroyed. The checks after the blast need that, as a
  // raw pointer would dangle.
  Handle<SceneObject> barrel(Spawn("templates/effects/fuel_barrel.json", {-1.5f, 0.45f, 0.5f}));
  Handle<SceneObject> crate(Spawn("templates/effects/crate.json", {0.5f, 0.55f, -2}));
  ASSERT_TRUE(barrel && crate);
  Frames(30);  // everything settles on the ground
  // Taken after settling, so the drop onto the ground does not count as push or lift.
  const Vec3 carStart = car->transform().position();

  Handle<SceneObject> explosion(Spawn("templates/effects/explosion.json", Vec3(0)));
  ASSERT_TRUE(explosion);
  auto* system = explosion->GetComponent<ExplosionSystem>();
  // Copied now, because the system is destroyed with its explosion inside the loop below and the
  // pointer cannot be read afterwards.
  const float life = system->lifeExpectancy, maxLife = system->maxLife;
  EXPECT_GE(life, system->minLife);
  EXPECT_LE(life, system->maxLife);
  const size_t thrown = DebrisCount();
  EXPECT_GE(thrown, 5u);
  EXPECT_LT(thrown, 10u);
  auto* decalModule = explosion->GetComponent<ExplosionDecal>();
  ASSERT_TRUE(decalModule->instance) << "a scorch mark";
  // The decal gets its own handle, since the module that holds the instance goes with the
  // explosion.
  Handle<FulminaDecal> decal = decalModule->instance;

  float highest = carStart.y, farthest = 0, tilt = 0;
  // -1 stands for not ended yet. The loop replaces it once, in the first frame that finds the
  // handle empty, so a blast that never ended fails the check for a positive end.
  float explosionEnd = -1;
  const float dt = engine->fixedFrameTime();
  for (int frame = 1; frame * dt <= 3.0f; ++frame) {
    Frames(1);
    Vec3 p = car->transform().position();
    highest = std::max(highest, p.y);
    // Height is left out, so that push and lift are measured apart.
    farthest = std::max(farthest, glm::length(Vec3(p.x, 0, p.z) - Vec3(carStart.x, 0, carStart.z)));
    // The y part of the unit up vector is the cosine of the lean: 1 is upright, 0.5 would be 60
    // degrees. The clamp keeps a value rounded just above 1 from turning acos into NaN.
    tilt = std::max(tilt, std::acos(std::clamp(car->transform().up().y, -1.0f, 1.0f)) * kRadToDeg);
    if (!explosion && explosionEnd < 0) explosionEnd = float(frame) * dt;
    if (frame == 12) {
      EXPECT_FALSE(barrel) << "the barrel went 0.1 s after the blast";
    }
  }
  std::printf("car: pushed %.2f m, rose %.3f m, tilted %.1f degrees\n", farthest, highest - carStart.y, tilt);
  EXPECT_GT(farthest, 0.3f) << "the car was pushed";
  EXPECT_LT(farthest, 6.0f) << "but not thrown across the map";
  EXPECT_GT(tilt, 2.0f) << "and lifted on its far side";
  EXPECT_LT(tilt, 45.0f) << "without rolling over";
  EXPECT_LT(highest - carStart.y, 1.0f) << "or taking off";
  EXPECT_FALSE(barrel);
  EXPECT_FALSE(crate);
  EXPECT_EQ(Named("Planks").size(), 1u) << "the crate fell apart";
  EXPECT_GT(explosionEnd, 0.0f);
  EXPECT_NEAR(explosionEnd, life, 2 * dt) << "the explosion ended with its lifetime";
  EXPECT_LE(explosionEnd, maxLife + dt);
  EXPECT_EQ(DebrisCount(), 0u) << "debris removed after its lifetime";
  ASSERT_TRUE(decal) << "the scorch mark outlives the blast";
  EXPECT_LT(decal->Opacity(), 1.0f);
  EXPECT_GT(decal->Opacity(), 0.5f);
}

TEST_F(ExplosionTemplateTest, ReactionPropsAreSetUp) {
  struct Case {
    const char* path;
    bool destroys;
    const char* spawns;
  };
  for (Case c : {Case{"templates/effects/fuel_barrel.json", true, nullptr},
                 Case{"templates/effects/crate.json", true, "templates/effects/planks.json"}}) {
    SceneObject* o = Spawn(c.path, {0, 0, 30});
    ASSERT_TRUE(o) << c.path;
    EXPECT_TRUE(o->GetComponent<RigidBody>()) << c.path;
    EXPECT_TRUE(o->GetComponent<Collider>()) << c.path;
    EXPECT_EQ(o->GetComponent<DestroyOnExplosion>() != nullptr, c.destroys) << c.path;
    auto* spawn = o->GetComponent<SpawnOnExplosion>();
    EXPECT_EQ(spawn != nullptr, c.spawns != nullptr) << c.path;
    if (spawn) {
      ASSERT_TRUE(spawn->objectToSpawn);
      EXPECT_EQ(spawn->objectToSpawn->path, c.spawns);
      // If the object went first, its spawner would go with it before the spawn delay ran out.
      EXPECT_LT(spawn->delay, o->GetComponent<DestroyOnExplosion>()->delay) << "spawns before its object goes";
    }
  }
  // Planks end by themselves after about 8 s.
  Handle<SceneObject> planks(Spawn("templates/effects/planks.json", {0, 1, 30}));
  ASSERT_TRUE(planks);
  EXPECT_GE(planks->childCount(), 3u);
  // The two waits bracket the end: still there at 7.4 s, gone by 8.6 s.
  Seconds(7.4f);
  EXPECT_TRUE(planks);
  Seconds(1.2f);
  EXPECT_FALSE(planks);
  SceneObject* stump = Spawn("templates/effects/burnt_stump.json", {0, 0, 30});
  ASSERT_TRUE(stump);
  EXPECT_TRUE(stump->GetComponent<Collider>());
}

}  // namespace
