#include "game/gameplay/touch_visibility.h"

#include "engine/input/input.h"
#include "engine/core/registry.h"
#include "engine/prefs/pref_store.h"
#include "game/cameras/free_camera_switch.h"

using namespace engine;

namespace touchui {
Mode StoredMode() {
  int v = Prefs::GetInt(kPrefKey);
  return v == 1 ? Mode::Always : v == 2 ? Mode::Never : Mode::Auto;
}

bool Visible(Mode mode, std::string_view lastDevice) {
  if (mode == Mode::Always) return true;
  if (mode == Mode::Never) return false;
  return lastDevice == "touch";
}
}  // namespace touchui

void TouchControlsVisibility::Reflect(TypeBuilder<TouchControlsVisibility>& t) {
  t.field("controls", &TouchControlsVisibility::controls)
      .field("together", &TouchControlsVisibility::together)
      .field("freeCamera", &TouchControlsVisibility::freeCamera)
      .readonly<bool>("shown", [](const TouchControlsVisibility& v) { return v.shown(); });
}

void TouchControlsVisibility::OnStart() {
  mode_ = int(touchui::StoredMode());
  Apply(true);
}

void TouchControlsVisibility::OnLateUpdate() { Apply(false); }

void TouchControlsVisibility::Apply(bool force) {
  bool on = touchui::Visible(touchui::Mode(mode_), Input::lastDevice());
  FreeCameraSwitch* fc = freeCamera.get();
  bool driving = !fc || !fc->freeCamera;
  // The free camera shows the controls again when it ends; checked every frame, so it wins.
  if (SceneObject* c = controls.get(); c && c->activeSelf() != (on && driving)) c->SetActive(on && driving);
  shown_ = on;
  // The steering choice goes with the pedals it chooses between, also into the free camera.
  bool both = on && driving;
  if (!force && both == togetherShown_) return;
  togetherShown_ = both;
  for (const auto& o : together)
    if (o) o->SetActive(both);
}
