// Tyre marks take their colour from the landscape's ground: darker than the worn track, in its hue.
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/gameplay/game_manager.h"
#include "game/vehicle/skid_tint.h"
#include "../gameplay_fixture.h"

using namespace engine;

namespace {

struct SkidTintTest : GameplayFixture {};

TEST_F(SkidTintTest, EachLandscapeTintsTheMarksFromItsGround) {
  Color seen[3];
  for (int env = 0; env < 3; ++env) {
    StartLevel(env, 0, 2);
    SceneObject* marks = engine->FindByPath("Skidmarks");
    ASSERT_NE(marks, nullptr);
    auto* strip = marks->GetComponent<SkidStrip>();
    auto* tint = marks->GetComponent<SkidTint>();
    ASSERT_TRUE(strip && tint);
    EXPECT_EQ(tint->tintedFor(), env);
    Transform* ground = GameManager::Instance()->Enviornments[size_t(env)]->transform().Find("Ground");
    ASSERT_NE(ground, nullptr);
    Color track = ground->object().GetComponent<TerrainRenderer>()->material->GetColor("trackColor");
    Color c = strip->color;
    seen[env] = c;
    // Darker than the ground in every channel, the channels in the ground's order (its hue), and
    // see-through enough for the ground's light and pattern.
    EXPECT_LT(c.r, track.r * 0.8f) << env;
    EXPECT_LT(c.g, track.g * 0.8f) << env;
    EXPECT_LT(c.b, track.b * 0.8f) << env;
    EXPECT_EQ(c.r > c.b, track.r > track.b) << env;
    EXPECT_GT(c.a, 0.3f);
    EXPECT_LT(c.a, 0.8f);
  }
  EXPECT_GT(seen[0].b, seen[0].r) << "blue-grey ruts on snow";
  EXPECT_GT(seen[2].r, seen[2].b * 1.5f) << "darker sand in the desert";
  EXPECT_GT(seen[2].r, seen[1].r) << "the desert's marks are lighter than the dark earth of the green hills";
}

}  // namespace
