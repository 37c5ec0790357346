#include "game/cameras/zoom_camera.h"

#include <algorithm>

#include "engine/core/asset.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/effects/helpers.h"
#include "game/gameplay/game_manager.h"
#include "vantor/cameras.h"

using namespace engine;

namespace {

// A click meant for the HUD must not blow up the ground behind it: any control or
// pointer-blocking graphic of a canvas under the pointer takes the click.
bool PointerOverUi(Vec2 screen) {
  if (UiSystem::HitTest(screen)) return true;
  if (!Engine::HasCurrent()) return false;
  for (UiGraphic* g : Engine::Current().FindObjectsOfType<UiGraphic>()) {
    if (!g->blocksPointer) continue;
    UiRect* r = g->GetComponent<UiRect>();
    if (r && r->canvas() && r->screenArea().Contains(screen)) return true;
  }
  return false;
}

}  // namespace

void ZoomCamera::Reflect(TypeBuilder<ZoomCamera>& t) {
  using Z = ZoomCamera;
  t.field("target", &Z::target)
      .field("explosionTemplate", &Z::explosionTemplate)
      .field("distance", &Z::distance)
      .field("xSpeed", &Z::xSpeed)
      .field("ySpeed", &Z::ySpeed)
      .field("yMinLimit", &Z::yMinLimit)
      .field("yMaxLimit", &Z::yMaxLimit)
      .field("minZoom", &Z::minZoom)
      .field("maxZoom", &Z::maxZoom)
      .field("zoomSpeed", &Z::zoomSpeed)
      .readonly<float>("currentZoom", [](const Z& z) { return z.currentZoom_; })
      .readonly<float>("currentYaw", [](const Z& z) { return z.currentYaw_; })
      .readonly<float>("currentPitch", [](const Z& z) { return z.currentPitch_; });
}

float ZoomCamera::ClampAngle(float angle, float min, float max) {
  return vantor::VantorCameraOrbit::ClampAngle(angle, min, max);
}

void ZoomCamera::UpdateTransform(float yaw, float pitch) {
  Transform* t = target.get();
  if (!t) return;
  vantor::PlaceOrbit(transform(), t->position(), pitch, yaw, currentZoom_);
}

void ZoomCamera::OnStart() {
  Vec3 e = transform().eulerAngles();  // each in 0..360: a slight upward pitch reads as ~350
  currentYaw_ = e.y;
  currentPitch_ = ClampAngle(e.x, yMinLimit, yMaxLimit);
  currentZoom_ = distance;
  UpdateTransform(currentYaw_, currentPitch_);
}

// After every update, so a target moved this frame is where the camera looks.
void ZoomCamera::OnLateUpdate() {
  if (!target) return;
  currentZoom_ -= Input::GetAxis("Mouse ScrollWheel") * zoomSpeed;
  currentZoom_ = std::clamp(currentZoom_, minZoom, std::max(minZoom, maxZoom));
  if (Input::GetMouseButton(1)) {
    currentYaw_ += Input::GetAxis("Mouse X") * xSpeed * kMouseFactor;
    currentPitch_ -= Input::GetAxis("Mouse Y") * ySpeed * kMouseFactor;
    currentPitch_ = ClampAngle(currentPitch_, yMinLimit, yMaxLimit);
  }
  if (explosionTemplate && Input::GetMouseButtonDown(0)) Detonate();
  UpdateTransform(currentYaw_, currentPitch_);
}

uint32_t ZoomCamera::ClickMask() {
  // The invisible walls round the map stand 60 m tall: seen from far out every click would hit
  // them in mid-air. They keep the car in, they take no clicks.
  return Layers::kDefaultRaycastMask & ~Layers::Mask({"Boundary"});
}

void ZoomCamera::Detonate() {
  // The lens may sit on a child, so that a camera shake on it is not undone by the placement.
  Camera* cam = GetComponent<Camera>();
  if (!cam) cam = GetComponentInChildren<Camera>(true);
  if (!cam || !cam->isActiveAndEnabled()) return;
  Vec2 pointer = Input::mousePosition();
  if (PointerOverUi(pointer)) return;
  Ray ray = cam->ScreenPointToRay(pointer);
  RaycastHit hit;
  if (!Physics::Raycast(ray.origin, ray.direction, hit, 1e30f, ClickMask())) return;
  Instantiate(*explosionTemplate, hit.point, Fulmina::LookRotation(Vec3(0, 1, 0), hit.normal));
}

void ZoomCameraBinding::Reflect(TypeBuilder<ZoomCameraBinding>& t) { t.field("zoom", &ZoomCameraBinding::zoom); }

void ZoomCameraBinding::OnCreate() {
  if (!zoom) zoom = GetComponent<ZoomCamera>();
}

void ZoomCameraBinding::OnEnable() {
  Handle<ZoomCameraBinding> self(this);
  token_ = GameManager::OnPLayerSPawned.Subscribe([self](SceneObject* player) {
    ZoomCameraBinding* me = self.get();
    if (me && me->zoom && player) me->zoom->target = &player->transform();
  });
}

void ZoomCameraBinding::OnDisable() {
  GameManager::OnPLayerSPawned.Unsubscribe(token_);
  token_ = 0;
}
