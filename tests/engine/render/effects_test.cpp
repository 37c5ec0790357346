#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

using namespace engine;

namespace {

struct ParticleFixture : ::testing::Test {
  void SetUp() override {
    RegisterRenderTypes();
    savedLevel = Quality::level();
    Quality::SetLevel(int(Quality::levels().size()) - 1);
    ps = engine.CreateObject("Fx")->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->emissionRate = 100;
    ps->startLifetime = 1;
    ps->maxParticles = 10000;
  }
  void TearDown() override { Quality::SetLevel(savedLevel); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
  Engine engine;
  ParticleSystem* ps = nullptr;
  int savedLevel = 0;
};

TEST_F(ParticleFixture, EmitsAtRateAndStopKeepsLivingParticles) {
  Frames(1);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  Frames(30);  // half a second at 100 per second
  EXPECT_NEAR(ps->particleCount(), 50, 2);
  Frames(60);  // steady state: births and deaths balance at rate x lifetime
  EXPECT_NEAR(ps->particleCount(), 100, 3);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  int before = ps->particleCount();
  Frames(6);
  EXPECT_GT(ps->particleCount(), 0);
  EXPECT_LT(ps->particleCount(), before);  // the oldest ran out, nothing new came
  Frames(60);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  Frames(10);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticleFixture, BudgetBurstsAndNonLoopingEnd) {
  ps->maxParticles = 200;
  ps->emissionRate = 1000;
  ps->Play();
  Frames(60);
  EXPECT_EQ(ps->particleCount(), 200);
  Quality::SetLevel(0);
  ASSERT_LT(Quality::current().particleBudget, 200);
  ps->Clear();
  ps->Emit(1000);
  EXPECT_EQ(ps->particleCount(), Quality::current().particleBudget);
  EXPECT_EQ(ps->effectiveMaxParticles(), Quality::current().particleBudget);

  Quality::SetLevel(int(Quality::levels().size()) - 1);
  ps->Stop();
  ps->Clear();
  ps->maxParticles = 1000;
  ps->emissionRate = 0;
  ps->loop = false;
  ps->duration = 1;
  ps->bursts = {{0.0f, 30.0f}, {0.5f, 12.0f}};
  ps->startLifetime = 5;
  ps->Play();
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 30);
  Frames(30);
  EXPECT_EQ(ps->particleCount(), 42);
  Frames(40);
  EXPECT_FALSE(ps->isPlaying());  // one cycle only
  EXPECT_EQ(ps->particleCount(), 42);
}

TEST_F(ParticleFixture, GravityAndSimulationSpace) {
  ps->startSpeed = 0;
  ps->startLifetime = 5;
  ps->gravityModifier = 1;
  ps->shape = ParticleShape::Box;
  ps->shapeBox = Vec3(0);
  ps->object().transform().SetPosition({10, 0, 0});
  ps->Emit(1);
  ps->Simulate(1.0f);
  ASSERT_EQ(ps->particleCount(), 1);
  EXPECT_NEAR(ps->particles()[0].position.y, -9.81f, 1e-3f);
  EXPECT_NEAR(ps->particles()[0].position.x, 10, 1e-4f);  // world space: born where the object was
  ps->object().transform().SetPosition({50, 0, 0});
  EXPECT_NEAR(ps->worldBounds().center.x, 10, 1.0f);  // and stays there when it moves

  ps->Clear();
  ps->simulationSpace = SimulationSpace::Local;
  ps->Emit(1);
  ps->object().transform().SetPosition({80, 0, 0});
  EXPECT_NEAR(ps->worldBounds().center.x, 80, 1.0f);  // local particles follow the object
}

// A camera at the origin looking along +Z, 60 degrees high, 16:9.
Camera* ViewAlongZ(Engine& engine) {
  Camera* cam = engine.CreateObject("Cam")->AddComponent<Camera>();
  cam->pixelWidth = 1280, cam->pixelHeight = 720;
  return cam;
}

Frustum Everything() {
  Frustum all;
  for (auto& p : all.planes) p = Vec4(0, 0, 0, 1);
  return all;
}

TEST_F(ParticleFixture, NoSpriteSpansMoreThanTheQualitysCapAtAnyDistance) {
  Quality::SetLevel(2);
  const float cap = Quality::current().particleMaxScreen;
  ASSERT_GT(cap, 0) << "the game's Low level caps the sprites' size on screen";
  Camera* cam = ViewAlongZ(engine);
  const float focalY = 1 / std::tan(30 * kDegToRad);
  ps->startSize = 2, ps->endSizeFactor = 1, ps->endAlpha = 1, ps->startLifetime = 10, ps->startSpeed = 0;
  ps->startColor = {1, 1, 1, 0.5f};
  ps->shape = ParticleShape::Box, ps->shapeBox = Vec3(0);
  // One sprite a metre across at each distance, from inside the lens to far away, one behind.
  const float depths[] = {-3, 0.01f, 0.2f, 0.5f, 1, 2, 3, 4, 5, 6, 8, 12, 20, 50, 200};
  for (float z : depths) ps->object().transform().SetPosition({0.3f, -0.2f, z}), ps->Emit(1);
  // Some beside the view: they cost vertices and show nothing.
  ps->object().transform().SetPosition({40, 0, 5}), ps->Emit(1);
  ps->object().transform().SetPosition({0, -30, 5}), ps->Emit(1);
  std::vector<DrawItem> items;
  ps->CollectDraws(*cam, Everything(), items);
  ASSERT_EQ(items.size(), 1u);
  const Mesh& m = *items[0].mesh;
  ASSERT_EQ(m.vertices.size() % 4, 0u);
  int drawn = int(m.vertices.size() / 4);
  EXPECT_EQ(drawn, ps->lastDrawnCount());
  float nearestDrawn = 1e9f;
  for (int i = 0; i < drawn; ++i) {
    Vec3 centre = m.vertices[size_t(i) * 4];
    float half = m.normals[size_t(i) * 4].x;
    ASSERT_GT(centre.z, 0) << "nothing behind the lens";
    ASSERT_LT(std::abs(centre.x), 10) << "nothing beside the view";
    float span = ParticleSystem::ScreenSpan(half, centre.z, focalY);
    EXPECT_LT(span, cap) << "a sprite at " << centre.z << " m";
    nearestDrawn = std::min(nearestDrawn, centre.z);
    // Under half the cap the sprite keeps its colour; above, it is fainter, never brighter.
    float alpha = m.colors[size_t(i) * 4].a;
    if (span <= 0.5f * cap) EXPECT_FLOAT_EQ(alpha, 0.5f) << centre.z;
    else EXPECT_LT(alpha, 0.5f) << centre.z;
  }
  // Far sprites all stay; the near ones that would cover the view are gone.
  EXPECT_LE(nearestDrawn, 1 * focalY / cap + 1);
  int far = 0;
  for (float z : depths) far += ParticleSystem::ScreenSpan(1, z, focalY) <= 0.5f * cap ? 1 : 0;
  EXPECT_GE(drawn, far);
  EXPECT_LT(drawn, int(std::size(depths)) - 1);

  // Without a cap every sprite beyond the near plane and in the view is drawn.
  Quality::SetLevel(int(Quality::levels().size()) - 1);
  ASSERT_EQ(Quality::current().particleMaxScreen, 0);
  items.clear();
  ps->CollectDraws(*cam, Everything(), items);
  EXPECT_EQ(ps->lastDrawnCount(),
            std::count_if(std::begin(depths), std::end(depths), [&](float z) { return z > cam->nearClip; }));
}

TEST(ParticleScreenFade, FullUpToHalfTheCapThenDownToNothingAtIt) {
  struct Row {
    float span, cap, atLeast, atMost;
  } rows[] = {
      {0.01f, 0.4f, 1, 1}, {0.2f, 0.4f, 1, 1}, {0.3f, 0.4f, 0.4f, 0.6f}, {0.39f, 0.4f, 0, 0.05f},
      {0.4f, 0.4f, 0, 0},  {3, 0.4f, 0, 0},    {1e9f, 0.4f, 0, 0},       {5, 0, 1, 1},  // cap 0: none
  };
  for (const Row& r : rows) {
    float f = ParticleSystem::ScreenFade(r.span, r.cap);
    EXPECT_GE(f, r.atLeast) << r.span << " of " << r.cap;
    EXPECT_LE(f, r.atMost) << r.span << " of " << r.cap;
  }
}

TEST_F(ParticleFixture, ThinningSystemsEmitFewerDenserParticlesAtLowQuality) {
  Quality::SetLevel(2);
  const float density = Quality::current().particleDensity;
  ASSERT_LT(density, 1) << "the game's Low level thins the wheels' dust";
  ps->startColor = {1, 1, 1, 0.4f}, ps->endAlpha = 1, ps->startSpeed = 0;
  ps->shape = ParticleShape::Box, ps->shapeBox = Vec3(0);
  ps->object().transform().SetPosition({0, 0, 30});
  ps->Play();
  Frames(120);  // steady state: rate x lifetime x density
  EXPECT_NEAR(ps->particleCount(), 100, 3) << "systems that do not thin keep their rate";
  ps->thinsWithQuality = true;
  ps->Clear();
  Frames(120);
  EXPECT_NEAR(ps->particleCount(), 100 * density, 3);
  // Each stands for 1/density of them: n layers of alpha a cover 1 - (1 - a)^n.
  std::vector<DrawItem> items;
  ps->CollectDraws(*ViewAlongZ(engine), Everything(), items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NEAR(items[0].mesh->colors[0].a, 1 - std::pow(0.6f, 1 / density), 1e-4f);
  // Bursts and explicit emission keep their counts.
  ps->Stop(), ps->Clear();
  ps->Emit(10);
  EXPECT_EQ(ps->particleCount(), 10);
}

// What a strip hands the renderer, with nothing culled.
std::vector<DrawItem> StripDraws(Engine& engine, SkidStrip& s) {
  Camera* cam = engine.CreateObject("Cam")->AddComponent<Camera>();
  Frustum all;
  for (auto& p : all.planes) p = Vec4(0, 0, 0, 1);
  std::vector<DrawItem> items;
  s.CollectDraws(*cam, all, items);
  return items;
}

TEST(SkidStrip, AppendsJoinedQuadsAndReusesTheOldest) {
  Engine engine;
  RegisterRenderTypes();
  auto* s = engine.CreateObject("Skids")->AddComponent<SkidStrip>();
  s->maxSegments = 8;
  int last = -1;
  for (int i = 0; i < 5; ++i) last = s->AddSkidMark({float(i), 0, 0}, {0, 1, 0}, 1, last);
  EXPECT_EQ(s->segmentCount(), 4);
  EXPECT_EQ(s->AddSkidMark({4, 0, 0}, {0, 1, 0}, 1, last), last);  // no movement, no new point
  int other = s->AddSkidMark({0, 0, 5}, {0, 1, 0}, 1, -1);         // a second wheel starts
  EXPECT_EQ(s->segmentCount(), 4);
  s->AddSkidMark({1, 0, 5}, {0, 1, 0}, 1, other);
  EXPECT_EQ(s->segmentCount(), 5);
  for (int i = 5; i < 40; ++i) last = s->AddSkidMark({float(i), 0, 0}, {0, 1, 0}, 1, last);
  EXPECT_LE(s->segmentCount(), 7);  // bounded: 8 points make at most 7 joins
  EXPECT_GE(s->segmentCount(), 6);
  EXPECT_EQ(s->AddSkidMark({0, 0, 0}, {0, 1, 0}, 1, 12345) >= 0, true);  // bad index: logged, new mark
  std::vector<DrawItem> items = StripDraws(engine, *s);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].mesh->indices.size(), size_t(s->segmentCount()) * 6);
  s->Clear();
  EXPECT_EQ(s->segmentCount(), 0);
}

// A wheel spinning on the spot jitters by centimetres: no quads stack up there, and the tread
// runs with the distance along the mark, not per quad.
TEST(SkidStrip, SpinningOnTheSpotAddsNothingAndTheTreadFollowsDistance) {
  Engine engine;
  auto* s = engine.CreateObject("Skids")->AddComponent<SkidStrip>();
  int last = s->AddSkidMark({0, 0, 0}, {0, 1, 0}, 1, -1);
  for (int i = 0; i < 50; ++i)
    last = s->AddSkidMark({0.03f * float(i % 3), 0, 0.02f * float(i % 2)}, {0, 1, 0}, 1, last);
  EXPECT_EQ(s->segmentCount(), 0);
  last = s->AddSkidMark({0.5f, 0, 0}, {0, 1, 0}, 1, last);
  last = s->AddSkidMark({1.5f, 0, 0}, {0, 1, 0}, 1, last);
  EXPECT_EQ(s->segmentCount(), 2);
  std::vector<DrawItem> items = StripDraws(engine, *s);
  ASSERT_EQ(items.size(), 1u);
  const auto& uv = items[0].mesh->uv;
  ASSERT_EQ(uv.size(), 8u);
  // First quad 0.5 m long, the second 1 m: the along coordinate grows by the metres driven.
  EXPECT_NEAR(uv[2].y - uv[0].y, 0.5f / s->treadLength, 1e-4f);
  EXPECT_NEAR(uv[6].y - uv[4].y, 1.0f / s->treadLength, 1e-4f);
  EXPECT_NEAR(uv[4].y, uv[2].y, 1e-4f) << "the tread runs on across the joint";
}

TEST(SkidStrip, MarksFadeWithAge) {
  Engine engine;
  auto* s = engine.CreateObject("Skids")->AddComponent<SkidStrip>();
  s->lifeSeconds = 0.5f;
  int last = s->AddSkidMark({0, 0, 0}, {0, 1, 0}, 1, -1);
  last = s->AddSkidMark({1, 0, 0}, {0, 1, 0}, 1, last);
  s->AddSkidMark({2, 0, 0}, {0, 1, 0}, 1, last);
  std::vector<DrawItem> items = StripDraws(engine, *s);
  ASSERT_EQ(items.size(), 1u);
  float fresh = items[0].mesh->colors[2].a;        // the middle point
  for (int i = 0; i < 60; ++i) engine.RunFrame();  // one second: past its life
  items = StripDraws(engine, *s);
  EXPECT_GT(fresh, 0.5f);
  EXPECT_TRUE(items.empty());
}

// A mark never ends square: it fades in from its first point and out into its last, also where
// the oldest points were reused and a mark lost its beginning.
TEST(SkidStrip, AMarkFadesInAndOutAtItsEnds) {
  Engine engine;
  auto* s = engine.CreateObject("Skids")->AddComponent<SkidStrip>();
  s->maxSegments = 6;
  int last = -1;
  for (int i = 0; i < 4; ++i) last = s->AddSkidMark({float(i), 0, 0}, {0, 1, 0}, 1, last);
  std::vector<DrawItem> items = StripDraws(engine, *s);
  ASSERT_EQ(items.size(), 1u);
  auto alphaAt = [&](float x) {
    float a = -1;
    const Mesh& m = *items[0].mesh;
    for (size_t k = 0; k < m.vertices.size(); ++k)
      if (std::abs(m.vertices[k].x - x) < 1e-3f) a = std::max(a, m.colors[k].a);
    return a;
  };
  EXPECT_EQ(alphaAt(0), 0.0f);
  EXPECT_EQ(alphaAt(3), 0.0f);
  EXPECT_GT(alphaAt(1), 0.3f);
  EXPECT_GT(alphaAt(2), 0.3f);
  // Three more points: the last one takes the first one's slot, and x = 1 begins what is left.
  for (int i = 4; i < 7; ++i) last = s->AddSkidMark({float(i), 0, 0}, {0, 1, 0}, 1, last);
  items = StripDraws(engine, *s);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(alphaAt(1), 0.0f);
  EXPECT_GT(alphaAt(2), 0.3f);
  EXPECT_GT(alphaAt(5), 0.3f);
  EXPECT_EQ(alphaAt(6), 0.0f);
}

// The tread print: its coverage feathers out at both edges, and along the mark it changes by
// small steps only (hard-edged blocks in the coverage read as a chain from up close).
TEST(SkidStrip, TheTreadPrintHasSoftEdgesAndNoHardBlocks) {
  RegisterRenderTypes();
  auto t = Assets::Load<Texture2D>("texture:tyre_track");
  ASSERT_TRUE(t);
  int w = t->width(), h = t->height();
  float worstStep = 0, middle = 1;
  for (int y = 0; y < h; ++y) {
    EXPECT_LT(t->GetPixel(0, y).a, 0.1f) << y;
    EXPECT_LT(t->GetPixel(w - 1, y).a, 0.1f) << y;
    middle = std::min(middle, t->GetPixel(w / 2, y).a);
    for (int x = 0; x < w; ++x)
      worstStep = std::max(worstStep, std::abs(t->GetPixel(x, y).a - t->GetPixel(x, (y + 1) % h).a));
  }
  EXPECT_GT(middle, 0.7f) << "the print reads in the middle";
  EXPECT_LT(worstStep, 0.1f) << "a hard step along the mark";
}

}  // namespace
