// The game's explosion template on the real GL renderer, offscreen, on a flat ground: the fiery
// ball, the flash on the ground and the scorch mark it leaves. The pictures are kept in the
// build folder (explosion_*.png) for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/display/display.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/primitives.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "game/effects/explosion_system.h"
#include "game/effects/helpers.h"
#include "game/effects/register_effects.h"

#include "support/screenshot_picture.h"
using namespace engine;

namespace {

// The display size and the viewport-to-pixel conversion both use these, so a world point lands on
// the right pixel only while they agree.
constexpr int kW = 640, kH = 360;

struct ExplosionRender : ::testing::Test {
  Engine engine;
  Camera* camera = nullptr;

  void SetUp() override {
    RenderSettings::Reset();
    RenderSettings::fog = false;
    std::string err;
    Layers::Load(err);
    RegisterRenderTypes();
    RegisterPhysicsTypes();
    RegisterAudioTypes();
    RegisterEffectsTypes();
    DisplayOptions o;
    o.mode = DisplayMode::Offscreen;
    o.width = kW, o.height = kH;
    // A machine without an offscreen GL context skips the test, since there would be no picture to
    // judge.
    if (!AddDisplaySystems(engine, o, err)) GTEST_SKIP() << "no offscreen GL here: " << err;
    engine.AddSystem<PhysicsWorld>();
    AddAudioSystem(engine, true);
    Random::InitState(3);
    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    camera = cam->AddComponent<Camera>();
    camera->clearFlags = ClearFlags::SolidColor;
    camera->clearColor = Color(0.55f, 0.68f, 0.8f, 1);
    Vec3 eye(0, 5, -14);
    cam->transform().SetPosition(eye);
    cam->transform().SetRotation(Fulmina::LookRotation(Vec3(0, 1.2f, 0) - eye));
    SceneObject* sun = engine.CreateObject("Sun");
    sun->transform().SetRotation(EulerDegrees({50, 30, 0}));
    sun->AddComponent<Light>()->intensity = 0.8f;
    SceneObject* ground = engine.CreateObject("Ground");
    auto* r = ground->AddComponent<MeshRenderer>();
    r->mesh = MakePlane(80, 40);
    r->materials = {Assets::Load<Material>("material:lit")};
    r->color = Color(0.55f, 0.5f, 0.4f, 1);
    // The visible plane has no collider of its own. This box is 1 m thick and centred at y -0.5,
    // so its top lies at y 0, level with the plane.
    SceneObject* floor = engine.CreateObject("Ground Collider");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({80, 1, 80});
    Log::SetCapture(true);
    // Drops what setup itself has logged, so that the later search for shader messages covers only
    // the test's own frames.
    Log::TakeCaptured();
  }
  void TearDown() override { Log::SetCapture(false); }

  Vec2 Pixel(Vec3 world) const {
    // Viewport y counts upwards and picture rows count downwards, hence the flip: (0.5, 0.25)
    // becomes pixel (320, 270).
    Vec3 v = camera->WorldToViewportPoint(world);
    return {v.x * kW, (1 - v.y) * kH};
  }
  Picture Shot(const std::string& name) { return ShootPicture(engine, name); }
  /// Runs frames up to `seconds` after `start` (the shot's own frame is the last one).
  void RunUntil(double start, float seconds) {
    while (Time::timeAsDouble() - start < double(seconds) - engine.fixedFrameTime() * 1.5) engine.RunFrame();
  }
};

TEST_F(ExplosionRender, FireballFlashAndScorchMark) {
  engine.RunFrame();
  Picture before = Shot("explosion_before.png");
  auto tmpl = Assets::Load<Template>("templates/effects/explosion.json");
  ASSERT_TRUE(tmpl);
  const double start = Time::timeAsDouble();
  // The template is turned so that its forward axis points straight up from the ground.
  SceneObject* o = engine.Instantiate(*tmpl, Vec3(0), Fulmina::LookRotation(Vec3(0, 1, 0), Vec3(0, 0, 1)));
  ASSERT_TRUE(o);
  Handle<SceneObject> explosion(o);
  // The lifetime is drawn when the explosion goes off, during Instantiate. It is copied now
  // because the object no longer exists when the final wait needs it.
  float life = o->GetComponent<Fulmina::ExplosionSystem>()->lifeExpectancy;

  RunUntil(start, 0.1f);
  Picture early = Shot("explosion_0.1s.png");
  EXPECT_EQ(Log::TakeCaptured().find("shader"), std::string::npos) << "the shaders compile and link";
  Vec2 c = Pixel({0, 1.2f, 0});
  Color core = early.At(int(c.x), int(c.y));
  EXPECT_GT(core.r, 0.6f) << "a fiery ball";
  // The backdrop has more blue (0.8) than red (0.55), so a pixel showing only the backdrop can't
  // pass this.
  EXPECT_GT(core.r, core.b + 0.2f);
  // The flash lights the ground beside the ball.
  Vec2 side = Pixel({-4.5f, 0, 2.5f});
  // The same spot is compared with the picture taken before the blast, so the ground's own colour
  // and the sun cancel out.
  EXPECT_GT(early.Brightness(int(side.x), int(side.y), 3), before.Brightness(int(side.x), int(side.y), 3) + 0.05f);

  RunUntil(start, 0.5f);
  Shot("explosion_0.5s.png");
  RunUntil(start, 1.5f);
  Shot("explosion_1.5s.png");

  // Waits past the drawn lifetime with 0.3 s to spare, and for at least 3 s, so that the fireball
  // no longer covers the ground where the mark is measured.
  RunUntil(start, std::max(life + 0.3f, 3.0f));
  EXPECT_FALSE(explosion);
  Picture after = Shot("explosion_after.png");
  Vec2 g = Pixel({0, 0, 0});
  // The ground must have lost at least 30 percent of its brightness at the centre.
  EXPECT_LT(after.Brightness(int(g.x), int(g.y), 3), before.Brightness(int(g.x), int(g.y), 3) * 0.7f)
      << "a scorch mark where it went off";
  // A control point away from the blast: if it had darkened too, the change at the centre would
  // not be due to the mark.
  Vec2 far = Pixel({7, 0, 6});
  EXPECT_NEAR(after.Brightness(int(far.x), int(far.y), 3), before.Brightness(int(far.x), int(far.y), 3), 0.05f)
      << "and the ground beyond it untouched";
}

}  // namespace
