/*
 * Switches between two views by funnelling every change through SetFree, whether it comes from
 * start, key press, Toggle or disable. That one method brings cameras, HUD, mission clock and car
 * control into line with freeCamera. Each linked object is optional and skipped when absent.
 */
#include "game/cameras/free_camera_switch.h"

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/frontend/key_bindings.h"
#include "game/gameplay/game_manager.h"
#include "vantor/car_controller.h"

using namespace engine;

void FreeCameraSwitch::Reflect(TypeBuilder<FreeCameraSwitch>& t) {
  t.field("chaseCamera", &FreeCameraSwitch::chaseCamera)
      .field("zoomCamera", &FreeCameraSwitch::zoomCamera)
      .field("label", &FreeCameraSwitch::label)
      .field("hint", &FreeCameraSwitch::hint)
      .field("driveControls", &FreeCameraSwitch::driveControls)
      .field("key", &FreeCameraSwitch::key)
      .field("hintLine", &FreeCameraSwitch::hintLine)
      .field("freeCamera", &FreeCameraSwitch::freeCamera)
      .operation("Toggle", &FreeCameraSwitch::Toggle);
}

// Applies the configured value at once, so cameras and controls agree with freeCamera from the
// start.
void FreeCameraSwitch::OnStart() { SetFree(freeCamera); }

void FreeCameraSwitch::OnUpdate() {
  if (!key.empty() && Input::GetKeyDown(key)) Toggle();
}

void FreeCameraSwitch::OnDisable() {
  // Going back to driving here releases the held clock and the car controls, which would otherwise
  // stay locked with no component left updating to undo it.
  if (freeCamera) SetFree(false);
}

void FreeCameraSwitch::Toggle() { SetFree(!freeCamera); }

void FreeCameraSwitch::SetFree(bool on) {
  freeCamera = on;
  if (Camera* c = zoomCamera.get()) c->SetEnabled(on);
  if (Camera* c = chaseCamera.get()) c->SetEnabled(!on);
  // `key` is the action's own key; the player's layout may have moved the action to another.
  if (Text* t = label.get()) t->text = keybindings::WithKey(on ? "DRIVE" : "FREE CAM", key);
  if (SceneObject* h = hint.get()) {
    if (Text* t = h->GetComponent<Text>(); t && !hintLine.empty()) {
      // If the action is bound to G, the hint ends in "G: drive"; with no bound key the mouse part
      // stands alone.
      std::string k = keybindings::BoundKeyFor(key);
      t->text = k.empty() ? hintLine : hintLine + "    " + k + ": drive";
    }
    h->SetActive(on);
  }
  if (SceneObject* d = driveControls.get()) d->SetActive(!on);
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // Set before the car lookup, so the clock is held even while no car exists.
  gm->clockHeld = on;
  if (SceneObject* car = gm->playerObj.get())
    if (auto* ctl = car->GetComponent<vantor::VantorCarControllerV2>()) ctl->canControl = !on;
}
