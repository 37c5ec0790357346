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

  struct Row { float at, scale, opacity; };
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
