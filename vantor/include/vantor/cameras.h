#pragma once
// The package's views: the chase camera, the per-vehicle camera configuration, the camera
// manager that cycles the views, the orbit view and the cockpit and wheel mount points.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"

namespace vantor {

class VantorCarControllerV2;

/// Places the view rotated by `pitch` about X and then `yaw` about the world vertical (degrees,
/// no roll), `distance` metres behind `target` along that view.
void PlaceOrbit(engine::Transform& camera, engine::Vec3 target, float pitch, float yaw, float distance);

/// The chase camera: follows its target vehicle from behind at `distance` and `height`, with
/// damped height and heading, looking at the vehicle.
class VantorCarCamera : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VantorCarCamera>& t);

  /// The vehicle followed, its rigid body and the engine camera that renders the view.
  engine::Handle<engine::Transform> playerCar;
  engine::Handle<engine::RigidBody> playerRigid;
  engine::Handle<engine::Camera> cam;
  /// A car controller set in the scene: when set it stays the target whatever spawns.
  engine::Handle<VantorCarControllerV2> playerTarget;

  /// Follow distance behind the vehicle and height above it (metres); read every frame.
  float distance = 6;
  float height = 2;
  /// How fast the height and the heading catch up (per second).
  float heightDamping = 2;
  float rotationDamping = 3;
  /// The point looked at, this far above the vehicle's origin (metres).
  float lookAtHeight = 1;
  /// Field of view at rest and added per km/h (degrees).
  float minimumFOV = 55;
  float fovPerKmh = 0.08f;
  float maximumFOV = 70;

  /// Takes the spawned vehicle as the target (unless `playerTarget` is set), finds its body, the
  /// engine camera on this object or below, and points a camera manager on this object at it.
  void OnPlayerSpawned(engine::SceneObject* player);

 protected:
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  float currentYaw_ = 0, currentHeight_ = 0;
  bool placed_ = false;
};

/// Per-vehicle chase settings; when enabled it writes them into the scene's chase camera.
class VantorCarCameraConfig : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VantorCarCameraConfig>& t);
  float distance = 6;
  float height = 2;

 protected:
  void OnEnable() override;
};

/// Mount points inside a vehicle for the camera manager's cockpit and wheel views.
class VantorCockpitCamera : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VantorCockpitCamera>&) {}
};
class VantorWheelCamera : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VantorWheelCamera>&) {}
};

/// The orbit view: circles its target by 0.2 degrees per physics step at a clamped pitch.
class VantorCameraOrbit : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VantorCameraOrbit>& t);

  engine::Handle<engine::Transform> target;
  float distance = 10;
  float yMinLimit = -20;
  float yMaxLimit = 80;

  /// Wraps once by 360 below -360, then once above 360, then clamps to [min, max].
  static float ClampAngle(float angle, float min, float max);

  float yaw() const { return x_; }
  float pitch() const { return y_; }

 protected:
  void OnStart() override;
  void OnPhysicsStep() override;

 private:
  float x_ = 0, y_ = 0;
};

/// Cycles the views: chase, orbit, cockpit, wheel, fixed. A view the vehicle or the scene does
/// not offer is skipped. The C key changes the view too.
class VantorCamManager : public engine::Component {
 public:
  static void Reflect(engine::TypeBuilder<VantorCamManager>& t);

  enum class View { Chase = 0, Orbit = 1, Cockpit = 2, Wheel = 3, Fixed = 4 };
  static constexpr int kViewCount = 5;

  /// The vehicle viewed; set by the chase camera when a vehicle spawns.
  engine::Handle<engine::Transform> target;
  /// The point the fixed view watches from; the view is offered only when set.
  engine::Handle<engine::Transform> fixedCamera;
  /// Near clip plane inside the vehicle (cockpit and wheel views), metres.
  float mountedNearClip = 0.05f;

  void ChangeCamera();
  View view() const { return view_; }
  /// Whether the scene and the current target offer a view.
  bool Offers(View v) const;

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;

 private:
  void Apply();
  engine::Camera* ViewCamera() const;
  VantorCarCamera* Chase() const;
  VantorCameraOrbit* Orbit() const;
  engine::Transform* Mount(View v) const;

  View view_ = View::Chase;
  float normalNearClip_ = -1;
};

}  // namespace vantor
