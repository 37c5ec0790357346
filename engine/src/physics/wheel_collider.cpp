// The wheel: suspension cast, spring and damper, wheel spin and the tyre model.
//
// Tyre forces are found per step in two regimes. While the tyre grips, the force is the one that
// removes the contact's slip within this step (shared between wheel spin and the wheel's share
// of the body mass), so rolling and holding still are stable at any speed. When that force would
// exceed the curve's peak, the tyre slides and gives the friction curve's force for the measured
// slip. Both directions then share one friction ellipse.
#include "engine/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "world_impl.h"

namespace engine {

namespace {

constexpr float kTwoPi = 6.283185307179586f;
// Slips are measured against at least this ground speed, so a car at rest reads no slip.
constexpr float kMinSlipSpeed = 1.0f;
// The bump stop: the last part of the travel (this share of it) is a progressive rubber stop. Its
// spring rises with the square of the depth to this many times the main spring's rate at full
// compression, and its damper rises towards critical there, less so on the rebound: a landing's
// energy goes into heat, not back into a pogo.
constexpr float kBumpZone = 0.25f;
constexpr float kBumpStiffness = 3.0f;
constexpr float kBumpReboundShare = 0.5f;
// Share of a tyre's depth in the ground that the solid stop removes per step.
constexpr float kSolidPushOut = 0.3f;
// Cosine of the steepest ground, against the car's up axis, that a wheel can stand on (70 degrees).
constexpr float kMinGroundFacing = 0.34f;

class WorldGroundQuery final : public WheelGroundQuery {
 public:
  bool Cast(const WheelCast& c, WheelGround& out) override {
    RaycastHit hit;
    if (SphereCastIgnoring(c.origin, c.radius, c.direction, hit, c.distance, c.layerMask, false, c.ignoreBody)) {
      out = {hit.point, hit.normal, hit.distance, hit.collider, hit.rigidbody};
      return true;
    }
    // A sweep that starts inside the ground finds nothing; a ray from the top still does.
    // Its distance is converted into the sphere centre's travel.
    if (Physics::Raycast(c.origin, c.direction, hit, c.distance + c.radius, c.layerMask, QueryTriggers::Ignore) &&
        hit.rigidbody.get() != c.ignoreBody) {
      out = {hit.point, hit.normal, hit.distance - c.radius, hit.collider, hit.rigidbody};
      return true;
    }
    return false;
  }
};

float SafeSign(float v) { return v < 0 ? -1.0f : 1.0f; }

}  // namespace

float WheelFrictionCurve::Evaluate(float slip) const {
  float s = std::abs(slip);
  if (!std::isfinite(s)) return asymptoteValue;
  if (extremumSlip <= 0) return s > 0 ? extremumValue : 0;
  if (s <= extremumSlip) {
    // Rises with a non-zero slope from the origin and flattens at the extremum.
    float t = s / extremumSlip;
    return extremumValue * t * (2 - t);
  }
  if (asymptoteSlip <= extremumSlip || s >= asymptoteSlip) return asymptoteValue;
  float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
  float smooth = t * t * (3 - 2 * t);
  return extremumValue + (asymptoteValue - extremumValue) * smooth;
}

void WheelCollider::OnEnable() {
  if (PhysicsWorldImpl* w = CurrentWorld()) w->AddWheel(*this);
}

RigidBody* WheelCollider::attachedRigidbody() const {
  for (const SceneObject* o = &object(); o; o = o->parentObject())
    for (RigidBody* rb : o->GetComponents<RigidBody>())
      if (rb->enabled()) return rb;
  return nullptr;
}

float WheelCollider::rpm() const { return omega_ * 60.0f / kTwoPi; }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  RigidBody* body = attachedRigidbody();
  const Transform& t = transform();
  Quat carRot = body ? body->transform().rotation() : t.rotation();
  Vec3 up = carRot * Vec3(0, 1, 0);
  Vec3 top = t.TransformPoint(center);
  const float travelMax = std::max(0.0f, suspensionDistance);
  float travel = travel_ < 0 ? travelMax : travel_;
  // The travel was found before the body's last move: a wheel stays on the ground it found (or
  // was about to reach) while the body moves on, so a hard landing does not show it in the ground.
  // The move is measured towards the ground's plane, along its normal, as the step measured it.
  auto moved = [&](Vec3 n) { return glm::dot(topAtStep_ - top, n) / std::max(kMinGroundFacing, glm::dot(n, up)); };
  if (grounded_) travel = std::clamp(travel - moved(hit_.normal), 0.0f, travelMax);
  else if (groundAhead_ >= 0) travel = std::clamp(groundAhead_ - moved(aheadNormal_), 0.0f, travelMax);
  position = top - up * travel;
  rotation = carRot * glm::angleAxis(steerAngle * kDegToRad, Vec3(0, 1, 0)) * glm::angleAxis(spinAngle_, Vec3(1, 0, 0));
}

void WheelCollider::Simulate(float dt, int wheelsOnBody) {
  if (!(dt > 0)) return;
  RigidBody* body = attachedRigidbody();
  const Transform& t = transform();
  Quat carRot = body ? body->transform().rotation() : t.rotation();
  Vec3 up = carRot * Vec3(0, 1, 0);
  Vec3 top = t.TransformPoint(center);
  float travelMax = std::max(0.0f, suspensionDistance);
  float r = std::max(0.01f, radius);
  float inertia = std::max(1e-3f, 0.5f * std::max(0.0f, mass) * r * r);

  if (!query_) query_ = std::make_shared<WorldGroundQuery>();
  WheelCast cast{top + up * r, -up, travelMax + r, r, body, layerMask};
  WheelGround g;
  bool hitGround = query_->Cast(cast, g) && g.distance - r <= travelMax;
  // In the air, look as far as the body falls this step (gravity included): a wheel about to land
  // knows where the ground is, and is drawn on it, not in it, once the body has moved. (A longer
  // sweep also finds ground near the end of the travel that a sweep ending there can miss.)
  groundAhead_ = -1;
  const float weightAlongUp = std::max(0.0f, -glm::dot(Physics::gravity(), up));
  // The ground lies below, not along -up: a tilted car's sweep must reach as far as the vertical
  // fall takes the wheel towards a level ground.
  const float gravityDown = std::max(0.0f, -Physics::gravity().y);
  const float upright = std::max(kMinGroundFacing, up.y);
  if (float falling = body && !hitGround ? (gravityDown * dt - body->GetPointVelocity(top).y) * dt / upright : 0.0f;
      falling > 0) {
    WheelCast ahead = cast;
    ahead.distance += falling;
    WheelGround a;
    if (query_->Cast(ahead, a)) {
      // Ground that this step's fall would take the wheel past full compression into (a fast
      // swing of the body, as when the tail comes down after a nose-first landing) is met now:
      // the solid stop below then ends the step with the tyre on it.
      if (a.distance - r <= travelMax || a.distance - r < falling) g = a, hitGround = true;
      else groundAhead_ = a.distance - r, aheadNormal_ = glm::normalize(a.normal);
    }
  }
  // A wheel only stands on ground that faces it: with the car on its side the cast grazes the
  // ground edge-on, and a spring pushing along it would fling the car about.
  if (hitGround && glm::dot(glm::normalize(g.normal), up) < kMinGroundFacing) hitGround = false;

  // Spin under motor and rolling damping; the tyre's reaction and then the brake come below.
  omega_ += motorTorque * dt / inertia;
  omega_ -= omega_ * std::min(1.0f, std::max(0.0f, wheelDampingRate) * dt / inertia);
  // The brake slows the spin towards zero, never past it. Applied after the tyre, it reaches the
  // ground through the slip of the next step.
  auto applyBrake = [&] {
    float brake = std::max(0.0f, brakeTorque) * dt / inertia;
    omega_ = std::abs(omega_) <= brake ? 0.0f : omega_ - SafeSign(omega_) * brake;
  };

  topAtStep_ = top;
  if (!hitGround) {
    applyBrake();
    grounded_ = false;
    hit_ = {};
    travel_ = lastTravel_ = travelMax;
    spinAngle_ = std::fmod(spinAngle_ + omega_ * dt, kTwoPi);
    return;
  }

  float rawTravel = g.distance - r;
  float travel = std::clamp(rawTravel, 0.0f, travelMax);
  float compressionSpeed = lastTravel_ < 0 ? 0 : (lastTravel_ - travel) / dt;
  travel_ = travel;
  lastTravel_ = travel;
  Vec3 contact = g.point;
  // How fast the body closes on the ground at this wheel now (positive: compressing).
  Vec3 v(0);
  if (body) v = body->GetPointVelocity(contact);
  if (RigidBody* ground = g.rigidbody.get()) v -= ground->GetPointVelocity(contact);
  // The travel shortens as the wheel's top nears the ground's plane, and a step along the car's up
  // covers only up . n of that: a car landing nose-down moves mostly along its own forward, and
  // measured along its up alone it would hardly seem to close on the ground at all.
  const Vec3 groundNormal = glm::normalize(g.normal);
  const float facing = std::max(kMinGroundFacing, glm::dot(groundNormal, up));
  float closing = body ? -glm::dot(v, groundNormal) / facing : compressionSpeed;

  // Suspension: the wheel's share of the weight holds the car at the rest position; the spring
  // and damper act around it.
  float sprungMass = body ? body->mass() / float(std::max(1, wheelsOnBody)) : std::max(1.0f, mass);
  float rest = std::clamp(suspensionSpring.targetPosition, 0.0f, 1.0f) * travelMax;
  const float k = std::max(0.0f, suspensionSpring.spring), c = std::max(0.0f, suspensionSpring.damper);
  float load = sprungMass * weightAlongUp + k * (rest - travel) + c * compressionSpeed;
  // The mass the body puts against this wheel along its up: at most the wheel's share of the body.
  // Found once a step, and only when a stop below needs it.
  float stopMass = -1;
  auto stopMassNow = [&] {
    if (stopMass < 0) {
      stopMass = sprungMass;
      if (body)
        if (float m = PhysicsWorldImpl::EffectiveMass(*body, contact, up); m > 0) stopMass = std::min(stopMass, m);
    }
    return stopMass;
  };
  float zone = kBumpZone * travelMax;
  if (zone > 0 && travel < zone) {
    float depth = zone - travel, u = depth / zone;
    load += kBumpStiffness * k * depth * u;
    // Damping towards critical for the stop's stiffness at full compression, never more than
    // this wheel's share of the body stops within one step (beyond that it would throw it back).
    float critical = 2 * std::sqrt(k * (1 + 2 * kBumpStiffness) * sprungMass);
    // A wheel pressed past full compression is let out undamped: holding it in would keep the
    // chassis on the ground.
    float rebound = rawTravel < 0 ? 0.0f : kBumpReboundShare;
    float extra = std::max(0.0f, critical - c) * u * (closing > 0 ? 1.0f : rebound);
    extra = std::min(extra, std::max(0.0f, stopMassNow() / dt - c));
    load += extra * closing;
  }
  // The tyre grips with the suspension's load: the solid stop's push below is a collision that
  // takes one step, and a grip as strong would stop the car dead on a ramp's edge.
  const float tyreLoad = std::max(0.0f, load);
  // Past the stop the tyre is solid: it may close on the ground only as far as the travel left
  // (so the step ends at full compression, not in the ground), and a tyre already pressed into it
  // is pushed out over a few steps. Speed is only taken away, never given back: the landing thuds
  // instead of bouncing.
  if (body && !body->isKinematic()) {
    float allowed = rawTravel > 0 ? rawTravel / dt : rawTravel * kSolidPushOut / dt;
    if (float excess = closing - allowed; excess > 0) {
      load = std::max(load, sprungMass * weightAlongUp + stopMassNow() * excess / dt);
    }
  }
  load = std::max(0.0f, load);

  // Contact frame: forward along the steered wheel, projected onto the ground.
  const Vec3& n = groundNormal;
  Vec3 wheelFwd = glm::angleAxis(steerAngle * kDegToRad, up) * (carRot * Vec3(0, 0, 1));
  Vec3 fwd = wheelFwd - n * glm::dot(wheelFwd, n);
  if (glm::dot(fwd, fwd) < 1e-8f) fwd = carRot * Vec3(0, 0, 1);
  fwd = glm::normalize(fwd);
  Vec3 side = glm::normalize(glm::cross(n, fwd));  // to the right in our left-handed world

  float vf = glm::dot(v, fwd);
  float vs = glm::dot(v, side);

  // The mass each direction meets at the contact, rotation included (a push below the centre of
  // mass also rolls the body), shared between the wheels that push at the same time.
  const float share = float(std::max(1, wheelsOnBody));
  float mFwd = body ? PhysicsWorldImpl::EffectiveMass(*body, contact, fwd) / share : 0;
  float mSide = body ? PhysicsWorldImpl::EffectiveMass(*body, contact, side) / share : 0;
  if (!(mFwd > 0)) mFwd = std::max(1.0f, sprungMass);
  if (!(mSide > 0)) mSide = std::max(1.0f, sprungMass);
  float slipSpeed = omega_ * r - vf;
  // Forces that would leave no slip after this step.
  float fxStick = slipSpeed / (dt * (r * r / inertia + 1.0f / mFwd));
  float fyStick = -vs * mSide / dt;
  float fxPeak = std::max(0.0f, forwardFriction.extremumValue * forwardFriction.stiffness) * tyreLoad;
  float fyPeak = std::max(0.0f, sidewaysFriction.extremumValue * sidewaysFriction.stiffness) * tyreLoad;
  float ground = std::max(std::abs(vf), kMinSlipSpeed);

  float fx = fxStick;
  if (std::abs(fxStick) > fxPeak) {
    float slide = forwardFriction.Evaluate(slipSpeed / ground) * std::max(0.0f, forwardFriction.stiffness) * tyreLoad;
    fx = SafeSign(fxStick) * std::min(std::abs(fxStick), slide);
  }
  float fy = fyStick;
  if (std::abs(fyStick) > fyPeak) {
    float slide = sidewaysFriction.Evaluate(vs / ground) * std::max(0.0f, sidewaysFriction.stiffness) * tyreLoad;
    fy = SafeSign(fyStick) * std::min(std::abs(fyStick), slide);
  }
  // One friction ellipse for both directions.
  if (fxPeak > 0 && fyPeak > 0) {
    float e = std::sqrt((fx / fxPeak) * (fx / fxPeak) + (fy / fyPeak) * (fy / fyPeak));
    if (e > 1) fx /= e, fy /= e;
  } else {
    fx = fy = 0;
  }

  if (body && !body->isKinematic()) {
    Vec3 suspension = up * load;
    Vec3 tyre = fwd * fx + side * fy;
    body->AddForceAtPosition(suspension, contact);
    body->AddForceAtPosition(tyre, contact + up * forceAppPointDistance);
    if (RigidBody* groundBody = g.rigidbody.get(); groundBody && groundBody != body)
      groundBody->AddForceAtPosition(-(suspension + tyre), contact);
  }
  omega_ -= fx * r * dt / inertia;
  applyBrake();
  spinAngle_ = std::fmod(spinAngle_ + omega_ * dt, kTwoPi);

  // Slip as it will be at the end of the step.
  float vfAfter = vf + fx * dt / mFwd;
  float vsAfter = vs + fy * dt / mSide;
  float groundAfter = std::max(std::abs(vfAfter), kMinSlipSpeed);
  grounded_ = true;
  hit_.point = contact;
  hit_.normal = n;
  hit_.force = load;
  hit_.forwardDir = fwd;
  hit_.sidewaysDir = side;
  hit_.forwardSlip = (omega_ * r - vfAfter) / groundAfter;
  hit_.sidewaysSlip = vsAfter / groundAfter;
  hit_.collider = g.collider;
}

void PhysicsWorldImpl::SimulateWheels(float dt) {
  std::erase_if(wheels, [](const Handle<WheelCollider>& h) { return !h; });
  // Count first: the body's mass is shared between its active wheels.
  std::vector<std::pair<BodyEntry*, int>> counts;
  std::vector<std::pair<WheelCollider*, BodyEntry*>> active;
  for (const auto& h : wheels) {
    WheelCollider* w = h.get();
    if (!w || !w->isActiveAndEnabled()) continue;
    BodyEntry* b = EntryOf(w->attachedRigidbody());
    active.emplace_back(w, b);
    if (!b) continue;
    auto it = std::find_if(counts.begin(), counts.end(), [b](const auto& p) { return p.first == b; });
    if (it == counts.end()) counts.emplace_back(b, 1);
    else ++it->second;
  }
  for (auto& bp : bodies) {
    int n = 0;
    for (auto& [b, c] : counts)
      if (b == bp.get()) n = c;
    if ((n > 0) != (bp->wheelCount > 0)) {
      bp->wheelCount = n;
      ApplyBodyFlags(*bp);  // bodies with wheels never sleep
    }
    bp->wheelCount = n;
  }
  // Wheels only add forces: the world they cast against stays as synced here.
  Sync();
  syncHeld = true;
  struct Release {
    bool& held;
    ~Release() { held = false; }
  } release{syncHeld};
  for (auto& entry : active) {
    // A named copy, not the structured binding: lambdas may not capture bindings before clang 16.
    auto* body = entry.second;
    Handle<WheelCollider> h(entry.first);
    Engine::Guarded("WheelCollider", entry.first, [&] {
      if (WheelCollider* live = h.get()) live->Simulate(dt, body ? body->wheelCount : 1);
    });
  }
}

}  // namespace engine
