// Registration of the physics component types: their scene fields (also what the automation
// runner prints and sets) and operations.
#include "engine/core/registry.h"
#include "engine/physics/physics.h"
#include "engine/physics/snap_to_ground.h"

namespace engine {

// The concrete collider type is a template parameter so that the accessors take C itself and match
// TypeBuilder<C>. The box, sphere, capsule, mesh and terrain Reflect methods call this first;
// WheelCollider does not.
template <class C>
void Collider::ReflectCommon(TypeBuilder<C>& t) {
  // The word template is needed because the type of t depends on C: without it the compiler reads
  // the < after property as a comparison.
  t.template property<bool>(
      "isTrigger", [](const C& c) { return c.isTrigger(); }, [](C& c, bool v) { c.SetIsTrigger(v); });
}

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
  ReflectCommon(t);
  t.property<Vec3>(
      "center", [](const BoxCollider& c) { return c.center(); }, [](BoxCollider& c, Vec3 v) { c.SetCenter(v); });
  t.property<Vec3>(
      "size", [](const BoxCollider& c) { return c.size(); }, [](BoxCollider& c, Vec3 v) { c.SetSize(v); });
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  ReflectCommon(t);
  t.property<Vec3>(
      "center", [](const SphereCollider& c) { return c.center(); }, [](SphereCollider& c, Vec3 v) { c.SetCenter(v); });
  t.property<float>(
      "radius", [](const SphereCollider& c) { return c.radius(); }, [](SphereCollider& c, float v) { c.SetRadius(v); });
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
  ReflectCommon(t);
  t.property<Vec3>(
      "center", [](const CapsuleCollider& c) { return c.center(); },
      [](CapsuleCollider& c, Vec3 v) { c.SetCenter(v); });
  t.property<float>(
      "radius", [](const CapsuleCollider& c) { return c.radius(); },
      [](CapsuleCollider& c, float v) { c.SetRadius(v); });
  t.property<float>(
      "height", [](const CapsuleCollider& c) { return c.height(); },
      [](CapsuleCollider& c, float v) { c.SetHeight(v); });
  // BuildShape reads 0 as the X axis, 2 as the Z axis and every other number as Y, so both 1 and 7
  // give an upright capsule.
  t.property<int>(
      "direction", [](const CapsuleCollider& c) { return c.direction(); },
      [](CapsuleCollider& c, int v) { c.SetDirection(v); });
}

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
  ReflectCommon(t);
  // A null mesh is a legal value: BuildShape answers it with a shape that collides with nothing.
  // The setter takes the pointer by value and moves it on, which saves a reference count change.
  t.property<std::shared_ptr<Mesh>>(
      "mesh", [](const MeshCollider& c) { return c.mesh(); },
      [](MeshCollider& c, std::shared_ptr<Mesh> m) { c.SetMesh(std::move(m)); });
}

void TerrainCollider::Reflect(TypeBuilder<TerrainCollider>& t) {
  ReflectCommon(t);
  // As with the mesh, null terrain is accepted and leaves the collider with an empty shape.
  t.property<std::shared_ptr<TerrainData>>(
      "terrain", [](const TerrainCollider& c) { return c.terrain(); },
      [](TerrainCollider& c, std::shared_ptr<TerrainData> d) { c.SetTerrain(std::move(d)); });
}

// Everything here goes through accessors, not fields, because the setters do more than store: they
// filter bad values, mark the entry dirty, or pass the change to Bullet. Reading can also have an
// effect, since several getters bring the world up to date first.
void RigidBody::Reflect(TypeBuilder<RigidBody>& t) {
  using R = RigidBody;
  // The value read back can differ from the one set: 0 comes back as 1e-7, and NaN or infinity
  // leaves the old mass.
  t.property<float>(
      "mass", [](const R& r) { return r.mass(); }, [](R& r, float v) { r.SetMass(v); });
  t.property<float>(
      "drag", [](const R& r) { return r.drag(); }, [](R& r, float v) { r.SetDrag(v); });
  t.property<float>(
      "angularDrag", [](const R& r) { return r.angularDrag(); }, [](R& r, float v) { r.SetAngularDrag(v); });
  t.property<bool>(
      "isKinematic", [](const R& r) { return r.isKinematic(); }, [](R& r, bool v) { r.SetIsKinematic(v); });
  t.property<bool>(
      "useGravity", [](const R& r) { return r.useGravity(); }, [](R& r, bool v) { r.SetUseGravity(v); });
  // For a simulated body this reads Bullet's current velocity. On a kinematic body a write is only
  // stored, so it does not show here while the body is live.
  t.property<Vec3>(
      "velocity", [](const R& r) { return r.velocity(); }, [](R& r, Vec3 v) { r.SetVelocity(v); });
  t.property<Vec3>(
      "angularVelocity", [](const R& r) { return r.angularVelocity(); }, [](R& r, Vec3 v) { r.SetAngularVelocity(v); });
  // One setter takes all three axes, so each property passes the other two through unchanged. With
  // only Y frozen, setting X to true calls SetFreezeRotation(true, true, false).
  t.property<bool>(
      "freezeRotationX", [](const R& r) { return r.freezeRotationX(); },
      [](R& r, bool v) { r.SetFreezeRotation(v, r.freezeRotationY(), r.freezeRotationZ()); });
  t.property<bool>(
      "freezeRotationY", [](const R& r) { return r.freezeRotationY(); },
      [](R& r, bool v) { r.SetFreezeRotation(r.freezeRotationX(), v, r.freezeRotationZ()); });
  t.property<bool>(
      "freezeRotationZ", [](const R& r) { return r.freezeRotationZ(); },
      [](R& r, bool v) { r.SetFreezeRotation(r.freezeRotationX(), r.freezeRotationY(), v); });
  // Any write pins the centre, even a write of the value just read. The ResetCenterOfMass
  // operation undoes that.
  t.property<Vec3>(
      "centerOfMass", [](const R& r) { return r.centerOfMass(); }, [](R& r, Vec3 v) { r.SetCenterOfMass(v); });
  t.property<bool>(
      "neverSleeps", [](const R& r) { return r.neverSleeps(); }, [](R& r, bool v) { r.SetNeverSleeps(v); });
  t.readonly<bool>("isSleeping", [](const R& r) { return r.IsSleeping(); });
  t.operation("WakeUp", &R::WakeUp);
  t.operation("Sleep", &R::Sleep);
  t.operation("ResetCenterOfMass", &R::ResetCenterOfMass);
}

// The settings are bound as plain fields because Simulate reads them afresh in each step and
// limits them where it uses them: a radius of 0 stays 0 here but is simulated as 0.01.
void WheelCollider::Reflect(TypeBuilder<WheelCollider>& t) {
  using W = WheelCollider;
  t.field("center", &W::center);
  t.field("radius", &W::radius);
  t.field("mass", &W::mass);
  t.field("wheelDampingRate", &W::wheelDampingRate);
  t.field("suspensionDistance", &W::suspensionDistance);
  t.field("forceAppPointDistance", &W::forceAppPointDistance);
  t.field("suspensionSpring", &W::suspensionSpring);
  t.field("forwardFriction", &W::forwardFriction);
  t.field("sidewaysFriction", &W::sidewaysFriction);
  t.field("motorTorque", &W::motorTorque);
  t.field("brakeTorque", &W::brakeTorque);
  t.field("steerAngle", &W::steerAngle);
  t.field("layerMask", &W::layerMask);
  t.readonly<float>("rpm", [](const W& w) { return w.rpm(); });
  t.readonly<bool>("isGrounded", [](const W& w) { return w.isGrounded(); });
}

void RegisterPhysicsTypes() {
  // RigidBody stands for the whole list: once it is found, none of the others is added. A new type
  // belongs below this check, and RigidBody must not be registered anywhere else beforehand.
  if (Registry::Find("RigidBody")) return;  // once per process
  Registry::Add<RigidBody>("RigidBody");
  Registry::Add<SnapToGround>("SnapToGround");
  Registry::Add<BoxCollider>("BoxCollider");
  Registry::Add<SphereCollider>("SphereCollider");
  Registry::Add<CapsuleCollider>("CapsuleCollider");
  Registry::Add<MeshCollider>("MeshCollider");
  Registry::Add<TerrainCollider>("TerrainCollider");
  Registry::Add<WheelCollider>("WheelCollider");
}

}  // namespace engine
