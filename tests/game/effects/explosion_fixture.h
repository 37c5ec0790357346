#pragma once
// The effects fixture with physics, a null audio backend, the project's layers and a main
// camera: what explosions need around them.
#include <cstdio>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "engine/audio/audio.h"
#include "engine/core/asset.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/renderer.h"
#include "game/effects/explosion_reactive.h"

/// Records every explosion message its object receives, as "<label>:<message>".
class HitRecorder : public engine::Component, public Fulmina::IExplosionReactive {
 public:
  static void Reflect(engine::TypeBuilder<HitRecorder>& t) { Fulmina::ReflectReactive(t); }
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> log;
    return log;
  }
  std::string label;
  engine::Vec3 lastPosition{0};
  engine::Vec4 lastForce{0};
  std::function<void()> onCritical;
  void OnExplosionHit(engine::Vec3 p) override { lastPosition = p, Calls().push_back(label + ":hit"); }
  void OnExplosionForceHit(engine::Vec4 f) override { lastForce = f, Calls().push_back(label + ":force"); }
  void OnCriticalExplosionHit(engine::Vec3 p) override {
    lastPosition = p, Calls().push_back(label + ":critical");
    if (onCritical) onCritical();
  }
};

struct ExplosionFixture : EffectsFixture {
  engine::Camera* mainCamera = nullptr;
  int templateCount = 0;

  void SetUp() override {
    EffectsFixture::SetUp();
    std::string err;
    ASSERT_TRUE(engine::Layers::Load(err)) << err;
    engine::RegisterPhysicsTypes();
    engine::RegisterAudioTypes();
    engine::Registry::Add<HitRecorder>("HitRecorder");
    engine->AddSystem<engine::PhysicsWorld>();
    engine::AddAudioSystem(*engine, true);
    mainCamera = AddCamera({0, 2, -20}, {0, 0, 0}, "Main Camera");
    mainCamera->object().SetTag("MainCamera");
    HitRecorder::Calls().clear();
    // One frame first, so that detonations outside a frame see the fixed frame time.
    Frames(1);
  }

  /// A template from JSON text (one root object), written to a file of its own.
  std::shared_ptr<engine::Template> TemplateFromJson(const std::string& objectJson) {
    std::string path = ::testing::TempDir() + "/fulmina_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(++templateCount) + ".json";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(("{\"format\": 1, \"objects\": [" + objectJson + "]}").c_str(), f);
    std::fclose(f);
    auto t = engine::Assets::Load<engine::Template>(path);
    EXPECT_TRUE(t) << path;
    return t;
  }

  /// An inactive object: components added to it are set up before their creation runs, which
  /// happens on Activate (for the explosion system, that is the detonation).
  engine::SceneObject* Inactive(const char* name, engine::Vec3 at = engine::Vec3(0)) {
    engine::SceneObject* o = engine->CreateObject(name);
    o->transform().SetPosition(at);
    o->SetActive(false);
    return o;
  }

  /// A box with a collider on `layer`, dynamic when mass > 0.
  engine::SceneObject* Box(const char* name, engine::Vec3 at, engine::Vec3 size, float mass, int layer = 0) {
    engine::SceneObject* o = engine->CreateObject(name);
    o->SetLayer(layer);
    o->transform().SetPosition(at);
    o->AddComponent<engine::BoxCollider>()->SetSize(size);
    if (mass > 0) {
      auto* b = o->AddComponent<engine::RigidBody>();
      b->SetMass(mass);
      b->SetUseGravity(false);  // the tests watch the push alone
    }
    return o;
  }

  HitRecorder* Recorder(engine::SceneObject* o, const char* label) {
    auto* r = o->AddComponent<HitRecorder>();
    r->label = label;
    return r;
  }

  /// Runs frames for `seconds` of game time.
  void Seconds(float seconds) { Frames(int(seconds / engine->fixedFrameTime() + 0.5f)); }
};
