#include "game/vehicle/route_driver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "game/core/level_info.h"
#include "game/gameplay/box_script.h"
#include "game/gameplay/game_manager.h"
#include "game/vehicle/suv_state_pattern.h"
#include "vantor/car_controller.h"
#include "vantor/wheel.h"

using namespace engine;

namespace {
constexpr float kDriftPull = 0.15f;  // seconds of handbrake that swing the tail out
constexpr float kDriftRest = 0.3f;   // seconds before the next pull
}  // namespace

void RouteDriver::Reflect(TypeBuilder<RouteDriver>& t) {
  t.field("engaged", &RouteDriver::engaged)
      .field("reachRadius", &RouteDriver::reachRadius)
      .field("fullSteerAngle", &RouteDriver::fullSteerAngle)
      .field("waypoint", &RouteDriver::waypoint);
}

void RouteDriver::FindRoute() {
  searched_ = true;
  route_.clear();
  GameManager* gm = GameManager::Instance();
  int e = LevelInfo::envType;
  if (!gm || e < 0 || size_t(e) >= gm->Enviornments.size() || !gm->Enviornments[size_t(e)]) {
    Log::Line("RouteDriver: no active landscape");
    return;
  }
  std::string name = GameManager::MissionName(GameManager::SelectedMission());
  Transform* routes = gm->Enviornments[size_t(e)]->transform().Find("Routes");
  Transform* route = routes ? routes->Find(name) : nullptr;
  if (!route) {
    Log::Line("RouteDriver: no route for " + name);
    return;
  }
  SceneObject& r = route->object();
  for (size_t i = 0; i < r.childCount(); ++i) {
    SceneObject* p = r.child(i);
    Point pt;
    pt.position = p->transform().position();
    size_t at = p->name.rfind('@');
    if (at != std::string::npos) {
      pt.kmh = std::strtof(p->name.c_str() + at + 1, nullptr);
      pt.hit = p->name.find(" hit", at) != std::string::npos;
      pt.slide = p->name.find(" slide", at) != std::string::npos;
      pt.drift = p->name.find(" drift", at) != std::string::npos;
    }
    route_.push_back(pt);
  }
  // Start at the waypoint nearest ahead of the vehicle.
  waypoint = 0;
  float best = 1e30f;
  for (size_t i = 0; i < route_.size(); ++i) {
    Vec3 d = route_[i].position - transform().position();
    float ahead = glm::dot(d, transform().forward());
    float dist = std::hypot(d.x, d.z);
    if (ahead > 0 && dist < best) best = dist, waypoint = int(i);
  }
}

const Transform* RouteDriver::NearestStandingBox(Vec3 from) const {
  const Transform* best = nullptr;
  float bestDist = 1e30f;
  for (BoxScript* b : Engine::Current().FindObjectsOfType<BoxScript>()) {
    const RigidBody* body = b->GetComponent<RigidBody>();
    if (body && !body->isKinematic()) continue;  // hit already: bursting
    float d = glm::length(b->transform().position() - from);
    if (d < bestDist) bestDist = d, best = &b->transform();
  }
  return best;
}

bool RouteDriver::DriftHandbrake() {
  // When the front tyres slide and the rear ones grip the car ploughs on: a short pull of the
  // handbrake swings the tail out, then the throttle holds the slide.
  auto* car = GetComponent<vantor::VantorCarControllerV2>();
  if (!car) return false;
  auto slip = [](const Handle<vantor::VantorWheelCollider>& a, const Handle<vantor::VantorWheelCollider>& b) {
    float s = 0;
    if (a) s += a->wheelSlipAmountSideways;
    if (b) s += b->wheelSlipAmountSideways;
    return s / 2;
  };
  float front = slip(car->frontLeftWheel, car->frontRightWheel), rear = slip(car->rearLeftWheel, car->rearRightWheel);
  float dt = Time::deltaTime();
  if (pull_ > 0) {
    pull_ -= dt;
    if (pull_ <= 0) rest_ = kDriftRest;
    return pull_ > 0;
  }
  if (rest_ > 0) {
    rest_ -= dt;
    return false;
  }
  if (front > 0.1f && rear < 0.1f && car->speed > 15) pull_ = kDriftPull;
  return pull_ > 0;
}

void RouteDriver::Release() {
  if (!driving_) return;
  driving_ = false;
  if (sliding_) Input::InjectKey("Space", false), sliding_ = false;
  Input::ClearAxisOverride("Horizontal");
  Input::ClearAxisOverride("Vertical");
}

void RouteDriver::OnDisable() { Release(); }

void RouteDriver::FlyLevel() {
  // In the air the throttle axis tilts the (emulated) device, which turns the car about the
  // world X axis: steer the nose towards level flight as a player would, and do not yaw.
  Vec3 f = transform().forward();
  Vec3 level(f.x, 0, f.z);
  if (glm::length(level) < 1e-3f) level = Vec3(0, 0, 1);
  Vec3 want = glm::normalize(glm::normalize(level) + Vec3(0, 0.08f, 0));
  Vec3 w = glm::cross(f, want) * 4.0f;              // rad/s towards the wanted attitude
  constexpr float kTurnPerAxis = 0.3f * 10 * 0.7f;  // rad/s per unit of the throttle axis
  driving_ = true;
  Input::SetAxisOverride("Horizontal", 0);
  Input::SetAxisOverride("Vertical", std::clamp(w.x / kTurnPerAxis, -1.0f, 1.0f));
}

void RouteDriver::OnUpdate() {
  if (!engaged) return Release();
  if (!searched_) FindRoute();
  if (route_.empty()) return Release();
  waypoint = std::clamp(waypoint, 0, int(route_.size()) - 1);
  Vec3 pos = transform().position();
  Vec3 to = route_[size_t(waypoint)].position - pos;
  // Passed: close enough, or (not a box to hit) already behind within a few car lengths, so a
  // point inside the turning circle is not orbited for ever.
  // At the box field: ram the nearest box still standing, not its anchor (the others may have
  // been knocked about); the route goes on when none is left.
  bool atBox = false;
  if (route_[size_t(waypoint)].hit) {
    if (const Transform* box = NearestStandingBox(pos)) to = box->position() - pos, atBox = true;
    else waypoint = (waypoint + 1) % int(route_.size()), to = route_[size_t(waypoint)].position - pos;
  }
  for (size_t tries = 0; !atBox && tries < route_.size(); ++tries) {
    const Point& p = route_[size_t(waypoint)];
    float dist = std::hypot(to.x, to.z);
    bool behind = !p.hit && dist < 3 * reachRadius && glm::dot(to, transform().forward()) < 0;
    if (dist >= (p.hit ? 2.5f : reachRadius) && !behind) break;
    waypoint = (waypoint + 1) % int(route_.size());
    to = route_[size_t(waypoint)].position - pos;
  }
  if (auto* suv = GetComponent<SUVStatePattern>();
      suv && suv->currentState && suv->currentState == suv->airBorn.get()) {
    FlyLevel();
    return;
  }
  Vec3 local = transform().InverseTransformDirection(to);
  float angle = std::atan2(local.x, local.z) * kRadToDeg;
  float steer = std::clamp(angle / std::max(1.0f, fullSteerAngle), -1.0f, 1.0f);
  float kmh = 0;
  if (auto* car = GetComponent<vantor::VantorCarControllerV2>()) kmh = car->speed;
  float want = route_[size_t(waypoint)].kmh;
  // Slow down for sharp turns whatever the waypoint asks (a drift is meant to be sharp).
  bool drift = route_[size_t(waypoint)].drift;
  if (std::abs(angle) > 60 && !drift) want = std::min(want, 25.0f);
  float throttle = kmh < want - 4 ? 1.0f : kmh > want + 6 ? -1.0f : 0.25f;
  // A box inside the turning circle: run straight on for a moment to come round at it again.
  if (atBox && runOut_ <= 0 && std::abs(angle) > 75 && std::hypot(to.x, to.z) < 14) runOut_ = 1.5f;
  if (runOut_ > 0) runOut_ -= Time::deltaTime(), steer = 0;
  // Stuck against a rock or a ramp's side: back out with the wheels turned the other way, as a
  // player would.
  // Stuck again soon after backing out: back out further, and turn harder away.
  sinceRecovery_ += Time::deltaTime();
  if (reversing_ > 0) {
    reversing_ -= Time::deltaTime();
    throttle = -1;
    steer = recoveries_ > 1 ? (steer > 0 ? -1.0f : 1.0f) : -steer;
  } else if (throttle > 0 && std::abs(kmh) < 3) {
    stuck_ += Time::deltaTime();
    if (stuck_ > 1.5f) {
      recoveries_ = sinceRecovery_ < 12 ? recoveries_ + 1 : 1;
      reversing_ = std::min(1.8f * float(recoveries_), 5.0f);
      stuck_ = 0, sinceRecovery_ = 0;
    }
  } else {
    stuck_ = 0;
  }
  driving_ = true;
  Input::SetAxisOverride("Horizontal", steer);
  Input::SetAxisOverride("Vertical", throttle);
  // Drifting: the handbrake while turning hard breaks the rear wheels loose.
  bool slide = route_[size_t(waypoint)].slide && std::abs(steer) > 0.4f;
  if (drift) slide = DriftHandbrake();
  if (slide != sliding_) Input::InjectKey("Space", slide), sliding_ = slide;
}
