/*
 * Detonates shockwaves in an engine stepped frame by frame and checks the ring object, its mesh,
 * and the material values that drive its look. Fixed time steps let the tests compare strength and
 * radius with a closed formula. Ring meshes are shared through static state, while each shockwave
 * has its own material. The later tests cover how the segment count follows the ring's size on
 * screen, first as plain arithmetic and then through a rendering camera.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects_fixture.h"
#include "engine/render/renderer.h"
#include "game/effects/explosion_shockwave.h"
#include "game/effects/shader_names.h"
#include "engine/render/render_settings.h"

using namespace engine;
using Fulmina::ExplosionShockwave;

namespace {

struct Shockwave : EffectsFixture {
  Camera* camera = nullptr;
  void SetUp() override {
    // The base set-up comes first because adding a camera needs the engine.
    EffectsFixture::SetUp();
    camera = AddCamera({0, 2, -12}, {0, 1, 0});
  }
  // The object is moved before the shockwave starts, so the ring begins at the given point. The
  // material can be read as soon as this returns, before any frame has run.
  ExplosionShockwave* Detonate(Vec3 at) {
    SceneObject* o = engine->CreateObject("Explosion");
    o->transform().SetPosition(at);
    auto* s = o->AddComponent<ExplosionShockwave>();
    s->StartShockwave();
    return s;
  }
};

TEST_F(Shockwave, BuildsItsRingObjectOnDetonation) {
  // The mesh is static and may be left from an earlier test; dropping it makes this detonation
  // build it.
  ExplosionShockwave::meshInstance.reset();
  ExplosionShockwave* s = Detonate({3, 1, 0});
  ASSERT_TRUE(s->shockwave);
  SceneObject& ring = *s->shockwave;
  EXPECT_EQ(ring.name, "Shockwave");
  EXPECT_EQ(ring.parentObject(), &s->object());
  // The parent stands at (3, 1, 0), so a zero local position puts the ring at the centre of the
  // explosion.
  EXPECT_EQ(ring.transform().localPosition(), Vec3(0));
  EXPECT_EQ(ring.transform().localRotation(), Quat(1, 0, 0, 0));
  auto* renderer = ring.GetComponent<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->mesh, ExplosionShockwave::meshInstance);
  EXPECT_EQ(renderer->mesh->vertices.size(), 80u) << "a ring of 40 segments";
  EXPECT_EQ(renderer->sharedMaterial(), s->material);
  EXPECT_EQ(s->material->shader(), "fulmina_shockwave");
  EXPECT_EQ(s->shockwaveShader, "fulmina_shockwave");
  EXPECT_NE(ring.GetComponent<Fulmina::ShockwaveInstance>(), nullptr);
}

TEST_F(Shockwave, OneRingMeshForEveryShockwave) {
  ExplosionShockwave::meshInstance.reset();
  ExplosionShockwave* a = Detonate({0, 0, 0});
  // This copy keeps the first mesh alive, so a rebuilt mesh could not pass for it by reusing its
  // address.
  auto first = ExplosionShockwave::meshInstance;
  ExplosionShockwave* b = Detonate({2, 0, 0});
  EXPECT_EQ(ExplosionShockwave::meshInstance, first);
  EXPECT_EQ(a->shockwave->GetComponent<MeshRenderer>()->mesh, b->shockwave->GetComponent<MeshRenderer>()->mesh);
  EXPECT_NE(a->material, b->material) << "each shockwave has its own material";
}

TEST_F(Shockwave, StrengthAndRadiusOverTime) {
  ExplosionShockwave* s = Detonate({1, 2, 3});
  const float dt = engine->fixedFrameTime();
  // Row k: the values set in the k-th frame, when the timer holds k - 1 frames.
  for (int frame = 1; frame <= 17; ++frame) {
    Frames(1);
    ASSERT_TRUE(s->shockwave) << "frame " << frame;
    // The first frame shows t = 0, strength 2 and radius 1. Halfway through the 0.3 seconds t is
    // 0.5, giving strength 1 and radius 5.5; at the end they reach 0 and 10.
    float t = std::min(1.0f, float(frame - 1) * dt / 0.3f);
    EXPECT_NEAR(s->material->GetFloat("_Strength"), (1 - t) * 2, 1e-4f) << "frame " << frame;
    Vec4 pr = s->material->GetVector("_Position_Radius");
    EXPECT_EQ(Vec3(pr), Vec3(1, 2, 3));
    EXPECT_NEAR(pr.w, 1 + 9 * t, 1e-4f) << "frame " << frame;
  }
  Frames(3);
  EXPECT_FALSE(s->shockwave) << "the ring is gone after its duration";
  // The component and its material outlive the ring object, so the last value can still be read
  // and compared.
  float strength = s->material->GetFloat("_Strength");
  Frames(2);
  EXPECT_EQ(s->material->GetFloat("_Strength"), strength) << "nothing is set once the ring is gone";
}

TEST_F(Shockwave, ShaderNamesMapToRendererShaders) {
  struct Case {
    const char* given;
    const char* shader;
  };
  for (Case c : {Case{"", "fulmina_shockwave"}, Case{"Hidden/Fulmina/Shockwave", "fulmina_shockwave"},
                 Case{"unlit", "unlit"}, Case{"Hidden/Nothing", ""}}) {
    SceneObject* o = engine->CreateObject("Explosion");
    auto* s = o->AddComponent<ExplosionShockwave>();
    // The name has to be set before the start, which is when it is resolved, so Detonate cannot be
    // used here.
    s->shockwaveShader = c.given;
    s->StartShockwave();
    EXPECT_EQ(s->material->shader(), c.shader) << c.given;
  }
  EXPECT_NE(Log::TakeCaptured().find("\"Hidden/Nothing\" not found"), std::string::npos);
  EXPECT_EQ(Fulmina::FindShader("Hidden/Fulmina/Render"), "fulmina_render");
  EXPECT_EQ(Fulmina::FindShader("Hidden/Fulmina/Decal"), "fulmina_decal");
}

// Dividing elapsed time by a zero duration would give NaN. The end values must come out instead,
// even though the shockwave was never started.
TEST_F(Shockwave, ZeroDurationCountsAsEnded) {
  SceneObject* o = engine->CreateObject("Explosion");
  auto* s = o->AddComponent<ExplosionShockwave>();
  s->duration = 0;
  EXPECT_EQ(s->CurrentStrength(), 0.0f);
  EXPECT_EQ(s->CurrentRadius(), s->finalRadius);
}

TEST_F(Shockwave, HandsEachRenderingCameraItsMatrix) {
  ExplosionShockwave* s = Detonate({0, 1, 0});
  Frames(1);
  EXPECT_EQ(s->material->GetMatrix("_Camera2World"), camera->transform().localToWorld());
  camera->transform().SetPosition({1, 3, -10});
  Frames(1);
  EXPECT_EQ(s->material->GetMatrix("_Camera2World"), camera->transform().localToWorld()) << "again every frame";
  // With a second camera rendering later, the material ends the frame with its matrix.
  Camera* second = AddCamera({0, 1, 12}, {0, 1, 0}, "Second");
  second->depth = 5;
  Frames(1);
  EXPECT_EQ(s->material->GetMatrix("_Camera2World"), second->transform().localToWorld());
}

// A ring's outline keeps within a quarter of a pixel of its circle with as few segments as do
// that, and never more than the full ring's.
TEST(ShockwaveRing, SegmentsFollowTheRadiusOnScreen) {
  // The largest gap between a circle of radius r and a chord of its n-sided polygon, found at the
  // chord's middle. For r = 25, 22 segments stray just over 0.25 pixels and 23 stay within it.
  auto stray = [](int n, float r) { return r * (1 - std::cos(3.14159265f / float(n))); };
  int last = 0;
  for (float r : {1.0f, 5.0f, 12.0f, 25.0f, 60.0f, 100.0f, 400.0f}) {
    const int n = ExplosionShockwave::SegmentsFor(r);
    EXPECT_GE(n, last) << r << " px: larger rings never take fewer";
    last = n;
    // At the cap the limit no longer holds: 40 segments at 400 pixels stray about 1.2 pixels.
    if (n < ExplosionShockwave::kRingSegments) {
      EXPECT_LE(stray(n, r), 0.25f) << r << " px";
    }
    if (n > ExplosionShockwave::kMinRingSegments) {
      // Testing n - 2 rather than n - 1 leaves room for a count rounded up by one, such as 24
      // where 23 would do.
      EXPECT_GT(stray(n - 2, r), 0.25f) << r << " px: no more than needed";
    }
    auto mesh = ExplosionShockwave::RingMesh(n);
    const int segments = int(mesh->vertices.size() / 2);
    // The mesh may have up to three segments more than asked for, but not fewer, so the outline
    // stays as close as SegmentsFor promised.
    EXPECT_GE(segments, n) << r << " px";
    EXPECT_LT(segments, n + 4) << r << " px";
  }
  EXPECT_EQ(ExplosionShockwave::SegmentsFor(400), ExplosionShockwave::kRingSegments);
  // NaN fails every ordered comparison and has no defined conversion to int, so it needs the same
  // fallback as a radius of zero or less.
  for (float bad : {0.0f, -3.0f, std::nanf("")}) {
    EXPECT_EQ(ExplosionShockwave::SegmentsFor(bad), ExplosionShockwave::kMinRingSegments) << bad;
  }
  EXPECT_EQ(ExplosionShockwave::RingMesh(1000), ExplosionShockwave::meshInstance);
  EXPECT_EQ(ExplosionShockwave::RingMesh(13), ExplosionShockwave::RingMesh(16)) << "shared by count";
}

// Each camera draws the ring with the segments its size there needs: a near ring in full, a far
// one coarser, and the coarse reduced pass coarser still.
TEST_F(Shockwave, EachCameraTakesTheSegmentsItsViewNeeds) {
  const int saved = Quality::level();
  // The camera is at z = -12, so this ring is 3 units away and the next one 72.
  ExplosionShockwave* nearRing = Detonate({0, 2, -9});
  ExplosionShockwave* farRing = Detonate({0, 2, 60});
  auto segments = [](ExplosionShockwave* s) {
    return int(s->shockwave->GetComponent<MeshRenderer>()->mesh->vertices.size() / 2);
  };
  Quality::SetLevel(6);
  Frames(1);
  EXPECT_EQ(segments(nearRing), ExplosionShockwave::kRingSegments);
  const int farFull = segments(farRing);
  EXPECT_LT(farFull, ExplosionShockwave::kRingSegments);
  Quality::SetLevel(3);
  Frames(1);
  ASSERT_TRUE(farRing->material->reducedResolution);
  // A sixteenth of the pixels is a quarter of the radius, and the count grows roughly with the
  // square root of the radius, so it about halves: 60 pixels need 35 segments, 15 pixels need 18.
  EXPECT_LT(segments(farRing), farFull) << "a sixteenth of the pixels";
  Quality::SetLevel(saved);
}

}  // namespace
