// The scenery's stand-in shadows: one patch per tree, rock and cactus, lying on the ground off to
// the side the sun throws shadows, and gone with the tree that burns down.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/prop_shadows.h"
#include "../gameplay_fixture.h"

using namespace engine;

namespace {

// Starts each landscape and checks its merged shadow mesh against the scene: patches are counted
// against the tagged props, then each centre is compared with the ground under it and the sun's
// direction. A second test destroys one tree and expects the patch count to follow. Both reach the
// PropShadows component through the GameManager's landscape list, so a level must be started
// first.
struct PropShadowsTest : GameplayFixture {};

TEST_F(PropShadowsTest, EveryCasterHasAPatchOnTheGroundAwayFromTheSun) {
  for (int env = 0; env < 3; ++env) {
    StartLevel(env, 0, 2);
    Transform* land = GameManager::Instance()->Enviornments[size_t(env)]->transform().Find("Prop Shadows");
    ASSERT_NE(land, nullptr);
    auto* shadows = land->object().GetComponent<PropShadows>();
    ASSERT_NE(shadows, nullptr);
    SceneObject* props = shadows->props.get();
    ASSERT_NE(props, nullptr);
    int casters = 0;
    for (size_t i = 0; i < props->transform().childCount(); ++i) {
      const std::string& tag = props->transform().GetChild(i)->object().tag();
      // Adds 1 when one of the three tags matches and 0 otherwise, so props with other tags expect
      // no patch.
      casters += tag == "Tree" || tag == "Rock" || tag == "Cactus";
    }
    // Keeps the equality below from passing on an empty scene, where both counts would be 0.
    ASSERT_GT(casters, 20) << env;
    EXPECT_EQ(shadows->patchCount(), casters) << env;
    auto* r = land->object().GetComponent<MeshRenderer>();
    ASSERT_TRUE(r && r->mesh);
    EXPECT_FALSE(r->castShadows);
    // One mesh holds all the patches at 29 vertices each, so 40 casters would need 1160.
    EXPECT_EQ(r->mesh->vertices.size(), size_t(casters) * 29);

    Vec3 sun = RenderSettings::sun()->transform().forward();
    Vec2 away = glm::normalize(Vec2(sun.x, sun.z));
    for (int i = 0; i < shadows->patchCount(); ++i) {
      Vec3 c = shadows->patchCentre(i), base = shadows->casterBase(i);
      RaycastHit hit;
      // The ray starts 20 above the centre and reaches 40 below it, and the mask keeps rocks and
      // trees from being hit instead of the ground.
      ASSERT_TRUE(Physics::Raycast(c + Vec3(0, 20, 0), Vec3(0, -1, 0), hit, 60, Layers::Mask({"Ground"})));
      // Accepts a centre from 0.01 to 0.11 above the ground hit.
      EXPECT_NEAR(c.y, hit.point.y + 0.06f, 0.05f) << "patch " << i << " floats or sinks, env " << env;
      Vec2 d(c.x - base.x, c.z - base.z);
      // Must come before the normalize below, which has no direction to give for a zero offset.
      ASSERT_GT(glm::length(d), 0.2f) << "patch " << i << " centred under its caster, env " << env;
      // A dot product of 0.95 allows about 18 degrees between the offset and the sun's horizontal
      // direction.
      EXPECT_GT(glm::dot(glm::normalize(d), away), 0.95f)
          << "patch " << i << " not where the sun throws it, env " << env;
    }
  }
}

TEST_F(PropShadowsTest, ATreeThatGoesTakesItsPatch) {
  StartLevel(1, 0, 2);
  auto* shadows =
      GameManager::Instance()->Enviornments[1]->transform().Find("Prop Shadows")->object().GetComponent<PropShadows>();
  int before = shadows->patchCount();
  SceneObject* tree = nullptr;
  for (size_t i = 0; i < shadows->props->transform().childCount() && !tree; ++i)
    if (shadows->props->transform().GetChild(i)->object().tag() == "Tree")
      tree = &shadows->props->transform().GetChild(i)->object();
  ASSERT_NE(tree, nullptr);
  engine->Destroy(tree);
  // The count is read only after two frames, so the patch need not vanish within the Destroy call.
  Frames(2);
  EXPECT_EQ(shadows->patchCount(), before - 1);
}

}  // namespace
