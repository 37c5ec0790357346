// The explosion system's detonation and lifetime, and the modules that need no physics queries:
// debris, sound, light, scorch mark, particle effect and rising motion.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "explosion_fixture.h"
#include "game/effects/explosion_modules.h"
#include "game/effects/explosion_system.h"
#include "game/effects/fulmina_explosion.h"

using namespace engine;
using namespace Fulmina;

namespace {

/// Records the order in which detonations reach it.
class OrderModule : public Component, public IExplosionModule {
 public:
  // One list is shared by all instances, which is what lets the test see their order relative to
  // each other. It lasts for the whole process, so a test clears it first.
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }
  std::string label;
  void OnExplode(ExplosionSystem&) override { Calls().push_back(label); }
};

struct ExplosionSystemTest : ExplosionFixture {
  // The scale of 2 shows up later as the fireball's world radius, which is how the test sees that
  // the template's own scale was kept.
  std::shared_ptr<Template> Fireball() {
    return TemplateFromJson(R"({"id": 1, "name": "Fireball", "scale": [2, 2, 2],
                                "components": [{"type": "FulminaExplosion", "id": 2}]})");
  }
  // Gravity is off so that a piece's velocity comes from the throw alone, and the tag is how the
  // tests find the pieces.
  std::shared_ptr<Template> DebrisPiece() {
    return TemplateFromJson(R"({"id": 1, "name": "Piece", "tag": "Debris", "scale": [0.3, 0.3, 0.3], "components": [
        {"type": "RigidBody", "id": 2, "fields": {"mass": 2, "useGravity": false}},
        {"type": "BoxCollider", "id": 3}]})");
  }
  // An explosion whose components are set up by `setup` before it goes off.
  template <class Setup>
  ExplosionSystem* Detonate(Vec3 at, Setup setup) {
    // The modules have to be in place before activation, because SetActive detonates on the spot.
    // When this returns, the lifetime is drawn and the modules have run.
    SceneObject* o = Inactive("Explosion", at);
    auto* system = o->AddComponent<ExplosionSystem>();
    setup(*o, *system);
    o->SetActive(true);
    return system;
  }
  ExplosionSystem* Detonate(Vec3 at = Vec3(0)) {
    return Detonate(at, [](SceneObject&, ExplosionSystem&) {});
  }
};

TEST_F(ExplosionSystemTest, WithoutModulesItLivesARandomLifeAndClonesItsFireball) {
  auto fireball = Fireball();
  std::vector<Handle<SceneObject>> objects;
  std::vector<ExplosionSystem*> systems;
  for (int i = 0; i < 20; ++i) {
    ExplosionSystem* s = Detonate({float(i) * 3, 1, 0},
                                  [&](SceneObject&, ExplosionSystem& sys) { sys.explosionTemplate = fireball; });
    EXPECT_GE(s->lifeExpectancy, 1.0f);
    EXPECT_LE(s->lifeExpectancy, 4.0f);
    EXPECT_EQ(s->NormalizedLife(), 0.0f) << "at detonation";
    ASSERT_TRUE(s->explosionInstance);
    SceneObject& ball = s->explosionInstance->object();
    EXPECT_EQ(ball.parentObject(), &s->object());
    EXPECT_EQ(ball.transform().position(), Vec3(float(i) * 3, 1, 0));
    EXPECT_NEAR(s->explosionInstance->RadiusWS(), 2, 1e-5f) << "the template's own scale";
    // The handles say which explosions still exist. The raw system pointers beside them may only
    // be read after the matching handle has been checked.
    objects.emplace_back(&s->object());
    systems.push_back(s);
  }
  float longest = 0, shortest = 10;
  for (auto* s : systems)
    longest = std::max(longest, s->lifeExpectancy), shortest = std::min(shortest, s->lifeExpectancy);
  // The fixture seeds the generator with a fixed number, so the 20 draws, and with them this
  // spread, are the same on each run.
  EXPECT_GT(longest - shortest, 0.5f) << "lifetimes are drawn, not fixed";
  // Each ends with its own lifetime, taking its fireball along.
  const float dt = engine->fixedFrameTime();
  // Runs up to two frames past the longest life, so even the last explosion has had its ending
  // frame when the handles are checked.
  for (int frame = 1; frame * dt < longest + 2 * dt; ++frame) {
    Frames(1);
    for (size_t i = 0; i < objects.size(); ++i) {
      if (!objects[i]) continue;
      float t = float(frame) * dt;
      // Allows one frame of delay, as an explosion can only end on a frame boundary.
      EXPECT_LT(t, systems[i]->lifeExpectancy + dt * 1.01f) << "explosion " << i << " outlived its life";
      EXPECT_NEAR(systems[i]->NormalizedLife(), t / systems[i]->lifeExpectancy, 1e-3f);
    }
  }
  for (auto& o : objects) EXPECT_FALSE(o);
}

TEST_F(ExplosionSystemTest, NormalizedLifeApproachesOneAndZeroLifeIsOver) {
  ExplosionSystem* s = Detonate(Vec3(0), [](SceneObject&, ExplosionSystem& sys) { sys.minLife = sys.maxLife = 0.5f; });
  Handle<SceneObject> o(&s->object());
  EXPECT_EQ(s->lifeExpectancy, 0.5f);
  EXPECT_EQ(s->NormalizedLife(), 0.0f);
  float last = 0;
  while (o && s->NormalizedLife() < 0.999f) {
    Frames(1);
    // The frame just run may have ended the explosion, and `s` must not be read after that.
    if (!o) break;
    EXPECT_GT(s->NormalizedLife(), last);
    last = s->NormalizedLife();
  }
  // A life of 0.5 s spans many frames, so the last value seen before the end has to be close to 1.
  EXPECT_GT(last, 0.95f);
  EXPECT_LE(last, 1.0f + 1e-4f);
  Frames(2);
  EXPECT_FALSE(o);

  ExplosionSystem* zero = Detonate(Vec3(0), [](SceneObject&, ExplosionSystem& sys) { sys.minLife = sys.maxLife = 0; });
  Handle<SceneObject> z(&zero->object());
  // With a lifetime of 0 the quotient would be 0/0, so the life counts as fully used from the
  // start.
  EXPECT_EQ(zero->NormalizedLife(), 1.0f) << "no division by a lifetime of 0";
  Frames(1);
  EXPECT_FALSE(z) << "gone at the end of its first frame";
}

TEST_F(ExplosionSystemTest, ModulesRunInComponentOrderWithoutTheSystemItself) {
  OrderModule::Calls().clear();
  SceneObject* o = Inactive("Explosion");
  // This module is added before the system, which shows that a detonation also reaches modules
  // that come earlier on the object.
  o->AddComponent<OrderModule>()->label = "first";
  auto* system = o->AddComponent<ExplosionSystem>();
  o->AddComponent<OrderModule>()->label = "second";
  o->AddComponent<OrderModule>()->label = "third";
  o->SetActive(true);
  EXPECT_EQ(OrderModule::Calls(), (std::vector<std::string>{"first", "second", "third"}));
  // The three recorders and the system make four. The system is found by the same search, so a
  // detonation has to leave itself out or it would call itself.
  EXPECT_EQ(Helpers::GetInterfaces<IExplosionModule>(*o).size(), 4u) << "the system is a module too";
  EXPECT_GT(system->lifeExpectancy, 0.0f);
}

TEST_F(ExplosionSystemTest, DebrisCounts) {
  auto piece = DebrisPiece();
  struct Case {
    int min, max;
    int expected;  // -1: anything in [min, max)
  };
  // The upper bound is excluded, so 2..3 gives 2 and 1..10 gives 1 to 9. When the range is empty
  // or reversed the minimum decides: 3..3 gives 3 and 5..2 gives 5, while a negative result spawns
  // nothing.
  for (Case c :
       {Case{0, 1, 0}, Case{2, 3, 2}, Case{3, 3, 3}, Case{5, 2, 5}, Case{-2, -1, 0}, Case{0, 0, 0}, Case{1, 10, -1}}) {
    Detonate(Vec3(0, 5, 0), [&](SceneObject& o, ExplosionSystem&) {
      auto* d = o.AddComponent<ExplosionDebris>();
      d->debrisList = {piece};
      d->minDebrisToSpawn = c.min, d->maxDebrisToSpawn = c.max;
    });
    std::vector<SceneObject*> pieces = engine->FindAllWithTag("Debris");
    if (c.expected >= 0) {
      EXPECT_EQ(int(pieces.size()), c.expected) << c.min << ".." << c.max;
    } else {
      EXPECT_TRUE(pieces.size() >= 1 && pieces.size() < 10) << pieces.size();
    }
    for (SceneObject* p : pieces) {
      EXPECT_NEAR(glm::length(p->transform().position() - Vec3(0, 5, 0)), 1, 1e-3f) << "on the unit sphere";
      // The pieces are counted by tag across the whole scene, so those of this case must be gone
      // before the next one counts.
      engine->DestroyImmediate(p);
    }
  }
}

TEST_F(ExplosionSystemTest, DebrisIsThrownOutAndEndsWithinItsLifetime) {
  auto piece = DebrisPiece();
  Detonate(Vec3(0, 5, 0), [&](SceneObject& o, ExplosionSystem& s) {
    // The explosion outlasts its debris by far, so the pieces end through their own lifetimes and
    // not with it.
    s.minLife = s.maxLife = 10;
    auto* d = o.AddComponent<ExplosionDebris>();
    d->debrisList = {piece};
    // With the upper bound excluded, 6..7 means exactly six pieces.
    d->minDebrisToSpawn = 6, d->maxDebrisToSpawn = 7;
    d->minLifetime = 0.5f, d->maxLifetime = 1;
  });
  std::vector<Handle<SceneObject>> pieces;
  for (SceneObject* p : engine->FindAllWithTag("Debris")) pieces.emplace_back(p);
  ASSERT_EQ(pieces.size(), 6u);
  Frames(2);
  for (auto& p : pieces) {
    Vec3 out = p->transform().position() - Vec3(0, 5, 0);
    // Projects the velocity onto the direction from the centre, so a piece must move outwards at
    // more than 0.5 m/s and not merely move.
    EXPECT_GT(glm::dot(p->GetComponent<RigidBody>()->velocity(), glm::normalize(out)), 0.5f) << "flies away";
  }
  Seconds(0.45f);
  for (auto& p : pieces) EXPECT_TRUE(p) << "not before minLifetime";
  // Brings the total above 1.05 s, just past the longest lifetime of 1 s.
  Seconds(0.6f);
  for (auto& p : pieces) EXPECT_FALSE(p) << "gone by maxLifetime";
}

TEST_F(ExplosionSystemTest, DebrisWithAnEmptyListSpawnsNothing) {
  Log::TakeCaptured();
  // A minimum of 3 with nothing to choose from must end in a log line and not in an attempt to
  // pick from an empty list.
  Detonate(Vec3(0), [](SceneObject& o, ExplosionSystem&) { o.AddComponent<ExplosionDebris>()->minDebrisToSpawn = 3; });
  EXPECT_TRUE(engine->FindAllWithTag("Debris").empty());
  EXPECT_NE(Log::TakeCaptured().find("debrisList is empty"), std::string::npos);
}

TEST_F(ExplosionSystemTest, SoundBandsAreStrictAndDoNotFallThrough) {
  auto clip = Assets::Load<AudioClip>("synth:explosion_near");
  ASSERT_TRUE(clip);
  ExplosionSound s;
  s.nearSounds = {clip}, s.mediumSounds = {clip}, s.farSounds = {clip};
  struct Case {
    float distance;
    const std::vector<std::shared_ptr<AudioClip>>* band;
  };
  // Each threshold belongs to the band further out: 9.99 m is near, 10 m is medium, and from 60 m
  // on there is no band at all. BandFor takes the squared distance, so 10 m goes in as 100.
  for (Case c :
       {Case{0, &s.nearSounds}, Case{9.99f, &s.nearSounds}, Case{10, &s.mediumSounds}, Case{29.99f, &s.mediumSounds},
        Case{30, &s.farSounds}, Case{59.9f, &s.farSounds}, Case{60, nullptr}, Case{500, nullptr}})
    EXPECT_EQ(s.BandFor(c.distance * c.distance), c.band) << c.distance << " m";

  // Played on the object's source: a camera exactly at the near threshold hears the medium band;
  // with that band empty it hears nothing, not the far one.
  struct Play {
    bool mediumEmpty;
    size_t voices;
  };
  Log::TakeCaptured();
  for (Play p : {Play{false, 1}, Play{true, 0}}) {
    auto* audio = engine->system<AudioSystem>();
    // The voice of the first case may still be playing during the second, so only the increase is
    // compared.
    size_t before = audio->voiceCount();
    mainCamera->transform().SetPosition({10, 0, 0});
    Detonate(Vec3(0), [&](SceneObject& o, ExplosionSystem&) {
      auto* src = o.AddComponent<AudioSource>();
      // The source must not start by itself, or its voice would be counted as the module's.
      src->playOnAwake = false;
      auto* sound = o.AddComponent<ExplosionSound>();
      // The far band is filled in both cases, so a fall-through from an empty medium band would be
      // heard as an extra voice.
      sound->farSounds = {clip};
      if (!p.mediumEmpty) sound->mediumSounds = {clip};
    });
    EXPECT_EQ(audio->voiceCount() - before, p.voices) << "medium empty: " << p.mediumEmpty;
    // Taking the log also empties it, so the second case sees only its own line.
    EXPECT_EQ(Log::TakeCaptured().find("no clips") != std::string::npos, p.mediumEmpty) << "one line for an empty band";
  }
}

TEST_F(ExplosionSystemTest, LightFlashesFadesAndItsObjectGoes) {
  ExplosionSystem* s = Detonate(Vec3(0, 1, 0), [](SceneObject& o, ExplosionSystem& sys) {
    sys.minLife = sys.maxLife = 5;
    auto* l = o.AddComponent<ExplosionLight>();
    l->lightIntensity = 3, l->lightFalloffTime = 0.2f, l->lightColour = Color(1, 0.5f, 0.2f, 1), l->lightRadius = 12;
  });
  auto* module = s->GetComponent<ExplosionLight>();
  ASSERT_TRUE(module->explosionLight);
  Light* light = module->explosionLight.get();
  EXPECT_EQ(light->object().name, "light");
  EXPECT_EQ(light->object().parentObject(), &s->object());
  EXPECT_EQ(light->transform().localPosition(), Vec3(0));
  EXPECT_EQ(light->type, LightType::Point);
  EXPECT_EQ(light->color, Color(1, 0.5f, 0.2f, 1));
  EXPECT_EQ(light->range, 12.0f);
  EXPECT_EQ(light->intensity, 3.0f) << "full at detonation";
  const float dt = engine->fixedFrameTime();
  float last = light->intensity;
  int frames = 0;
  // The frame limit ends the loop if the light never goes out; the check after it then reports the
  // failure.
  while (module->explosionLight && frames < 100) {
    Frames(1), ++frames;
    // The light's object can be destroyed within the frame just run, so the handle is checked
    // again before its intensity is read.
    if (!module->explosionLight) break;
    EXPECT_LT(module->explosionLight->intensity, last);
    // The fade is linear over the falloff time: 3 at the start, 1.5 after 0.1 s and nothing at 0.2
    // s.
    EXPECT_NEAR(module->explosionLight->intensity, 3 * (1 - float(frames) * dt / 0.2f), 1e-3f);
    last = module->explosionLight->intensity;
  }
  EXPECT_FALSE(module->explosionLight) << "the light's object is destroyed";
  EXPECT_NEAR(float(frames) * dt, 0.2f, 2 * dt);
  EXPECT_TRUE(s->object().transform().Find("light") == nullptr);
  EXPECT_FALSE(s->destroyed()) << "the explosion lives on";
}

TEST_F(ExplosionSystemTest, DecalFadesAndEndsAfterFadeDuration) {
  auto scorch = TemplateFromJson(R"({"id": 1, "name": "Scorch", "scale": [3, 3, 3],
      "components": [{"type": "FulminaDecal", "id": 2, "fields": {"opacity": 0.8}}]})");
  struct Case {
    float fade;
  };
  for (Case c : {Case{1.0f}, Case{0.0f}}) {
    ExplosionSystem* s = Detonate(Vec3(2, 0, 3), [&](SceneObject& o, ExplosionSystem& sys) {
      sys.minLife = sys.maxLife = 5;
      auto* d = o.AddComponent<ExplosionDecal>();
      d->decal = scorch;
      d->fadeDuration = c.fade;
    });
    auto* d = s->GetComponent<ExplosionDecal>();
    ASSERT_TRUE(d->instance) << c.fade;
    // A handle of its own follows the mark, so the test can ask about it whatever the module does
    // with its reference.
    Handle<FulminaDecal> decal = d->instance;
    EXPECT_EQ(decal->object().parentObject(), nullptr) << "an object of its own";
    EXPECT_EQ(decal->transform().position(), Vec3(2, 0, 3));
    EXPECT_FLOAT_EQ(d->initialOpacity, 0.8f);
    if (c.fade > 0) {
      Frames(1);
      EXPECT_FLOAT_EQ(decal->Opacity(), 0.8f) << "the first frame shows it whole";
      Seconds(0.5f);
      // Half of the one-second fade has passed, so half of the starting 0.8 is left.
      EXPECT_NEAR(decal->Opacity(), 0.4f, 0.02f);
      Seconds(0.55f);
    } else {
      EXPECT_EQ(d->CurrentOpacity(), 0.0f) << "a fade of 0 is over at once, not a division by zero";
      Frames(1);
    }
    EXPECT_FALSE(decal) << "destroyed after fadeDuration " << c.fade;
    Frames(1);  // the module keeps running with its clone gone
  }
}

// The explosion lives a second, its mark eight: the mark goes on fading after the explosion is
// gone, smoothly to nothing, instead of staying dark and vanishing at once.
TEST_F(ExplosionSystemTest, TheScorchFadesOnAfterTheExplosionEnds) {
  auto scorch = TemplateFromJson(R"({"id": 1, "name": "Scorch", "scale": [3, 3, 3],
      "components": [{"type": "FulminaDecal", "id": 2, "fields": {"opacity": 1}}]})");
  ExplosionSystem* s = Detonate(Vec3(0), [&](SceneObject& o, ExplosionSystem& sys) {
    sys.minLife = sys.maxLife = 1;
    // The mark is an object of its own, not a child of the explosion, and so isn't destroyed along
    // with it after one second.
    auto* d = o.AddComponent<ExplosionDecal>();
    d->decal = scorch;
    d->fadeDuration = 8;
  });
  Handle<ExplosionSystem> explosion(s);
  Handle<FulminaDecal> decal = s->GetComponent<ExplosionDecal>()->instance;
  ASSERT_TRUE(decal);
  struct Row {
    float at;  // seconds since the detonation
    float opacity;
  };
  float now = 0;
  // The expected opacity is 1 - t/8, so 2 s gives 0.75 and 7.9 s gives 0.0125.
  for (Row r : {Row{2, 0.75f}, Row{4, 0.5f}, Row{6, 0.25f}, Row{7.9f, 0.0125f}}) {
    // The rows hold times since the detonation, so only the difference from the previous row is
    // run.
    Seconds(r.at - now);
    now = r.at;
    EXPECT_FALSE(explosion) << "the explosion is long gone at " << r.at;
    ASSERT_TRUE(decal) << r.at;
    EXPECT_NEAR(decal->Opacity(), r.opacity, 0.02f) << r.at;
  }
  Seconds(0.2f);
  EXPECT_FALSE(decal) << "gone once faded";
}

TEST_F(ExplosionSystemTest, KinematicsRisesAndFades) {
  ExplosionSystem* s = Detonate(Vec3(0, 1, 0), [](SceneObject& o, ExplosionSystem& sys) {
    sys.minLife = sys.maxLife = 1;
    auto* k = o.AddComponent<ExplosionKinematics>();
    k->upwardsForce = 0.5f, k->drag = 0.95f;
  });
  auto* k = s->GetComponent<ExplosionKinematics>();
  // The starting velocity is set during the detonation: 9.81 times 0.5 is 4.905 m/s upwards.
  EXPECT_NEAR(k->velocity.y, 9.81f * 0.5f, 1e-4f) << "-gravity x upwardsForce";
  EXPECT_EQ(k->parent.get(), s);
  Handle<SceneObject> o(&s->object());
  float y = 1, firstStep = 0, lastStep = 0;
  while (o) {
    Frames(1);
    if (!o) break;
    float step = o->transform().position().y - y;
    y += step;
    EXPECT_GE(step, 0.0f);
    // Zero stands for not yet set, so this keeps the first frame in which the object moved.
    if (firstStep == 0) firstStep = step;
    lastStep = step;
  }
  EXPECT_GT(y, 1.5f) << "it rose";
  // The last step must be under a tenth of the first, so the motion dies away before the object
  // disappears.
  EXPECT_LT(lastStep, firstStep * 0.1f) << "its motion faded out with its life";

  ExplosionSystem* none = Detonate(Vec3(0, 1, 0), [](SceneObject& o, ExplosionSystem& sys) {
    sys.minLife = sys.maxLife = 0;
    o.AddComponent<ExplosionKinematics>()->upwardsForce = 1;
  });
  Handle<SceneObject> n(&none->object());
  engine->RunFrame();  // moves in OnUpdate, before the end-of-frame destruction
  EXPECT_FALSE(n);
  // Dividing by the lifetime of 0 could spread not-a-number values into the position; this checks
  // that none were reported in the log.
  EXPECT_TRUE(Log::TakeCaptured().find("nan") == std::string::npos);
}

TEST_F(ExplosionSystemTest, FxSpawnsAfterItsDelayParentedOrNot) {
  auto fx = TemplateFromJson(R"({"id": 1, "name": "Sparks", "tag": "Fx",
      "components": [{"type": "ParticleSystem", "id": 2, "fields": {"loop": false, "bursts": [[0, 10]]}}]})");
  for (bool parent : {true, false}) {
    ExplosionSystem* s = Detonate(Vec3(1, 2, 3), [&](SceneObject& o, ExplosionSystem& sys) {
      sys.minLife = sys.maxLife = 5;
      auto* f = o.AddComponent<ExplosionFX>();
      f->fxToSpawn = fx, f->delay = 0.25f, f->parent = parent;
    });
    EXPECT_TRUE(engine->FindAllWithTag("Fx").empty()) << "not before its delay";
    Seconds(0.2f);
    EXPECT_TRUE(engine->FindAllWithTag("Fx").empty());
    // The total is now 0.3 s, just past the delay of 0.25, while the check before it was at 0.2 s.
    Seconds(0.1f);
    auto found = engine->FindAllWithTag("Fx");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(found[0]->parentObject(), parent ? &s->object() : nullptr);
    Handle<SceneObject> clone(found[0]);
    engine->DestroyImmediate(&s->object());
    // A parented clone has already gone with the explosion, whereas the free one has to be removed
    // here or the final check would find it.
    if (clone) engine->DestroyImmediate(clone.get());
  }
  // No template: nothing is scheduled.
  ExplosionSystem* s = Detonate(Vec3(0), [](SceneObject& o, ExplosionSystem&) { o.AddComponent<ExplosionFX>(); });
  Seconds(0.2f);
  EXPECT_TRUE(engine->FindAllWithTag("Fx").empty());
  // Without a template the module does nothing, and the explosion itself carries on as usual.
  EXPECT_FALSE(s->destroyed());
}

}  // namespace
