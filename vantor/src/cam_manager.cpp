// The camera manager: which views are on offer and how each one places the view camera.
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "vantor/cameras.h"

namespace vantor {

using namespace engine;

// Keeps one current view and poses a shared camera to suit it. Chase and orbit move themselves, so
// Apply only switches their components on or off, while the cockpit, wheel and fixed views are
// posed here in the late update. Offers tells whether a view has what it needs, and a view that
// loses it gives way to chase.
void VantorCamManager::Reflect(TypeBuilder<VantorCamManager>& t) {
  using M = VantorCamManager;
  t.field("target", &M::target).field("fixedCamera", &M::fixedCamera).field("mountedNearClip", &M::mountedNearClip);
  t.readonly<int>("cameraMode", [](const M& m) { return int(m.view()); });
  t.operation("ChangeCamera", &M::ChangeCamera);
}

Camera* VantorCamManager::ViewCamera() const {
  // The chase camera's own handle wins; the child search covers the time before that handle is
  // set.
  if (VantorCarCamera* chase = Chase())
    if (Camera* c = chase->cam.get()) return c;
  return GetComponentInChildren<Camera>(true);
}

VantorCarCamera* VantorCamManager::Chase() const {
  if (auto* c = GetComponent<VantorCarCamera>()) return c;
  return Engine::Current().FindObjectOfType<VantorCarCamera>(true);
}

VantorCameraOrbit* VantorCamManager::Orbit() const {
  if (auto* o = GetComponentInChildren<VantorCameraOrbit>(true)) return o;
  return Engine::Current().FindObjectOfType<VantorCameraOrbit>(true);
}

// Looks below the target vehicle, not below this object, and returns null for views that have no
// mount.
Transform* VantorCamManager::Mount(View v) const {
  Transform* t = target.get();
  if (!t) return nullptr;
  Component* c = nullptr;
  if (v == View::Cockpit) c = t->object().GetComponentInChildren<VantorCockpitCamera>(true);
  if (v == View::Wheel) c = t->object().GetComponentInChildren<VantorWheelCamera>(true);
  return c ? &c->transform() : nullptr;
}

bool VantorCamManager::Offers(View v) const {
  switch (v) {
    case View::Chase: return Chase() != nullptr;
    case View::Orbit: return target && Orbit() != nullptr;
    case View::Cockpit:
    case View::Wheel: return Mount(v) != nullptr;
    case View::Fixed: return bool(fixedCamera) && bool(target);
  }
  return false;
}

void VantorCamManager::ChangeCamera() {
  // Starts one past the current view and ends on it: with a count of 5 and view 3 the order is 4,
  // 0, 1, 2, 3. If nothing is offered the view stays as it is.
  for (int step = 1; step <= kViewCount; ++step) {
    View next = View((int(view_) + step) % kViewCount);
    if (Offers(next)) {
      view_ = next;
      break;
    }
  }
  Apply();
}

void VantorCamManager::OnStart() {
  if (!Offers(view_)) view_ = View::Chase;
  Apply();
}

void VantorCamManager::Apply() {
  if (VantorCarCamera* chase = Chase()) chase->SetEnabled(view_ == View::Chase);
  if (VantorCameraOrbit* orbit = Orbit()) {
    if (view_ == View::Orbit) {
      // The target and distance are set before the orbit is enabled, so it does not start from old
      // values.
      orbit->target = target;
      // The orbit keeps the vehicle's configured chase distance.
      if (VantorCarCamera* chase = Chase()) orbit->distance = chase->distance;
    }
    orbit->SetEnabled(view_ == View::Orbit);
  }
  if (Camera* c = ViewCamera()) {
    bool mounted = view_ == View::Cockpit || view_ == View::Wheel;
    // A negative value means not saved yet. Saving only once, before the first override, keeps the
    // mounted clip from being remembered as the normal one.
    if (normalNearClip_ < 0) normalNearClip_ = c->nearClip;
    c->nearClip = mounted ? mountedNearClip : normalNearClip_;
  }
}

void VantorCamManager::OnUpdate() {
  if (Input::GetKeyDown("C")) ChangeCamera();
}

void VantorCamManager::OnLateUpdate() {
  // A view whose mount or target went away falls back to the chase view.
  if (view_ != View::Chase && !Offers(view_)) {
    view_ = View::Chase;
    // Without this the chase component would stay disabled and the mounted near clip would remain.
    Apply();
  }
  Camera* c = ViewCamera();
  if (!c) return;
  Transform& camT = c->transform();
  switch (view_) {
    case View::Cockpit:
    case View::Wheel:
      if (Transform* m = Mount(view_)) camT.SetPositionAndRotation(m->position(), m->rotation());
      break;
    case View::Fixed:
      if (Transform* f = fixedCamera.get(); f && target) {
        camT.SetPosition(f->position());
        camT.LookAt(target->position());
      }
      break;
    default: break;
  }
}

}  // namespace vantor
