// How each of the four vehicles lands: dropped from 1, 2 and 4 m onto flat ground and onto the
// terrain, and driven over a ramp. A landing should settle in about one rebound, as a real
// offroad car does: no pogo, no second launch, no tyre sunk into the ground. The figures are
// printed so a run shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/layers.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "game/frontend/vantor_car_change.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay_fixture.h"
#include "vantor/car_controller.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A flat slab far above the terrain, tagged as ground, long enough for the ramp run.
constexpr float kSlabTop = 80;
constexpr float kSlabX = 200, kSlabZ = 384, kSlabLength = 300;

const char* kVehicles[] = {"Ranger", "Dune Runner", "Ridge Crawler", "Thunder"};

struct Landing {
  float impactSpeed = 0;  // m/s downwards at the first touch
  int rebounds = 0;       // sign changes of the vertical velocity while |v| > 0.3 m/s
  float settle = -1;      // s from the first touch until the body stays within 2 cm of rest
  float rise = 0;         // m: highest the body got above rest after the first touch
  float airborne = 0;     // s with all four wheels off the ground after the first touch
  float sink = 0;         // m: deepest a tyre went below the ground surface
  float deepest = 1;      // least travel left, as a share of the suspension's (0: full compression)
  bool chassis = false;   // the body itself touched the ground
};

struct LandingTest : GameplayFixture {
  SceneObject* car = nullptr;
  RigidBody* body = nullptr;
  vantor::VantorCarControllerV2* control = nullptr;
  uint32_t groundMask = 0;

  void TearDown() override {
    Input::ClearAxisOverride("Vertical");
    Input::ClearAxisOverride("Horizontal");
    VantorCarChange::selectedCar = 0;
    GameplayFixture::TearDown();
  }

  /// The level with `vehicle`, and a flat slab beside the terrain.
  void Start(int vehicle) {
    VantorCarChange::selectedCar = vehicle;
    StartLevel(1, int(GameManager::MissionType::Speed), 30);
    GameManager* gm = GameManager::Instance();
    ASSERT_TRUE(gm && gm->playerObj);
    car = gm->playerObj.get();
    body = car->GetComponent<RigidBody>();
    control = car->GetComponent<vantor::VantorCarControllerV2>();
    ASSERT_TRUE(body && control);
    groundMask = Layers::Mask({"Ground"});
    SceneObject* slab = engine->CreateObject("Test Slab");
    slab->SetTag("Ground");
    slab->SetLayer(Layers::NameToLayer("Ground"));
    slab->transform().SetPosition(Vec3(kSlabX, kSlabTop - 0.5f, kSlabZ));
    engine->AddComponent<BoxCollider>(*slab)->SetSize(Vec3(40, 1, kSlabLength));
  }

  /// Puts the car at `pos` facing +Z, at rest, and lets it settle for `seconds`.
  void Place(Vec3 pos, float seconds = 3) {
    car->transform().SetPositionAndRotation(pos, Quat(1, 0, 0, 0));
    body->SetVelocity(Vec3(0));
    body->SetAngularVelocity(Vec3(0));
    Frames(int(seconds * 60));
  }

  float GroundBelow(Vec3 p) const {
    RaycastHit hit;
    if (!Physics::Raycast(p + Vec3(0, 3, 0), Vec3(0, -1, 0), hit, 300, groundMask)) return -1e9f;
    return hit.point.y;
  }

  bool AnyWheelDown() const {
    for (auto* w : car->GetComponentsInChildren<WheelCollider>())
      if (w->isGrounded()) return true;
    return false;
  }

  /// Follows the car for `seconds` from now; the landing starts at the first wheel contact after
  /// the car was in the air. `rest` is the body's height at rest on that ground.
  /// With `holdKmh` > 0 the throttle holds that speed while a wheel touches and is released in
  /// the air (held there it would tilt the car).
  Landing Follow(float rest, float seconds, float holdKmh = 0) {
    Landing out;
    bool airSeen = !AnyWheelDown(), touched = false;
    int sign = 0;
    float lastOutside = 0, t = 0, touchAt = 0;
    for (int f = 0; f < int(seconds * 60); ++f) {
      if (holdKmh > 0) Input::SetAxisOverride("Vertical", AnyWheelDown() && control->speed < holdKmh ? 1.0f : 0.0f);
      engine->RunFrame();
      t += kFrame;
      bool down = AnyWheelDown();
      if (!down) airSeen = true;
      float vy = body->velocity().y;
      float y = car->transform().position().y;
      if (!touched) {
        if (!(airSeen && down)) continue;
        touched = true;
        touchAt = t;
        out.impactSpeed = -vy;
        sign = -1;
      }
      if (std::abs(vy) > 0.3f) {
        int s = vy > 0 ? 1 : -1;
        if (s != sign) ++out.rebounds, sign = s;
      }
      if (std::abs(y - rest) >= 0.02f) lastOutside = t;
      out.rise = std::max(out.rise, y - rest);
      if (!down) out.airborne += kFrame;
      out.chassis = out.chassis || body->IsTouching();
      for (auto* w : car->GetComponentsInChildren<WheelCollider>()) {
        Vec3 p;
        Quat q;
        w->GetWorldPose(p, q);
        out.sink = std::max(out.sink, GroundBelow(p) - (p.y - w->radius));
        if (w->isGrounded()) out.deepest = std::min(out.deepest, w->travel() / w->suspensionDistance);
      }
    }
    if (touched) out.settle = std::max(0.0f, lastOutside - touchAt);
    return out;
  }

  /// Rest height at `at` (y ignored), then a drop of `height` metres from there.
  Landing Drop(Vec3 at, float height) {
    float ground = GroundBelow(Vec3(at.x, 200, at.z));
    Place(Vec3(at.x, ground + 1.2f, at.z));
    Vec3 rest = car->transform().position();
    car->transform().SetPosition(rest + Vec3(0, height, 0));
    body->SetVelocity(Vec3(0));
    body->SetAngularVelocity(Vec3(0));
    return Follow(rest.y, 3.5f);
  }

  static void Print(const char* vehicle, const char* what, const Landing& l) {
    std::printf(
        "[landing] %-13s %-18s impact %4.1f m/s  rebounds %d  settled %5.2f s  rise %5.3f m  air %4.2f s  "
        "sink %5.3f m%s\n",
        vehicle, what, l.impactSpeed, l.rebounds, l.settle, l.rise, l.airborne, l.sink,
        l.chassis ? "  chassis hit" : "");
  }
};

// Settled in about one rebound on either ground; a 4 m drop may hop a wheel's height, no more.
TEST_F(LandingTest, DropsOntoFlatGroundAndTerrain) {
  struct Limits {
    float height;
    float settle, rise, airborne, sink;  // s, m, s, m
  };
  const Limits drops[] = {
      {1, 0.6f, 0.05f, 0, 0.03f},
      {2, 0.6f, 0.05f, 0, 0.03f},
      {4, 0.6f, 0.15f, 0.1f, 0.1f},
  };
  for (int v = 0; v < 4; ++v) {
    Start(v);
    if (HasFatalFailure()) return;
    const Vec3 terrain = car->transform().position();  // the spawn point on the straight
    const Vec3 slab(kSlabX, 0, kSlabZ);
    for (const Limits& d : drops) {
      for (bool flat : {true, false}) {
        char what[32];
        std::snprintf(what, sizeof what, "%s, %.0f m", flat ? "flat" : "terrain", d.height);
        SCOPED_TRACE(std::string(kVehicles[v]) + " " + what);
        Landing l = Drop(flat ? slab : terrain, d.height);
        Print(kVehicles[v], what, l);
        EXPECT_GT(l.impactSpeed, 3.0f) << "it fell";
        EXPECT_LE(l.rebounds, 2);
        EXPECT_GE(l.settle, 0.0f);
        EXPECT_LE(l.settle, d.settle);
        EXPECT_LE(l.rise, d.rise);
        EXPECT_LE(l.airborne, d.airborne);
        EXPECT_LE(l.sink, d.sink);
      }
    }
  }
}

TEST_F(LandingTest, OverARampAtSpeed) {
  for (int v = 0; v < 4; ++v) {
    Start(v);
    if (HasFatalFailure()) return;
    // A 12 degree ramp, 10 m long, across the slab.
    const float angle = 12 * kDegToRad, length = 10;
    const float rampZ = kSlabZ - kSlabLength / 2 + 90;
    SceneObject* ramp = engine->CreateObject("Test Ramp");
    ramp->SetTag("Ground");
    ramp->SetLayer(Layers::NameToLayer("Ground"));
    Quat tilt = glm::angleAxis(angle, Vec3(1, 0, 0));
    if ((tilt * Vec3(0, 1, 0)).z > 0) tilt = glm::inverse(tilt);  // the face looks back at the car
    ramp->transform().SetPositionAndRotation(
        Vec3(kSlabX, kSlabTop + 0.5f * length * std::sin(angle) - 0.5f * std::cos(angle), rampZ), tilt);
    engine->AddComponent<BoxCollider>(*ramp)->SetSize(Vec3(8, 1, length));

    // Ride height on the flat at speed, then over the ramp holding 60 km/h.
    const float kmh = 60;
    Place(Vec3(kSlabX, kSlabTop + 1.2f, kSlabZ - kSlabLength / 2 + 5), 1);
    body->SetVelocity(Vec3(0, 0, kmh / 3.6f));
    float rest = 0;
    int restFrames = 0;
    while (car->transform().position().z < rampZ - length / 2 - 2) {
      Input::SetAxisOverride("Vertical", control->speed < kmh ? 1.0f : 0.0f);
      engine->RunFrame();
      if (car->transform().position().z > rampZ - length / 2 - 25) rest += car->transform().position().y, ++restFrames;
    }
    ASSERT_GT(restFrames, 10);
    rest /= float(restFrames);
    Landing l = Follow(rest, 5, kmh);
    char what[32];
    std::snprintf(what, sizeof what, "ramp at %.0f km/h", kmh);
    Print(kVehicles[v], what, l);
    SCOPED_TRACE(kVehicles[v]);
    // Nose first at 6 m/s the chassis may touch down; it still settles in one rebound or two.
    EXPECT_GT(l.impactSpeed, 3.0f) << "it flew";
    EXPECT_LE(l.rebounds, 2);
    EXPECT_GE(l.settle, 0.0f);
    EXPECT_LE(l.settle, 0.8f);
    EXPECT_LE(l.airborne, 0.1f) << "thrown back into the air";
    EXPECT_LE(l.sink, 0.03f) << "a tyre in the ground";
    engine->Destroy(ramp);
  }
}

// Off a ramp's lip the car comes down nose first, moving mostly along its own forward: the front
// tyres must stay on the surface (they used to sink 12-16 cm for a fifth of a second) while the
// landing still bottoms the suspension out, as a heavy landing should.
TEST_F(LandingTest, NoseFirstFromARampsHeight) {
  struct Case {
    float height, pitch, kmh;  // m above rest, degrees nose down, forward speed
  };
  const Case cases[] = {{2.5f, 15, 60}, {4.5f, 22, 75}, {7, 28, 90}};
  for (int v = 0; v < 4; ++v) {
    Start(v);
    if (HasFatalFailure()) return;
    Place(Vec3(kSlabX, kSlabTop + 1.2f, kSlabZ - 120), 2);
    const Vec3 rest = car->transform().position();
    for (const Case& c : cases) {
      char what[40];
      std::snprintf(what, sizeof what, "nose %.0f deg, %.1f m", c.pitch, c.height);
      SCOPED_TRACE(std::string(kVehicles[v]) + " " + what);
      Quat nose = glm::angleAxis(c.pitch * kDegToRad, Vec3(1, 0, 0));
      ASSERT_LT((nose * Vec3(0, 0, 1)).y, 0) << "the nose points down";
      car->transform().SetPositionAndRotation(Vec3(rest.x, rest.y + c.height, kSlabZ - 120), nose);
      body->SetVelocity(nose * Vec3(0, 0, c.kmh / 3.6f));
      body->SetAngularVelocity(Vec3(0));
      Landing l = Follow(rest.y, 3);
      Print(kVehicles[v], what, l);
      EXPECT_GT(l.impactSpeed, 4.0f) << "it fell";
      EXPECT_LE(l.sink, 0.03f) << "a tyre in the ground";
      EXPECT_LT(l.deepest, 0.25f) << "the suspension took the landing without reaching its stop";
      EXPECT_LE(l.rebounds, 2);
      EXPECT_LE(l.airborne, 0.15f) << "thrown back into the air";
    }
  }
}

}  // namespace
