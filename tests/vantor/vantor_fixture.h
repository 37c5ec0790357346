#pragma once
// A real engine with the physics world, a flat ground and the test vehicle template.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "vantor/game_hooks.h"
#include "vantor/vantor.h"

namespace vantor::test {

using namespace engine;

/// Stands in for the game's side of a vehicle: what its wheels report and which body it boosts.
class GameSide : public Component, public VantorWheelHook, public VantorBoostTarget {
 public:
  std::function<void(VantorWheelCollider&, const WheelHit*)> onSkidStep;
  std::function<RigidBody*()> boostBody;
  int started = 0;

  void WheelStarted(VantorWheelCollider&) override { ++started; }
  void WheelSkidStep(VantorWheelCollider& w, const WheelHit* hit) override {
    if (onSkidStep) onSkidStep(w, hit);
  }
  RigidBody* BoostBody() override { return boostBody ? boostBody() : nullptr; }
};

/// One physics step per frame.
inline constexpr float kStep = 0.02f;
inline constexpr const char* kSuv = "templates/suv_test.json";

class VantorTest : public ::testing::Test {
 protected:
  VantorTest() {
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterAudioTypes();
    RegisterUiTypes();
    RegisterVantorTypes();
    world = &engine.AddSystem<PhysicsWorld>();
    VantorMobileButtons::nos = false;
    // The engine's step accumulator drops one step early on (the float frame time of 0.02 comes
    // out a hair short of the double step); run past it so every test frame is one step.
    for (int i = 0; i < 3; ++i) engine.RunFrame(kStep);
  }
  ~VantorTest() override { VantorMobileButtons::nos = false; }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kStep);
  }

  /// A static box 4 km across whose top is at y = 0.
  SceneObject* Ground(const std::string& name = "Ground", const std::string& tag = "Ground") {
    SceneObject* g = engine.CreateObject(name);
    g->SetTag(tag);
    g->transform().SetPosition(Vec3(0, -0.5f, 0));
    engine.AddComponent<BoxCollider>(*g)->SetSize(Vec3(4000, 1, 4000));
    return g;
  }

  /// The test vehicle at `pos`, facing +Z (or rotated by `yawDegrees`).
  VantorCarControllerV2* Suv(Vec3 pos = Vec3(0, 0.6f, 0), float yawDegrees = 0) {
    auto t = Assets::Load<Template>(kSuv);
    EXPECT_TRUE(t) << "cannot load " << kSuv;
    if (!t) return nullptr;
    SceneObject* o = engine.Instantiate(*t, pos, EulerDegrees(Vec3(0, yawDegrees, 0)));
    return o ? o->GetComponent<VantorCarControllerV2>() : nullptr;
  }

  static std::array<VantorWheelCollider*, 4> Wheels(VantorCarControllerV2& c) {
    return {c.frontLeftWheel.get(), c.frontRightWheel.get(), c.rearLeftWheel.get(), c.rearRightWheel.get()};
  }

  static float ForwardSpeed(const VantorCarControllerV2& c) {
    return glm::dot(c.body()->velocity(), c.transform().forward());
  }

  Engine engine;
  PhysicsWorld* world = nullptr;
};

}  // namespace vantor::test
