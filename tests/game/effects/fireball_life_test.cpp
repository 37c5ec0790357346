// The fireball's ageing: small at detonation, full size after its swelling share of the life,
// fading out over the end of the life, following the explosion that owns it.
#include <gtest/gtest.h>

#include "explosion_fixture.h"
#include "game/effects/explosion_system.h"
#include "game/effects/fireball_life.h"
#include "game/effects/fulmina_explosion.h"

using namespace engine;
using namespace Fulmina;

namespace {

struct FireballLifeTest : ExplosionFixture {};

TEST_F(FireballLifeTest, SwellsThenFadesOverTheExplosionsLife) {
  auto ball = TemplateFromJson(R"({"id": 1, "name": "Fireball", "scale": [2, 2, 2], "components": [
      {"type": "FulminaExplosion", "id": 2, "fields": {"opacity": 0.8}},
      {"type": "FireballLife", "id": 3, "fields": {"startSize": 0.5, "endSize": 1.5, "growUntil": 0.25,
                                                   "fadeFrom": 0.5}}]})");
  SceneObject* o = Inactive("Explosion");
  auto* system = o->AddComponent<ExplosionSystem>();
  system->minLife = system->maxLife = 2;
  system->explosionTemplate = ball;
  o->SetActive(true);
  ASSERT_TRUE(system->explosionInstance);
  FulminaExplosion* f = system->explosionInstance.get();
  Transform& t = f->transform();
  EXPECT_NEAR(t.localScale().x, 1.0f, 1e-5f) << "half size at detonation";
  EXPECT_FLOAT_EQ(f->opacity, 0.8f);

  struct Row {
    float at, scale, opacity;
  };
  // Life fractions after 0.25 s, 0.5 s, 1.5 s and 1.9 s of a 2 s life.
  for (Row r : {Row{0.125f, 2.5f, 0.8f}, Row{0.25f, 3.0f, 0.8f}, Row{0.75f, 3.0f, 0.4f}, Row{0.95f, 3.0f, 0.08f}}) {
    f->GetComponent<FireballLife>()->Apply(r.at);
    EXPECT_NEAR(t.localScale().x, r.scale, 1e-4f) << "at " << r.at;
    EXPECT_NEAR(f->opacity, r.opacity, 1e-4f) << "at " << r.at;
  }
  // Driven by the explosion frame by frame: grown and fully faded by the end.
  Seconds(1.95f);
  ASSERT_TRUE(system->explosionInstance);
  EXPECT_NEAR(t.localScale().x, 3.0f, 1e-4f);
  EXPECT_LT(f->opacity, 0.05f);
}

// A ground burst is turned to face along the surface normal; the lift is along the world's up
// whatever that turn, and grows with the ball.
TEST_F(FireballLifeTest, LiftStandsTheBallOnTheGroundAlongTheWorldsUp) {
  auto ball = TemplateFromJson(R"({"id": 1, "name": "Fireball", "scale": [2, 2, 2], "components": [
      {"type": "FulminaExplosion", "id": 2},
      {"type": "FireballLife", "id": 3, "fields": {"startSize": 0.5, "endSize": 1.0, "growUntil": 0.5,
                                                   "lift": 0.5}}]})");
  SceneObject* o = Inactive("Explosion");
  o->transform().SetPosition({3, 1, -2});
  o->transform().SetRotation(LookRotation(Vec3(0, 1, 0), Vec3(0, 0, 1)));  // as a click on flat ground
  auto* system = o->AddComponent<ExplosionSystem>();
  system->minLife = system->maxLife = 2;
  system->explosionTemplate = ball;
  o->SetActive(true);
  ASSERT_TRUE(system->explosionInstance);
  Transform& t = system->explosionInstance->transform();
  Vec3 at = t.position();
  EXPECT_NEAR(at.x, 3, 1e-4f);
  EXPECT_NEAR(at.z, -2, 1e-4f);
  EXPECT_NEAR(at.y, 1 + 0.5f * 1.0f, 1e-4f) << "half the radius (1 at detonation) above the origin";
  system->explosionInstance->GetComponent<FireballLife>()->Apply(0.5f);
  EXPECT_NEAR(t.position().y, 1 + 0.5f * 2.0f, 1e-4f) << "and half the full radius once grown";
}

// Burning out: after smokeFrom the colours go over to smoke, the gradient's end (the hot core)
// last; before it, and without smokeFrom, the gradient is the one the ball was made with.
TEST_F(FireballLifeTest, FireCoolsIntoSmokeOverTheEndOfTheLife) {
  auto ball = TemplateFromJson(R"({"id": 1, "name": "Fireball", "scale": [2, 2, 2], "components": [
      {"type": "FulminaExplosion", "id": 2, "fields": {"colourGradient": [
          {"time": 0, "color": "#FF0000FF"}, {"time": 1, "color": "#FFFF00FF"}]}},
      {"type": "FireballLife", "id": 3, "fields": {"smokeFrom": 0.5, "smokeColour": [0.1, 0.1, 0.1, 1]}}]})");
  SceneObject* o = Instantiate(*ball, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_TRUE(o);
  auto* f = o->GetComponent<FulminaExplosion>();
  auto* life = o->GetComponent<FireballLife>();
  struct Row {
    float at, red0, green1;
  };
  // Eased: a quarter of the way is 0.156 cooled; at the end the start key is 0.95 and the end
  // key 0.6 of the way to the smoke.
  for (Row r :
       {Row{0.0f, 1.0f, 1.0f}, Row{0.5f, 1.0f, 1.0f}, Row{0.625f, 1 - 0.95f * 0.156f * 0.9f, 1 - 0.6f * 0.156f * 0.9f},
        Row{1.0f, 1 - 0.95f * 0.9f, 1 - 0.6f * 0.9f}}) {
    life->Apply(r.at);
    const auto& keys = f->colourGradient.keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NEAR(keys[0].color.r, r.red0, 0.02f) << "at " << r.at;
    EXPECT_NEAR(keys[1].color.g, r.green1, 0.02f) << "at " << r.at;
    EXPECT_FLOAT_EQ(keys[1].color.a, 1.0f);
  }
  // Back to the start of the life, the first colours return.
  life->Apply(0);
  EXPECT_FLOAT_EQ(f->colourGradient.keys()[0].color.r, 1.0f);
}

TEST_F(FireballLifeTest, AloneItKeepsItsFirstLook) {
  auto ball = TemplateFromJson(R"({"id": 1, "name": "Fireball", "scale": [2, 2, 2], "components": [
      {"type": "FulminaExplosion", "id": 2}, {"type": "FireballLife", "id": 3}]})");
  SceneObject* o = Instantiate(*ball, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_TRUE(o);
  Seconds(1);
  EXPECT_NEAR(o->transform().localScale().x, 2 * 0.7f, 1e-5f);
  EXPECT_FLOAT_EQ(o->GetComponent<FulminaExplosion>()->opacity, 1.0f);
}

}  // namespace
