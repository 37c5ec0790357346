/*
 * Puts scorch marks in a small scene and reads back what they set up. Adding the component gives
 * the object its renderer, mesh and material at once, while the transform, opacity and camera
 * values reach the material when a frame runs, so the tests change a field and call Frames before
 * they read. Marks also act on one another: a new one can fade an older one through its opacity,
 * and at zero opacity the renderer is switched off.
 */
#include <gtest/gtest.h>

#include "effects_fixture.h"
#include "engine/render/renderer.h"
#include "game/effects/fulmina_decal.h"
#include "game/effects/fulmina_explosion.h"

using namespace engine;
using Fulmina::FulminaDecal;

namespace {

using Decal = EffectsFixture;

TEST_F(Decal, CreationAndParameters) {
  Camera* camera = AddCamera({0, 6, -12}, {0, 0, 0});
  SceneObject* o = engine->CreateObject("Scorch");
  o->transform().SetPosition({2, 0, 1});
  o->transform().SetLocalScale(Vec3(4));
  o->transform().SetRotation(EulerDegrees({90, 0, 0}));
  auto* d = o->AddComponent<FulminaDecal>();
  auto* r = o->GetComponent<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(d->material);
  EXPECT_EQ(d->material->shader(), "fulmina_decal");
  EXPECT_EQ(r->sharedMaterial(), d->material);
  EXPECT_EQ(r->mesh, FulminaDecal::mesh);
  EXPECT_EQ(r->mesh->vertices.size(), 441u) << "a board of 20 x 20 cells";
  EXPECT_TRUE(Fulmina::FulminaExplosion::NoiseVolume) << "the decal makes sure the noise exists";

  d->edgeSoftness = 0.6f;
  d->opacity = 1.7f;
  Frames(1);
  Material& m = *d->material;
  // The 90 degree turn set above is undone by the frame.
  EXPECT_EQ(o->transform().rotation(), Quat(1, 0, 0, 0));
  EXPECT_EQ(m.renderQueue(), FulminaDecal::kDecalQueue);
  EXPECT_GT(m.renderQueue(), kQueueOpaque) << "after the ground it lies on";
  EXPECT_LT(m.renderQueue(), kQueueTransparent) << "before the fireballs above it";
  // The scale of 4 is the radius: squared it is 16, and less the displacement of 0.5 it gives the
  // inner radius of 3.5.
  EXPECT_EQ(m.GetFloat("_RadiusSqrWS"), 16.0f);
  EXPECT_EQ(m.GetFloat("_EdgeSoftness"), 0.6f) << "not negated";
  EXPECT_EQ(m.GetFloat("_Opacity"), 1.0f);
  EXPECT_EQ(m.GetFloat("_InnerRadiusWS"), 3.5f);
  EXPECT_EQ(m.GetFloat("_DisplacementWS"), 0.5f);
  EXPECT_EQ(m.GetVector("_PositionWS_RadiusWS"), Vec4(2, 0, 1, 4));
  EXPECT_EQ(m.GetVector("_UvScaleBias"), Vec4(1, 0, 0, 0));
  EXPECT_EQ(m.GetTexture("_NoiseVolume"), Fulmina::FulminaExplosion::NoiseVolume);
  EXPECT_EQ(m.GetMatrix("_Camera2World"), camera->transform().localToWorld());
  // Camera minus mark: (0, 6, -12) - (2, 0, 1).
  EXPECT_EQ(Vec3(m.GetVector("_EyeRelativePositionWS")), Vec3(-2, 6, -13));
  EXPECT_TRUE(camera->depthTexture);

  d->opacity = -0.2f;
  Frames(1);
  EXPECT_EQ(m.GetFloat("_Opacity"), 0.0f);
  EXPECT_FALSE(r->enabled()) << "a mark faded out is not drawn";
  d->opacity = 0.5f;
  Frames(1);
  EXPECT_TRUE(r->enabled());
}

// A mark left where one already lies covers it: the older fades out quickly, a mark elsewhere
// or a larger one below stays as it was.
TEST_F(Decal, ANewMarkFadesTheOlderOnesItCovers) {
  auto mark = [&](Vec3 at, float radius) {
    SceneObject* o = engine->CreateObject("Scorch");
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(Vec3(radius));
    return o->AddComponent<FulminaDecal>();
  };
  FulminaDecal* old = mark({0, 0, 0}, 3);
  FulminaDecal* apart = mark({5, 0, 0}, 3);
  FulminaDecal* wide = mark({0.3f, 0, 0}, 6);
  Frames(2);
  // This lies 0.5 m from old and 4.5 m from apart. Two marks of radius 3 still overlap at 4.5 m,
  // so a partial overlap is not enough to fade one.
  FulminaDecal* fresh = mark({0.5f, 0, 0}, 3);
  // The whole fade at 60 frames a second, with three frames to spare.
  Frames(int(FulminaDecal::kCoveredFadeSeconds * 60) + 3);
  EXPECT_EQ(old->opacity, 0.0f) << "covered by the new one";
  EXPECT_FALSE(old->GetComponent<MeshRenderer>()->enabled());
  EXPECT_EQ(apart->opacity, 1.0f);
  EXPECT_EQ(wide->opacity, 1.0f) << "larger than the new one";
  EXPECT_EQ(fresh->opacity, 1.0f);
}

TEST_F(Decal, KeepsAMaterialAndMeshItWasGiven) {
  SceneObject* o = engine->CreateObject("Scorch");
  auto* r = o->AddComponent<MeshRenderer>();
  auto mine = std::make_shared<Mesh>();
  mine->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mine->indices = {0, 1, 2};
  r->mesh = mine;
  auto* d = o->AddComponent<FulminaDecal>();
  // The renderer came with a mesh but no material, so the mesh stays and only the material is
  // filled in.
  EXPECT_EQ(r->mesh, mine);
  EXPECT_EQ(r->sharedMaterial(), d->material);
}

}  // namespace
