/*
 * Checks what a fireball sends to its material against values worked out by hand. Fields set on a
 * ball reach the material, the transform and the gradient texture when a frame runs, so a test
 * sets them, calls Frames and then reads, while the radii can be read at once. The marching plan
 * is tested first as a plain function over a table and then through a camera's projection. The
 * gradient that feeds the baked texture is tested on its own at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects_fixture.h"
#include "engine/core/registry.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "game/effects/fulmina_explosion.h"
#include "game/effects/sunlight_helper.h"

using namespace engine;
using Fulmina::FulminaExplosion;
using Fulmina::PrimitiveType;

namespace {

// Listed in the numeric order of PrimitiveType, as ShapeKeywords compares the index here with the
// shape's value.
const char* const kShapeKeywords[] = {"USE_SPHERE", "USE_CONE", "USE_CYLINDER", "USE_TORUS", "USE_BOX"};

// Puts one camera 20 m in front of (0, 2, 0) and starts without a sun: the helper's instance is
// static, so one left by an earlier test could light the balls here. Make runs no frame, so fields
// can still be set before the material is first filled.
struct Fireball : EffectsFixture {
  Camera* camera = nullptr;
  void SetUp() override {
    EffectsFixture::SetUp();
    Fulmina::SunlightHelper::instance.reset();
    camera = AddCamera({0, 2, -20}, {0, 2, 0});
  }
  FulminaExplosion* Make(Vec3 at, Vec3 scale = Vec3(1)) {
    SceneObject* o = engine->CreateObject("Fireball");
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(scale);
    return o->AddComponent<FulminaExplosion>();
  }
  Material& Mat(FulminaExplosion* f) { return *f->material(); }
};

TEST_F(Fireball, CreationWiresRendererBoardAndNoise) {
  FulminaExplosion* f = Make({0, 2, 0});
  auto* r = f->GetComponent<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->mesh, FulminaExplosion::mesh);
  EXPECT_EQ(r->mesh->vertices.size(), 2601u) << "a board of 50 x 50 cells";
  EXPECT_EQ(r->sharedMaterial(), f->fulminaMaterial);
  EXPECT_EQ(f->fulminaMaterial->shader(), "fulmina_render");
  ASSERT_TRUE(FulminaExplosion::NoiseVolume);
  EXPECT_EQ(f->noiseReference, FulminaExplosion::NoiseVolume);
  FulminaExplosion* g = Make({5, 2, 0});
  EXPECT_EQ(g->GetComponent<MeshRenderer>()->mesh, r->mesh) << "one board for every fireball";
  EXPECT_NE(g->fulminaMaterial, f->fulminaMaterial) << "materials belong to each fireball";
}

TEST_F(Fireball, RadiusComesFromScaleXAndScaleBecomesUniform) {
  // Three different scales show that only x counts: radius 2, diameter 4, inner radius 2 - 0.5 =
  // 1.5. These hold before a frame has run, but making the scale uniform takes the frame.
  FulminaExplosion* f = Make({0, 2, 0}, {2, 5, 7});
  EXPECT_EQ(f->RadiusWS(), 2.0f);
  EXPECT_EQ(f->DiameterWS(), 4.0f);
  EXPECT_EQ(f->InnerRadiusWS(), 1.5f);
  EXPECT_EQ(f->PositionRadiusWS(), Vec4(0, 2, 0, 2));
  Frames(1);
  EXPECT_EQ(f->transform().localScale(), Vec3(2));
}

TEST_F(Fireball, KeepsWorldAxesWhenAxisAligned) {
  FulminaExplosion* f = Make({0, 2, 0});
  f->transform().SetRotation(EulerDegrees({10, 40, 0}));
  Frames(1);
  EXPECT_EQ(f->transform().rotation(), Quat(1, 0, 0, 0));
  EXPECT_TRUE(Mat(f).IsKeywordEnabled("ENABLE_AXIS_ALIGNED"));
  EXPECT_FALSE(Mat(f).IsKeywordEnabled("DISABLE_AXIS_ALIGNED"));

  f->isAxisAligned = false;
  Quat q = EulerDegrees({0, 90, 0});
  f->transform().SetRotation(q);
  Frames(1);
  EXPECT_TRUE(Mat(f).IsKeywordEnabled("DISABLE_AXIS_ALIGNED"));
  EXPECT_FALSE(Mat(f).IsKeywordEnabled("ENABLE_AXIS_ALIGNED"));
  // A w of 0 makes this a direction, so it shows the rotation alone. The translation is checked
  // separately, in column 3.
  Vec4 local = Mat(f).GetMatrix("_World2Local") * Vec4(1, 0, 0, 0);
  Vec3 expected = glm::inverse(q) * Vec3(1, 0, 0);
  EXPECT_NEAR(local.x, expected.x, 1e-5f);
  EXPECT_NEAR(local.z, expected.z, 1e-5f);
  EXPECT_EQ(Vec3(Mat(f).GetMatrix("_World2Local")[3]), Vec3(0)) << "no translation";
}

TEST_F(Fireball, FrontOrBackByTheCameraPosition) {
  FulminaExplosion* f = Make({0, 2, 0}, Vec3(3));
  struct Case {
    Vec3 eye;
    bool forceBackOnly;
    bool back;
  };
  const Case cases[] = {
      {{0, 2, 0}, false, true},      // at the centre
      {{0, 2, -3}, false, false},    // exactly R away: outside (strict)
      {{0, 2, -2.9f}, false, true},  // just inside
      {{0, 2, -20}, true, true},     // forced
  };
  // One ball goes through all the cases, so a keyword has to be switched off again when the side
  // changes, not just switched on.
  for (const Case& c : cases) {
    camera->transform().SetPosition(c.eye);
    f->forceBackOnly = c.forceBackOnly;
    Frames(1);
    EXPECT_EQ(Mat(f).IsKeywordEnabled("BACK_RENDERING"), c.back) << glm::length(c.eye - Vec3(0, 2, 0));
    EXPECT_EQ(Mat(f).IsKeywordEnabled("FRONT_RENDERING"), !c.back);
    EXPECT_EQ(Vec3(Mat(f).GetVector("_EyeRelativePositionWS")), c.eye - Vec3(0, 2, 0));
    EXPECT_TRUE(camera->depthTexture) << "the camera is asked for a depth texture";
  }
}

TEST_F(Fireball, ParametersForTheCamera) {
  FulminaExplosion* f = Make({1, 2, 3}, Vec3(3));
  f->edgeSoftness = 0.7f;
  Frames(1);
  Material& m = Mat(f);
  // Diameter over step count: 6 / 50 = 0.12.
  EXPECT_NEAR(m.GetFloat("_StepSizeWS"), 0.12f, 1e-6f);
  EXPECT_EQ(m.GetFloat("_MaxNumSteps"), 50.0f);
  EXPECT_EQ(m.GetFloat("_RadiusSqrWS"), 9.0f);
  EXPECT_NEAR(m.GetFloat("_EdgeSoftness"), -0.7f, 1e-7f) << "negated";
  EXPECT_EQ(m.GetFloat("_InnerRadiusWS"), 2.5f);
  EXPECT_EQ(m.GetFloat("_DisplacementWS"), 0.5f);
  EXPECT_EQ(m.GetFloat("_NoiseScale"), 0.05f);
  EXPECT_EQ(m.GetFloat("_NoiseAmplitudeFactor"), 0.5f);
  EXPECT_EQ(m.GetFloat("_NoiseFrequencyFactor"), 1.5f);
  EXPECT_EQ(m.GetVector("_PositionWS_RadiusWS"), Vec4(1, 2, 3, 3));
  EXPECT_EQ(m.GetVector("_Scale"), Vec4(3, 3, 3, 0));
  EXPECT_EQ(m.GetVector("_NoiseAnimationSpeed"), Vec4(1, 1, 1, 0));
  EXPECT_EQ(m.GetVector("_UvScaleBias"), Vec4(1, 0, 0, 0));
  EXPECT_EQ(m.GetVector("_EyeForwardWS"), Vec4(camera->transform().forward(), 0));
  EXPECT_EQ(m.GetMatrix("_Camera2World"), camera->transform().localToWorld());
  EXPECT_EQ(m.GetTexture("_NoiseVolume"), FulminaExplosion::NoiseVolume);
  EXPECT_EQ(m.GetTexture("_GradientTex"), f->colourGradientTex);

  f->maxNumSteps = 0;  // no division by zero: one step across the diameter
  Frames(1);
  EXPECT_EQ(m.GetFloat("_StepSizeWS"), 6.0f);
}

TEST_F(Fireball, OpacityIsClamped) {
  FulminaExplosion* f = Make({0, 2, 0});
  for (auto [given, sent] : {std::pair{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}}) {
    f->opacity = given;
    Frames(1);
    EXPECT_EQ(Mat(f).GetFloat("_Opacity"), sent) << given;
    EXPECT_EQ(f->opacity, given) << "the field keeps what was set";
  }
}

TEST_F(Fireball, SkinThickness) {
  FulminaExplosion* f = Make({0, 2, 0});
  Frames(1);
  EXPECT_NEAR(f->skinThickness, 0.18f, 1e-6f);
  EXPECT_NEAR(Mat(f).GetFloat("_SkinThickness"), 0.21f, 1e-6f);
  f->noiseAmplitudeFactor = 1;
  // With the bias at 0 the thickness comes from the octave weights alone.
  f->kSkinThicknessBias = 0;
  Frames(1);
  EXPECT_NEAR(f->skinThickness, 0.8f, 1e-6f) << "two detail octaves of weight 1";
}

TEST_F(Fireball, ShapeKeywords) {
  FulminaExplosion* f = Make({0, 2, 0});
  for (int shape = 0; shape < 5; ++shape) {
    f->primitiveType = PrimitiveType(shape);
    Frames(1);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Mat(f).IsKeywordEnabled(kShapeKeywords[k]), k == shape) << shape << " " << k;
  }
  // The bad value is replaced in the field itself, not just in the keywords, and is named in the
  // log.
  f->primitiveType = PrimitiveType(9);  // from bad scene data
  Frames(1);
  EXPECT_EQ(f->primitiveType, PrimitiveType::Sphere);
  EXPECT_TRUE(Mat(f).IsKeywordEnabled("USE_SPHERE"));
  EXPECT_NE(Log::TakeCaptured().find("primitiveType 9"), std::string::npos);
}

TEST_F(Fireball, LightingNeedsASun) {
  FulminaExplosion* f = Make({0, 2, 0});
  // Asking for light is not enough: with no sun to be found, lighting stays off and the sun's
  // parameters are not sent at all. This has to be checked before the sun is made.
  f->useLighting = true;
  Frames(1);
  EXPECT_TRUE(Mat(f).IsKeywordEnabled("DISABLE_LIGHTING"));
  EXPECT_FALSE(Mat(f).IsKeywordEnabled("ENABLE_LIGHTING"));
  EXPECT_FALSE(Mat(f).HasParameter("_SunLightDir"));
  EXPECT_FALSE(Mat(f).HasParameter("_LightingDensity"));

  SceneObject* sun = engine->CreateObject("Sun");
  sun->transform().SetRotation(EulerDegrees({50, 30, 0}));
  auto* light = sun->AddComponent<Light>();
  // The test never sets directionalLight. The ball finds the light by itself once the light and
  // its helper exist.
  sun->AddComponent<Fulmina::SunlightHelper>();
  f->density = 2.5f;
  Frames(1);
  EXPECT_EQ(f->directionalLight.get(), light) << "the found light stays in the field";
  EXPECT_TRUE(Mat(f).IsKeywordEnabled("ENABLE_LIGHTING"));
  EXPECT_FALSE(Mat(f).IsKeywordEnabled("DISABLE_LIGHTING"));
  EXPECT_EQ(Mat(f).GetVector("_SunLightDir"), Vec4(sun->transform().forward(), 0));
  EXPECT_EQ(Mat(f).GetFloat("_LightingDensity"), 2.5f);

  f->useLighting = false;
  Frames(1);
  EXPECT_TRUE(Mat(f).IsKeywordEnabled("DISABLE_LIGHTING")) << "a light alone does not light it";
}

TEST_F(Fireball, GradientBake) {
  FulminaExplosion* f = Make({0, 2, 0});
  Fulmina::Gradient g;
  g.SetKeys({{0, Color(0, 0, 0, 1)}, {1, Color(1, 0.5f, 0, 1)}});
  f->SetColourGradient(g);
  Frames(1);
  auto tex = f->colourGradientTex;
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 64);
  EXPECT_EQ(tex->height(), 1);
  EXPECT_EQ(tex->wrap, TextureWrap::Clamp);
  EXPECT_EQ(tex->filter, TextureFilter::Linear);
  EXPECT_FALSE(f->isGradientDirty);
  ASSERT_EQ(f->gradientTextureColours.size(), 64u);
  // The bake runs backwards: texel i holds the colour at 1 - i / 64. Texel 63 is therefore the
  // colour at 1/64, where red is also 1/64, and the colour at exactly 0 is not stored.
  EXPECT_EQ(f->gradientTextureColours[0], Color(1, 0.5f, 0, 1)) << "texel 0 holds the colour at 1";
  Color c63 = f->gradientTextureColours[63];
  EXPECT_NEAR(c63.r, 1.0f / 64, 1e-6f) << "texel 63 holds the colour at 1/64";
  Color t0 = tex->GetPixel(0, 0);
  EXPECT_NEAR(t0.r, 1, 1e-3f);
  EXPECT_NEAR(t0.g, 0.5f, 3e-3f);

  uint64_t version = tex->version();
  Frames(2);
  EXPECT_EQ(tex->version(), version) << "no bake while clean";
  f->ColourGradient().SetKeys({{0, Color(0, 1, 0, 1)}});
  EXPECT_TRUE(f->isGradientDirty);
  Frames(1);
  EXPECT_EQ(f->colourGradientTex, tex) << "the texture is reused";
  EXPECT_GT(tex->version(), version);
  EXPECT_EQ(f->gradientTextureColours[0], Color(0, 1, 0, 1));
  f->SetGradientDirty();
  EXPECT_TRUE(f->isGradientDirty);
}

TEST_F(Fireball, IsPointInsideIsStrict) {
  FulminaExplosion* f = Make({0, 0, 0}, Vec3(2));
  EXPECT_TRUE(f->IsPointInside({0, 0, 0}));
  EXPECT_TRUE(f->IsPointInside({1.99f, 0, 0}));
  EXPECT_FALSE(f->IsPointInside({2, 0, 0}));
  EXPECT_FALSE(f->IsPointInside({0, -3, 0}));
}

TEST_F(Fireball, GradientFromSceneData) {
  FulminaExplosion* f = Make({0, 2, 0});
  // Cleared by hand, so that the flag seen below can only come from setting the field through the
  // registry.
  f->isGradientDirty = false;
  const TypeInfo* type = Registry::Find("FulminaExplosion");
  ASSERT_NE(type, nullptr);
  const FieldInfo* field = type->field("colourGradient");
  ASSERT_NE(field, nullptr);
  Value keys(ValueArray{Value(ValueObject{{"time", Value(0.0)}, {"color", Value("#000000FF")}}),
                        Value(ValueObject{{"time", Value(1.0)}, {"color", Value("#FF8000FF")}})});
  std::string err;
  ASSERT_TRUE(field->set(*f, keys, err)) << err;
  EXPECT_TRUE(f->isGradientDirty) << "setting it from data marks it for a bake";
  ASSERT_EQ(f->colourGradient.keys().size(), 2u);
  EXPECT_NEAR(f->colourGradient.Evaluate(1).g, 128.0f / 255, 1e-6f);
  // This key has no color. The error names its index, and the whole value is refused, leaving the
  // old keys in place.
  Value bad(ValueArray{Value(ValueObject{{"time", Value(0.5)}})});
  EXPECT_FALSE(field->set(*f, bad, err));
  EXPECT_NE(err.find("[0]"), std::string::npos) << err;
  EXPECT_EQ(f->colourGradient.keys().size(), 2u) << "a bad value changes nothing";
}

// A fireball's work follows its size on screen: the pass it draws in, its steps, its octaves
// and its sun probe, per quality level.
TEST(MarchPlan, FollowsTheSizeOnScreen) {
  QualityLevel medium, high, full;
  medium.effectsDownsample = 4, medium.volumeSteps = 20, medium.volumeOctaves = 2, medium.volumeShadows = false;
  high.effectsDownsample = 2, high.volumeSteps = 50, high.volumeOctaves = 4, high.volumeShadows = true;
  full = high, full.effectsDownsample = 1;
  struct Row {
    const char* what;
    const QualityLevel* q;
    float diameterPx;
    int32_t maxNumSteps;
    bool lit;
    bool reduced;
    int steps, octaves;
    bool probe;
  } rows[] = {
      {"medium: even a small ball takes the coarse pass", &medium, 40, 50, true, true, 8, 2, false},
      {"medium: the level's cap", &medium, 400, 50, true, true, 20, 2, false},
      {"high: a small ball stays sharp", &high, 40, 50, true, false, 20, 2, true},
      {"high: from 64 pixels the half-size pass", &high, 64, 50, true, true, 16, 2, false},
      {"high: the third octave's cells cover a pixel", &high, 100, 50, true, true, 25, 3, true},
      {"high: all four octaves near", &high, 400, 50, true, true, 50, 4, true},
      {"high: the ball's own step count caps", &high, 400, 12, true, true, 12, 4, true},
      {"high: no probe without a sun", &high, 400, 50, false, true, 50, 4, false},
      {"no reduced pass at a factor of 1", &full, 400, 50, true, false, 50, 4, true},
      {"nothing on screen still marches", &high, 0, 50, true, false, 8, 2, false},
  };
  // The steps follow from the pixels across the ball in its own pass, which is the diameter over
  // the downsample factor when reduced. They are half of that, at least 8 and at most the smaller
  // of the level's and the ball's counts. On high, 100 px becomes 50 and gives 25 steps, and 400
  // px becomes 200, whose 100 steps are cut to 50. On medium, 40 px becomes 10, whose 5 steps are
  // raised to 8.
  for (const Row& r : rows) {
    Fulmina::MarchPlan p = FulminaExplosion::PlanMarch(r.diameterPx, *r.q, r.maxNumSteps, 1, 1.5f, r.lit);
    EXPECT_EQ(p.reduced, r.reduced) << r.what;
    EXPECT_EQ(p.steps, r.steps) << r.what;
    EXPECT_EQ(p.octaves, r.octaves) << r.what;
    // The probe needs a sun, a level that allows shadows and enough pixels: on high, 64 px is 32
    // in the reduced pass and gets none, while 40 px at full size does.
    EXPECT_EQ(p.shadowProbe, r.probe) << r.what;
  }
  // Finer noise (a larger uv scale) needs more pixels before its octaves show.
  EXPECT_EQ(FulminaExplosion::PlanMarch(100, high, 50, 2, 1.5f, true).octaves, 2);
  // In either pass, never fewer steps or octaves for a larger ball (the switch to the half-size
  // pass halves the pixels across it, and so what it needs).
  for (auto [from, to] : {std::pair{1.0f, 63.9f}, {64.0f, 3000.0f}}) {
    // Each sweep stays in one pass, the first ending just short of 64 pixels. A single sweep
    // across both would fail there, as the steps drop from about 32 to 16.
    Fulmina::MarchPlan last;
    for (float d = from; d <= to; d *= 1.05f) {
      Fulmina::MarchPlan p = FulminaExplosion::PlanMarch(d, high, 50, 1, 1.5f, true);
      EXPECT_GE(p.steps, last.steps) << d;
      EXPECT_GE(p.octaves, last.octaves) << d;
      last = p;
    }
  }
}

// The camera's view decides: one ball seen near and far, and from inside.
TEST_F(Fireball, PlanForEachCameraFromItsProjection) {
  // The level is shared by the whole program and is put back in the last line. A fatal ASSERT in
  // between would return early and leave level 6 for later tests.
  const int saved = Quality::level();
  Quality::SetLevel(6);
  FulminaExplosion* f = Make({0, 2, 0}, Vec3(1));
  camera->pixelWidth = 1280, camera->pixelHeight = 720;  // 20 m off, 60 degrees of view
  // The outline is where sight lines touch the ball, hence sqrt(20 * 20 - 1) for a radius of 1,
  // and 0.5236 is half of 60 degrees in radians. That gives 720 / (19.97 * 0.577), about 62
  // pixels.
  EXPECT_NEAR(f->ProjectedDiameterPx(*camera), 720 / (std::sqrt(399.0f) * std::tan(0.5236f)), 0.05f);
  Frames(1);
  float farSteps = Mat(f).GetFloat("_StepBudget");
  EXPECT_FALSE(Mat(f).reducedResolution) << "62 pixels across: full size";
  EXPECT_TRUE(Mat(f).IsKeywordEnabled("NOISE_OCTAVES_3"));

  camera->transform().SetPosition({0, 2, -4});
  Frames(1);
  EXPECT_TRUE(Mat(f).reducedResolution);
  EXPECT_GT(Mat(f).GetFloat("_StepBudget"), farSteps);
  EXPECT_TRUE(Mat(f).IsKeywordEnabled("NOISE_OCTAVES_4"));
  EXPECT_FALSE(Mat(f).IsKeywordEnabled("NOISE_OCTAVES_3"));

  camera->transform().SetPosition({0, 2, 0.5f});
  // At 0.5 m from the centre of a ball of radius 1 the formula above would take the root of a
  // negative number, so this case needs its own answer: at least the width of the view.
  EXPECT_GE(f->ProjectedDiameterPx(*camera), 1280) << "from inside it fills the view";
  Quality::SetLevel(saved);
}

TEST(Gradient, EvaluatesBetweenAndBeyondKeys) {
  Fulmina::Gradient g;
  EXPECT_EQ(g.Evaluate(0.3f), Color::White()) << "no keys";
  // Keys may come unsorted and out of range: they are put in order, and 1.5 becomes 1. Evaluate(1)
  // therefore gives that key's own red, not a blend a third of the way from 0.75 to 1.5.
  g.SetKeys({{0.75f, Color(1, 1, 1, 0)}, {0.25f, Color(0, 0, 0, 1)}, {1.5f, Color(1, 0, 0, 1)}});
  ASSERT_EQ(g.keys().size(), 3u);
  EXPECT_EQ(g.keys()[0].time, 0.25f) << "sorted";
  EXPECT_EQ(g.keys()[2].time, 1.0f) << "clamped";
  EXPECT_EQ(g.Evaluate(0), Color(0, 0, 0, 1));
  // Halfway from 0.25 to 0.75, with alpha blended like the colours.
  EXPECT_EQ(g.Evaluate(0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(g.Evaluate(1), Color(1, 0, 0, 1));
  // NaN has no place among the keys and gets the first key's colour.
  EXPECT_EQ(g.Evaluate(std::nanf("")), Color(0, 0, 0, 1));
}

}  // namespace
