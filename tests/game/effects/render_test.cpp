// The explosion shaders on the real GL renderer, offscreen: what a player would notice.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/display/display.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/primitives.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "game/effects/explosion_shockwave.h"
#include "game/effects/fulmina_decal.h"
#include "game/effects/fulmina_explosion.h"
#include "game/effects/helpers.h"
#include "game/effects/register_effects.h"

#include "support/screenshot_picture.h"
using namespace engine;

namespace {

constexpr int kW = 480, kH = 270;
const Color kBackground(0.1f, 0.15f, 0.3f, 1);

using Image = Picture;

float Diff(Color a, Color b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

struct EffectsRender : ::testing::Test {
  Engine engine;
  Camera* camera = nullptr;

  void SetUp() override {
    RenderSettings::Reset();
    RenderSettings::fog = false;
    RegisterRenderTypes();
    RegisterEffectsTypes();
    DisplayOptions o;
    o.mode = DisplayMode::Offscreen;
    o.width = kW, o.height = kH;
    std::string err;
    if (!AddDisplaySystems(engine, o, err)) GTEST_SKIP() << "no offscreen GL here: " << err;
    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    camera = cam->AddComponent<Camera>();
    camera->clearFlags = ClearFlags::SolidColor;
    camera->clearColor = kBackground;
    Place({0, 2, -10}, {0, 2, 0});
    SceneObject* sun = engine.CreateObject("Sun");
    sun->transform().SetRotation(EulerDegrees({50, 30, 0}));
    sun->AddComponent<Light>();
    Log::SetCapture(true);
    Log::TakeCaptured();
    savedQuality = Quality::level();
    Quality::SetLevel(3);
  }
  void TearDown() override {
    Log::SetCapture(false);
    Quality::SetLevel(savedQuality);
    Fulmina::FulminaExplosion::budget = {};
  }
  int savedQuality = 3;

  const RenderStats& Stats() { return engine.system<RenderSystem>()->stats(); }
  SceneObject* Box(Vec3 at, Vec3 size, Color colour) {
    SceneObject* o = engine.CreateObject("Box");
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(size);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = MakeCube(1);
    r->materials = {Assets::Load<Material>("material:unlit")};
    r->color = colour;
    return o;
  }
  Fulmina::ExplosionShockwave* Shockwave(Vec3 at, float radius) {
    SceneObject* o = engine.CreateObject("Explosion");
    o->transform().SetPosition(at);
    auto* s = o->AddComponent<Fulmina::ExplosionShockwave>();
    s->initialRadius = s->finalRadius = radius;  // a ring that holds still for the picture
    s->duration = 100;
    s->StartShockwave();
    return s;
  }

  void Place(Vec3 eye, Vec3 target) {
    camera->transform().SetPosition(eye);
    camera->transform().SetRotation(Fulmina::LookRotation(target - eye));
  }
  Vec2 Pixel(Vec3 world) const {
    Vec3 v = camera->WorldToViewportPoint(world);
    return {v.x * kW, (1 - v.y) * kH};
  }
  Image Shot(const std::string& name) { return ShootPicture(engine, name); }
  Fulmina::FulminaExplosion* Fireball(Vec3 at, float radius) {
    SceneObject* o = engine.CreateObject("Fireball");
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(Vec3(radius));
    auto* f = o->AddComponent<Fulmina::FulminaExplosion>();
    Fulmina::Gradient g;
    g.SetKeys(
        {{0, Color(0.15f, 0.12f, 0.1f, 1)}, {0.5f, Color(0.95f, 0.35f, 0.05f, 1)}, {1, Color(1, 0.95f, 0.7f, 1)}});
    f->SetColourGradient(g);
    return f;
  }
  // A lit sandy plane seen from `eye`, with a 3 m scorch mark at its middle.
  void ScorchedGround(Vec3 eye) {
    auto* gr = engine.CreateObject("Ground")->AddComponent<MeshRenderer>();
    gr->mesh = MakePlane(60, 6);
    gr->materials = {Assets::Load<Material>("material:lit")};
    gr->color = Color(0.55f, 0.5f, 0.4f, 1);
    Place(eye, {0, 0, 0});
    SceneObject* scorch = engine.CreateObject("Scorch");
    scorch->transform().SetLocalScale(Vec3(3));
    scorch->AddComponent<Fulmina::FulminaDecal>();
  }
};

TEST_F(EffectsRender, FireballIsAFieryRaggedBall) {
  Fireball({0, 2, 0}, 2);
  engine.RunFrame();
  Image img = Shot("fulmina_fireball.png");
  ASSERT_EQ(img.w, kW);
  EXPECT_EQ(Log::TakeCaptured().find("shader"), std::string::npos) << "the shaders compile and link";
  Vec2 c = Pixel({0, 2, 0});
  Color centre = img.At(int(c.x), int(c.y));
  EXPECT_GT(centre.r, 0.6f);
  EXPECT_GE(centre.r, centre.g);
  EXPECT_GE(centre.g, centre.b);
  EXPECT_GT(Diff(centre, kBackground), 0.4f);

  // Silhouette radius along 72 directions: round on the whole, ragged in detail.
  float projected = Pixel({2, 2, 0}).x - c.x;
  std::vector<float> radii;
  for (int k = 0; k < 72; ++k) {
    float a = float(k) * 6.2831853f / 72;
    float r = 0;
    for (float s = 0; s < projected * 1.5f; s += 0.5f)
      if (Diff(img.At(int(c.x + std::cos(a) * s), int(c.y + std::sin(a) * s)), kBackground) > 0.05f) r = s;
    radii.push_back(r);
  }
  float mean = 0, var = 0;
  for (float r : radii) mean += r / radii.size();
  for (float r : radii) var += (r - mean) * (r - mean) / radii.size();
  EXPECT_GT(mean, projected * 0.6f);
  EXPECT_LT(mean, projected * 1.1f) << "inside the sphere of radius R";
  EXPECT_GT(std::sqrt(var), 0.6f) << "a smooth sphere has one radius";
  // The corners of the board's square stay clear: the ball is not a square.
  for (Vec2 d : {Vec2(1, 1), Vec2(-1, 1), Vec2(1, -1), Vec2(-1, -1)})
    EXPECT_LT(Diff(img.At(int(c.x + d.x * projected * 0.9f), int(c.y + d.y * projected * 0.9f)), kBackground), 0.05f);
}

TEST_F(EffectsRender, GroundThroughTheBallHidesItsLowerPart) {
  SceneObject* ground = engine.CreateObject("Ground");
  ground->transform().SetPosition({0, 1, 0});
  auto* gr = ground->AddComponent<MeshRenderer>();
  gr->mesh = MakePlane(60, 6);
  gr->materials = {Assets::Load<Material>("material:lit")};
  gr->color = Color(0.2f, 0.6f, 0.2f, 1);
  Fireball({0, 2, 0}, 2)->displacementWS = 0.2f;
  Place({0, 6, -10}, {0, 2, 0});
  engine.RunFrame();
  Image img = Shot("fulmina_fireball_ground.png");
  Vec2 top = Pixel({0, 3.2f, 0});
  Color fire = img.At(int(top.x), int(top.y));
  EXPECT_GT(fire.r, fire.g) << "above the ground the ball shows";
  // Down the middle column the ball ends higher with the ground than without it: rays that
  // pass the board above the ground meet the ground before the ball.
  auto lowestFire = [&](const Image& im) {
    int lowest = -1;
    for (int y = int(top.y); y < kH; ++y) {
      Color p = im.At(int(top.x), y);
      if (p.r > p.g + 0.1f) lowest = y;
    }
    return lowest;
  };
  int withGround = lowestFire(img);
  ground->SetActive(false);
  Image open = Shot("fulmina_fireball_noground.png");
  int withoutGround = lowestFire(open);
  EXPECT_GT(withGround, int(top.y));
  EXPECT_LE(withGround, withoutGround - 4) << "with " << withGround << ", without " << withoutGround;
}

TEST_F(EffectsRender, FireballFillsTheViewFromInside) {
  Fireball({0, 2, 0}, 4);
  Place({0, 2, -0.5f}, {0, 2, 5});
  engine.RunFrame();
  Image img = Shot("fulmina_fireball_inside.png");
  int covered = 0, total = 0;
  for (int y = 0; y < kH; y += 9)
    for (int x = 0; x < kW; x += 9, ++total) covered += Diff(img.At(x, y), kBackground) > 0.1f;
  EXPECT_GT(covered, total * 3 / 4);
}

TEST_F(EffectsRender, ShockwaveAtLowQualityIsABrightRingWithoutACopy) {
  Quality::SetLevel(2);
  Shockwave({0, 2, 0}, 3);
  engine.RunFrame();
  EXPECT_EQ(Stats().grabCopies, 0);
  Image img = Shot("fulmina_shockwave.png");
  Vec2 c = Pixel({0, 2, 0});
  float r = Pixel({3, 2, 0}).x - c.x;
  int bright = 0;
  for (int k = 0; k < 36; ++k) {
    float a = float(k) * 6.2831853f / 36;
    Color ring = img.At(int(c.x + std::cos(a) * r * 0.9f), int(c.y + std::sin(a) * r * 0.9f));
    bright += ring.r > kBackground.r + 0.15f;
  }
  EXPECT_GE(bright, 34);
  EXPECT_LT(Diff(img.At(int(c.x), int(c.y)), kBackground), 0.02f) << "the middle stays clear";
  EXPECT_LT(Diff(img.At(int(c.x + r * 1.3f), int(c.y)), kBackground), 0.02f) << "and so does the outside";
}

TEST_F(EffectsRender, ScorchMarkDarkensTheGround) {
  ScorchedGround({0, 8, -10});
  engine.RunFrame();
  Image img = Shot("fulmina_decal.png");
  Vec2 c = Pixel({0, 0, 0});
  Vec2 away = Pixel({8, 0, 0});
  Color mark = img.At(int(c.x), int(c.y));
  Color plain = img.At(int(away.x), int(away.y));
  EXPECT_LT(mark.r + mark.g + mark.b, (plain.r + plain.g + plain.b) * 0.5f);
  // Beyond its radius the ground is untouched.
  Vec2 edge = Pixel({0, 0, -4.5f});
  Color outside = img.At(int(edge.x), int(edge.y));
  EXPECT_GT(outside.r + outside.g + outside.b, (plain.r + plain.g + plain.b) * 0.8f);
}

// The scorch mark draws only inside an outline the board's shader fits round its slab on screen:
// seen from anywhere, the outline holds the whole burn. Ground three quarters of the way to the
// rim, all round, is burnt: from low and high, from the side, on a slope, and from so close that
// the slab reaches behind the eye.
TEST_F(EffectsRender, ScorchMarkOutlineHoldsTheWholeBurn) {
  struct Case {
    const char* name;
    Vec3 eye;
    float slopeDegrees;
  } cases[] = {{"low", {0, 1.5f, -12}, 0},
               {"overhead", {0, 12, -2}, 0},
               {"side", {9, 2, -6}, 0},
               {"slope", {0, 8, -10}, 30},
               {"close", {0, 1.2f, -3.2f}, 0}};
  SceneObject* ground = engine.CreateObject("Ground");
  auto* gr = ground->AddComponent<MeshRenderer>();
  gr->mesh = MakePlane(80, 6);
  gr->materials = {Assets::Load<Material>("material:lit")};
  gr->color = Color(0.55f, 0.5f, 0.4f, 1);
  for (const Case& k : cases) {
    const Quat tilt = EulerDegrees({0, 0, k.slopeDegrees});
    ground->transform().SetRotation(tilt);
    Place(k.eye, {0, 0, 0});
    engine.RunFrame();
    Image plain = Shot("fulmina_outline_plain.png");
    SceneObject* o = engine.CreateObject("Scorch");
    o->transform().SetRotation(tilt);
    o->transform().SetLocalScale(Vec3(3));
    o->AddComponent<Fulmina::FulminaDecal>();
    engine.RunFrame();
    Image img = Shot("fulmina_outline.png");
    int seen = 0, burnt = 0;
    for (int i = 0; i < 24; ++i) {
      float a = float(i) * 6.2831853f / 24;
      Vec3 v = camera->WorldToViewportPoint(tilt * Vec3(std::cos(a), 0, std::sin(a)) * 2.25f);
      int x = int(v.x * kW), y = int((1 - v.y) * kH);
      if (v.z <= 0 || x < 1 || y < 1 || x >= kW - 1 || y >= kH - 1) continue;
      ++seen;
      Color p = img.At(x, y), q = plain.At(x, y);
      burnt += p.r + p.g + p.b < (q.r + q.g + q.b) * 0.5f;
    }
    EXPECT_GE(seen, 8) << k.name;
    EXPECT_EQ(burnt, seen) << k.name;
    engine.DestroyImmediate(o);
  }
}

// The ball reads the scene depth drawn before it: a wall through its front half lets only the
// slice in front of the wall show, fading into the wall; a wall in front of it all hides it.
TEST_F(EffectsRender, FireballFadesIntoTheSceneDepthBehindIt) {
  const Color wall(0.1f, 0.6f, 0.2f, 1);
  Fireball({0, 2, 0}, 2)->displacementWS = 0.3f;
  engine.RunFrame();
  Vec2 c = Pixel({0, 2, 0});
  Color open = Shot("fulmina_depth_open.png").At(int(c.x), int(c.y));
  SceneObject* box = Box({0, 2, 0.5f}, {12, 12, 1}, wall);  // front face at z = 0
  box->transform().SetPosition({0, 2, -1.6f + 0.5f});       // front face 1.6 m before the centre
  engine.RunFrame();
  Color sliced = Shot("fulmina_depth_sliced.png").At(int(c.x), int(c.y));
  box->transform().SetPosition({0, 2, -2.5f + 0.5f});  // in front of the whole ball
  engine.RunFrame();
  Color hidden = Shot("fulmina_depth_hidden.png").At(int(c.x), int(c.y));
  EXPECT_EQ(Stats().depthCopies, 0) << "the scene's depth texture is read in place";

  EXPECT_LT(Diff(hidden, wall), 0.03f);
  EXPECT_GT(Diff(sliced, wall), 0.05f) << "the slice in front of the wall shows";
  EXPECT_GT(Diff(sliced, open), 0.1f) << "and less of the ball than without the wall";
  EXPECT_GT(sliced.r, wall.r) << "fiery over the wall";
}

// A camera drawing into a texture keeps its depth in a renderbuffer: that depth is copied, once
// per frame, for the ball; the screen's camera still reads its own in place.
TEST_F(EffectsRender, RenderTextureCameraCopiesItsDepthOnce) {
  Fireball({0, 2, 0}, 2);
  Box({0, 2, 3}, {12, 12, 1}, Color(0.1f, 0.6f, 0.2f, 1));
  SceneObject* eo = engine.CreateObject("Mirror Eye");
  auto* eye = eo->AddComponent<Camera>();
  eye->depth = -1;
  eye->targetTexture = std::make_shared<Texture2D>(160, 90);
  eo->transform().SetPosition({0, 2, -8});
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_EQ(Stats().cameras, 2);
  EXPECT_EQ(Stats().depthCopies, 1);
  EXPECT_EQ(Stats().reducedPasses, 2) << "each camera composites its own";
  EXPECT_EQ(Log::TakeCaptured().find("incomplete"), std::string::npos);
}

// Fireballs draw in one reduced pass at the medium level; held at full size at the top level
// they show what the composite must match: it neither darkens nor brightens them.
TEST_F(EffectsRender, ReducedPassCompositesLikeTheFullSizeBall) {
  Fireball({-2.5f, 2, 0}, 1.5f);
  Fireball({2.5f, 2, 0}, 1.5f);
  // Near the eye and off to the side, where perspective widens the ball's screen rectangle most.
  Fireball({-3.4f, 3.2f, -5.5f}, 1.0f);
  Color at[2];
  int passes[2], covered[2];
  int levels[2] = {3, 6};
  for (int k = 0; k < 2; ++k) {
    Quality::SetLevel(levels[k]);
    Fulmina::FulminaExplosion::budget.fullSizeBelowPx = k == 1 ? 1e6f : Fulmina::MarchBudget{}.fullSizeBelowPx;
    engine.RunFrame();
    Image img = Shot("fulmina_reduced_q" + std::to_string(levels[k]) + ".png");
    passes[k] = Stats().reducedPasses;
    // Mean over a patch in each ball: the noise differs pixel by pixel, not on the whole.
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (float x : {-2.5f, 2.5f}) {
      Vec2 c = Pixel({x, 2, 0});
      for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx, ++n) {
          Color p = img.At(int(c.x) + dx, int(c.y) + dy);
          r += p.r, g += p.g, b += p.b;
        }
    }
    at[k] = Color(float(r / n), float(g / n), float(b / n));
    EXPECT_GT(at[k].r, 0.5f) << "level " << levels[k];
    // The pixels the balls cover: a reduced pass cut short at the edge of its areas shows less.
    covered[k] = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) covered[k] += Diff(img.At(x, y), kBackground) > 0.1f;
  }
  EXPECT_EQ(passes[0], 1) << "all balls in one reduced pass";
  EXPECT_EQ(passes[1], 0) << "held at full size";
  EXPECT_LT(Diff(at[0], at[1]), 0.12f);
  EXPECT_NEAR(covered[0], covered[1], covered[1] * 0.12) << "the reduced balls keep their size";
}

// The haze needs the scene behind it. At full size that is one copy per frame however many
// rings ask for it, none when no ring is on screen; where the effects take the coarse reduced
// pass, the haze joins it and reads the scene without a copy. Either way it bends the edge of a
// box seen through the ring.
TEST_F(EffectsRender, ShockwaveHazeBendsTheSceneBehindIt) {
  Box({5.1f, 2, 4}, {3, 8, 1}, Color(0.9f, 0.9f, 0.9f, 1));  // its left edge behind the ring's front
  struct Case {
    int level, copies, reducedPasses;
  } cases[] = {{3, 0, 1}, {6, 1, 0}};
  for (const Case& k : cases) {
    Quality::SetLevel(k.level);
    engine.RunFrame();
    EXPECT_EQ(Stats().grabCopies, 0);
    Image plain = Shot("fulmina_haze_plain.png");
    auto* first = Shockwave({0, 2, 0}, 3);
    auto* second = Shockwave({-6, 2, 0}, 2);
    engine.RunFrame();
    EXPECT_EQ(Stats().grabCopies, k.copies) << "level " << k.level;
    Image haze = Shot("fulmina_haze_q" + std::to_string(k.level) + ".png");
    EXPECT_EQ(Stats().grabCopies, k.copies) << "level " << k.level;
    EXPECT_EQ(Stats().reducedPasses, k.reducedPasses) << "level " << k.level;
    // Where the ring's front crosses the box's edge, the edge moves.
    int moved = 0;
    Vec2 c = Pixel({0, 2, 0});
    float r = Pixel({3, 2, 0}).x - c.x;
    for (int dy = -3; dy <= 3; ++dy)
      for (int x = int(c.x + r * 0.6f); x < int(c.x + r); ++x)
        moved += Diff(plain.At(x, int(c.y) + dy), haze.At(x, int(c.y) + dy)) > 0.2f;
    // Unbent, none would; at Medium's three-quarter scale the band holds fewer scene pixels.
    EXPECT_GT(moved, 4) << "level " << k.level;
    EXPECT_LT(Diff(plain.At(int(c.x + r * 2), int(c.y)), haze.At(int(c.x + r * 2), int(c.y))), 0.02f)
        << "outside the rings nothing moves, level " << k.level;
    first->object().SetActive(false);
    engine.RunFrame();
    EXPECT_EQ(Stats().grabCopies, k.copies) << "the other ring still asks, level " << k.level;
    engine.DestroyImmediate(&first->object());
    engine.DestroyImmediate(&second->object());
  }
}

// The ring reaches out to its full radius: its bounds (culling, the copied area the haze reads)
// must too. A ring whose centre lies below the view still shows its upper rim, at the default
// quality over the copy without a pixel of uncopied black, and as a bright ring at low quality.
TEST_F(EffectsRender, ShockwaveRimShowsWhenItsCentreIsBelowTheView) {
  const float radius = 4;
  const Vec3 centre{0, -6.6f, 0};
  ASSERT_GT(Pixel(centre).y, kH + radius * 2) << "the centre and the inner half lie off screen";
  const int top = int(Pixel(centre + Vec3(0, radius * 0.95f, 0)).y);
  ASSERT_GT(top, kH * 0.7f);
  ASSERT_LT(top, kH - 5);
  for (int level : {3, 2}) {
    Quality::SetLevel(level);
    auto* s = Shockwave(centre, radius);
    engine.RunFrame();
    Image img = Shot("fulmina_shockwave_rim.png");
    int lit = 0, black = 0;
    for (int y = top; y < kH; ++y)
      for (int x = kW / 2 - 20; x < kW / 2 + 20; ++x) {
        Color p = img.At(x, y);
        lit += Diff(p, kBackground) > 0.03f;
        black += std::max({p.r, p.g, p.b}) < 0.04f;
      }
    EXPECT_GT(lit, 40) << "level " << level;
    EXPECT_EQ(black, 0) << "level " << level;
    engine.DestroyImmediate(&s->object());
  }
}

// The scorch mark lands on whatever surface the depth holds in a thin slab across the ground it
// was made on, and leaves alone what lies well above or below it; made on a slope, it lies along
// the slope.
TEST_F(EffectsRender, ScorchMarkFollowsTheSurfaceUnderIt) {
  struct Case {
    float groundHeight, slopeDegrees;
    bool marked;
  } cases[] = {{0.0f, 0, true}, {0.3f, 0, true}, {-0.3f, 0, true}, {2.0f, 0, false}, {0.0f, 35, true}};
  SceneObject* ground = engine.CreateObject("Ground");
  auto* gr = ground->AddComponent<MeshRenderer>();
  gr->mesh = MakePlane(60, 6);
  gr->materials = {Assets::Load<Material>("material:lit")};
  gr->color = Color(0.55f, 0.5f, 0.4f, 1);
  Place({0, 10, -10}, {0, 0, 0});
  for (const Case& k : cases) {
    const Quat tilt = EulerDegrees({0, 0, k.slopeDegrees});
    ground->transform().SetPosition({0, k.groundHeight, 0});
    ground->transform().SetRotation(tilt);
    // As an explosion leaves it: turned to the surface it hit.
    SceneObject* o = engine.CreateObject("Scorch");
    o->transform().SetRotation(tilt);
    o->transform().SetLocalScale(Vec3(3));
    o->AddComponent<Fulmina::FulminaDecal>();
    engine.RunFrame();
    Image img = Shot("fulmina_decal_surface.png");
    // Two metres along the ground from the centre: a slope this steep would leave it outside a
    // level slab.
    Vec3 along = tilt * Vec3(2, 0, 0);
    Vec2 c = Pixel(Vec3(0, k.groundHeight, 0) + along);
    Vec2 away = Pixel(Vec3(0, k.groundHeight, 0) + along * 4.0f);
    Color mark = img.At(int(c.x), int(c.y));
    Color plain = img.At(int(away.x), int(away.y));
    float ratio = (mark.r + mark.g + mark.b) / std::max(1e-3f, plain.r + plain.g + plain.b);
    if (k.marked) EXPECT_LT(ratio, 0.5f) << "ground at " << k.groundHeight << ", slope " << k.slopeDegrees;
    else EXPECT_GT(ratio, 0.8f) << "ground at " << k.groundHeight;
    engine.DestroyImmediate(o);
  }
}

}  // namespace

namespace {

// The scorch lies on the ground: smoke above it covers it at every level, even where a fireball
// nearer the eye draws in the coarse reduced pass after that smoke.
TEST_F(EffectsRender, SmokeAboveAScorchMarkCoversIt) {
  ScorchedGround({0, 10, -10});
  Fireball({5, 4, -5}, 1.2f);
  SceneObject* puff = engine.CreateObject("Smoke");
  puff->transform().SetPosition({0, 1, 0});
  auto* smoke = puff->AddComponent<ParticleSystem>();
  smoke->playOnAwake = false;
  smoke->startSpeed = 0, smoke->startSize = 3, smoke->startLifetime = 100, smoke->gravityModifier = 0;
  smoke->shape = ParticleShape::Box, smoke->shapeBox = Vec3(0);
  smoke->startColor = Color(0.85f, 0.85f, 0.85f, 1);
  smoke->simulationSpace = SimulationSpace::World;
  const Vec2 at = Pixel({0, 1, 0});
  for (int level : {2, 3, 6}) {
    Quality::SetLevel(level);
    smoke->Clear();
    engine.RunFrame();
    Image bare = Shot("fulmina_scorch_bare.png");
    EXPECT_LT(bare.Brightness(int(at.x), int(at.y), 2), 0.25f) << "the mark shows, level " << level;
    smoke->Emit(1);
    engine.RunFrame();
    Image covered = Shot("fulmina_scorch_smoke_q" + std::to_string(level) + ".png");
    EXPECT_GT(covered.Brightness(int(at.x), int(at.y), 2), 0.5f) << "the smoke over it, level " << level;
  }
}

// At quality 3 a box behind the ball keeps no outline of its own: the composite gives the pixels
// along its edge the colour of neighbouring texels that saw the box, not nothing.
TEST_F(EffectsRender, ReducedPassDrawsOverTheEdgesOfWhatIsBehind) {
  const Color blue(0.15f, 0.25f, 0.95f, 1);
  Box({0, 2, 5}, {1.6f, 1.6f, 1.6f}, blue);
  Fireball({0, 2, 0}, 2.2f);
  engine.RunFrame();
  Image img = Shot("fulmina_box_behind.png");
  Vec2 lo = Pixel({-0.8f, 2.8f, 4.2f}), hi = Pixel({0.8f, 1.2f, 4.2f});
  int showing = 0, band = 0;
  for (int y = int(lo.y) - 3; y <= int(hi.y) + 3; ++y)
    for (int x = int(lo.x) - 3; x <= int(hi.x) + 3; ++x) {
      bool edge = std::min({std::abs(x - int(lo.x)), std::abs(x - int(hi.x)), std::abs(y - int(lo.y)),
                            std::abs(y - int(hi.y))}) <= 3;
      if (!edge) continue;
      ++band;
      showing += Diff(img.At(x, y), blue) < 0.2f;
    }
  EXPECT_GT(band, 100);
  EXPECT_LE(showing, 2) << "of " << band << " pixels along the box's edge, inside the ball";
}

}  // namespace
