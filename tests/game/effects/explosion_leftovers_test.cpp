// A run of the game's explosions leaves nothing behind: once the last one and everything it made
// (debris, scorch marks, lights, smoke, sounds) is over, every count of what the engine, the
// physics world, the mixer and the GL renderer hold is back where it was before the run. The
// first explosion is a warm-up: what the effects build once and keep (shared meshes, the noise
// volume, the burn texture, compiled shaders) is made then.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
#include "engine/render/particle_system.h"
#include "engine/render/primitives.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "game/effects/helpers.h"
#include "game/effects/register_effects.h"

using namespace engine;

namespace {

struct Held {
  std::vector<std::pair<std::string, long>> counts;
  bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Held& h) {
  for (auto& [name, n] : h.counts) os << name << "=" << n << " ";
  return os;
}

Held TakeCounts(Engine& e) {
  Held h;
  Engine::Counts c = e.counts();
  h.counts = {{"objects", long(c.objects)},
              {"components", long(c.components)},
              {"routines", long(c.routines)},
              {"delayed-calls", long(c.delayedCalls)},
              {"pending-destroys", long(c.pendingDestroys)},
              {"particle-systems", long(e.FindObjectsOfType<ParticleSystem>(true).size())},
              {"lights", long(e.FindObjectsOfType<Light>(true).size())},
              {"physics-objects", long(e.system<PhysicsWorld>()->collisionObjectCount())},
              {"voices", long(e.system<AudioSystem>()->voiceCount())}};
  for (int k = 0; k < int(GpuObjectKind::Count); ++k)
    h.counts.emplace_back(std::string("gl-") + GpuObjectKindName(GpuObjectKind(k)), LiveGpuObjects(GpuObjectKind(k)));
  return h;
}

// Headless, or the real GL renderer offscreen at a small size (the same GL objects, few pixels).
struct ExplosionLeftovers : ::testing::TestWithParam<DisplayMode> {
  Engine engine;
  std::shared_ptr<Template> explosion;

  void SetUp() override {
    RenderSettings::Reset();
    std::string err;
    ASSERT_TRUE(Layers::Load(err)) << err;
    RegisterRenderTypes();
    RegisterPhysicsTypes();
    RegisterAudioTypes();
    RegisterEffectsTypes();
    DisplayOptions o;
    o.mode = GetParam();
    o.width = 160, o.height = 90;
    if (!AddDisplaySystems(engine, o, err)) GTEST_SKIP() << "no offscreen GL here: " << err;
    engine.AddSystem<PhysicsWorld>();
    AddAudioSystem(engine, true);
    Random::InitState(11);
    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    const Vec3 eye(0, 6, -16);
    cam->transform().SetPosition(eye);
    cam->transform().SetRotation(Fulmina::LookRotation(Vec3(0, 1, 0) - eye));
    engine.CreateObject("Sun")->AddComponent<Light>();
    SceneObject* ground = engine.CreateObject("Ground");
    auto* r = ground->AddComponent<MeshRenderer>();
    r->mesh = MakePlane(80, 20);
    r->materials = {Assets::Load<Material>("material:lit")};
    SceneObject* floor = engine.CreateObject("Ground Collider");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({80, 1, 80});
    explosion = Assets::Load<Template>("templates/effects/explosion.json");
    ASSERT_TRUE(explosion);
    engine.RunFrame();
  }

  // Explosions `gap` seconds apart along a line, then frames until the last scorch mark (the
  // longest-lived leftover, 8 s) has surely gone.
  // The most objects and GL buffers alive at once during the run.
  struct Peak {
    size_t objects = 0;
    long buffers = 0;
  };
  Peak Explode(int n, float gap) {
    Peak most;
    for (int i = 0; i < n; ++i) {
      engine.Instantiate(*explosion, Vec3(float(i % 5) * 2 - 4, 0, float(i / 5) * 3), Quat(1, 0, 0, 0));
      Seconds(gap);
      most.objects = std::max(most.objects, engine.counts().objects);
      most.buffers = std::max(most.buffers, LiveGpuObjects(GpuObjectKind::Buffer));
    }
    Seconds(10);
    return most;
  }
  void Seconds(float s) {
    const double until = Time::timeAsDouble() + s;
    while (Time::timeAsDouble() < until) engine.RunFrame();
  }
};

TEST_P(ExplosionLeftovers, CountsComeBackAfterARunOfExplosions) {
  Explode(1, 0);
  const Held before = TakeCounts(engine);
  // Overlapping ones too: a scorch mark fading out the one it covers, lights sharing the frame.
  const Peak most = Explode(8, 0.4f);
  EXPECT_GT(most.objects, engine.counts().objects + 40) << "each explosion made its fireball, debris, smoke...";
  EXPECT_EQ(TakeCounts(engine), before);
  if (GetParam() == DisplayMode::Offscreen) {
    EXPECT_GT(most.buffers, LiveGpuObjects(GpuObjectKind::Buffer))
        << "the smoke and sparks drew with buffers of their own";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ExplosionLeftovers, ::testing::Values(DisplayMode::Headless, DisplayMode::Offscreen),
                         [](const auto& info) {
                           return std::string(info.param == DisplayMode::Headless ? "Headless" : "Offscreen");
                         });

}  // namespace
